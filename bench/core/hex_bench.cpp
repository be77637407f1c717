// Hex text of 32-bit values, as memory messages and scripts ask for it.
#include <benchmark/benchmark.h>

#include "core/debug.h"

static void BM_hex(benchmark::State& state) {
    bramo::i64 v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bramo::debug::hex(v++, true, true));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_hex);

BENCHMARK_MAIN();

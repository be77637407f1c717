// Block copy, fill and hex text of the virtual memory on 1 MiB blocks. Each figure is also given
// as "vs_memmove": its byte rate over that of libc memmove copying 1 MiB in the same buffer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/state.h"

using namespace bramo;

namespace {

constexpr u32 MIB = 1u << 20;

// A chunk of 2 MiB, current in record 0, made once for every benchmark.
memory::chunk_t* block() {
    static memory::chunk_t* c = [] {
        state::newstate();
        memory::newchk(2 * MIB, "bench");
        memory::wipe(0x5A);
        return __state->chunk;
    }();
    return c;
}

// Bytes per second of libc memmove on the same buffer, measured once.
double memmove_rate() {
    static const double rate = [] {
        u8* d = block()->data;
        using clock = std::chrono::steady_clock;
        int n = 0;
        const auto start = clock::now();
        auto now = start;
        do {
            std::memmove(d + MIB, d, MIB);
            benchmark::ClobberMemory();
            ++n;
            now = clock::now();
        } while (now - start < std::chrono::milliseconds(500));
        return double(n) * MIB / std::chrono::duration<double>(now - start).count();
    }();
    return rate;
}

void report(benchmark::State& state, u64 bytes_per_iteration) {
    const double bytes = double(state.iterations()) * bytes_per_iteration;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["vs_memmove"] = benchmark::Counter(bytes / memmove_rate(), benchmark::Counter::kIsRate);
}

void BM_libc_memmove(benchmark::State& state) {
    u8* d = block()->data;
    for (auto _ : state) {
        std::memmove(d + MIB, d, MIB);
        benchmark::ClobberMemory();
    }
    report(state, MIB);
}
BENCHMARK(BM_libc_memmove);

void BM_memcpy(benchmark::State& state) {
    block();
    for (auto _ : state) {
        memory::memcpy(MIB, 0, MIB);
        benchmark::ClobberMemory();
    }
    report(state, MIB);
}
BENCHMARK(BM_memcpy);

void BM_memcpy_overlap(benchmark::State& state) {
    block();
    for (auto _ : state) {
        memory::memcpy(1, 0, MIB);
        benchmark::ClobberMemory();
    }
    report(state, MIB);
}
BENCHMARK(BM_memcpy_overlap);

void BM_memset(benchmark::State& state) {
    block();
    u8 v = 0;
    for (auto _ : state) {
        memory::memset(0, MIB, v++);
        benchmark::ClobberMemory();
    }
    report(state, MIB);
}
BENCHMARK(BM_memset);

void BM_hex_read(benchmark::State& state) {
    block();
    for (auto _ : state) benchmark::DoNotOptimize(memory::read(0, MIB, false));
    report(state, MIB);
}
BENCHMARK(BM_hex_read);

void BM_hex_write(benchmark::State& state) {
    block();
    const std::string text = memory::read(0, MIB, false);
    for (auto _ : state) {
        memory::write(0, text, false);
        benchmark::ClobberMemory();
    }
    report(state, MIB);
}
BENCHMARK(BM_hex_write);

}  // namespace

BENCHMARK_MAIN();

// Script functions called from Lua code: peek and poke per call, and a 64 KiB memcpy from Lua
// against the same copy made by the engine call directly. The Lua loops run in the real script
// state (the whole library registered), so each figure includes the binding's argument reading.
//   BM_lua_peek / BM_lua_poke: items_per_second is calls per second.
//   BM_lua_memcpy_64k: "vs_cpp" is its byte rate over BM_cpp_memcpy_64k's (1 = as fast).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/memory.h"
#include "core/state.h"
#include "lua/lua.h"

using namespace bramo;

namespace {

constexpr u32 KIB64 = 64u * 1024u;
constexpr int CALLS = 1000000;  // peeks or pokes per Lua call of a benchmark iteration
constexpr int COPIES = 64;      // 64 KiB copies per Lua call of a benchmark iteration

// The script state with a 128 KiB chunk current and the benchmark loops defined, made once.
void setup() {
    static const bool ready = [] {
        state::newstate();
        memory::newchk(2 * KIB64, "bench");
        memory::wipe(0x5A);
        lua::exe_args_lua(0, nullptr);
        lua::init_lua();
        lua::do_lua(
            "function bench_poke(n) n = tonum(n) for i = 0, n - 1 do poke(i % 65536, i) end end\n"
            "function bench_peek(n) n = tonum(n) local s = 0 for i = 0, n - 1 do s = s + peek(i % 65536) end "
            "return s end\n"
            "function bench_memcpy(n) n = tonum(n) for i = 1, n do memcpy(65536, 0, 65536) end end\n");
        return true;
    }();
    (void)ready;
}

// Bytes per second of the engine's own memcpy call on 64 KiB, measured once.
double cpp_memcpy_rate() {
    static const double rate = [] {
        setup();
        using clock = std::chrono::steady_clock;
        long n = 0;
        const auto start = clock::now();
        auto now = start;
        do {
            memory::memcpy(KIB64, 0, KIB64);
            benchmark::ClobberMemory();
            ++n;
            now = clock::now();
        } while (now - start < std::chrono::milliseconds(500));
        return double(n) * KIB64 / std::chrono::duration<double>(now - start).count();
    }();
    return rate;
}

void BM_lua_poke(benchmark::State& state) {
    setup();
    const std::vector<std::string> args = {std::to_string(CALLS)};
    for (auto _ : state) lua::call_lua("bench_poke", args);
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_lua_poke)->Unit(benchmark::kMillisecond);

void BM_lua_peek(benchmark::State& state) {
    setup();
    const std::vector<std::string> args = {std::to_string(CALLS)};
    for (auto _ : state) lua::call_lua("bench_peek", args);
    state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_lua_peek)->Unit(benchmark::kMillisecond);

void BM_cpp_memcpy_64k(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        memory::memcpy(KIB64, 0, KIB64);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * KIB64);
}
BENCHMARK(BM_cpp_memcpy_64k);

void BM_lua_memcpy_64k(benchmark::State& state) {
    setup();
    const std::vector<std::string> args = {std::to_string(COPIES)};
    for (auto _ : state) lua::call_lua("bench_memcpy", args);
    const double bytes = double(state.iterations()) * COPIES * KIB64;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["vs_cpp"] = benchmark::Counter(bytes / cpp_memcpy_rate(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_lua_memcpy_64k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

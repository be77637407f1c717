// Data banks and saved data: element reads and writes, a bank made from 1 MiB of bank text and
// exported back, and a saved-data set of 1 MiB read and saved (the save includes its fsync).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "core/memory.h"
#include "core/state.h"
#include "storage/bank.h"
#include "storage/file.h"
#include "storage/saved.h"
#include "quiet.h"

using namespace bramo;
namespace fs = std::filesystem;

namespace {

// A chunk current in record 0 and a 256 x 256 bank of depth 2, made once.
void setup() {
    static const bool done = [] {
        bench::quiet q;
        state::newstate();
        memory::newchk(0, "bench");
        bank::newbnk("b", 256, 256, 2, -1);
        return true;
    }();
    (void)done;
}

void BM_bset_bget_current(benchmark::State& state) {
    setup();
    u32 i = 0;
    for (auto _ : state) {
        const u32 x = i & 255, y = (i >> 8) & 255;
        bank::bset(x, y, i, -1);
        benchmark::DoNotOptimize(bank::bget(x, y, -1));
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_bset_bget_current);

void BM_bget_named(benchmark::State& state) {
    setup();
    u32 i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bank::bget("b", i & 255, (i >> 8) & 255, 1));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_bget_named);

// 1 MiB bank: 512 x 1024 elements of depth 2, from text and back.
void BM_newbnk_text_1MiB(benchmark::State& state) {
    setup();
    std::string text = "512:1024:2:";
    for (u32 i = 0; i < (1u << 20); ++i) text += "0123456789ABCDEF"[(i * 7) & 15], text += "0123456789abcdef"[i & 15];
    bench::quiet q;
    for (auto _ : state) benchmark::DoNotOptimize(bank::newbnk("t", text, -1));
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_newbnk_text_1MiB)->Unit(benchmark::kMillisecond);

void BM_expbnk_1MiB(benchmark::State& state) {
    setup();
    {
        bench::quiet q;
        bank::newbnk("e", 512, 1024, 2, -1);
    }
    for (auto _ : state) benchmark::DoNotOptimize(bank::expbnk("e"));
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_expbnk_1MiB)->Unit(benchmark::kMillisecond);

// A set of 1024 keys of 1 KiB each.
std::unordered_map<std::string, std::string> big_set() {
    std::unordered_map<std::string, std::string> v;
    for (int k = 0; k < 1024; ++k) v["key_" + std::to_string(k)] = std::string(1024, static_cast<char>('a' + k % 26));
    return v;
}

void BM_read_dat_1MiB(benchmark::State& state) {
    const std::string bytes = file::_write_dat(big_set());
    for (auto _ : state) {
        std::unordered_map<std::string, std::string> out;
        file::_read_dat(bytes, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_read_dat_1MiB)->Unit(benchmark::kMillisecond);

void BM_savdat_1MiB(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("bramo_bench_dat_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    bench::quiet q;
    file::init_files();
    file::newdat("s");
    file::__datas.at("s").values = big_set();
    for (auto _ : state) file::savdat("s");
    state.SetBytesProcessed(state.iterations() * (1 << 20));
    file::deldat("s");
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(BM_savdat_1MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

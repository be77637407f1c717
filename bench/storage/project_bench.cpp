// The project data file: loadprj of a 64 MiB project of many files against a bare zlib inflate of
// its blob, and getprj of 1 MiB entries against a bare inflate of the same entry.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "storage/file.h"
#include "storage/project.h"
#include "quiet.h"

using namespace bramo;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t MIB = 1u << 20;

// Game-like content: words and numbers from a small vocabulary, compressing about 3:1.
std::string content(std::size_t size, unsigned seed) {
    static const char* words[] = {"local ", "function ", "end\n", "return ", "spr(", "x, y", ") ", "if ",
                                  "then ", "for i=1,", "do\n", "player", ".dx ", "= ", "+ ", "0.5 "};
    std::string s;
    s.reserve(size + 16);
    unsigned x = seed * 2654435761u + 1;
    while (s.size() < size) {
        x = x * 1664525u + 1013904223u;
        s += words[(x >> 24) & 15];
        if ((x & 7) == 0) s += std::to_string(x % 997);
    }
    s.resize(size);
    return s;
}

struct project {
    fs::path dir;
    std::string file;  // the data file's bytes
    std::size_t blob_size = 0;
};

// 1024 files of 64 KiB (64 MiB of content) and 8 files of 1 MiB, written once to a temporary folder.
const project& big_project() {
    static project p = [] {
        project p;
        p.dir = fs::temp_directory_path() / ("bramo_bench_prj_" + std::to_string(getpid()));
        fs::create_directories(p.dir);
        std::string blob;
        file::_prj_begin(blob, "main.lua");
        for (unsigned i = 0; i < 1024; ++i)
            file::_prj_add(blob, "assets/file_" + std::to_string(i) + ".txt", content(64 * 1024, i));
        for (unsigned i = 0; i < 8; ++i) file::_prj_add(blob, "big_" + std::to_string(i), content(MIB, 5000 + i));
        p.blob_size = blob.size();
        file::_prj_seal(blob, p.file);
        int err = 0;
        file::_write_whole((p.dir / "data.kwz").string(), p.file, err);
        fs::current_path(p.dir);
        bench::quiet q;
        file::init_files();
        file::loadprj("data.kwz");
        return p;
    }();
    return p;
}

void BM_loadprj_64MiB(benchmark::State& state) {
    const project& p = big_project();
    bench::quiet q;
    for (auto _ : state) benchmark::DoNotOptimize(file::loadprj("data.kwz"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.blob_size));
}
BENCHMARK(BM_loadprj_64MiB)->Unit(benchmark::kMillisecond)->MinTime(3);

// What zlib alone needs: the file read and its blob inflated, without indexing.
void BM_zlib_inflate_blob_64MiB(benchmark::State& state) {
    const project& p = big_project();
    for (auto _ : state) {
        std::string raw;
        int err = 0;
        file::_read_whole("data.kwz", raw, err);
        auto out = std::make_unique_for_overwrite<unsigned char[]>(p.blob_size);
        uLongf len = p.blob_size;
        benchmark::DoNotOptimize(uncompress(out.get(), &len, reinterpret_cast<const Bytef*>(raw.data()) + 4,
                                            raw.size() - 4));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.blob_size));
}
BENCHMARK(BM_zlib_inflate_blob_64MiB)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_getprj_1MiB(benchmark::State& state) {
    big_project();
    unsigned i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(file::getprj("big_" + std::to_string(i++ & 7)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MIB));
}
BENCHMARK(BM_getprj_1MiB)->Unit(benchmark::kMicrosecond);

// A bare inflate of the same entries' streams (already in zlib's byte order) into a fresh buffer.
void BM_zlib_inflate_entry_1MiB(benchmark::State& state) {
    big_project();
    std::vector<std::string> streams;
    for (unsigned k = 0; k < 8; ++k) {
        const file::_dat_chunk_t c = file::__map.at("big_" + std::to_string(k));
        const unsigned char* at = file::__data_file.bytes.get() + c.offset;
        streams.emplace_back(std::reverse_iterator(at + c.stored), std::reverse_iterator(at));
    }
    unsigned i = 0;
    for (auto _ : state) {
        const std::string& s = streams[i++ & 7];
        std::string out(MIB, '\0');
        uLongf len = MIB;
        benchmark::DoNotOptimize(uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                                            reinterpret_cast<const Bytef*>(s.data()), s.size()));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MIB));
}
BENCHMARK(BM_zlib_inflate_entry_1MiB)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A fixed threshold keeps every large buffer in its own mapping: otherwise the allocator's
    // moving threshold lets whichever benchmark runs later reuse pages the earlier one touched.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(fs::temp_directory_path() / ("bramo_bench_prj_" + std::to_string(getpid())), ec);
    return 0;
}

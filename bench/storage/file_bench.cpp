// file() saving 1 KiB in an empty folder and in a folder of 100,000 files. Each save includes the
// two fsyncs of the whole-file writer, which dominate; the folder's size must not add much.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "storage/file.h"
#include "quiet.h"

using namespace bramo;
namespace fs = std::filesystem;

namespace {

// A folder holding `files` empty files, made once and removed when the benchmark ends.
const fs::path& folder_of(int files) {
    static std::map<int, fs::path> made;
    auto it = made.find(files);
    if (it != made.end()) return it->second;
    const fs::path dir =
        fs::temp_directory_path() / ("bramo_bench_file_" + std::to_string(getpid()) + "_" + std::to_string(files));
    fs::create_directories(dir);
    for (int i = 0; i < files; ++i) {
        const int fd = ::open((dir / ("game_" + std::to_string(i) + ".dat")).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) ::close(fd);
    }
    if (made.empty())
        std::atexit([] {
            std::error_code ec;
            for (const auto& [n, d] : made) fs::remove_all(d, ec);
        });
    return made.emplace(files, dir).first->second;
}

void BM_file_1KiB(benchmark::State& state) {
    const fs::path& dir = folder_of(static_cast<int>(state.range(0)));
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    bench::quiet q;
    file::init_files();
    const std::string content(1024, 's');
    for (auto _ : state)
        if (!file::file("save.dat", content)) state.SkipWithError("the save failed");
    fs::current_path(old);
}
BENCHMARK(BM_file_1KiB)->ArgName("files")->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

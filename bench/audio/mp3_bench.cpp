// Decoding MP3 music: thirty seconds of stereo at 44100 Hz and 192 kbit/s, made with lame when
// the benchmark starts. The "realtime" counter is seconds of music decoded per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "audio/audio.h"

namespace {

using namespace bramo;

// The run length in seconds sets the frames written, the frame count the decode must return (44100
// × 30 = 1,323,000) and the seconds credited to the realtime counter for each iteration.
constexpr int SECONDS = 30;

// Builds a 16-bit stereo PCM WAV file in memory, encodes it with lame and returns the MP3 bytes.
// An empty result means lame did not exit with status 0.
std::string make_mp3() {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string wav = (dir / "bramo_mp3_bench.wav").string();
    const std::string mp3 = (dir / "bramo_mp3_bench.mp3").string();
    const u32 frames = 44100 * SECONDS;
    std::string w = "RIFF";
    // Appends the low n bytes of v, least significant first. For example, le(16, 2) appends 0x10
    // and then 0x00.
    auto le = [&w](u32 v, int n) {
        for (int i = 0; i < n; ++i) w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The RIFF size counts the 36 header bytes after this field plus the data: 36 + 1,323,000 × 4
    // = 5,292,036.
    le(36 + frames * 4, 4);
    w += "WAVEfmt ";
    // These are the fmt fields: chunk size 16, PCM format 1, 2 channels, 44100 Hz, 176,400 bytes
    // per second, 4 bytes per frame and 16 bits.
    le(16, 4), le(1, 2), le(2, 2), le(44100, 4), le(44100 * 4, 4), le(4, 2), le(16, 2);
    w += "data";
    le(frames * 4, 4);
    u32 noise = 1;
    for (u32 i = 0; i < frames; ++i) {
        // Each step of this generator varies the noise. Shifting by 22 gives 0..1023, which
        // becomes -512..511 after the subtraction. Shifting by 23 gives 0..511, which becomes
        // -256..255.
        noise = noise * 1664525u + 1013904223u;
        const double t = i / 44100.0;
        le(static_cast<u16>(static_cast<i16>(9000 * std::sin(2 * M_PI * 220 * t) + (noise >> 22) - 512)), 2);
        le(static_cast<u16>(static_cast<i16>(9000 * std::sin(2 * M_PI * 330 * t) + (noise >> 23) - 256)), 2);
    }
    // The temporary stream flushes and closes at the end of this statement, so lame reads a
    // complete file.
    std::ofstream(wav, std::ios::binary) << w;
    const std::string cmd = "lame --quiet -b 192 '" + wav + "' '" + mp3 + "'";
    if (std::system(cmd.c_str()) != 0) return "";
    std::ifstream in(mp3, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(wav.c_str());
    std::remove(mp3.c_str());
    return bytes;
}

void BM_mp3_load_30s(benchmark::State& state) {
    // Being static, the encoding runs once per process, outside every timed loop, however often
    // the benchmark function is called.
    static const std::string bytes = make_mp3();
    if (bytes.empty()) {
        state.SkipWithError("lame is not installed");
        return;
    }
    audio::__use_freq = 44100;
    for (auto _ : state) {
        audio::sample_t s;
        // A successful return code with the wrong frame count also counts as a failure.
        if (audio::_mp3_decode(bytes, &s) != 0 || s.frames != 44100u * SECONDS) {
            state.SkipWithError("decode failed");
            break;
        }
        // Freeing each decoded sample keeps memory from growing over the iterations.
        audio::_free_sample_t(&s);
    }
    // As a rate, the counter is divided by elapsed time. For example, 10 iterations in 0.5 s give
    // (10 × 30) / 0.5 = 600.
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * SECONDS, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_mp3_load_30s)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

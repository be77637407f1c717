// Writing a recording: endgif of 240 frames of 256 x 192 at scale 2 (target: under 1 second),
// for frames like a game's (a scrolling background with moving shapes) and for frames of noise,
// the worst case for the changed rectangles and the LZW dictionary.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "gfx/draw_setup.h"
#include "gfx/drawing.h"
#include "gfx/gif.h"
#include "gfx/palette.h"
#include "quiet.h"

using namespace bramo;

namespace {

constexpr u32 W = 256, H = 192, FRAMES = 240;

void record(bench::draw_setup& d, bool noise) {
    gfx::palette(gfx::__default_palette);
    gfx::newgif(W, H, FRAMES, 0.03);
    std::mt19937 gen(3);
    for (u32 k = 0; k < FRAMES; ++k) {
        if (noise) {
            for (auto& p : d.target_px) p = static_cast<u8>(gen() % 34);
        } else {
            for (u32 y = 0; y < H; ++y)
                for (u32 x = 0; x < W; ++x) d.target_px[y * W + x] = static_cast<u8>(((x + k) / 16 + y / 16) % 4 + 1);
            for (i32 b = 0; b < 6; ++b) {
                const i32 x = static_cast<i32>((k * (b + 2) * 3 + b * 40) % W);
                gfx::circfill(x, 40 + b * 20, 10, static_cast<u16>(8 + b));
            }
            gfx::rectfill(static_cast<i32>(k % W), 150, static_cast<i32>(k % W) + 30, 170, 20);
        }
        gfx::gifframe(0, 0);
    }
}

void endgif(benchmark::State& state, bool noise) {
    bench::draw_setup d;
    record(d, noise);
    const std::string path = "/tmp/bramo_gif_bench_" + std::to_string(noise) + ".gif";
    {
        bench::quiet q;
        for (auto _ : state) gfx::endgif(path, 2);
    }
    std::remove(path.c_str());
    gfx::newgif(0, 0, 0, 0);
}

void BM_endgif_game_frames(benchmark::State& state) { endgif(state, false); }
void BM_endgif_noise(benchmark::State& state) { endgif(state, true); }

}  // namespace

BENCHMARK(BM_endgif_game_frames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_endgif_noise)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

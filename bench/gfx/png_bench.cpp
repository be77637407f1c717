// Mapping a 1024 x 1024 PNG image onto a 256-colour palette: the decoded pixels alone, and the
// whole surface load (decode, request, mapping).
#include <benchmark/benchmark.h>
#include <lodepng.h>

#include <cstdio>
#include <random>
#include <vector>

#include "core/memory.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/png.h"
#include "quiet.h"

using namespace bramo;

namespace {

constexpr unsigned SIDE = 1024;

// A picture with the colour structure of game art: flat areas and gradients over a limited set
// of colours (distinct: about 4096), or with every pixel a fresh colour (the worst case).
std::vector<u8> picture(bool unique) {
    std::vector<u8> px(SIDE * SIDE * 3);
    std::mt19937 gen(1);
    for (unsigned y = 0; y < SIDE; ++y)
        for (unsigned x = 0; x < SIDE; ++x) {
            u8* p = &px[(y * SIDE + x) * 3];
            if (unique) {
                const u32 c = gen();
                p[0] = u8(c), p[1] = u8(c >> 8), p[2] = u8(c >> 16);
            } else {
                p[0] = u8((x / 16) * 4), p[1] = u8((y / 16) * 4), p[2] = u8(((x + y) / 64) * 16);
            }
        }
    return px;
}

void start() {
    static bool started = false;
    if (started) return;
    started = true;
    bench::quiet q;
    state::newstate();
    memory::newchk(1, "_bramo_");
    std::vector<u32> plt(256);
    std::mt19937 gen(2);
    for (u32& c : plt) c = gen() & 0xFFFFFF;
    gfx::palette(plt);
}

void BM_map_to_palette(benchmark::State& state) {
    start();
    const std::vector<u8> px = picture(state.range(0) != 0);
    std::vector<u8> out(SIDE * SIDE);
    for (auto _ : state) {
        gfx::_map_to_palette(px.data(), SIDE * SIDE, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_map_to_palette)->Arg(0)->Arg(1)->ArgName("unique")->Unit(benchmark::kMillisecond);

void BM_pngsrf(benchmark::State& state) {
    start();
    const std::vector<u8> px = picture(false);
    const std::string path = "/tmp/bramo_png_bench.png";
    if (lodepng_encode24_file(path.c_str(), px.data(), SIDE, SIDE) != 0) {
        state.SkipWithError("could not write the image");
        return;
    }
    {
        bench::quiet q;  // the engine logs every load
        for (auto _ : state) benchmark::DoNotOptimize(gfx::newsrf(path, "pic", 0));
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_pngsrf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Presentation: the index-to-colour conversion of a 256 x 192 screen with its screen map and an
// overlay, and a whole flip_all of one such window at scale 3 (needs a display, e.g. Xvfb).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "core/memory.h"
#include "core/state.h"
#include "core/types.h"
#include "gfx/gfx.h"
#include "gfx/present.h"
#include "gfx/window.h"

using namespace bramo;

namespace {

constexpr u32 W = 256;
constexpr u32 H = 192;

struct pictures {
    std::vector<u8> screen = std::vector<u8>(W * H);
    std::vector<u8> overlay = std::vector<u8>(W * H);
    std::vector<u8> map = std::vector<u8>(256);
    std::vector<u32> plt = std::vector<u32>(256);
    std::vector<u32> out = std::vector<u32>(W * H);
    std::vector<u32> out2 = std::vector<u32>(W * H);
    pictures() {
        for (std::size_t i = 0; i < screen.size(); ++i) {
            screen[i] = static_cast<u8>(i * 7 + (i >> 8));
            overlay[i] = static_cast<u8>(i * 3);
        }
        std::iota(map.begin(), map.end(), 0);
        map[3] = 5;
        for (u32 i = 0; i < 256; ++i) plt[i] = 0xFF000000u | (i * 0x010203u);
    }
};

// The screen alone through its screen map.
void BM_ConvertScreen(benchmark::State& st) {
    pictures p;
    u32 table[256];
    for (auto _ : st) {
        gfx::_screen_colours(p.map.data(), p.plt.data(), table);
        gfx::_convert(p.screen.data(), W, H, W, table, p.out.data(), W * 4);
        benchmark::DoNotOptimize(p.out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(static_cast<i64>(st.iterations()) * W * H);
}
BENCHMARK(BM_ConvertScreen);

// Screen and overlay converted as one presentation does it: both tables, then both pictures.
void BM_ConvertScreenAndOverlay(benchmark::State& st) {
    pictures p;
    auto& [screen, overlay, map, plt, out, out2] = p;
    u32 table[256];
    for (auto _ : st) {
        gfx::_screen_colours(map.data(), plt.data(), table);
        gfx::_convert(screen.data(), W, H, W, table, out.data(), W * 4);
        gfx::_overlay_colours(map.data(), plt.data(), 0, table);
        gfx::_convert(overlay.data(), W, H, W, table, out2.data(), W * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(out2.data());
        benchmark::ClobberMemory();
    }
    // Every converted pixel counts: the screen's and the overlay's.
    st.SetItemsProcessed(static_cast<i64>(st.iterations()) * W * H * 2);
    st.counters["screens/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertScreenAndOverlay);

// One window of 256 x 192 at scale 3 in "intscale", presented through the renderer each frame.
void BM_FlipAllScale3(benchmark::State& st) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        st.SkipWithError("no display");
        return;
    }
    state::newstate();
    memory::newchk(1, "_bramo_");
    gfx::init_gfx();
    if (!gfx::newwin("bench", W, H, 3.0, "fixed", "intscale", -1, false)) {
        st.SkipWithError("no window");
        return;
    }
    for (auto _ : st) gfx::flip_all();
    st.SetItemsProcessed(static_cast<i64>(st.iterations()));
    gfx::shutdown_gfx();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_FlipAllScale3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

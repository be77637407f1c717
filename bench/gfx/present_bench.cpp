// Presentation: the index-to-colour conversion of a 256 x 192 screen with its screen map and an
// overlay; one such window presented at scale 3 and 5, plain and with an overlay, by the one-pass
// presentation and by SDL's renderer in the same run; and a game loop of 1,000 sprites a frame
// (needs a display, e.g. Xvfb).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "core/memory.h"
#include "core/state.h"
#include "core/types.h"
#include "gfx/gfx.h"
#include "gfx/drawing.h"
#include "gfx/present.h"
#include "gfx/present_ref.h"
#include "gfx/sprite.h"
#include "gfx/surface.h"
#include "input/input.h"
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

// Graphics with one 256 x 192 window at a whole-number scale in "intscale", its screen filled
// with a pattern; with an overlay of the same size whose every third pixel is see-through.
class window_setup {
public:
    window_setup(benchmark::State& st, int scale, bool overlay) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            st.SkipWithError("no display");
            return;
        }
        state::newstate();
        memory::newchk(1, "_bramo_");
        gfx::init_gfx();
        if (!gfx::newwin("bench", W, H, scale, "fixed", "intscale", -1, false)) {
            st.SkipWithError("no window");
            return;
        }
        win = gfx::__windows.begin()->second;
        u8* px = gfx::_srfpixels(win->screen);
        for (u32 i = 0; i < W * H; ++i) px[i] = static_cast<u8>(i * 7 + (i >> 8));
        if (overlay) {
            gfx::newsrf(W, H, "hud", -1);
            gfx::winoverlay("hud", 0);
            u8* hud = gfx::_srfpixels(gfx::__surfaces.at("hud"));
            for (u32 i = 0; i < W * H; ++i) hud[i] = static_cast<u8>(i % 3 == 0 ? 0 : i * 3 + 1);
        }
        ok = true;
    }
    ~window_setup() {
        if (win != nullptr) gfx::shutdown_gfx();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    window_setup(const window_setup&) = delete;
    window_setup& operator=(const window_setup&) = delete;

    gfx::window_t* win = nullptr;
    bool ok = false;
};

// The one-pass presentation: args are the scale and whether there is an overlay.
void BM_Present(benchmark::State& st) {
    window_setup w(st, static_cast<int>(st.range(0)), st.range(1) != 0);
    if (!w.ok) return;
    for (auto _ : st) gfx::flip_all();
    st.SetItemsProcessed(static_cast<i64>(st.iterations()));
}
// Wall time: the X server's share of a presentation is not spent on this thread.
BENCHMARK(BM_Present)
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The same frames through SDL's software renderer on a native window of the same size, as
// windows were presented before: the reference for the one-pass figures.
void BM_PresentRenderer(benchmark::State& st) {
    window_setup w(st, static_cast<int>(st.range(0)), st.range(1) != 0);
    if (!w.ok) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w.win->sdl_window, &ww, &wh);
    SDL_Window* sdl = SDL_CreateWindow("reference", 0, 0, ww, wh, 0);
    SDL_Renderer* r = sdl != nullptr ? SDL_CreateRenderer(sdl, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (r == nullptr) {
        st.SkipWithError("no renderer");
        if (sdl != nullptr) SDL_DestroyWindow(sdl);
        return;
    }
    {
        gfx::renderer_frame_t frame(r);
        for (auto _ : st) {
            frame.draw(w.win);
            SDL_RenderPresent(r);
        }
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(sdl);
    st.SetItemsProcessed(static_cast<i64>(st.iterations()));
}
BENCHMARK(BM_PresentRenderer)
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A frame of a game at scale 3: clear, 1,000 8 x 8 sprites with transparent pixels, present, and
// the window events; frames per second is the counter to read.
void BM_GameLoop1000Sprites(benchmark::State& st) {
    window_setup w(st, 3, false);
    if (!w.ok) return;
    gfx::newsrf(128, 128, "sheet", -1);
    u8* sheet = gfx::_srfpixels(gfx::__surfaces.at("sheet"));
    for (u32 i = 0; i < 128 * 128; ++i) sheet[i] = static_cast<u8>(i % 5 == 0 ? 0 : i % 16);
    gfx::spritesheet("sheet");
    gfx::target();
    input::init_input();
    u32 n = 0;
    for (auto _ : st) {
        gfx::cls(1);
        for (int i = 0; i < 1000; ++i, ++n)
            gfx::spr(n & 255, static_cast<i32>((n * 13) % 248), static_cast<i32>((n * 7) % 184));
        gfx::flip_all();
        input::update_input();
    }
    input::shutdown_input();
    st.counters["frames/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameLoop1000Sprites)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

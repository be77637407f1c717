// Shader presentation: a whole flip_all of one 256 x 192 shader window at scale 3 in "intscale",
// the same figure present_bench.cpp gives for the renderer path (needs a display, e.g. Xvfb with
// Mesa). The second run waits for GL to finish each frame, so the drawing itself is counted.
#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "core/debug.h"
#include "core/memory.h"
#include "core/state.h"
#include "core/types.h"
#include "gfx/gfx.h"
#include "gfx/present.h"
#include "gfx/surface.h"
#include "gfx/window.h"

using namespace bramo;

namespace {

constexpr u32 W = 256;
constexpr u32 H = 192;

// The screen and the overlay through the palette, as a game's shader would at least do.
const std::string SHADER = R"(#version 150 core
in vec2 texCoord;
out vec4 outColor;
uniform usampler2D screenData;
uniform usampler2D overlayData;
uniform vec3 palette[256];
uniform vec2 screenSize;
uniform float time;
uniform int overlayCKey;
void main() {
    ivec2 p = ivec2(texCoord * screenSize);
    vec3 c = palette[texelFetch(screenData, p, 0).r];
    if (textureSize(overlayData, 0).x > 0) {
        uint o = texelFetch(overlayData, p, 0).r;
        if (int(o) != overlayCKey) c = palette[o];
    }
    if (time < 0.0) c = vec3(0.0);
    outColor = vec4(c, 1.0);
}
)";

// Video, graphics and the window are made once for every run: the engine starts SDL's video
// once per process, and so does this program.
gfx::window_t* bench_window() {
    static gfx::window_t* win = [] () -> gfx::window_t* {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
        state::newstate();
        memory::newchk(1, "_bramo_");
        gfx::init_gfx();
        if (!gfx::newwin("bench", W, H, 3.0, "fixed", "intscale", SHADER, -1, false)) return nullptr;
        gfx::window_t* w = gfx::__windows["bench"];
        if (w->shader == nullptr) return nullptr;
        u8* px = gfx::_srfpixels(w->screen);
        for (u32 i = 0; i < W * H; ++i) px[i] = static_cast<u8>(i * 7 + (i >> 8));
        return w;
    }();
    return win;
}

void run(benchmark::State& st, bool finish) {
    if (bench_window() == nullptr) {
        st.SkipWithError("no shader window");
        return;
    }
    for (auto _ : st) {
        gfx::flip_all();
        if (finish) glFinish();
    }
    st.SetItemsProcessed(static_cast<i64>(st.iterations()));
}

void BM_ShaderFlipAllScale3(benchmark::State& st) { run(st, false); }
BENCHMARK(BM_ShaderFlipAllScale3)->Unit(benchmark::kMicrosecond);

void BM_ShaderFlipAllScale3Finished(benchmark::State& st) { run(st, true); }
BENCHMARK(BM_ShaderFlipAllScale3Finished)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Printing a 40-character line in the built-in font, and loading a TrueType face at 16 pixels.
#include <benchmark/benchmark.h>

#include <string>

#include "core/memory.h"
#include "core/state.h"
#include "gfx/font.h"
#include "gfx/text.h"
#include "gfx/types.h"

using namespace bramo;

namespace {

// Record 0 with the reserved chunk, the font system, and a 320 x 240 target with its clip.
void setup() {
    // The lambda runs on the first call only, and later benchmarks reuse the record it leaves.
    static const bool done = [] {
        // Being static, the surface outlives the lambda, so the pointer stored in the record stays
        // valid.
        static gfx::surface_t target;
        state::newstate();
        memory::newchk(1, "_bramo_");
        gfx::init_text();
        memory::newchk(320 * 240, "bench");
        target.name = "bench";
        target.w = 320;
        target.h = 240;
        // The target's pixels come from the engine's memory through reqchk rather than from a
        // vector.
        target.pixels = memory::reqchk(0, 320 * 240, "bench_srf", true);
        __state->target = &target;
        __state->clip_x1 = 319;
        __state->clip_y1 = 239;
        // An identity draw map writes each colour unchanged.
        for (int i = 0; i < 256; ++i) __state->draw_map[i] = static_cast<u8>(i);
        __state->color_a = 7;
        return true;
    }();
    (void)done;
}

const std::string LINE = "The quick brown fox jumps over the lazy!";  // 40 characters

void BM_print_line(benchmark::State& state) {
    setup();
    int y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gfx::print(LINE, 40, y));
        // y steps through 0, 12, …, 216 and then wraps, because 228 % 228 = 0.
        y = (y + 12) % 228;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("lines");
}
BENCHMARK(BM_print_line);

void BM_print_line_wide(benchmark::State& state) {
    setup();
    // Each ASCII byte widens to the same code unit, so the wide overload draws the same 40 glyphs.
    const std::u16string wide(LINE.begin(), LINE.end());
    int y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gfx::print(wide, 40, y));
        y = (y + 12) % 228;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("lines");
}
BENCHMARK(BM_print_line_wide);

void BM_load_dejavu_sans_16(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gfx::newfnt_ttf("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16, "sans", -1));
        // Deleting the font is left out of the timing, so each iteration measures only a fresh
        // load under the name "sans".
        state.PauseTiming();
        gfx::delfnt("sans");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_load_dejavu_sans_16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Drawing primitives on a 256 x 192 target: the fills a frame is made of, against the memset that
// bounds them.
#include <benchmark/benchmark.h>

#include <cstring>

#include "gfx/draw_setup.h"
#include "gfx/drawing.h"
#include "lua/lua.h"

using namespace bramo;

// This is the floor for a full-target fill: 256 × 192 = 49,152 bytes per iteration, with a new
// byte value each time.
static void BM_memset_target(benchmark::State& state) {
    // The setup points record 0 at its own buffers, so it must live until the loop ends.
    bench::draw_setup d;
    u8 c = 0;
    for (auto _ : state) {
        std::memset(d.target_px.data(), c++, d.target_px.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memset_target);

static void BM_rectfill_full(benchmark::State& state) {
    bench::draw_setup d;
    for (auto _ : state) {
        // The clip runs to 255 × 191, so these corners cover the whole target, the same area as
        // the memset.
        gfx::rectfill(0, 0, 255, 191);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_rectfill_full);

static void BM_rectfill_full_two_colour_pattern(benchmark::State& state) {
    bench::draw_setup d;
    gfx::fillp(0x5A5A, false);
    for (auto _ : state) {
        gfx::rectfill(0, 0, 255, 191);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_rectfill_full_two_colour_pattern);

static void BM_rectfill_full_transparent_pattern(benchmark::State& state) {
    bench::draw_setup d;
    // This is the same pattern as the previous benchmark, with its second argument true instead of
    // false.
    gfx::fillp(0x5A5A, true);
    for (auto _ : state) {
        gfx::rectfill(0, 0, 255, 191);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_rectfill_full_transparent_pattern);

static void BM_circfill_r16(benchmark::State& state) {
    bench::draw_setup d;
    i32 x = 0;
    for (auto _ : state) {
        // The centre x stays within 20..147, so with radius 16 the circle spans 4..163 by 80..112
        // and is never clipped.
        gfx::circfill(20 + (x & 127), 96, 16);
        ++x;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_circfill_r16);

static void BM_pset(benchmark::State& state) {
    bench::draw_setup d;
    i32 x = 0;
    for (auto _ : state) {
        // The point walks each column of rows 0..127 in turn. For example, x = 300 gives (44, 1).
        gfx::pset(x & 255, (x >> 8) & 127);
        ++x;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_pset);

static void BM_line_diagonal(benchmark::State& state) {
    bench::draw_setup d;
    for (auto _ : state) {
        gfx::line(0, 0, 255, 191);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_line_diagonal);

static void BM_trifill(benchmark::State& state) {
    bench::draw_setup d;
    for (auto _ : state) {
        gfx::trifill(10, 10, 200, 40, 60, 180);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_trifill);

static void BM_circfill_huge_radius(benchmark::State& state) {
    bench::draw_setup d;
    for (auto _ : state) {
        // The right edge sits at -1,000,000 + 1,000,100 = 100. At 96 rows from the centre, the
        // chord shrinks by only about 96² / (2 × 1,000,100) ≈ 0.005, so columns 0..100 of every
        // row are covered.
        gfx::circfill(-1000000, 96, 1000100.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_circfill_huge_radius);

// pset called from a script loop, through the binding: items are calls.
static void BM_pset_from_lua(benchmark::State& state) {
    // The interpreter is started once per process and then reused.
    if (!lua::__init) lua::init_lua();
    bench::draw_setup d;
    // This count must match the loop bound in the script below.
    constexpr int calls = 1000000;
    // The modulo terms keep every point inside 256 × 192.
    for (auto _ : state) lua::do_lua("for i = 1, 1000000 do pset(i % 256, i % 192) end");
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_pset_from_lua)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Drawing calls made from Lua code, as a game's _draw makes them: the figures include the way
// from compiled Lua code into the engine. The target is 256 x 192, the sheet 128 x 128 in 8 x 8
// cells with transparent holes; every Lua call of a benchmark iteration draws whole screens or
// a frame's worth of sprites.
//   items_per_second: drawing calls per second (for the pixel copy: pixels copied per second,
//   one pget and one pset each).
#include <benchmark/benchmark.h>

#include <string>

#include "gfx/draw_setup.h"
#include "gfx/drawstate.h"
#include "gfx/sprite.h"
#include "lua/lua.h"

using namespace bramo;

namespace {

constexpr int PIXELS = 256 * 192;
constexpr int SPRITES = 10000;

// The script state with the benchmark loops defined, made once.
void setup() {
    static const bool ready = [] {
        lua::exe_args_lua(0, nullptr);
        lua::init_lua();
        lua::do_lua(
            "function bench_pset()\n"
            "  for y = 0, 191 do for x = 0, 255 do pset(x, y, x + y) end end\n"
            "end\n"
            "function bench_pset_current()\n"
            "  for y = 0, 191 do for x = 0, 255 do pset(x, y) end end\n"
            "end\n"
            "function bench_pget()\n"
            "  local s = 0\n"
            "  for y = 0, 191 do for x = 0, 255 do s = s + pget(x, y) end end\n"
            "  return s\n"
            "end\n"
            "function bench_copy()\n"
            "  for y = 0, 191 do for x = 0, 255 do pset(x, y, pget(x + 1, y + 1)) end end\n"
            "end\n"
            "function bench_spr()\n"
            "  for i = 1, 10000 do spr(i % 256, (i * 13) % 248, (i * 7) % 184) end\n"
            "end\n"
            "function bench_spr_flipped()\n"
            "  for i = 1, 10000 do spr(i % 256, (i * 13) % 248, (i * 7) % 184, 1, 1, true) end\n"
            "end\n"
            "function bench_rectfill()\n"
            "  for i = 1, 10000 do local x, y = (i * 13) % 248, (i * 7) % 184 rectfill(x, y, x + 7, y + 7, i) end\n"
            "end\n");
        return true;
    }();
    (void)ready;
}

void run(benchmark::State& state, const char* fn, int items) {
    setup();
    bench::draw_setup d;
    for (auto _ : state) {
        lua::call_lua(fn);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_lua_pset(benchmark::State& state) { run(state, "bench_pset", PIXELS); }
BENCHMARK(BM_lua_pset)->Unit(benchmark::kMicrosecond);

void BM_lua_pset_current_colour(benchmark::State& state) { run(state, "bench_pset_current", PIXELS); }
BENCHMARK(BM_lua_pset_current_colour)->Unit(benchmark::kMicrosecond);

void BM_lua_pget(benchmark::State& state) { run(state, "bench_pget", PIXELS); }
BENCHMARK(BM_lua_pget)->Unit(benchmark::kMicrosecond);

void BM_lua_pixel_copy(benchmark::State& state) { run(state, "bench_copy", PIXELS); }
BENCHMARK(BM_lua_pixel_copy)->Unit(benchmark::kMicrosecond);

// Start-up tables: colour 0 transparent, nothing mapped or patterned.
void BM_lua_spr_default_tables(benchmark::State& state) { run(state, "bench_spr", SPRITES); }
BENCHMARK(BM_lua_spr_default_tables)->Unit(benchmark::kMicrosecond);

void BM_lua_spr_flipped_default_tables(benchmark::State& state) { run(state, "bench_spr_flipped", SPRITES); }
BENCHMARK(BM_lua_spr_flipped_default_tables)->Unit(benchmark::kMicrosecond);

// A draw colour map and a second transparent colour.
void BM_lua_spr_mapped(benchmark::State& state) {
    setup();
    bench::draw_setup d;
    for (int i = 1; i < 256; ++i) gfx::pal(static_cast<u8>(i), static_cast<u8>((i * 7) & 255), false);
    gfx::palt(5, true);
    for (auto _ : state) {
        lua::call_lua("bench_spr");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES);
}
BENCHMARK(BM_lua_spr_mapped)->Unit(benchmark::kMicrosecond);

// A sprite fill pattern on one colour.
void BM_lua_spr_patterned(benchmark::State& state) {
    setup();
    bench::draw_setup d;
    gfx::sfillp(3, 0x5A5A, 0x0C07);
    for (auto _ : state) {
        lua::call_lua("bench_spr");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES);
}
BENCHMARK(BM_lua_spr_patterned)->Unit(benchmark::kMicrosecond);

// 8 x 8 filled rectangles in a colour each.
void BM_lua_rectfill_8x8(benchmark::State& state) { run(state, "bench_rectfill", SPRITES); }
BENCHMARK(BM_lua_rectfill_8x8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Sprites on a 256 x 192 target from a 128 x 128 sheet of 8 x 8 cells.
#include <benchmark/benchmark.h>

#include "gfx/draw_setup.h"
#include "gfx/drawstate.h"
#include "gfx/sprite.h"
#include "lua/lua.h"

using namespace bramo;

// 8 x 8 sprites with transparent pixels and a draw colour map, as a game draws them.
static void BM_spr_8x8_transparent_mapped(benchmark::State& state) {
    // The setup makes colour 0 transparent and leaves every fifth sheet pixel at 0.
    bench::draw_setup d;
    // Colour i is drawn as (i × 7) & 255; for example, 3 becomes 21 and 40 becomes 24. Because 7
    // is odd, no two colours share a target.
    for (int i = 0; i < 256; ++i) gfx::pal(static_cast<u8>(i), static_cast<u8>((i * 7) & 255), false);
    u32 n = 0;
    for (auto _ : state) {
        // The expression cycles all 256 cells. x stays within 0..247 and y within 0..183, so each
        // 8 × 8 sprite lies fully on the 256 × 192 target. For example, n = 20 gives cell 20 at
        // (12, 140).
        gfx::spr(n & 255, static_cast<i32>((n * 13) % 248), static_cast<i32>((n * 7) % 184));
        ++n;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_spr_8x8_transparent_mapped);

static void BM_spr_8x8_sprite_pattern(benchmark::State& state) {
    bench::draw_setup d;
    gfx::sfillp(3, 0x5A5A, 0x0C07);
    u32 n = 0;
    for (auto _ : state) {
        gfx::spr(n & 255, static_cast<i32>((n * 13) % 248), static_cast<i32>((n * 7) % 184));
        ++n;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_spr_8x8_sprite_pattern);

static void BM_spr_block_mirrored_32x32(benchmark::State& state) {
    bench::draw_setup d;
    u32 n = 0;
    for (auto _ : state) {
        // Four by four cells make 32 × 32 pixels, flipped both ways. x ≤ 223 and y ≤ 159 keep the
        // block on the target (right edge ≤ 254, bottom edge ≤ 190).
        gfx::spr(0, static_cast<i32>((n * 13) % 224), static_cast<i32>((n * 7) % 160), 4, 4, true, true);
        ++n;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_spr_block_mirrored_32x32);

static void BM_sspr_scaled_16_to_48(benchmark::State& state) {
    bench::draw_setup d;
    for (auto _ : state) {
        // The 16 × 16 region at the sheet's top-left is stretched three times in each direction.
        gfx::sspr(0, 0, 16, 16, 100, 80, 48, 48);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_sspr_scaled_16_to_48);

static void BM_aspr_rotated_16x16(benchmark::State& state) {
    bench::draw_setup d;
    double a = 0.01;
    for (auto _ : state) {
        gfx::aspr(0, 128, 96, a, 2, 2, 1, 1);
        // The angle changes every call, so no two iterations draw the same rotation.
        a += 0.001;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_aspr_rotated_16x16);

// spr called from a script loop, with transparency and a draw colour map: items are calls.
static void BM_spr_8x8_from_lua(benchmark::State& state) {
    // The interpreter is started only once per process.
    if (!lua::__init) lua::init_lua();
    bench::draw_setup d;
    for (int i = 0; i < 256; ++i) gfx::pal(static_cast<u8>(i), static_cast<u8>((i * 7) & 255), false);
    // This count must match the loop bound in the script.
    constexpr int calls = 1000000;
    // The script uses the same cell, x and y formulas as the direct benchmark, so every sprite
    // stays on the target.
    for (auto _ : state) lua::do_lua("for i = 1, 1000000 do spr(i % 256, (i * 13) % 248, (i * 7) % 184) end");
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_spr_8x8_from_lua)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

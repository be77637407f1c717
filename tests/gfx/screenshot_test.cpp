// Surface screenshots: the layout of each screen mode on its own, then whole files written by
// real windows and decoded here.
#include <gtest/gtest.h>

#include <filesystem>

#include "gfx/drawstate.h"
#include "gfx/screenshot.h"
#include "gfx/shader_fixture.h"
#include "gfx/surface.h"
#include "support/full_disk.h"
#include "support/program.h"

using namespace bramo;
using test::logged;

namespace {

// Adds a pattern helper to the shot fixture, whose folder is made fresh in SetUp and removed in
// TearDown, so each test's files start absent.
class Shot : public test::ShotWin {
protected:
    // Fills the current target with 1 + (7x + 3y) mod 33: never 0, and neighbours differ.
    static void pattern() {
        // Writes the current draw target, so after target() switches to an off-screen surface the
        // pattern lands there, not on the window's screen.
        const gfx::surface_t* t = __state->target;
        u8* px = gfx::_srfpixels(t);
        for (u32 y = 0; y < t->h; ++y)
            for (u32 x = 0; x < t->w; ++x) px[y * t->w + x] = static_cast<u8>(1 + (7 * x + 3 * y) % 33);
    }
    // Recomputes what pattern() wrote, so expected values need no copy of the surface: at(1, 0) is
    // 8, at(0, 1) is 4, at(63, 63) is 1 + 630 mod 33 = 4. Values lie in 1..33, so a 0 in a file
    // can only be margin.
    static u8 at(u32 x, u32 y) { return static_cast<u8>(1 + (7 * x + 3 * y) % 33); }
};

}  // namespace

// Each case is traced through the arithmetic: in the first, 200/64 and 150/64 floor to 3 and 2,
// the smaller gives 128 x 128, and the margins are (200-128)/2 = 36 and (150-128)/2 = 11. With a
// 50 x 50 window the scale is 0 and the whole 50 halves to 25. In the third, 1000/160 = 6.25 gives
// 562.5 rows; the 37.5 margin truncates to 37 and halves to 18.
TEST(ShotLayout, EachScreenModePlacesTheTarget) {
    struct Case {
        i32 mode;
        double sx, sy;
        i64 sw, sh, w, h;
        gfx::shot_layout_t want;
    } cases[] = {
        {2, 0, 0, 64, 64, 200, 150, {128, 128, 36, 11}},
        {2, 0, 0, 64, 64, 50, 50, {0, 0, 25, 25}},
        {3, 0, 0, 160, 90, 1000, 600, {1000, 562, 0, 18}},
        {4, 3, 3, 160, 90, 400, 200, {480, 270, -40, -35}},
        // An odd negative margin halves toward minus infinity: -3 >> 1 is -2.
        {5, 1.5, 1.5, 64, 64, 93, 93, {96, 96, -2, -2}},
        {1, 0, 0, 64, 64, 128, 64, {128, 64, 0, 0}},
        {0, 0, 0, 64, 64, 10, 20, {10, 20, 0, 0}},
    };
    // Every case is checked field by field, tagged with its mode so a failure names the case.
    for (const auto& c : cases) {
        const auto got = gfx::_shot_layout(c.mode, c.sx, c.sy, c.sw, c.sh, c.w, c.h);
        EXPECT_EQ(got.dw, c.want.dw) << "mode " << c.mode;
        EXPECT_EQ(got.dh, c.want.dh) << "mode " << c.mode;
        EXPECT_EQ(got.ox, c.want.ox) << "mode " << c.mode;
        EXPECT_EQ(got.oy, c.want.oy) << "mode " << c.mode;
    }
}

TEST_F(Shot, IntegerScaleIsAPalettePngWithTheFirstRowRepeatedAboveIt) {
    ASSERT_TRUE(make("w", 64, 64, 1.0, "fixed", "intscale"));
    pattern();
    const auto log = logged([&] { gfx::srfshot(path("int"), 200, 150, false); });
    EXPECT_EQ(count(log, "Saved srfshot at "), 1);
    const test::png_t png = test::read_png(path("int.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.type, 3);
    EXPECT_EQ(png.depth, 8);
    EXPECT_EQ(png.w, 200u);
    EXPECT_EQ(png.h, 150u);
    // The palette chunk must hold the engine's palette entry for entry, each 0xRRGGBB colour split
    // into three bytes by shifting.
    ASSERT_EQ(png.plte_entries, gfx::__pltlen);
    for (u32 i = 0; i < gfx::__pltlen; ++i) {
        const u32 c = gfx::__plt[i];
        EXPECT_EQ(png.plte[i * 3], static_cast<u8>(c >> 16));
        EXPECT_EQ(png.plte[i * 3 + 1], static_cast<u8>(c >> 8));
        EXPECT_EQ(png.plte[i * 3 + 2], static_cast<u8>(c));
    }
    // 128 x 128 at (36, 11); rows 0-9 and columns 0-34 are 0; row 10 and column 35 repeat the
    // first row and column, since -0.5 truncates to 0.
    for (u32 x = 0; x < 200; ++x) EXPECT_EQ(png.index(x, 9), 0) << x;
    for (u32 y = 0; y < 150; ++y) EXPECT_EQ(png.index(34, y), 0) << y;
    // Row 10 and column 35 lie one step before the picture's origin and read source pixel (0, 0)
    // again.
    EXPECT_EQ(png.index(35, 10), at(0, 0));
    EXPECT_EQ(png.index(37, 11), at(0, 0));
    // Column 38 is 2 past the offset 36, which at scale 2 is source column 1.
    EXPECT_EQ(png.index(38, 11), at(1, 0));
    EXPECT_EQ(png.index(38, 10), at(1, 0));
    EXPECT_EQ(png.index(35, 13), at(0, 1));
    // The last drawn pixel: 163 - 36 = 127 and 138 - 11 = 127 both halve to 63; column 164 and row
    // 139 are past 36 + 128 and 11 + 128.
    EXPECT_EQ(png.index(163, 138), at(63, 63));
    EXPECT_EQ(png.index(164, 138), 0);
    EXPECT_EQ(png.index(163, 139), 0);
}

TEST_F(Shot, StretchDoublesColumnsAndTheScreenMapIsApplied) {
    ASSERT_TRUE(make("w", 64, 64, 1.0, "fixed", "stretch"));
    pattern();
    logged([&] { gfx::srfshot(path("wide"), 128, 64, false); });
    const test::png_t png = test::read_png(path("wide.png"));
    ASSERT_TRUE(png.ok);
    // Rows 0, 21, 42 and 63 are sampled; each source column must appear twice side by side.
    for (u32 y = 0; y < 64; y += 21)
        for (u32 x = 0; x < 64; ++x) {
            EXPECT_EQ(png.index(2 * x, y), at(x, y));
            EXPECT_EQ(png.index(2 * x + 1, y), at(x, y));
        }

    // 16 colours; screen_map[1] = 5 and screen_map[3] = 20, which wraps to 20 mod 16 = 4.
    std::vector<u32> sixteen(16);
    // A grey ramp from 0x000000 to 0xF0F0F0, fully opaque.
    for (u32 i = 0; i < 16; ++i) sixteen[i] = 0xFF000000u | (i * 0x0F0F0F);
    logged([&] { gfx::palette(sixteen); });
    gfx::pal(1, 5, true);
    gfx::pal(3, 20, true);
    u8* px = gfx::_srfpixels(__state->target);
    px[0] = 1;
    px[1] = 3;
    px[2] = 15;
    px[3] = 0;
    // The scale form writes the target at its own size times 1, here 64 x 64, with indices passed
    // through the screen map.
    logged([&] { gfx::srfshot(path("mapped"), 1.0, false); });
    const test::png_t m = test::read_png(path("mapped.png"));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.plte_entries, 16u);
    EXPECT_EQ(m.w, 64u);
    EXPECT_EQ(m.index(0, 0), 5);
    EXPECT_EQ(m.index(1, 0), 4);
    EXPECT_EQ(m.index(2, 0), 15);
    EXPECT_EQ(m.index(3, 0), 0);
}

TEST_F(Shot, ScaledShotsAndOffScreenTargets) {
    ASSERT_TRUE(make("w", 256, 240, 1.0, "fixed", "stretch"));
    // 256 x 240 at scale 0.5 gives 128 x 120.
    logged([&] { gfx::srfshot(path("half"), 0.5, false); });
    const test::png_t half = test::read_png(path("half.png"));
    ASSERT_TRUE(half.ok);
    EXPECT_EQ(half.w, 128u);
    EXPECT_EQ(half.h, 120u);

    // Scale 0 or below writes nothing and says nothing.
    for (double scale : {0.0, -1.0}) {
        const auto log = logged([&] { gfx::srfshot(path("none"), scale, false); });
        EXPECT_TRUE(log.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(path("none.png")));

    // The draw target is shot, not the window's screen.
    logged([] {
        // A 3 x 2 surface made the draw target; at scale 2 it is written as 6 x 4, and pixel (5,
        // 3) comes from (2, 1), whose value is 18.
        gfx::newsrf(3, 2, "off", -1);
        gfx::target("off");
    });
    pattern();
    logged([&] { gfx::srfshot(path("off"), 2.0, false); });
    const test::png_t off = test::read_png(path("off.png"));
    ASSERT_TRUE(off.ok);
    EXPECT_EQ(off.w, 6u);
    EXPECT_EQ(off.h, 4u);
    EXPECT_EQ(off.index(5, 3), at(2, 1));
}

TEST_F(Shot, AFullDiskKeepsTheOldPictureAndClaimsNothing) {
    ASSERT_TRUE(make("w", 128, 128, 1.0, "fixed", "intscale"));
    // Noise, so that the picture cannot shrink below the space there is.
    const gfx::surface_t* t = __state->target;
    u8* px = gfx::_srfpixels(t);
    // A linear congruential sequence yields values 1..32 over 16384 bytes, too irregular to
    // compress into 4096 bytes.
    u32 seed = 12345;
    for (u32 i = 0; i < t->w * t->h; ++i) {
        seed = seed * 1103515245u + 12345u;
        px[i] = static_cast<u8>(1 + (seed >> 16) % 32);
    }
    test::write_file(path("old.png"), "old picture");
    std::vector<std::string> log;
    {
        // The limit holds only inside this block; both writes fail, the first over an existing
        // file, the second to a new one.
        test::full_disk disk(4096);
        log = logged([&] {
            gfx::srfshot(path("old"), 128, 128, false);
            gfx::srfshot(path("new"), 128, 128, false);
        });
    }
    EXPECT_EQ(count(log, "Couldn't save srfshot at "), 2);
    EXPECT_EQ(count(log, ": File too large."), 2);
    EXPECT_EQ(count(log, "Saved"), 0);
    EXPECT_EQ(test::read_file(path("old.png")), "old picture");
    EXPECT_FALSE(std::filesystem::exists(path("new.png")));
    // A failed write must leave no temporary file in the folder.
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".bramo-tmp-"), std::string::npos) << e.path();
    // With space back the same shot is written.
    log = logged([&] { gfx::srfshot(path("old"), 128, 128, false); });
    EXPECT_EQ(count(log, "Saved srfshot at "), 1);
    // Bytes 1 to 3 of a PNG signature spell PNG, so the old text was replaced by a picture.
    EXPECT_EQ(test::read_file(path("old.png")).substr(1, 3), "PNG");
}

TEST_F(Shot, RefusalsWriteNoFile) {
    ASSERT_TRUE(make("w", 64, 64, 1.0, "fixed", "intscale"));
    struct Case {
        i32 w, h;
        std::string file, warning;
    } cases[] = {
        {0, 10, "a", "srfshot() failed: dimensions should be above 0."},
        {10, -1, "a", "srfshot() failed: dimensions should be above 0."},
        {50, 50, "a", "srfshot() failed: dimensions not big enough for render."},
        {2000000000, 2000000000, "a", "srfshot() failed: could not allocate destination memory."},
        {64, 64, "missing_folder/a", ": No such file or directory."},
    };
    for (const auto& c : cases) {
        const auto log = logged([&] { gfx::srfshot(path(c.file), c.w, c.h, false); });
        EXPECT_EQ(count(log, c.warning), 1) << c.warning;
        EXPECT_EQ(count(log, "Saved"), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(path("a.png")));

    // The layout needs a window.
    logged([] { gfx::delwin("w"); });
    const auto log = logged([&] { gfx::srfshot(path("a"), 8, 8, false); });
    EXPECT_EQ(count(log, "srfshot() failed: no active window."), 1);
    EXPECT_FALSE(std::filesystem::exists(path("a.png")));
}

// Sprites and the spritesheet: grid, mirroring, scaling, rotation, the per-colour tables, clipping
// and extreme arguments.
#include "gfx/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "gfx/draw_fixture.h"
#include "gfx/surface.h"

namespace bramo::test {
namespace {

using namespace bramo::gfx;

class Sprites : public ::testing::Test {
protected:
    void TearDown() override { __surfaces.erase("sheet"); }
    // Draws on target with sheet as the spritesheet and the given cell size.
    void use(test_surface& target, test_surface& sheet, u32 cw, u32 ch) {
        fresh_draw_state(&target.srf);
        sheet.srf.name = "sheet";
        __surfaces["sheet"] = &sheet.srf;
        sprgrid(cw, ch);
        spritesheet("sheet");
    }
};

const std::string kSquare = pic({"1234", "5678", "9abc", "defg"});

TEST_F(Sprites, CellsAreNumberedRowByRowAndEndWithTheGrid) {
    test_surface sheet(64, 64);
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x) sheet.set(x, y, static_cast<u8>((y / 8) * 8 + x / 8 + 1));
    test_surface t(8, 8);
    use(t, sheet, 8, 8);
    EXPECT_EQ(__state->grid_count, 64u);
    spr(64, 0, 0);
    EXPECT_EQ(t.bytes(), std::vector<u8>(64, 0));
    spr(63, 0, 0);
    EXPECT_EQ(t.bytes(), std::vector<u8>(64, 64));
    spr(9, 2, 3);  // row 1, column 1; clipped at the bottom right
    EXPECT_EQ(t.at(2, 3), 10);
    EXPECT_EQ(t.at(7, 7), 10);
    EXPECT_EQ(t.at(1, 3), 64);

    // A sheet narrower than one cell has no cells at all.
    test_surface narrow(5, 64, 3);
    __surfaces["sheet"] = &narrow.srf;
    spritesheet("sheet");
    EXPECT_EQ(__state->grid_count, 0u);
    t.fill(0);
    spr(0, 0, 0);
    spr(0, 0, 0, 1, 1, false, false);
    aspr(0, 4, 4, 0.1, 1, 1, 1, 1);
    EXPECT_EQ(t.bytes(), std::vector<u8>(64, 0));
}

TEST_F(Sprites, LongRowsWithStartUpTablesKeepEveryPixelInPlace) {
    // 19 pixels: two runs of eight and three more, holes of colour 0 at odd places.
    test_surface sheet(pic({"12.45678.abc.efgh.j"}));
    test_surface t(19, 2, 35);
    use(t, sheet, 19, 1);
    state::stamp_tables(*__state);
    spr(0, 0, 0);
    spr(0, 0, 1, 1, 1, true, false);
    EXPECT_EQ(t.picture(), pic({"12z45678zabczefghzj", "jzhgfezcbaz87654z21"}));
    t.fill(35);
    sspr(2, 0, 17, 1, 1, 0);  // a run that starts off the eight-pixel grid
    EXPECT_EQ(t.picture(), pic({"zz45678zabczefghzjz", "zzzzzzzzzzzzzzzzzzz"}));
}

TEST_F(Sprites, ATargetSharingTheSheetsMemoryReadsEachPixelAfterTheWritesBeforeIt) {
    // Surfaces placed at chosen addresses may overlap: here the target starts one byte into the
    // sheet, so every pixel written is the next one read, and the first colour runs along the row.
    test_surface sheet(pic({"123456789abcdefgh"}));
    u8* shifted = *sheet.srf.pixels + 1;
    surface_t over;
    over.w = 16;
    over.h = 1;
    over.pixels = &shifted;
    test_surface unused(1, 1);
    use(unused, sheet, 16, 1);
    fresh_draw_state(&over);
    __state->spritesheet = &sheet.srf;
    sprgrid(16, 1);
    state::stamp_tables(*__state);
    spr(0, 0, 0);
    EXPECT_EQ(sheet.picture(), pic({"11111111111111111"}));
}

// Every row length from 1 to 17 (runs of eight and every remainder), plain and mirrored, between
// two guard pixels: the sheet pixels on either side of the row are drawable colours too, so a row
// that reads or writes one pixel too many shows it in a guard.
TEST_F(Sprites, RowsOfEveryLengthStayBetweenTheirGuardPixels) {
    const std::string colours = "123456789abcdefghij";
    test_surface sheet(pic({colours.c_str()}));
    for (u32 n = 1; n <= 17; ++n) {
        test_surface t(n + 2, 2, 35);
        use(t, sheet, 1, 1);
        spr(1, 1, 0, n, 1, false, false);  // sheet pixels 1 ... n
        spr(1, 1, 1, n, 1, true, false);
        const std::string row = colours.substr(1, n);
        std::string plain = "z", mirrored = "z";
        plain.append(row).push_back('z');
        mirrored.append(row.rbegin(), row.rend()).push_back('z');
        EXPECT_EQ(t.picture(), pic({plain.c_str(), mirrored.c_str()})) << n << " pixels";
        EXPECT_TRUE(t.guards_intact()) << n << " pixels";
    }
}

// Shared memory over several rows: the sheet starts one byte before the last row of a taller
// target, so only the bytes written over all the clip's rows, not its first row's, reach it.
TEST_F(Sprites, ASheetSharingALaterRowOfTheTargetReadsEachPixelAfterTheWritesBeforeIt) {
    const std::string sheet_bytes = "123456789abcdefgh";
    test_surface memory(pic({(std::string(31, '.') + sheet_bytes).c_str()}));
    u8* rows = *memory.srf.pixels;
    u8* sheet_at = rows + 31;
    surface_t tall;
    tall.w = 16;
    tall.h = 3;
    tall.pixels = &rows;
    surface_t sheet;
    sheet.w = 17;
    sheet.h = 1;
    sheet.pixels = &sheet_at;
    fresh_draw_state(&tall);
    __state->spritesheet = &sheet;
    sprgrid(16, 1);
    spr(0, 0, 2);
    EXPECT_EQ(memory.picture(), pic({(std::string(31, '.') + std::string(17, '1')).c_str()}));
    EXPECT_TRUE(memory.guards_intact());
}

TEST_F(Sprites, GridAndSheetSettersReport) {
    test_surface sheet(16, 8), t(4, 4);
    use(t, sheet, 8, 8);
    std::string out = stdout_of([] { sprgrid(0, 8); });
    EXPECT_NE(out.find("sprgrid(w,h) arguments cannot be 0."), std::string::npos) << out;
    EXPECT_EQ(__state->cell_w, 8u);
    sprgrid(4, 4);
    EXPECT_EQ(__state->grid_cols, 4u);
    EXPECT_EQ(__state->grid_count, 8u);
    EXPECT_EQ(spritesheet(), "sheet");
    out = stdout_of([] { spritesheet("none"); });
    EXPECT_NE(out.find("Cannot set inexistent surface 'none' as spritesheet."), std::string::npos) << out;
    EXPECT_EQ(spritesheet(), "sheet");

    __state->spritesheet = nullptr;  // as when its surface is deleted
    EXPECT_EQ(spritesheet(), "");
    out = stdout_of([] {
        spr(0, 0, 0);
        spr(0, 0, 0, 1, 1, true, true);
        sspr(0, 0, 4, 4, 0, 0);
        aspr(0, 0, 0, 0.5, 1, 1, 1, 1);
    });
    EXPECT_NE(out.find("Attempt to draw from inexistent spritesheet."), std::string::npos) << out;
    EXPECT_NE(out.find("Attempting to draw from inexistant spritesheet."), std::string::npos) << out;
    EXPECT_EQ(t.bytes(), std::vector<u8>(16, 0));
}

TEST_F(Sprites, MirroredBlocksAndClippedRowsShowTheUnclippedPixels) {
    test_surface sheet(pic({"12345678", "9abcdefg"}));
    test_surface t(10, 2);
    use(t, sheet, 4, 2);
    // Two cells mirrored as one block: the right edge of the second cell lands at x.
    spr(0, 1, 0, 2, 1, true, false);
    EXPECT_EQ(t.picture(), pic({".87654321.", ".gfedcba9."}));
    t.fill(0);
    spr(1, 7, 0, 1.5, 1, false, false);  // cut to the sheet, then to the target
    EXPECT_EQ(t.picture(), pic({".......567", ".......def"}));

    test_surface tall(pic({"12", "34", "56", "78"}));
    test_surface u(2, 4);
    use(u, tall, 2, 4);
    __state->clip_y1 = 1;
    spr(0, 0, 0, 1, 1, false, true);
    EXPECT_EQ(u.picture(), pic({"78", "56", "..", ".."}));
}

TEST_F(Sprites, ScaledRectanglesMirrorAndTrimToTheSheet) {
    test_surface row(pic({"12345678"}));
    test_surface t(20, 1);
    use(t, row, 8, 1);
    sspr(-2, 0, 8, 1, 0, 0, 16, 1);  // sheet columns 0..5 over 12 columns, 4 to the right
    EXPECT_EQ(t.picture(), pic({"....112233445566...."}));
    t.fill(0);
    sspr(0, 0, 2, 1, 6, 0, -4, 1);  // mirrored: the block extends left from dx, dx included
    EXPECT_EQ(t.picture(), pic({"...2211............."}));
    t.fill(0);
    sspr(6, 0, 4, 1, 0, 0, 8, 1);  // runs past the sheet: trimmed, same scale
    EXPECT_EQ(t.picture(), pic({"7788................"}));
    t.fill(0);
    sspr(-3, 0, 6, 1, 2, 0);  // unscaled, starting left of the sheet
    EXPECT_EQ(t.picture(), pic({".....123............"}));

    test_surface sheet(8, 8, 5);
    test_surface big(24, 40);
    use(big, sheet, 8, 8);
    sspr(0, 0, 8, 8, 20, 20, -16, 16);
    for (u32 y = 0; y < 40; ++y)
        for (u32 x = 0; x < 24; ++x)
            EXPECT_EQ(big.at(x, y), (x >= 5 && x <= 20 && y >= 20 && y <= 35) ? 5 : 0) << x << "," << y;
}

TEST_F(Sprites, PixelsGoThroughPatternTransparencyAndMap) {
    test_surface sheet(pic({"3135"}));
    test_surface t(4, 1, 9);
    use(t, sheet, 4, 1);
    sfillp(3, 0xFFFF, 0x0000);  // colour 3 becomes 0, which is transparent
    spr(0, 0, 0);
    EXPECT_EQ(t.picture(), pic({"9195"}));
    sfillp();
    palt(0, false);
    palt(5, true);
    __state->draw_map[3] = 4;
    spr(0, 0, 0);
    EXPECT_EQ(t.picture(), pic({"4145"}));  // 5 is now skipped: the old 5 stays

    test_surface fives(5, 5, 5);
    test_surface u(5, 5);
    use(u, fives, 5, 5);
    sfillp(5, 0x0001, 0x0C07);
    __state->camera_x = 3;  // the pattern follows the target, as for the primitives
    spr(0, 3, 0);
    EXPECT_EQ(u.picture(), pic({"c777c", "77777", "77777", "77777", "c777c"}));
}

// A pattern on a colour whose tables are otherwise as at start-up: the pattern still decides.
TEST_F(Sprites, APatternOverStartUpColoursDrawsItsColours) {
    test_surface sheet(pic({"5555555555.5", "5555555555.5"}));
    struct pattern_case {
        u16 pattern;
        std::string expected;
    };
    const pattern_case cases[] = {
        {0xFFFF, pic({"bbbbbbbbbb9b", "bbbbbbbbbb9b"})},
        {0x000F, pic({"bbbbbbbbbb9b", "555555555595"})},
        {0x0000, pic({"555555555595", "555555555595"})},
    };
    for (const pattern_case& c : cases) {
        test_surface t(12, 2, 9);
        use(t, sheet, 12, 2);
        sfillp(5, c.pattern, 0x0B05);
        spr(0, 0, 0);
        EXPECT_EQ(t.picture(), c.expected) << std::hex << c.pattern;
    }
}

TEST_F(Sprites, SheetPixelsReadAndWriteInsideTheSheetOnly) {
    test_surface sheet(pic({"12", "34"}));
    test_surface t(2, 2);
    use(t, sheet, 2, 2);
    __state->camera_x = 1;  // no camera for sheet pixels
    EXPECT_EQ(sget(1, 1), 4);
    EXPECT_EQ(sget(1000, 1000), 0);
    EXPECT_EQ(sget(2, 0), 0);
    sset(0, 1, 9);
    sset(1000, 1000, 9);
    sset(2, 0, 9);
    EXPECT_EQ(sheet.picture(), pic({"12", "94"}));
    EXPECT_TRUE(sheet.guards_intact());
    __state->spritesheet = nullptr;
    EXPECT_EQ(sget(0, 0), 0);
    sset(0, 0, 7);
    EXPECT_EQ(sheet.at(0, 0), 1);
}

TEST_F(Sprites, EmptyClipDrawsNothing) {
    test_surface sheet(8, 8, 3), t(8, 8);
    use(t, sheet, 8, 8);
    set_clip(4, 4, 3, 7);
    spr(0, 0, 0);
    spr(0, 0, 0, 1, 1, true, false);
    sspr(0, 0, 8, 8, 0, 0);
    sspr(0, 0, 8, 8, 0, 0, 16, 16);
    aspr(0, 4, 4, 0.1, 1, 1, 2, 2);
    asspr(0, 0, 8, 8, 4, 4, 0.3, 1, 1);
    EXPECT_EQ(t.bytes(), std::vector<u8>(64, 0));
}

TEST_F(Sprites, QuarterAndHalfTurnsOfAnAsymmetricSprite) {
    struct turn {
        double angle;
        std::string expected;
    };
    const turn turns[] = {
        {0.0, pic({"1234", "5678", "9abc", "defg"})},
        {0.25, pic({"d951", "ea62", "fb73", "gc84"})},
        {0.5, pic({"gfed", "cba9", "8765", "4321"})},
        {0.75, pic({"48cg", "37bf", "26ae", "159d"})},
        {1.0, pic({"1234", "5678", "9abc", "defg"})},
        {-0.25, pic({"48cg", "37bf", "26ae", "159d"})},
    };
    test_surface sheet(kSquare);
    for (const turn& tc : turns) {
        test_surface t(8, 8);
        use(t, sheet, 4, 4);
        aspr(0, 4, 4, tc.angle, 1, 1, 1, 1);  // about the centre of the cell
        EXPECT_EQ(t.picture(2, 2, 4, 4), tc.expected) << "angle " << tc.angle;
        EXPECT_EQ(t.picture(0, 0, 8, 2), pic({"........", "........"})) << "angle " << tc.angle;
        EXPECT_EQ(t.picture(0, 6, 8, 2), pic({"........", "........"})) << "angle " << tc.angle;

        test_surface u(8, 8);
        use(u, sheet, 4, 4);
        asspr(0, 0, 4, 4, 4, 4, tc.angle, 1, 1);
        EXPECT_EQ(u.picture(), t.picture()) << "asspr, angle " << tc.angle;
    }
}

TEST_F(Sprites, UnrotatedAsprIsTheScaledSspr) {
    struct args {
        double w, h, kx, ky, ax, ay;
    };
    const args cases[] = {
        {1, 1, 1, 1, 2, 2}, {2, 1, 1, 1, 0, 0},   {1, 2, 2, 0.5, 1, 3},    {0.5, 1.5, 3, 1, 0, 0},
        {1, 1, -1, 1, 2, 2}, {2, 2, 1, -2, 4, 1}, {1.25, 1, 1.5, 1.5, 2, 2}, {10, 10, 1, 1, 0, 0},
    };
    test_surface sheet(pic({"12345678", "9abcdefg", "hijklmno", "pqrstuvw"}));
    for (const args& a : cases) {
        test_surface got(24, 24), want(24, 24);
        use(got, sheet, 4, 2);
        __state->camera_x = -3;
        aspr(1, 9, 10, 0, a.w, a.h, a.kx, a.ky, a.ax, a.ay);
        use(want, sheet, 4, 2);
        __state->camera_x = -3;
        // Cell 1 of a 2 x 2 grid; the block is cut to the grid.
        const double w = std::min(a.w, 1.0), h = std::min(a.h, 2.0);
        const double W = w * 4, H = h * 2;
        sspr(4, 0, static_cast<i32>(W), static_cast<i32>(H), static_cast<i32>(9 - a.ax * a.kx),
             static_cast<i32>(10 - a.ay * a.ky), static_cast<i32>(W * a.kx), static_cast<i32>(H * a.ky));
        EXPECT_EQ(got.picture(), want.picture()) << a.w << " " << a.h << " " << a.kx << " " << a.ky;
    }
}

TEST_F(Sprites, ZeroScaleDrawsNothing) {
    test_surface sheet(8, 8, 3), t(8, 8);
    use(t, sheet, 8, 8);
    aspr(0, 4, 4, 0.1, 1, 1, 0, 1);
    aspr(0, 4, 4, 0.0, 1, 1, 1, 0);
    asspr(0, 0, 8, 8, 4, 4, 0.1, 0, 1);
    asspr(0, 0, 8, 8, 4, 4, 0.3, 1, 0);
    asspr(0, 0, 8, 8, 4, 4, 0.0, 0, 0);
    EXPECT_EQ(t.bytes(), std::vector<u8>(64, 0));
}

// Clipping is exact: a sprite clipped to any rectangle shows, inside it, what the same sprite
// drawn with the whole target as clip shows there, whatever the mirroring or negative size.
TEST_F(Sprites, ClippedEqualsUnclippedCropped) {
    std::mt19937 rng(7);
    test_surface sheet(16, 16);
    for (u32 i = 0; i < 256; ++i) sheet.set(i % 16, i / 16, static_cast<u8>(rng() % 6));
    const double pow2[] = {-4, -2, -1, -0.5, 0.5, 1, 2, 4};
    auto coord = [&] { return static_cast<i32>(rng() % 50) - 10; };
    auto real = [&](double a, double b) { return a + (b - a) * (rng() % 10000) / 10000.0; };
    for (int n = 0; n < 800; ++n) {
        const u32 cw = 2 + rng() % 7, ch = 2 + rng() % 7;
        const u32 cell = rng() % 8;
        const i32 x = coord(), y = coord(), sx = static_cast<i32>(rng() % 24) - 4, sy = static_cast<i32>(rng() % 24) - 4;
        const i32 sw = 1 + static_cast<i32>(rng() % 12), sh = 1 + static_cast<i32>(rng() % 12);
        const double w = real(0.1, 3), h = real(0.1, 3);
        const bool fx = rng() % 2, fy = rng() % 2;
        const double kx = pow2[rng() % 8], ky = pow2[rng() % 8];
        const double angle = real(-1, 1), ax = real(-4, 12), ay = real(-4, 12), rx = real(-3, 3), ry = real(-3, 3);
        const u16 pat = static_cast<u16>(rng());
        const int kind = n % 6;
        auto draw = [&] {
            sprgrid(cw, ch);
            sfillp(2, pat, 0x0304);
            palt(1, true);
            switch (kind) {
                case 0: spr(cell, x, y); break;
                case 1: spr(cell, x, y, w, h, fx, fy); break;
                case 2: sspr(sx, sy, sw, sh, x, y); break;
                case 3: sspr(sx, sy, 4, 4, x, y, static_cast<i32>(4 * kx), static_cast<i32>(4 * ky)); break;
                case 4: aspr(cell, x, y, angle, std::ceil(w), std::ceil(h), rx, ry, ax, ay); break;
                case 5: asspr(sx, sy, sw, sh, x, y, angle, rx, ry, ax, ay); break;
            }
        };
        test_surface whole(40, 40), cut(40, 40);
        for (u32 i = 0; i < 1600; ++i) whole.set(i % 40, i / 40, static_cast<u8>(i % 5 + 40));
        for (u32 i = 0; i < 1600; ++i) cut.set(i % 40, i / 40, static_cast<u8>(i % 5 + 40));
        use(whole, sheet, 8, 8);
        draw();
        const i32 x0 = static_cast<i32>(rng() % 40), y0 = static_cast<i32>(rng() % 40);
        const i32 x1 = x0 + static_cast<i32>(rng() % 30) - 4, y1 = y0 + static_cast<i32>(rng() % 30) - 4;
        use(cut, sheet, 8, 8);
        set_clip(x0, y0, std::min(x1, 39), std::min(y1, 39));
        draw();
        for (u32 py = 0; py < 40; ++py) {
            for (u32 px = 0; px < 40; ++px) {
                const bool in = static_cast<i32>(px) >= x0 && static_cast<i32>(px) <= x1 &&
                                static_cast<i32>(py) >= y0 && static_cast<i32>(py) <= y1;
                const u8 want = in ? whole.at(px, py) : static_cast<u8>((py * 40 + px) % 5 + 40);
                ASSERT_EQ(cut.at(px, py), want) << "case " << n << " kind " << kind << " at " << px << "," << py;
            }
        }
    }
}

TEST_F(Sprites, ExtremeArgumentsStayInsideBothSurfaces) {
    constexpr i32 lo = std::numeric_limits<i32>::min(), hi = std::numeric_limits<i32>::max();
    const i32 ints[] = {lo, lo + 1, -70000, -3, 0, 5, 70000, hi - 1, hi};
    const double reals[] = {std::nan(""), INFINITY, -INFINITY, 1e300, -1e300, 1e-300, 0.0, 0.25, 3e9, -2.5};
    test_surface sheet(12, 10, 3), t(16, 12);
    use(t, sheet, 4, 4);
    for (i32 cam : {lo, 0, hi}) {
        __state->camera_x = cam;
        __state->camera_y = ~cam;
        for (i32 a : ints) {
            for (i32 b : ints) {
                spr(static_cast<u32>(a), a, b);
                spr(static_cast<u32>(b) % 6, a, b);
                sspr(a, b, a, b, b, a);
                sspr(a, b, b, a, a, b, b, a);
                sspr(-2, 1, 20, 20, a, b, b, a);
                sspr(a, 0, 12, 10, 0, b, -5, hi);
                sset(static_cast<u32>(a), static_cast<u32>(b), 4);
                (void)sget(static_cast<u32>(a), static_cast<u32>(b));
                asspr(a, b, 5, 5, a, b, 0.1, 1, 1);
                asspr(-3, -3, 20, 20, a, b, 0.3, 2, 2, a, b);
            }
            for (double r : reals) {
                spr(1, a, 3, r, r, true, false);
                spr(1, 3, a, r, 2, false, true);
                aspr(1, a, 4, r, 1, 1, 1, 1);
                aspr(1, 4, a, 0.2, r, r, r, r, r, r);
                aspr(0, 4, 4, 0.0, 2, 2, r, r, r, -r);
                asspr(0, 0, 8, 8, a, 4, r, 1, 1);
                asspr(0, 0, 8, 8, 4, 4, 0.3, r, -r, r, r);
                asspr(-4, -4, 16, 16, 4, a, 0.0, r, r, a, r);
            }
        }
    }
    EXPECT_TRUE(t.guards_intact());
    EXPECT_TRUE(sheet.guards_intact());
}

}  // namespace
}  // namespace bramo::test

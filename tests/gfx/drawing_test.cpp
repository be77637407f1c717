// Drawing primitives: exact pixels against small pictures, fill patterns, colour maps, clipping
// and extreme arguments.
#include "gfx/drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "gfx/drawstate.h"
#include "gfx/draw_fixture.h"

namespace bramo::test {
namespace {

using namespace bramo::gfx;

// Fixture whose use() points a fresh draw state at one test surface and sets colour 1 on 0. Tests
// that draw into two surfaces call use once per surface and set camera, clip or map again after
// each call, because those settings belong to the state made for that surface.
class Drawing : public ::testing::Test {
protected:
    // Each test draws with colour 1 on a 0 background unless it says otherwise.
    void use(test_surface& s) {
        fresh_draw_state(&s.srf);
        __state->color_a = 1;
        __state->color_b = 0;
    }
};

// One table row: a label shown on failure, a closure that draws with the current state, and the
// expected picture built by pic().
struct shape_case {
    const char* what;
    std::function<void()> draw;
    std::string expected;
};

// Each case gets its own w by h surface, so no case can see another's pixels. Only colour a is set
// here, unlike use(). After the picture is compared, the guard check confirms that nothing was
// written just outside the target.
void check_cases(const std::vector<shape_case>& cases, u32 w, u32 h) {
    for (const shape_case& c : cases) {
        test_surface s(w, h);
        fresh_draw_state(&s.srf);
        __state->color_a = 1;
        c.draw();
        EXPECT_EQ(s.picture(), c.expected) << c.what;
        EXPECT_TRUE(s.guards_intact()) << c.what;
    }
}

// Across these cases the width drawn is the whole part of 2r plus one, and nothing is drawn when
// that is zero or less. So 0.3 and -0.3 give 1, 0.5 gives 2, 1 gives 3, 1.5 gives 4 and 3 gives 7,
// while -0.5 and NaN draw nothing. For an even width the extra column and row fall left of and
// above the centre: r 0.5 at (3,3) covers x and y 2 to 3.
TEST_F(Drawing, CirclesAndDiscsFollowTheSizeRule) {
    check_cases(
        {
            {"disc r 0.3", [] { circfill(3, 3, 0.3); }, pic({".......", ".......", ".......", "...1...", ".......", ".......", "......."})},
            {"disc r -0.3", [] { circfill(3, 3, -0.3); }, pic({".......", ".......", ".......", "...1...", ".......", ".......", "......."})},
            {"disc r -0.5", [] { circfill(3, 3, -0.5); }, pic({".......", ".......", ".......", ".......", ".......", ".......", "......."})},
            {"disc r 0.5", [] { circfill(3, 3, 0.5); }, pic({".......", ".......", "..11...", "..11...", ".......", ".......", "......."})},
            {"disc r 1", [] { circfill(3, 3, 1); }, pic({".......", ".......", "...1...", "..111..", "...1...", ".......", "......."})},
            {"disc r 1.5", [] { circfill(3, 3, 1.5); }, pic({".......", "..11...", ".1111..", ".1111..", "..11...", ".......", "......."})},
            {"disc r 3", [] { circfill(3, 3, 3); }, pic({".11111.", "1111111", "1111111", "1111111", "1111111", "1111111", ".11111."})},
            {"circle r 0.3", [] { circ(3, 3, 0.3); }, pic({".......", ".......", ".......", "...1...", ".......", ".......", "......."})},
            {"circle r -0.3", [] { circ(3, 3, -0.3); }, pic({".......", ".......", ".......", "...1...", ".......", ".......", "......."})},
            {"circle r -0.5", [] { circ(3, 3, -0.5); }, pic({".......", ".......", ".......", ".......", ".......", ".......", "......."})},
            {"circle r 0.5", [] { circ(3, 3, 0.5); }, pic({".......", ".......", "..11...", "..11...", ".......", ".......", "......."})},
            {"circle r 1", [] { circ(3, 3, 1); }, pic({".......", ".......", "...1...", "..1.1..", "...1...", ".......", "......."})},
            {"circle r 3", [] { circ(3, 3, 3); }, pic({".11111.", "1.....1", "1.....1", "1.....1", "1.....1", "1.....1", ".11111."})},
            {"circle r NaN", [] { circ(3, 3, std::nan("")); }, pic({".......", ".......", ".......", ".......", ".......", ".......", "......."})},
        },
        7, 7);
}

// Both endpoints are drawn, and swapping them gives the same pixels. The line from (-3,3) to
// (3,-3) keeps only (0,1), (0,0) and (1,0), the points on it that lie inside the 6 by 3 target.
TEST_F(Drawing, LinesIncludeBothEndsAndCrossTheClip) {
    check_cases(
        {
            {"shallow", [] { line(0, 0, 5, 2); }, pic({"11....", "..11..", "....11"})},
            {"reversed", [] { line(5, 2, 0, 0); }, pic({"11....", "..11..", "....11"})},
            {"single point", [] { line(4, 1, 4, 1); }, pic({"......", "....1.", "......"})},
            {"across the clip corner", [] { line(-3, 3, 3, -3); }, pic({"11....", "1.....", "......"})},
            {"outside", [] { line(-5, -1, 10, -1); }, pic({"......", "......", "......"})},
        },
        6, 3);
}

// Corners may be given in either order. Both corners are inclusive, so rectfill(4,1,2,3) fills
// columns 2 to 4 and rows 1 to 3.
TEST_F(Drawing, RectanglesInAnyCornerOrder) {
    test_surface a(7, 7), b(7, 7);
    use(a);
    rect(1, 1, 5, 5);
    use(b);
    rect(5, 5, 1, 1);
    EXPECT_EQ(a.picture(), pic({".......", ".11111.", ".1...1.", ".1...1.", ".1...1.", ".11111.", "......."}));
    EXPECT_EQ(b.picture(), a.picture());
    test_surface f(7, 7);
    use(f);
    rectfill(4, 1, 2, 3);
    EXPECT_EQ(f.picture(), pic({".......", "..111..", "..111..", "..111..", ".......", ".......", "......."}));
}

TEST_F(Drawing, RectangleSidesOutsideTheClipAreLeftOut) {
    test_surface s(7, 5);
    use(s);
    // Clip runs from x 2 to 6, all rows. The rectangle's left side at x 0 is outside. The top and
    // bottom edges are cut at x 2, and no side is drawn along the clip edge, which is why the
    // middle row shows only x 4.
    set_clip(2, 0, 6, 4);
    rect(0, 1, 4, 3);
    EXPECT_EQ(s.picture(), pic({".......", "..111..", "....1..", "..111..", "......."}));
}

// Flat-top, flat-bottom, right-angle and one-row triangles are filled including their edges.
// Vertex order does not change the pixels.
TEST_F(Drawing, TrianglesFlatAtTopOrBottomAndClipped) {
    check_cases(
        {
            {"right angle", [] { trifill(0, 0, 4, 0, 0, 4); }, pic({"11111..", "1111...", "111....", "11.....", "1......"})},
            {"flat bottom", [] { trifill(3, 0, 0, 3, 6, 3); }, pic({"...1...", "..111..", ".11111.", "1111111", "......."})},
            {"flat top", [] { trifill(0, 0, 6, 0, 3, 3); }, pic({"1111111", ".11111.", "..111..", "...1...", "......."})},
            {"flat bottom, vertices in another order", [] { trifill(6, 3, 3, 0, 0, 3); }, pic({"...1...", "..111..", ".11111.", "1111111", "......."})},
            {"one row", [] { trifill(1, 2, 3, 2, 5, 2); }, pic({".......", ".......", ".11111.", ".......", "......."})},
            {"outline", [] { tri(0, 0, 4, 0, 0, 4); }, pic({"11111..", "1..1...", "1.1....", "11.....", "1......"})},
        },
        7, 5);

    // Corners on three rows: the upper part down to the middle corner's row, then the lower part
    // with the short side turned toward the bottom corner. Slopes of quarters keep every edge
    // position exact.
    check_cases(
        {
            {"long edge left", [] { trifill(0, 8, 6, 2, 2, 0); },
             pic({"..1.....", "..111...", "..11111.", ".11111..", ".1111...", ".111....", ".11.....", "11......", "1......."})},
            {"long edge right", [] { trifill(5, 0, 7, 8, 1, 2); },
             pic({".....1..", "...111..", ".111111.", "..11111.", "...1111.", "....111.", ".....111", "......11", ".......1"})},
        },
        8, 9);

    // Clipped at the top and the right: the rows left show what the whole triangle shows there.
    test_surface whole(7, 5), cut(7, 5);
    use(whole);
    trifill(3, 0, 0, 3, 6, 3);
    use(cut);
    // Clip x 0 to 4 and y 2 to 4. Every pixel inside that window must match the unclipped
    // triangle, and the triangle's top rows must vanish.
    set_clip(0, 2, 4, 4);
    trifill(3, 0, 0, 3, 6, 3);
    EXPECT_EQ(cut.picture(), pic({".......", ".......", ".1111..", "11111..", "......."}));
    for (u32 y = 2; y < 5; ++y)
        for (u32 x = 0; x < 5; ++x) EXPECT_EQ(cut.at(x, y), whole.at(x, y));
}

// Pattern bit (y mod 4) * 4 + (x mod 4) decides each pixel. In 0x5A5A the low nibble 1010 sets
// bits 1 and 3 (x 1 and 3 on row 0) and the next nibble 0101 sets x 0 and 2 on row 1, which gives
// the checkerboard.
TEST_F(Drawing, FillPatternBothModesPinnedToTheTarget) {
    // 0x5A5A is a checkerboard: set bits where x + y is odd.
    test_surface s(8, 4, 9);
    use(s);
    __state->color_a = 3;
    __state->color_b = 2;
    // In transparent mode a set bit leaves the background (9) and a clear bit takes colour a (3).
    fillp(0x5A5A, true);
    rectfill(0, 0, 7, 3);
    EXPECT_EQ(s.picture(), pic({"39393939", "93939393", "39393939", "93939393"}));

    s.fill(9);
    // In two-colour mode a set bit takes colour b (2) instead.
    fillp(0x5A5A, false);
    __state->camera_x = 1;  // the pattern stays with the target, not the camera
    __state->camera_y = 2;
    // With camera (1,2) this rectangle lands on target (0,0) to (7,3). Its pattern phase matches
    // the first fill, so bits follow target coordinates.
    rectfill(1, 2, 8, 5);
    EXPECT_EQ(s.picture(), pic({"32323232", "23232323", "32323232", "23232323"}));

    // Bit 0 alone: multiples of 4 in both directions take the second colour, whatever the camera.
    test_surface t(9, 6);
    use(t);
    fillp(0x0001, false);
    __state->camera_x = -3;
    __state->camera_y = 5;
    // color(0x0C07) gives colour a 7 and colour b 12, shown as 'c'. Only pixels with x and y both
    // multiples of 4 hit bit 0.
    color(0x0C07);
    // A rectangle far beyond the target in every direction is cut to the whole surface, whatever
    // the camera.
    rectfill(-100, -100, 100, 100);
    EXPECT_EQ(t.picture(), pic({"c777c777c", "777777777", "777777777", "777777777", "c777c777c", "777777777"}));

    // A full pattern in the transparent mode draws nothing.
    t.fill(0);
    // Every bit set in transparent mode turns each pixel transparent, so discs, lines and single
    // pixels all leave the background 0.
    fillp(0xFFFF, true);
    circfill(4, 3, 5);
    line(0, 0, 8, 5);
    pset(1, 1);
    EXPECT_EQ(t.picture(), pic({".........", ".........", ".........", ".........", ".........", "........."}));
}

TEST_F(Drawing, DrawMapTranslatesBothColours) {
    test_surface s(4, 2);
    use(s);
    __state->draw_map[3] = 8;
    __state->draw_map[2] = 5;
    fillp(0x0005, false);  // bits 0 and 2: (0, 0) and (2, 0)
    // The colour argument 0x0203 means a 3 and b 2. Bits 0 and 2 take b, mapped to 5, and all
    // others take a, mapped to 8.
    rectfill(0, 0, 3, 1, 0x0203);
    EXPECT_EQ(s.picture(), pic({"5858", "8888"}));
    // Passing a colour to a drawing call stores it in the state unmapped, and that colour stays
    // current afterwards.
    EXPECT_EQ(__state->color_a, 3);
    EXPECT_EQ(__state->color_b, 2);
    EXPECT_EQ(pget(0, 0), 5);  // raw, no map
}

TEST_F(Drawing, ClsIgnoresCameraClipPatternAndMap) {
    test_surface s(5, 3, 4);
    use(s);
    __state->camera_x = 7;
    // With x0 greater than x1 the clip is empty for ordinary drawing, yet cls below still fills
    // every pixel.
    set_clip(1, 1, 0, 0);  // empty
    fillp(0xFFFF, true);
    __state->draw_map[7] = 1;
    // The fill is raw 7: the map entry for 7 is not applied.
    cls(7);
    EXPECT_EQ(s.picture(), pic({"77777", "77777", "77777"}));
    EXPECT_TRUE(s.guards_intact());
}

TEST_F(Drawing, EmptyClipDrawsNothing) {
    test_surface s(8, 8);
    use(s);
    // Left edge 5 and right edge 4 leave no column, so all eight primitives below must leave all
    // 64 bytes zero.
    set_clip(5, 0, 4, 7);  // right of left
    pset(5, 5);
    line(0, 0, 7, 7);
    rect(0, 0, 7, 7);
    rectfill(0, 0, 7, 7);
    circ(4, 4, 3);
    circfill(4, 4, 3);
    tri(0, 0, 7, 0, 0, 7);
    trifill(0, 0, 7, 0, 0, 7);
    EXPECT_EQ(s.bytes(), std::vector<u8>(64, 0));
}

TEST_F(Drawing, PixelsGoThroughCameraAndClip) {
    test_surface s(4, 4);
    use(s);
    s.set(2, 1, 6);
    s.set(0, 0, 5);
    // Drawing coordinates minus the camera give target coordinates: pget(3,0) reads target (2,1),
    // which holds 6.
    __state->camera_x = 1;
    __state->camera_y = -1;
    EXPECT_EQ(pget(3, 0), 6);
    set_clip(1, 1, 3, 3);
    // (1,-1) is target (0,0), which holds 5 but lies outside clip 1..3, so pget answers 0 just as
    // it does off the target.
    EXPECT_EQ(pget(1, -1), 0) << "inside the target but outside the clip";
    EXPECT_EQ(pget(100, 100), 0);
    // Target (1,2) is inside the clip and gets 3. The next pset goes to (0,0), which the clip
    // keeps at 5.
    pset(2, 1, 0x0003);
    pset(1, -1);  // outside the clip
    EXPECT_EQ(s.at(1, 2), 3);
    EXPECT_EQ(s.at(0, 0), 5);
    EXPECT_EQ(__state->color_a, 3);
}

// ---------------------------------------------------------------------------------------------
// The circle walk as described, pass by pass with no shortcut: rows of the disc, or the eight
// points of the outline. The engine skips passes that cannot show; it must draw the same pixels.
void reference_circle(test_surface& s, i64 x, i64 y, i64 R, i64 k, bool fill, u8 c, i64 cx0, i64 cy0, i64 cx1,
                      i64 cy1) {
    // Each pixel is kept only inside the inclusive clip rectangle. row() also clamps its span
    // first, so huge radii do not loop over millions of invisible columns.
    auto put = [&](i64 px, i64 py) {
        if (px >= cx0 && px <= cx1 && py >= cy0 && py <= cy1) s.set(static_cast<u32>(px), static_cast<u32>(py), c);
    };
    auto row = [&](i64 r, i64 a, i64 b) {
        for (i64 px = std::max(a, cx0); px <= std::min(b, cx1); ++px) put(px, r);
    };
    // A negative radius draws nothing. Radius 0 with k 0 draws one pixel.
    if (R < 0) return;
    // The walk starts at the top of one octant (X 0, Y R) and steps X by one per pass. Each pass
    // mirrors the point into all eight octants, and k shifts the left and upper mirrors one
    // further out for even widths.
    i64 X = 0, Y = R, err = -2 * R - 1;
    for (;;) {
        // drop is the same test that lowers Y at the end of this pass, taken before err changes.
        // The rows at y plus and minus Y are therefore drawn only on the last pass with that Y,
        // where X is widest.
        const bool drop = err + 2 * X + 1 >= -2;
        if (fill) {
            row(y + X, x - Y - k, x + Y);
            row(y - X - k, x - Y - k, x + Y);
            // Worked example with R 0 and k 1 at (3,3): err -1, so drop is true. The rows at y 3
            // and y 2 each span x 2 to 3, making the 2 by 2 block of a 0.5 disc. Then err becomes
            // 0, Y falls to -1, and the walk ends.
            if (drop) {
                row(y + Y, x - X - k, x + X);
                row(y - Y - k, x - X - k, x + X);
            }
        } else {
            put(x + Y, y + X);
            put(x - Y - k, y + X);
            put(x + Y, y - X - k);
            put(x - Y - k, y - X - k);
            put(x + X, y + Y);
            put(x - X - k, y + Y);
            put(x + X, y - Y - k);
            put(x - X - k, y - Y - k);
        }
        err += 2 * X + 1;
        ++X;
        if (err >= -2) {
            --Y;
            err -= 2 * Y + 1;
        }
        // The octant is done once Y falls below X. For R 1 this happens after one pass, which has
        // drawn the plus shape of a radius 1 disc.
        if (Y < X) break;
    }
}

TEST_F(Drawing, LargeCirclesMatchTheWholeWalkInsideTheClip) {
    // The fixed seed makes every failing case repeat. Cases alternate fill and outline, k flips
    // every four, and the first 100 walk radii 0 to 49 before random ones up to 2999.
    std::mt19937 rng(1234);
    for (int n = 0; n < 400; ++n) {
        const bool fill = n % 2 == 0;
        const i64 R = n < 100 ? n / 2 : static_cast<i64>(rng() % 3000);
        const i64 k = (n / 4) % 2;
        // Centres placed so that the edge of the circle runs through the clip.
        const double a = (rng() % 6283) / 1000.0;
        // The centre sits R away from (16,16) in a random direction, jittered by up to 3, so the
        // circle's edge passes through the middle of the 32 by 32 target.
        const i32 x = static_cast<i32>(16 - R * std::cos(a)) + static_cast<i32>(rng() % 7) - 3;
        const i32 y = static_cast<i32>(16 - R * std::sin(a)) + static_cast<i32>(rng() % 7) - 3;
        const i32 cx0 = static_cast<i32>(rng() % 24), cy0 = static_cast<i32>(rng() % 24);
        // The clip is at most 8 by 8, with corners from 0 to 30, so it always lies on the target.
        const i32 cx1 = cx0 + static_cast<i32>(rng() % 8), cy1 = cy0 + static_cast<i32>(rng() % 8);
        test_surface got(32, 32), want(32, 32);
        use(got);
        set_clip(cx0, cy0, cx1, cy1);
        if (fill) {
            // k 1 selects the even-width variants, k 0 the odd ones. The radius fits i32 because
            // it stays below 3000.
            k ? _circfill_even(x, y, static_cast<i32>(R)) : _circfill_odd(x, y, static_cast<i32>(R));
        } else {
            k ? _circ_even(x, y, static_cast<i32>(R)) : _circ_odd(x, y, static_cast<i32>(R));
        }
        reference_circle(want, x, y, R, k, fill, 1, cx0, cy0, cx1, cy1);
        ASSERT_EQ(got.picture(), want.picture()) << "R " << R << " k " << k << " fill " << fill << " at " << x << ","
                                                 << y;
    }
}

// Clipping is exact: a drawing clipped to any rectangle shows, inside it, what the drawing with
// the whole target as clip shows there, and leaves everything outside it alone.
TEST_F(Drawing, ClippedEqualsUnclippedCropped) {
    std::mt19937 rng(99);
    // Coordinates run from -10 to 49, so shapes start and end both off and on the 40 by 40 target.
    auto coord = [&] { return static_cast<i32>(rng() % 60) - 10; };
    for (int n = 0; n < 600; ++n) {
        const i32 a = coord(), b = coord(), c = coord(), d = coord(), e = coord(), f = coord();
        const double r = (rng() % 400) / 10.0 - 2.0;
        // Every third case draws with no pattern. The others use a random pattern in a random
        // mode.
        const u16 pattern = (n % 3 == 0) ? 0 : static_cast<u16>(rng());
        const bool transparent = rng() % 2 == 0;
        const u16 colour = static_cast<u16>(rng());
        const i32 camx = static_cast<i32>(rng() % 9) - 4, camy = static_cast<i32>(rng() % 9) - 4;
        // kind is n mod 7, so each primitive in the switch recurs every seven cases.
        const int kind = n % 7;
        auto draw = [&] {
            fillp(pattern, transparent);
            __state->camera_x = camx;
            __state->camera_y = camy;
            switch (kind) {
                case 0: pset(a, b, colour); break;
                case 1: line(a, b, c, d, colour); break;
                case 2: rect(a, b, c, d, colour); break;
                case 3: rectfill(a, b, c, d, colour); break;
                case 4: circ(a, b, r, colour); break;
                case 5: circfill(a, b, r, colour); break;
                case 6: tri(a, b, c, d, e, f, colour); break;
            }
        };
        test_surface whole(40, 40, 0), cut(40, 40, 0);
        // Both surfaces get the same background of values 40 to 46, so any pixel a drawing touches
        // can be told from one it left alone.
        for (u32 i = 0; i < 1600; ++i) whole.set(i % 40, i / 40, static_cast<u8>(i % 7 + 40));
        for (u32 i = 0; i < 1600; ++i) cut.set(i % 40, i / 40, static_cast<u8>(i % 7 + 40));
        use(whole);
        // The reversed map is set after use() and repeated for cut, so both drawings translate
        // colours identically.
        for (int i = 0; i < 256; ++i) __state->draw_map[i] = static_cast<u8>(255 - i);
        draw();
        const i32 x0 = static_cast<i32>(rng() % 40), y0 = static_cast<i32>(rng() % 40);
        // x1 can fall up to five below x0, which makes the clip empty. In that case every pixel
        // must keep its background.
        const i32 x1 = x0 + static_cast<i32>(rng() % 40) - 5, y1 = y0 + static_cast<i32>(rng() % 40) - 5;
        use(cut);
        for (int i = 0; i < 256; ++i) __state->draw_map[i] = static_cast<u8>(255 - i);
        // Only the far edges are capped at 39. The in-rectangle test below uses the uncapped
        // values, which is equivalent because x and y never exceed 39.
        set_clip(x0, y0, std::min(x1, 39), std::min(y1, 39));
        draw();
        for (u32 y = 0; y < 40; ++y) {
            for (u32 x = 0; x < 40; ++x) {
                const bool in = static_cast<i32>(x) >= x0 && static_cast<i32>(x) <= x1 && static_cast<i32>(y) >= y0 &&
                                static_cast<i32>(y) <= y1;
                const u8 want = in ? whole.at(x, y) : static_cast<u8>((y * 40 + x) % 7 + 40);
                ASSERT_EQ(cut.at(x, y), want) << "case " << n << " kind " << kind << " at " << x << "," << y;
            }
        }
    }
}

// Huge, infinite and not-a-number arguments never convert out of range, never write outside
// the target, and never make a shape walk further than the clip.
TEST_F(Drawing, ExtremeArgumentsStayInsideTheTarget) {
    // Every coordinate pair, camera and radius is combined, including i32 limits whose differences
    // overflow 32 bits. The test passes if no call fails and the guards stay intact; the pixels
    // themselves are not checked.
    constexpr i32 lo = std::numeric_limits<i32>::min(), hi = std::numeric_limits<i32>::max();
    const i32 coords[] = {lo, lo + 1, -70000, -1, 0, 5, 70000, hi - 1, hi};
    const double radii[] = {std::nan(""), INFINITY, -INFINITY, 1e300, -1e300, 3e9, 1.2e9, 65536.5, 1e5};
    const i32 cams[] = {lo, 0, hi};
    test_surface s(16, 12, 0);
    use(s);
    for (i32 cam : cams) {
        __state->camera_x = cam;
        // Camera y is the complement of camera x: lo pairs with hi, 0 with -1, and hi with lo.
        __state->camera_y = ~cam;
        for (u16 pattern : {u16{0}, u16{0x5A5A}}) {
            fillp(pattern, pattern != 0);
            for (i32 a : coords) {
                for (i32 b : coords) {
                    pset(a, b, 3);
                    (void)pget(a, b);
                    line(a, b, b, 4, 4);
                    line(a, 3, b, -3, 4);
                    rect(a, b, 5, a, 5);
                    rectfill(a, b, b, a, 6);
                    tri(a, b, 3, 4, b, a, 7);
                    trifill(a, b, 3, 4, b, a, 8);
                    // This triangle spans the whole i32 range in y, so an edge walk not limited to
                    // the clip would run for billions of rows.
                    trifill(a, lo, b, hi, hi, a, 8);
                    for (double r : radii) {
                        circ(a, b, r, 9);
                        circfill(a, b, r, 10);
                    }
                }
            }
        }
    }
    EXPECT_TRUE(s.guards_intact());
}

}  // namespace
}  // namespace bramo::test

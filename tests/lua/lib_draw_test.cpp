// The drawing family of the script library: forms chosen by argument count, defaults, argument
// conversions and results, run as Lua code against a test surface.
#include <gtest/gtest.h>

#include <string>

#include "gfx/draw_fixture.h"
#include "gfx/drawing.h"
#include "gfx/sprite.h"
#include "gfx/surface.h"
#include "lua/lua.h"

namespace bramo::test {
namespace {

class LibDraw : public ::testing::Test {
protected:
    // The 6 by 4 surface the library draws on; each form's expected picture has 4 rows of 6
    // characters.
    test_surface screen{6, 4};
    // Two cells wide and one high under sprgrid(4, 4); characters give pixel values, so sget(1, 1)
    // reads 'a', which is 10.
    test_surface sheet{pic({"12345678", "9abcdefg", "hijklmno", "pqrstuvw"}), "sheet"};

    // Lua is set up before the draw state is reset to this screen, and the sheet is registered by
    // name so that spritesheet('sheet') can find it.
    void SetUp() override {
        lua::exe_args_lua(0, nullptr);
        lua::__running = false;
        lua::init_lua();
        ASSERT_TRUE(lua::__init);
        fresh_draw_state(&screen.srf);
        gfx::__surfaces["sheet"] = &sheet.srf;
    }
    // The registry holds a pointer to the member sheet, so the entry is erased before the fixture
    // is destroyed.
    void TearDown() override {
        lua::shutdown_lua();
        gfx::__surfaces.erase("sheet");
    }
    // Runs code; false (with the log shown) when it raised an error.
    static bool run(const std::string& code) { return lua::do_lua(code) == 0; }
    // The status is ignored so that the text of failing calls can still be searched.
    static std::string out_of(const std::string& code) {
        return stdout_of([&] { lua::do_lua(code); });
    }
};

// A colour argument becomes the current colour, so pset(3, 3) after cls() draws 12. color(n) takes
// colour a from the low byte and colour b from the next one: 263 is 0x0107, which gives 7 and 1.
TEST_F(LibDraw, ColourArgumentsStayCurrent) {
    ASSERT_TRUE(run("rectfill(0, 0, 9, 9, 12) cls() pset(3, 3)"));
    EXPECT_EQ(screen.at(3, 3), 12);
    ASSERT_TRUE(run("color(0x0807)"));
    EXPECT_EQ(__state->color_a, 7);
    EXPECT_EQ(__state->color_b, 8);
    ASSERT_TRUE(run("color(263)"));
    EXPECT_EQ(__state->color_a, 7);
    EXPECT_EQ(__state->color_b, 1);
    ASSERT_TRUE(run("color(5, 9)"));
    EXPECT_EQ(__state->color_a, 5);
    EXPECT_EQ(__state->color_b, 9);
    ASSERT_TRUE(run("color()"));
    EXPECT_EQ(__state->color_a, 0);
    EXPECT_EQ(__state->color_b, 0);
}

// Each form runs on a cleared screen, and the picture shows what the later calls with fewer
// arguments drew using the state left by the earlier ones.
TEST_F(LibDraw, FormsByArgumentCount) {
    struct form {
        const char* code;
        std::string expected;
    };
    const form forms[] = {
        {"cls(3) cls()", pic({"......", "......", "......", "......"})},
        {"color(0x0207) fillp(0x5a5a) rectfill(0, 0, 5, 1)", pic({"727272", "272727", "......", "......"})},
        {"color(0x0207) fillp(0x5a5a, true) rectfill(0, 0, 5, 1)", pic({"7.7.7.", ".7.7.7", "......", "......"})},
        {"color(0x0207) fillp(0x5a5a, 0) fillp() rectfill(0, 0, 5, 1)", pic({"777777", "777777", "......", "......"})},
        {"line(0, 0, 5, 3, 4) line(5, 0)", pic({"444444", ".44...", "...44.", ".....4"})},
        {"rect(5, 3, 0, 0, 2) rectfill(2, 1, 3, 2, 1)", pic({"222222", "2.11.2", "2.11.2", "222222"})},
        {"circfill(2, 2, 1, 6) circ(4, 1, 0.5, 7)", pic({"...77.", "..677.", ".666..", "..6..."})},
        {"trifill(0, 0, 3, 0, 0, 3, 5) tri(5, 3, 5, 3, 5, 3, 9)", pic({"5555..", "555...", "55....", "5....9"})},
        {"camera(1, 1) pset(1, 1, 3) camera() pset(1, 1) tcamera(-2, 0) tcamera(0, 0) pset(0, 3)",
         pic({"3.....", ".3....", "......", "..3..."})},
        {"clip(1, 1, 2, 2) rectfill(0, 0, 5, 3, 1) clip() pset(5, 3)", pic({"......", ".11...", ".11...", ".....1"})},
        {"camera(2, 0) clip(2, 0, 2, 2, true) rectfill(-9, -9, 9, 9, 1)", pic({"11....", "11....", "......", "......"})},
        {"pal(1, 4) pset(0, 0, 1) pal(1) pset(1, 0) pal({[1] = 2, [260] = 3}) pset(2, 0, 1) pset(3, 0, 4) "
         "pal({[1] = 9}, true) pset(4, 0, 1) pal() pset(5, 0, 1)",
         pic({"4.2321", "......", "......", "......"})},
        {"pset('2', '1', '7') pset(true, {}, 8)", pic({"8.....", "..7...", "......", "......"})},
    };
    // The surface and the draw state are reset for every form, so camera, clip, pal and fillp
    // settings never carry from one case into the next.
    for (const form& f : forms) {
        screen.fill(0);
        fresh_draw_state(&screen.srf);
        ASSERT_TRUE(run(f.code)) << f.code;
        EXPECT_EQ(screen.picture(), f.expected) << f.code;
    }
}

// A third argument of pal, or true after a table, writes the screen map and leaves the draw map as
// it was.
TEST_F(LibDraw, ScreenMapAndReadBacks) {
    ASSERT_TRUE(run("pal(1, 2, 1) pal({[3] = 4}, true)"));
    EXPECT_EQ(__state->screen_map[1], 2);
    EXPECT_EQ(__state->screen_map[3], 4);
    EXPECT_EQ(__state->draw_map[1], 1);
    screen.set(2, 1, 9);
    // pget subtracts the camera: pget(3, 1) with camera(1, 0) reads pixel (2, 1), which holds 9.
    // Once that pixel is outside the clip, pget returns 0.
    ASSERT_TRUE(run("camera(1, 0) assert(pget(3, 1) == 9) clip(0, 0, 1, 1) assert(pget(3, 1) == 0)"));
    // With no spritesheet set, sget returns 0 rather than failing.
    ASSERT_TRUE(run("assert(spritesheet() == nil) assert(sget(0, 0) == 0)"));
    ASSERT_TRUE(run("spritesheet('sheet') assert(spritesheet() == 'sheet') assert(sget(1, 1) == 10)"
                    " sset(1, 1, 3) assert(sget(1, 1) == 3) assert(sget(-1, 0) == 0)"));
}

// Sizes are counted in 4-pixel cells: spr(0, 0, 0, 1.5, 0.5) copies 6 by 2 pixels. An index below
// zero, or a width that runs past the sheet, draws nothing.
TEST_F(LibDraw, SpriteForms) {
    struct form {
        const char* code;
        std::string expected;
    };
    const form forms[] = {
        {"spr(1, 0, 0)", pic({"5678..", "defg..", "lmno..", "tuvw.."})},
        {"spr(-1, 0, 0) spr(1, 0, 0, 2)", pic({"......", "......", "......", "......"})},
        {"spr(0, 0, 0, 1.5, 0.5)", pic({"123456", "9abcde", "......", "......"})},
        {"spr(0, 0, 0, 1, 0.5, true)", pic({"4321..", "cba9..", "......", "......"})},
        {"spr(0, 0, 0, 1, 0.5, false, 1)", pic({"9abc..", "1234..", "......", "......"})},
        {"sspr(1, 1, 3, 2, 2, 1)", pic({"......", "..abc.", "..ijk.", "......"})},
        {"sspr(0, 0, 2, 1, 0, 0, 4, 2) sspr(0, 0, 2, 1, 5, 3, -2)", pic({"1122..", "1122..", "......", "......"})},
        {"sspr(0, 0, 2, 1, 0, 0, 4, 2) sspr(0, 0, 2, 1, 5, 3, -2, 1)", pic({"1122..", "1122..", "......", "....21"})},
        {"aspr(0, 2, 2, 0)", pic({"1234..", "9abc..", "hijk..", "pqrs.."})},
        {"aspr(0, 2, 2, 0.5)", pic({"srqp..", "kjih..", "cba9..", "4321.."})},
        {"aspr(0, 2, 2, 0, 1, 1, 1, 1, 2)", pic({"......", "......", "1234..", "9abc.."})},
        {"aspr(0, 2, 2, 0.5, 1, 1, 1, 1, 0, 0)", pic({"a9....", "21....", "......", "......"})},
        {"asspr(0, 0, 2, 2, 1, 1, 0.5)", pic({"a9....", "21....", "......", "......"})},
        {"asspr(0, 0, 2, 2, 1, 1, 0, 2)", pic({"122...", "9aa...", "......", "......"})},
        {"asspr(0, 0, 2, 2, 0, 0, 0, 1, 1, 0)", pic({"12....", "9a....", "......", "......"})},
    };
    for (const form& f : forms) {
        screen.fill(0);
        fresh_draw_state(&screen.srf);
        // Set after the reset on each pass, so colour 0 is not transparent for any sprite form.
        __state->palt[0] = false;
        // The grid must be set before the forms run, because spr and the other sprite calls take
        // their cell index from it.
        ASSERT_TRUE(run("sprgrid(4, 4) spritesheet('sheet')")) << f.code;
        ASSERT_TRUE(run(f.code)) << f.code;
        EXPECT_EQ(screen.picture(), f.expected) << f.code;
    }
}

// sprgrid(4, 2) on the 8 by 4 sheet gives 2 by 2 cells, which is 4. With no arguments it goes back
// to 8 by 8.
TEST_F(LibDraw, SpriteTablesAndGrid) {
    ASSERT_TRUE(run("sprgrid(4, 2) spritesheet('sheet')"));
    EXPECT_EQ(__state->grid_count, 4u);
    ASSERT_TRUE(run("sprgrid()"));
    EXPECT_EQ(__state->cell_w, 8u);
    EXPECT_EQ(__state->cell_h, 8u);
    // Any true value marks a colour transparent, while nil or a missing second argument clears it.
    ASSERT_TRUE(run("palt(5, true) palt(6, 1) palt(7, nil)"));
    EXPECT_TRUE(__state->palt[5]);
    EXPECT_TRUE(__state->palt[6]);
    EXPECT_FALSE(__state->palt[7]);
    ASSERT_TRUE(run("palt(5)"));
    EXPECT_FALSE(__state->palt[5]);
    // sfillp with only a slot zeroes that slot's colours. With no arguments, every pattern becomes
    // 0 and slot 4's colours become 4.
    ASSERT_TRUE(run("sfillp(3, 0x1234, 0x0c07) sfillp(4)"));
    EXPECT_EQ(__state->sfillp_pattern[3], 0x1234);
    EXPECT_EQ(__state->sfillp_colors[3], 0x0c07);
    EXPECT_EQ(__state->sfillp_colors[4], 0);
    ASSERT_TRUE(run("sfillp()"));
    EXPECT_EQ(__state->sfillp_pattern[3], 0);
    EXPECT_EQ(__state->sfillp_colors[4], 4);
}

// Warnings start with " !! " and do not stop the script, whereas "ERR " marks a raised error. A
// boolean name shows up as an empty string in the message.
TEST_F(LibDraw, ReportsComeFromTheEngine) {
    std::string out = out_of("sprgrid(0, 4)");
    EXPECT_NE(out.find(" !! sprgrid(w,h) arguments cannot be 0."), std::string::npos) << out;
    out = out_of("spr(0, 0, 0)");
    EXPECT_NE(out.find(" !! Attempt to draw from inexistent spritesheet."), std::string::npos) << out;
    EXPECT_FALSE(run("spritesheet(true)"));
    out = out_of("spritesheet(true)");
    EXPECT_NE(out.find("ERR Cannot set inexistent surface '' as spritesheet."), std::string::npos) << out;
}

}  // namespace
}  // namespace bramo::test

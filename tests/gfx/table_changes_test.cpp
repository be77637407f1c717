// Colour tables changed between two drawing calls: the second call draws with the tables of the
// moment, for every primitive and sprite function, whatever the first call left prepared.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/state.h"
#include "gfx/draw_fixture.h"
#include "gfx/drawing.h"
#include "gfx/drawstate.h"
#include "gfx/sprite.h"
#include "gfx/surface.h"

namespace bramo::test {
namespace {

using namespace bramo::gfx;

struct draw_case {
    const char* name;
    bool sprite;  // drawn from the sheet (every sheet pixel is colour 5), else with colour 5
    std::function<void()> draw;
};

const draw_case kDraws[] = {
    {"pset", false, [] { pset(3, 3); }},
    {"line", false, [] { line(1, 1, 10, 6); }},
    {"rect", false, [] { rect(2, 2, 9, 9); }},
    {"rectfill", false, [] { rectfill(2, 2, 9, 9); }},
    {"circ", false, [] { circ(8, 8, 4); }},
    {"circfill", false, [] { circfill(8, 8, 4); }},
    {"tri", false, [] { tri(1, 1, 12, 3, 5, 12); }},
    {"trifill", false, [] { trifill(1, 1, 12, 3, 5, 12); }},
    {"spr", true, [] { spr(0, 2, 2); }},
    {"spr block", true, [] { spr(0, 2, 2, 1.5, 1, true, false); }},
    {"sspr", true, [] { sspr(0, 0, 8, 8, 3, 3); }},
    {"sspr scaled", true, [] { sspr(0, 0, 8, 8, 1, 1, 12, 10); }},
    {"aspr", true, [] { aspr(0, 8, 8, 0.125, 1, 1, 1, 1); }},
    {"asspr", true, [] { asspr(0, 0, 8, 8, 8, 8, 0.1, 1.5, 1.5); }},
};

bool bit(u16 pattern, u32 x, u32 y) { return (pattern >> ((y & 3) * 4 + (x & 3))) & 1u; }

// What a pixel drawn in colour 5 becomes after the change; 0 where nothing is drawn.
struct change_case {
    const char* name;
    std::function<void()> before;  // tables for the first call
    std::function<void()> change;  // made between the two calls
    std::function<u8(bool sprite, u32 x, u32 y)> expect;
};

const change_case kChanges[] = {
    {"draw map", [] {}, [] { pal(5, 9, false); }, [](bool, u32, u32) -> u8 { return 9; }},
    {"draw map reset", [] { pal(5, 9, false); }, [] { pal(); }, [](bool, u32, u32) -> u8 { return 5; }},
    {"screen map only", [] {}, [] { pal(5, 9, true); }, [](bool, u32, u32) -> u8 { return 5; }},
    {"transparent", [] {}, [] { palt(5, true); }, [](bool s, u32, u32) -> u8 { return s ? 0 : 5; }},
    {"opaque again", [] { palt(5, true); }, [] { palt(5, false); }, [](bool, u32, u32) -> u8 { return 5; }},
    {"sprite pattern", [] {}, [] { sfillp(5, 0x5A5A, 0x0B09); },
     [](bool s, u32 x, u32 y) -> u8 { return s ? (bit(0x5A5A, x, y) ? 11 : 9) : 5; }},
    {"sprite pattern reset", [] { sfillp(5, 0x5A5A, 0x0B09); }, [] { sfillp(); },
     [](bool, u32, u32) -> u8 { return 5; }},
    {"fill pattern", [] {}, [] { fillp(0x5A5A, false); },
     [](bool s, u32 x, u32 y) -> u8 { return s ? 5 : (bit(0x5A5A, x, y) ? 12 : 5); }},
    {"other record", [] {
         state::newstate();
         pal(5, 9, false);
     },
     [] { state::state(0); }, [](bool, u32, u32) -> u8 { return 5; }},
    {"copied record", [] {}, [] {
         state::newstate();
         palt(5, true);
     },
     [](bool s, u32, u32) -> u8 { return s ? 0 : 5; }},
    // Two records changed as often as each other, drawn with in turn: each with its own tables.
    {"record changed as often", [] {
         state::newstate();
         pal(5, 9, false);
         state::state(0);
         pal(5, 7, false);
     },
     [] { state::state(1); }, [](bool, u32, u32) -> u8 { return 9; }},
};

TEST(TableChanges, EveryDrawingCallUsesTheTablesOfTheMoment) {
    test_surface target(16, 16);
    test_surface sheet(16, 16, 5, "sheet");
    for (const draw_case& d : kDraws) {
        for (const change_case& c : kChanges) {
            const std::string what = std::string(d.name) + " after " + c.name;
            fresh_draw_state(&target.srf);
            pal();
            sfillp();
            color(0x0C05);
            __surfaces["sheet"] = &sheet.srf;
            spritesheet("sheet");
            sprgrid(8, 8);

            target.fill(0);
            d.draw();
            const test_surface footprint(target.picture());
            ASSERT_NE(footprint.picture(), test_surface(16, 16).picture()) << what;

            c.before();
            target.fill(0);
            d.draw();  // prepares whatever the first call's tables need
            c.change();
            target.fill(0);
            d.draw();

            test_surface expected(16, 16);
            for (u32 y = 0; y < 16; ++y)
                for (u32 x = 0; x < 16; ++x)
                    if (footprint.at(x, y) != 0) expected.set(x, y, c.expect(d.sprite, x, y));
            EXPECT_EQ(target.picture(), expected.picture()) << what;
        }
    }
    __surfaces.erase("sheet");
}

}  // namespace
}  // namespace bramo::test

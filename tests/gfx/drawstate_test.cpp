// Graphics start, reset and shutdown, and the draw-state setters.
#include <gtest/gtest.h>

#include <limits>

#include "gfx/fixture.h"

using namespace bramo;
using test::logged;

namespace {

constexpr i32 MAX = std::numeric_limits<i32>::max();
constexpr i32 MIN = std::numeric_limits<i32>::min();

// Runs on the Gfx fixture, so graphics are started on a fresh core before each test.
class DrawState : public test::Gfx {
protected:
    // Identity means both colour maps send each index to itself and only index 0 is marked
    // transparent.
    static bool identity_maps(const state::state_t& s) {
        for (int i = 0; i < 256; ++i)
            if (s.draw_map[i] != i || s.screen_map[i] != i || s.palt[i] != (i == 0)) return false;
        return true;
    }
};

TEST_F(DrawState, StartUpState) {
    const state::state_t& s = *__state;
    EXPECT_TRUE(gfx::__init);
    // Before any surface exists, the target is a placeholder named "pixel" in the reserved chunk,
    // with its pixels at the chunk's start.
    EXPECT_EQ(s.target, gfx::__placeholder);
    EXPECT_EQ(gfx::__placeholder->name, "pixel");
    EXPECT_EQ(gfx::__placeholder->chunk, "_bramo_");
    EXPECT_EQ(gfx::__placeholder->pixels, memory::chkstrt());
    // A clip of 0 to 0 on both axes covers the placeholder's single pixel.
    EXPECT_EQ(s.clip_x0, 0);
    EXPECT_EQ(s.clip_x1, 0);
    EXPECT_EQ(s.clip_y0, 0);
    EXPECT_EQ(s.clip_y1, 0);
    EXPECT_TRUE(identity_maps(s));
    EXPECT_EQ(s.fillp_pattern, 0);
    EXPECT_TRUE(s.fillp_two_color);
    EXPECT_EQ(s.sfillp_colors[200], 200);
    EXPECT_EQ(s.sfillp_pattern[200], 0);
    EXPECT_TRUE(gfx::__surfaces.empty());
    // A second start does nothing at all.
    gfx::camera(3, 3);
    // init_gfx run again logs nothing and keeps the camera set after the first start.
    EXPECT_TRUE(logged([] { gfx::init_gfx(); }).empty());
    EXPECT_EQ(__state->camera_x, 3);
}

TEST_F(DrawState, ClipTable) {
    logged([] { gfx::newsrf(256, 256, "t", -1); });
    gfx::target("t");
    struct clip_case {
        i32 x, y, w, h;
        bool cam;
        i32 cx, cy;  // camera
        i32 x0, x1, y0, y1;
    };
    // Expected x0 is x clamped below at 0, and x1 is x + w - 1 clamped at 255. For example, -5 and
    // 10 give 0 to 4, and w 0 gives x1 -1, which is empty. When cam is set the camera is
    // subtracted first. The MIN and MAX rows expect results held at i32 limits, not wrapped.
    const clip_case table[] = {
        {-5, -5, 10, 10, false, 0, 0, 0, 4, 0, 4},
        {250, 0, 100, 10, false, 0, 0, 250, 255, 0, 9},
        {300, 0, 10, 10, false, 0, 0, 300, 255, 0, 9},  // empty: nothing is drawn
        {10, 20, 5, 5, true, 10, 20, 0, 4, 0, 4},
        {10, 20, 5, 5, false, 10, 20, 10, 14, 20, 24},
        {0, 0, MAX, MAX, false, 0, 0, 0, 255, 0, 255},
        {MAX, MAX, MAX, MAX, false, 0, 0, MAX, 255, MAX, 255},
        {MIN, MIN, MAX, MAX, false, 0, 0, 0, -2, 0, -2},
        {-10, -10, MIN, MIN, false, 0, 0, 0, MIN, 0, MIN},
        {MAX, MIN, 10, 10, true, MIN, MAX, MAX, 255, 0, MIN},
        {0, 0, 0, 0, false, 0, 0, 0, -1, 0, -1},
    };
    for (const clip_case& c : table) {
        gfx::camera(c.cx, c.cy);
        gfx::clip(c.x, c.y, c.w, c.h, c.cam);
        const state::state_t& s = *__state;
        EXPECT_EQ((std::vector<i32>{s.clip_x0, s.clip_x1, s.clip_y0, s.clip_y1}),
                  (std::vector<i32>{c.x0, c.x1, c.y0, c.y1}))
            << c.x << "," << c.y << "," << c.w << "," << c.h << " cam " << c.cam;
    }
    // With no arguments the clip returns to the whole 256 by 256 target.
    gfx::clip();
    EXPECT_EQ((std::vector<i32>{__state->clip_x0, __state->clip_x1, __state->clip_y0, __state->clip_y1}),
              (std::vector<i32>{0, 255, 0, 255}));
}

TEST_F(DrawState, CameraColoursAndMaps) {
    gfx::camera(0, 0);
    gfx::tcamera(1, 1);
    // tcamera adds to the camera, so two moves of (1,1) from the origin reach (2,2).
    gfx::tcamera(1, 1);
    EXPECT_EQ(__state->camera_x, 2);
    EXPECT_EQ(__state->camera_y, 2);
    gfx::camera(MAX, MIN);
    // MAX plus 1 and MIN minus 1 wrap rather than saturate, unlike the clip table.
    gfx::tcamera(1, -1);  // wraps
    EXPECT_EQ(__state->camera_x, MIN);
    EXPECT_EQ(__state->camera_y, MAX);
    gfx::camera();
    EXPECT_EQ(__state->camera_x, 0);
    EXPECT_EQ(__state->camera_y, 0);

    // The low byte sets colour a and the high byte colour b.
    gfx::color(0x0C07);
    EXPECT_EQ(__state->color_a, 7);
    EXPECT_EQ(__state->color_b, 12);
    gfx::color(1, 2);
    EXPECT_EQ(__state->color_a, 1);
    EXPECT_EQ(__state->color_b, 2);

    // The last argument chooses the map: false writes draw_map only, true writes screen_map only.
    gfx::pal(3, 8, false);
    EXPECT_EQ(__state->draw_map[3], 8);
    EXPECT_EQ(__state->screen_map[3], 3);
    gfx::pal(3, 9, true);
    EXPECT_EQ(__state->draw_map[3], 8);
    EXPECT_EQ(__state->screen_map[3], 9);
    gfx::pal({{1, 2}, {2, 2}, {255, 0}}, true);
    EXPECT_EQ(__state->screen_map[1], 2);
    EXPECT_EQ(__state->screen_map[2], 2);
    EXPECT_EQ(__state->screen_map[255], 0);
    // palt is changed directly so that pal() with no arguments can be seen restoring it along with
    // both maps.
    __state->palt[5] = true;
    __state->palt[0] = false;
    gfx::pal();
    EXPECT_TRUE(identity_maps(*__state));
}

TEST_F(DrawState, SettersTouchOnlyTheCurrentRecord) {
    // After newstate the setters must write only the new current record, leaving record 0 at its
    // start values.
    state::newstate();
    gfx::camera(5, 6);
    gfx::color(9);
    gfx::pal(1, 4, false);
    const state::state_t& r0 = state::__states[0];
    EXPECT_EQ(r0.camera_x, 0);
    EXPECT_EQ(r0.color_a, 0);
    EXPECT_EQ(r0.draw_map[1], 1);
}

TEST_F(DrawState, ResetKeepsPaletteAndColoursAndEndsWithAProtectedSurface) {
    const u32 c[] = {0x112233, 0x445566};
    gfx::palette(c, 2);
    gfx::color(0x0305);
    gfx::fillp(0x5A5A, true);
    logged([] {
        gfx::newsrf(4, 4, "a", -1);
        gfx::newsrf(4, 4, "ovl", -1);
        gfx::newsrf(4, 4, "b", -1);
    });
    // Only "ovl" is protected. Reset must delete the other two surfaces and keep this one.
    gfx::_protect_srf("ovl", true);
    gfx::target("a");
    gfx::camera(4, 4);
    gfx::pal(2, 3, true);
    const auto log = logged([] { gfx::reset_gfx(); });
    EXPECT_TRUE(has_line(log, "  . Deleted surface 'a'."));
    EXPECT_TRUE(has_line(log, "  . Deleted surface 'b'."));
    ASSERT_EQ(gfx::__surfaces.size(), 1u);
    EXPECT_EQ(gfx::__surfaces.begin()->first, "ovl");

    const state::state_t& s = *__state;
    // Reset restores target, clip, camera and maps, but keeps the two-entry palette, colours 5 and
    // 3 (from 0x0305) and the fill pattern.
    EXPECT_EQ(s.target, gfx::__placeholder);
    EXPECT_EQ(s.clip_x1, 0);
    EXPECT_EQ(s.camera_x, 0);
    EXPECT_TRUE(identity_maps(s));
    EXPECT_EQ(gfx::__pltlen, 2);
    EXPECT_EQ(s.color_a, 5);
    EXPECT_EQ(s.color_b, 3);
    EXPECT_EQ(s.fillp_pattern, 0x5A5A);
}

TEST_F(DrawState, ShutdownReleasesEverythingAndLeavesNoTarget) {
    logged([] {
        gfx::newsrf(4, 4, "a", -1);
        gfx::newsrf(2, 2, "ovl", -1);
    });
    // Unlike reset, shutdown deletes protected surfaces too.
    gfx::_protect_srf("ovl", true);
    gfx::target("a");
    const auto log = logged([] { gfx::shutdown_gfx(); });
    EXPECT_TRUE(has_line(log, "  . Deleted surface 'a'."));
    EXPECT_TRUE(has_line(log, "  . Deleted surface 'ovl'."));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "  . GFX system shut down.");
    EXPECT_FALSE(gfx::__init);
    EXPECT_TRUE(gfx::__surfaces.empty());
    EXPECT_EQ(gfx::__placeholder, nullptr);
    EXPECT_EQ(__state->target, nullptr);
    // With no target the clip is left empty, x1 -1, and the clip() below cannot change it.
    EXPECT_EQ(__state->clip_x1, -1);
    // Every request went with its surface; queries on no target answer empty.
    std::vector<std::string> names;
    std::vector<i32> starts, sizes;
    // No memory requests may remain once every surface is gone.
    memory::lsreqs(names, starts, sizes);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(gfx::srfname(), "");
    EXPECT_EQ(gfx::expsrf(), "");
    gfx::clip(0, 0, 5, 5, false);
    EXPECT_EQ(__state->clip_x1, -1);
    // Started again for the fixture's own shutdown.
    logged([] { gfx::init_gfx(); });
}

}  // namespace

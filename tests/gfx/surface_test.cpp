// Surfaces: names, creation in memory, replacement, deletion, protection and the draw target.
#include <gtest/gtest.h>

#include <limits>

#include "gfx/fixture.h"

using namespace bramo;
using test::logged;

namespace {

// Fixture for surface tests. It adds a window whose screen is made outside the registered
// surfaces, and a listing of the current memory requests.
class Surface : public test::Gfx {
protected:
    // A stand-in for a window: its screen made and owned the way the window code does it.
    struct fake_window {
        // The window under test. Only its name and screen are set here; tests point a record's
        // window at it by address.
        gfx::window_t win;
        // The screen is made through _newsrf_t with the name plus "_screen", inside logged so its
        // log lines stay out of the test's own checks. addr is passed by pointer as given; -1 is
        // the default, and a test may pass an address, as the one using 16 does.
        explicit fake_window(const std::string& name, u32 w, u32 h, i32 addr = -1) {
            win.name = name;
            logged([&] { win.screen = gfx::_newsrf_t(w, h, name + "_screen", &addr); });
        }
        // Records are told the window is going away before its screen is deleted. Being a
        // destructor, this runs at scope end, after every check that reads main.win.screen.
        ~fake_window() {
            state::replace_win(&win, nullptr);
            gfx::_delsrf_t(win.screen);
        }
    };

    // lsreqs fills three parallel vectors, so index i of each describes the same request. They are
    // zipped into "name@start+size", e.g. a 16 x 16 surface 'a' at 0 gives "a_srf@0+256".
    static std::vector<std::string> reqs() {
        std::vector<std::string> names;
        std::vector<i32> starts, sizes;
        memory::lsreqs(names, starts, sizes);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < names.size(); ++i)
            out.push_back(names[i] + "@" + std::to_string(starts[i]) + "+" + std::to_string(sizes[i]));
        return out;
    }
};

// Names are the smallest unused positive numbers. After '1' is deleted, the next call reuses "1",
// and the one after skips the still-taken "2" and gives "3".
TEST_F(Surface, AutomaticNamesAreTheSmallestFreeNumbers) {
    std::vector<std::string> log = logged([] {
        EXPECT_EQ(gfx::newsrf(8, 8, -1), "1");
        EXPECT_EQ(gfx::newsrf(8, 8, -1), "2");
    });
    EXPECT_TRUE(has_line(log, "  . Created the 8 x 8 surface '1'."));
    log = logged([] { gfx::delsrf("1"); });
    EXPECT_EQ(log, std::vector<std::string>{"  . Deleted surface '1'."});
    logged([] {
        EXPECT_EQ(gfx::newsrf(8, 8, -1), "1");
        EXPECT_EQ(gfx::newsrf(8, 8, -1), "3");
    });
}

// The 4 x 4 surface placed at 100 covers bytes 100 to 115, so the 10-byte chunk grows to 116. The
// poke at 100 + 4 * 2 + 3 is row 2, column 3, which is pixel index 11.
TEST_F(Surface, PlacedRequestGrowsASmallChunk) {
    logged([] {
        memory::newchk(10, "small");
        EXPECT_EQ(gfx::newsrf(4, 4, "a", 100), "a");
    });
    i32 size = 0;
    EXPECT_EQ(memory::chkinfo(&size, nullptr, nullptr), "small");
    EXPECT_EQ(size, 116);
    u32 addr = 0, bytes = 0;
    std::string chunk;
    gfx::srfmem("a", &addr, &bytes, &chunk);
    EXPECT_EQ(addr, 100u);
    EXPECT_EQ(bytes, 16u);
    EXPECT_EQ(chunk, "small");
    u32 w = 0, h = 0;
    gfx::srfsize("a", &w, &h);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 4u);
    // Pixels are the chunk's bytes: writing one through memory shows in the surface.
    memory::poke(100 + 4 * 2 + 3, 9);
    EXPECT_EQ(gfx::_srfpixels(srf("a"))[11], 9);
}

// 'after' is placed at 256, right behind the 256 bytes of 'a'. Recreating 'a' at the same size
// must reuse address 0, and the log carries the warning instead of the usual deletion line.
TEST_F(Surface, ReplacementTakesTheOldPlace) {
    logged([] { memory::newchk(0, "c"); });
    u32 first = 0, again = 0;
    logged([] { gfx::newsrf(16, 16, "a", -1); });
    gfx::srfmem("a", &first, nullptr, nullptr);
    logged([] { gfx::newsrf(4, 4, "after", -1); });
    const auto log = logged([] { EXPECT_EQ(gfx::newsrf(16, 16, "a", -1), "a"); });
    gfx::srfmem("a", &again, nullptr, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(has_line(log, " !! Surface 'a' already exists, deleting it."));
    EXPECT_FALSE(has_line(log, "  . Deleted surface 'a'."));
    EXPECT_EQ(reqs(), (std::vector<std::string>{"a_srf@0+256", "after_srf@256+16"}));
}

// The clip runs to size minus one, so a width of 0 gives clip_x1 = -1 (an empty span) while a
// height of 5 gives clip_y1 = 4.
TEST_F(Surface, ZeroSizedSurfaceHasAnEmptyRequestAndClip) {
    logged([] { EXPECT_EQ(gfx::newsrf(0, 5, "z", -1), "z"); });
    gfx::target("z");
    EXPECT_EQ(__state->clip_x0, 0);
    EXPECT_EQ(__state->clip_x1, -1);
    EXPECT_EQ(__state->clip_y1, 4);
}

// Each refusal must log exactly its one error line and leave no surface registered. 0x80000000 is
// 2147483648.
TEST_F(Surface, RefusedCreationsReportAndMakeNothing) {
    struct refused {
        u32 w, h;
        std::string name, error;
    };
    const refused table[] = {
        {4, 4, "", "ERR Cannot create a surface with an empty name."},
        {65536, 65536, "big", "ERR Could not create surface 'big': 65536 x 65536 pixels is too big."},
        {0x80000000u, 1, "wide", "ERR Could not create surface 'wide': 2147483648 x 1 pixels is too big."},
        {1, 0x80000000u, "tall", "ERR Could not create surface 'tall': 1 x 2147483648 pixels is too big."},
    };
    for (const refused& r : table) {
        const auto log = logged([&] { EXPECT_EQ(gfx::newsrf(r.w, r.h, r.name, -1), ""); });
        EXPECT_EQ(log, std::vector<std::string>{r.error});
        EXPECT_TRUE(gfx::__surfaces.empty());
    }
    // A request the memory refuses: it would end past the 32-bit address space.
    const auto log =
        logged([] { EXPECT_EQ(gfx::newsrf(65536, 32769, "far", std::numeric_limits<i32>::max()), ""); });
    // Checked first so that log.back() is never taken on an empty log.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "ERR Could not create surface 'far': memory req failed.");
    EXPECT_TRUE(gfx::__surfaces.empty());
}

// Record 0 falls back to its window's screen, with the clip at 128 - 1 = 127. Record 1 has no
// window, so it falls back to the placeholder, whose clip ends at 0. Both records lose the deleted
// sheet.
TEST_F(Surface, DeletionRepointsRecordsToTheirScreenOrThePlaceholder) {
    fake_window main("main", 128, 128);
    logged([] {
        gfx::newsrf(512, 512, "big", -1);
        gfx::newsrf(8, 8, "sheet", -1);
    });
    // Record 0 has the window; record 1 (a copy, then without window) draws on the same surface.
    __state->window = &main.win;
    gfx::target("big");
    __state->spritesheet = srf("sheet");
    // The copy is made while record 0 is current, so it starts with the same target and sheet. Its
    // window is then cleared, and record 0 is made current again.
    state::newstate();
    __state->window = nullptr;
    state::state(0);

    logged([] {
        gfx::delsrf("big");
        gfx::delsrf("sheet");
    });
    const state::state_t& r0 = state::__states[0];
    const state::state_t& r1 = state::__states[1];
    EXPECT_EQ(r0.target, main.win.screen);
    EXPECT_EQ(r0.clip_x1, 127);
    EXPECT_EQ(r0.clip_y1, 127);
    EXPECT_EQ(r1.target, gfx::__placeholder);
    EXPECT_EQ(r1.clip_x0, 0);
    EXPECT_EQ(r1.clip_x1, 0);
    EXPECT_EQ(r1.clip_y1, 0);
    EXPECT_EQ(r0.spritesheet, nullptr);
    EXPECT_EQ(r1.spritesheet, nullptr);
}

// The registered 2 x 2 surface and the 4 x 4 screen both own requests named main_screen_srf, at 0
// and at 16. Deleting the surface must release the request at 0 and keep the screen's at 16.
TEST_F(Surface, ASurfaceNamedLikeAScreenReleasesOnlyItsOwnRequest) {
    logged([] { memory::newchk(0, "c"); });
    // The registered surface sits below the screen, where a release by name would land first.
    logged([] { gfx::newsrf(2, 2, "main_screen", 0); });
    fake_window main("main", 4, 4, 16);
    EXPECT_EQ(reqs(), (std::vector<std::string>{"main_screen_srf@0+4", "main_screen_srf@16+16"}));
    logged([] { gfx::delsrf("main_screen"); });
    EXPECT_EQ(reqs(), std::vector<std::string>{"main_screen_srf@16+16"});
    EXPECT_EQ(memory::chkptr("main_screen_srf"), main.win.screen->pixels);
}

// Protection blocks deletion and both forms of replacement, by size and by text. The surface
// pointer and its "12/34" pixels stay unchanged. Once unprotected, it deletes normally, and a
// second deletion reports the missing name.
TEST_F(Surface, ProtectedSurfacesAreNeitherDeletedNorReplaced) {
    logged([] { gfx::newsrf("h2:1234", "ovl", -1); });
    gfx::_protect_srf("ovl", true);
    gfx::_protect_srf("unknown", true);
    gfx::surface_t* before = srf("ovl");
    auto log = logged([] { gfx::delsrf("ovl"); });
    EXPECT_EQ(log, std::vector<std::string>{" !! Cannot delete protected surface 'ovl'."});
    log = logged([] {
        EXPECT_EQ(gfx::newsrf(4, 4, "ovl", -1), "");
        EXPECT_EQ(gfx::newsrf("h1:5", "ovl", -1), "");
    });
    EXPECT_EQ(log, std::vector<std::string>(2, " !! Cannot replace protected surface 'ovl'."));
    EXPECT_EQ(srf("ovl"), before);
    EXPECT_EQ(picture(before), "12/34");

    gfx::_protect_srf("ovl", false);
    log = logged([] { gfx::delsrf("ovl"); });
    EXPECT_EQ(log, std::vector<std::string>{"  . Deleted surface 'ovl'."});
    log = logged([] { gfx::delsrf("ovl"); });
    EXPECT_EQ(log, std::vector<std::string>{" !! Could not delete inexistant surface 'ovl'."});
}

// Targeting resets the clip to the whole surface, 3 x 2 giving 2 and 1, but keeps the camera. The
// nameless query overloads read the current target, so the size is 3 * 2 = 6.
TEST_F(Surface, TargetsAndQueries) {
    EXPECT_EQ(gfx::srfname(), "pixel");
    EXPECT_FALSE(gfx::_is_target_window());
    logged([] { gfx::newsrf(3, 2, "a", -1); });
    gfx::clip(1, 1, 1, 1, false);
    __state->camera_x = 7;
    gfx::target("a");
    EXPECT_EQ(gfx::srfname(), "a");
    EXPECT_EQ(__state->clip_x1, 2);
    EXPECT_EQ(__state->clip_y1, 1);
    EXPECT_EQ(__state->camera_x, 7);  // the camera stays
    u32 w = 0, h = 0, addr = 99, size = 0;
    std::string chunk;
    gfx::srfsize(&w, &h);
    gfx::srfmem(&addr, &size, &chunk);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(chunk, "_bramo_");

    // Unknown names: the target stays, and the queries leave their outputs alone.
    auto log = logged([] { gfx::target("nope"); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR Cannot target inexistant surface 'nope'."});
    EXPECT_EQ(gfx::srfname(), "a");
    // Every output is set to 77 so the sum 4 * 77 and the unchanged "kept" prove the failed
    // queries wrote nothing.
    w = h = addr = size = 77;
    chunk = "kept";
    gfx::srfsize("nope", &w, &h);
    gfx::srfmem("nope", &addr, &size, &chunk);
    EXPECT_EQ(w + h + addr + size, 4u * 77);
    EXPECT_EQ(chunk, "kept");

    // A window's screen is not registered, so only target() reaches it.
    fake_window main("main", 16, 8);
    __state->window = &main.win;
    log = logged([] { gfx::target("main_screen"); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR Cannot target inexistant surface 'main_screen'."});
    // With no name, target() goes to the current record's window screen. Its clip ends at 16 - 1
    // and 8 - 1.
    gfx::target();
    EXPECT_EQ(gfx::srfname(), "main_screen");
    EXPECT_TRUE(gfx::_is_target_window());
    EXPECT_EQ(__state->clip_x1, 15);
    EXPECT_EQ(__state->clip_y1, 7);
}

// Deleting chunk 'c' while surface 'a' lives in it must leave the chunk in place and a's pixels
// readable, even with '_bramo_' made current first.
TEST_F(Surface, AChunkHoldingSurfacesIsNotDeletedUnderThem) {
    logged([] {
        memory::newchk(0, "c");
        gfx::newsrf("h2:0123", "a", -1);
        memory::chunk("_bramo_");
        memory::delchk("c");
    });
    ASSERT_EQ(memory::__chunks.count("c"), 1u);
    EXPECT_EQ(picture(srf("a")), "01/23");
}

}  // namespace

// Window properties: title and name, overlay, colour key and click-through, layout, display, focus.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/palette.h"
#include "gfx/window_fixture.h"
#include "platform/window_shape.h"

using namespace bramo;
using test::logged;
using test::Win;

namespace {

// Compares whole log lines, so a partial match does not count.
bool has(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace

// With no window, every setter only logs, and every getter returns an empty or neutral value.
TEST_F(Win, WithoutAWindowSettersDoNothingAndGettersAreNeutral) {
    logged([] {
        gfx::wintitle("t");
        gfx::winoverlay("", 0);
        gfx::wintrsp(3, true);
        gfx::winlay(1, 2, 3, 4);
        gfx::winfocus(true);
        gfx::winmode("fixed");
        gfx::scrmode("stretch", 1, 1);
        gfx::wintop(true);
    });
    EXPECT_EQ(gfx::wintitle(), "");
    EXPECT_EQ(gfx::winname(), "");
    EXPECT_EQ(gfx::winoverlay(), "");
    EXPECT_EQ(gfx::wintrsp(), -1);
    EXPECT_EQ(gfx::winmode(), "");
    EXPECT_FALSE(gfx::wintop());
    EXPECT_FALSE(gfx::winfocus());
    // The 5 sentinel must survive, so the getter writes nothing without a window.
    double sx = 5;
    EXPECT_EQ(gfx::scrmode(&sx, nullptr), "");
    EXPECT_EQ(sx, 5);
    i32 v[4] = {7, 7, 7, 7};
    gfx::windisp(&v[0], &v[1], &v[2], &v[3]);
    gfx::winlay(&v[0], &v[1], &v[2], &v[3]);
    // 4 * 7 = 28 means neither windisp nor winlay touched any output.
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 28);
}

// The title only changes the native caption, and lookups still use the name given at creation.
TEST_F(Win, TitleAndNameAreSeparate) {
    ASSERT_TRUE(make("main", 8, 8));
    gfx::wintitle("My game");
    EXPECT_EQ(gfx::wintitle(), "My game");
    EXPECT_EQ(gfx::winname(), "main");
}

TEST_F(Win, OverlayIsProtectedWhileSetAndReplaceable) {
    ASSERT_TRUE(make("main", 8, 8));
    logged([] {
        gfx::newsrf(8, 8, "hud", -1);
        gfx::newsrf(4, 4, "b", -1);
    });
    // Setting an overlay marks its surface protected, so delsrf refuses it.
    auto log = logged([] { gfx::winoverlay("hud", 0); });
    EXPECT_TRUE(has(log, "  . Set hud as overlay surface for main"));
    EXPECT_EQ(gfx::winoverlay(), "hud");
    log = logged([] { gfx::delsrf("hud"); });
    EXPECT_TRUE(has(log, " !! Cannot delete protected surface 'hud'."));
    EXPECT_NE(srf("hud"), nullptr);

    // Another overlay takes over: the first loses its protection.
    logged([] { gfx::winoverlay("b", 3); });
    EXPECT_EQ(gfx::winoverlay(), "b");
    // The replaced overlay loses protection, and the new one gains it with its key 3.
    EXPECT_FALSE(srf("hud")->prot);
    EXPECT_TRUE(srf("b")->prot);
    EXPECT_EQ(win("main")->overlay_key, 3);

    // An empty name removes the overlay.
    log = logged([] { gfx::winoverlay("", 0); });
    EXPECT_TRUE(has(log, "  . Removed overlay on main"));
    EXPECT_EQ(gfx::winoverlay(), "");
    log = logged([] { gfx::delsrf("b"); });
    // Once removed, "b" can be deleted.
    EXPECT_TRUE(has(log, "  . Deleted surface 'b'."));
    // Removing again is logged all the same.
    log = logged([] { gfx::winoverlay("", 0); });
    EXPECT_TRUE(has(log, "  . Removed overlay on main"));

    // A name with no surface is refused, and no overlay is set.
    log = logged([] { gfx::winoverlay("ghost", 1); });
    EXPECT_TRUE(has(log, "ERR Cannot use inexistant surface 'ghost' as sreen overlay."));
    EXPECT_EQ(gfx::winoverlay(), "");

    // Deleting the window frees its overlay surface for deletion.
    logged([] { gfx::winoverlay("hud", 0); });
    // Deleting the window releases the overlay it showed.
    logged([] { gfx::delwin("main"); });
    EXPECT_FALSE(srf("hud")->prot);
}

// Two windows may show the same surface: it stays protected until neither shows it, so it is
// never freed under a window that still presents it.
TEST_F(Win, OverlaySharedByTwoWindowsStaysProtectedWhileEitherShowsIt) {
    ASSERT_TRUE(make("a", 8, 8));
    ASSERT_TRUE(make("b", 8, 8));
    logged([] {
        gfx::newsrf(8, 8, "hud", -1);
        gfx::newsrf(8, 8, "other", -1);
        gfx::window("a");
        gfx::winoverlay("hud", 0);
        gfx::window("b");
        gfx::winoverlay("hud", 0);
    });
    const struct {
        const char* what;
        void (*act)();
        bool still_protected;
    } steps[] = {
        {"a removes it", [] { gfx::window("a"), gfx::winoverlay("", 0); }, true},
        {"a shows it again, then another", [] { gfx::winoverlay("hud", 0), gfx::winoverlay("other", 0); }, true},
        {"a shows it again, then is deleted", [] { gfx::winoverlay("hud", 0), gfx::delwin("a"); }, true},
        {"b, the last to show it, removes it", [] { gfx::window("b"), gfx::winoverlay("", 0); }, false},
    };
    // After each step, the protection flag is checked. While protected, delsrf must refuse the
    // surface, and presenting every window must still work.
    for (const auto& s : steps) {
        logged(s.act);
        EXPECT_EQ(srf("hud")->prot, s.still_protected) << s.what;
        if (s.still_protected) {
            const auto log = logged([] { gfx::delsrf("hud"); });
            EXPECT_TRUE(has(log, " !! Cannot delete protected surface 'hud'.")) << s.what;
            logged([] { gfx::flip_all(); });
        }
    }
    // Once no window shows "hud", it can finally be deleted.
    logged([] { gfx::delsrf("hud"); });
    EXPECT_EQ(srf("hud"), nullptr);
}

// A window key colour selects a colour by palette index, and a separate flag chooses whether
// clicks pass through the window.
TEST_F(Win, ColourKeyIsRecordedWithItsColourAndClickThroughIsReal) {
    ASSERT_TRUE(make("main", 8, 8));
    SDL_Window* sdl = win("main")->sdl_window;
    // Index 300 is read back as 44, which is 300 - 256.
    logged([] { gfx::wintrsp(300, false); });
    EXPECT_EQ(gfx::wintrsp(), 44);
    // The shape key is the low 24 bits of palette entry 44, as it was when set.
    EXPECT_EQ(platform::window_shape(sdl).key, static_cast<i32>(gfx::__plt[44] & 0xFFFFFF));
    EXPECT_FALSE(platform::window_shape(sdl).clickthrough);

    // The key colour is taken when it is set: a later palette leaves it (below).
    const i32 key5 = static_cast<i32>(gfx::__plt[5] & 0xFFFFFF);
    // Click-through is both recorded in the shape and applied to the native window.
    logged([] { gfx::wintrsp(5, true); });
    EXPECT_EQ(platform::window_shape(sdl).key, key5);
    EXPECT_TRUE(platform::window_shape(sdl).clickthrough);
    EXPECT_TRUE(platform::clickthrough_applied(sdl));

    // Still keyed on colour 5, but taking mouse input again.
    logged([] { gfx::wintrsp(5, false); });
    EXPECT_EQ(gfx::wintrsp(), 5);
    EXPECT_FALSE(platform::window_shape(sdl).clickthrough);
    EXPECT_FALSE(platform::clickthrough_applied(sdl));

    // The request survives a re-created native window.
    logged([] {
        // Wintop re-creates the native window, so the SDL pointer is read again below.
        gfx::wintrsp(5, true);
        gfx::wintop(true);
    });
    sdl = win("main")->sdl_window;
    EXPECT_EQ(platform::window_shape(sdl).key, key5);
    EXPECT_TRUE(platform::clickthrough_applied(sdl));

    const u32 red = 0xFF0000;
    // Entry 0 becomes red, but the stored key stays the colour read when index 5 was set.
    logged([&] { gfx::palette(&red, 1); });
    EXPECT_EQ(platform::window_shape(sdl).key, key5);

    // An index of -1 clears the key, and click-through is removed with it.
    logged([] { gfx::wintrsp(-1, false); });
    EXPECT_EQ(gfx::wintrsp(), -1);
    EXPECT_EQ(platform::window_shape(sdl).key, -1);
    EXPECT_FALSE(platform::clickthrough_applied(sdl));
}

TEST_F(Win, LayoutMovesAndResizesOnlyWithBothSides) {
    // A 10 x 10 screen at factor 2 gives a 20 x 20 native window.
    ASSERT_TRUE(make("main", 10, 10, 2.0, "resize", "resize"));
    const struct {
        i32 x, y, w, h;
        int want_w, want_h;
    } cases[] = {
        {10, 20, 0, 0, 20, 20},
        {10, 20, 640, 0, 20, 20},
        {30, 40, 100, 60, 100, 60},
        {30, 40, 100000, 60, 16384, 60},
    };
    for (const auto& c : cases) {
        // The position always applies. Both sides must be non-zero to resize, and a side of 100000
        // is cut to 16384.
        logged([&] { gfx::winlay(c.x, c.y, c.w, c.h); });
        i32 x = 0, y = 0, w = 0, h = 0;
        gfx::winlay(&x, &y, &w, &h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.want_w) << c.w;
        EXPECT_EQ(h, c.want_h) << c.w;
        // The stored windowed size follows every resize that takes effect.
        EXPECT_EQ(win("main")->windowed_w, c.want_w);
    }
    // In "resize" the screen follows the new size at the screen mode's scale (2, 2).
    logged([] { gfx::winlay(0, 0, 100, 60); });
    EXPECT_EQ(win("main")->screen->w, 50u);
    EXPECT_EQ(win("main")->screen->h, 30u);
    // Null outputs are allowed.
    gfx::winlay(nullptr, nullptr, nullptr, nullptr);
}

// Windisp reports the display of the window as left, top, right and bottom edges.
TEST_F(Win, DisplayBoundsAndFocus) {
    ASSERT_TRUE(make("main", 8, 8));
    SDL_Rect r;
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(win("main")->sdl_window), &r), 0);
    i32 x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    gfx::windisp(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, r.x);
    EXPECT_EQ(y1, r.y);
    // The right and bottom edges are x + w and y + h, one past the last pixel.
    EXPECT_EQ(x2, r.x + r.w);
    EXPECT_EQ(y2, r.y + r.h);
    gfx::winfocus(false);
    gfx::winfocus(true);
    // The getter is compared with SDL's input-focus flag rather than with true, so the test holds
    // whether or not focus was granted.
    EXPECT_EQ(gfx::winfocus(), (SDL_GetWindowFlags(win("main")->sdl_window) & SDL_WINDOW_INPUT_FOCUS) != 0);
}

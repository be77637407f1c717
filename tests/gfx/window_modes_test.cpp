// Window modes, screen modes, the screen size and its resize rule, and always-on-top.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "core/state.h"
#include "gfx/window_fixture.h"

using namespace bramo;
using test::logged;
using test::Win;

namespace {

// Compares whole log lines, so a line that only starts with the wanted text does not count as
// present.
bool has(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace

// The 100 x 80 screen is laid out in a 256 x 192 native window. Stretch reads 256/100 = 2.56 and
// 192/80 = 2.4 on separate axes. Scale takes the smaller factor, 2.4, for both axes. Intscale
// rounds that down to 2. Fixed and resize read back exactly the factors they were given.
TEST_F(Win, ScreenModeFactorsFollowTheNativeSize) {
    ASSERT_TRUE(make("w", 100, 80));
    logged([] { gfx::winlay(0, 0, 256, 192); });
    const struct {
        const char* mode;
        double sx, sy;
    } cases[] = {
        {"stretch", 2.56, 2.4},
        {"intscale", 2.0, 2.0},
        {"scale", 2.4, 2.4},
        {"fixed", 1.5, 0.5},
        {"resize", 3.0, 2.0},
    };
    for (const auto& c : cases) {
        // The setter takes the factors, and the pointer overload below returns the mode name and
        // writes the factors back.
        logged([&] { gfx::scrmode(c.mode, c.sx, c.sy); });
        // The -1 sentinels make sure the getter really wrote both outputs.
        double sx = -1, sy = -1;
        EXPECT_EQ(gfx::scrmode(&sx, &sy), c.mode);
        EXPECT_DOUBLE_EQ(sx, c.sx) << c.mode;
        EXPECT_DOUBLE_EQ(sy, c.sy) << c.mode;
    }
    // A native window smaller than the screen reads a whole-number scale of 0.
    logged([] {
        gfx::scrmode("intscale", 0, 0);
        // For a 90 x 300 native window over the 100 x 80 screen, width limits the factor to 90/100
        // = 0.9, and rounding down gives 0.
        gfx::winlay(0, 0, 90, 300);
    });
    double sx = -1;
    // A null output pointer is accepted, so only the horizontal factor is read.
    gfx::scrmode(&sx, nullptr);
    EXPECT_EQ(sx, 0.0);
}

// The window starts in fixed mode with factors 2, 2, taken from the scale that make receives.
TEST_F(Win, ScreenModeErrorsKeepTheModeAndScales) {
    ASSERT_TRUE(make("w", 10, 10, 2.0, "fixed", "fixed"));
    // A zero factor is refused in resize mode.
    auto log = logged([] { gfx::scrmode("resize", 0, 2); });
    EXPECT_TRUE(has(log, "ERR Cannot set screen mode as 'resize' with scale of 0 or less."));
    // NaN is refused with the same message, so the check rejects NaN as well as values of 0 or
    // less.
    log = logged([] { gfx::scrmode("resize", 2, std::nan("")); });
    EXPECT_TRUE(has(log, "ERR Cannot set screen mode as 'resize' with scale of 0 or less."));
    // Mode words are case sensitive: "Stretch" is not "stretch".
    log = logged([] { gfx::scrmode("Stretch", 1, 1); });
    EXPECT_TRUE(has(log, "ERR Screen mode 'Stretch' doesn't exist."));
    double sx = 0, sy = 0;
    // After the three refused calls, the mode and both factors are still those set by make.
    EXPECT_EQ(gfx::scrmode(&sx, &sy), "fixed");
    EXPECT_EQ(sx, 2.0);
    EXPECT_EQ(sy, 2.0);
    // "fixed" takes any factors, 0 too, and presenting with them stays harmless.
    logged([] { gfx::scrmode("fixed", 0, 0); });
    EXPECT_EQ(gfx::scrmode(&sx, &sy), "fixed");
    EXPECT_EQ(sx, 0.0);
    // The test passes as long as presenting with zero factors does not fail.
    logged([] { gfx::flip(); });
}

// In resize mode the screen is the native size divided by the factor. 301/2 = 150.5 and 201/2 =
// 100.5 truncate to 150 x 100. The windowed size keeps the exact 301 x 201.
TEST_F(Win, NativeResizeInResizeModeResizesTheScreen) {
    ASSERT_TRUE(make("w", 100, 50, 2.0, "resize", "intscale"));
    gfx::window_t* w = win("w");
    logged([] { gfx::scrmode("resize", 2.0, 2.0); });
    user(w, SDL_WINDOWEVENT_RESIZED, 301, 201);
    EXPECT_EQ(w->screen->w, 150u);
    EXPECT_EQ(w->screen->h, 100u);
    EXPECT_EQ(w->windowed_w, 301);
    EXPECT_EQ(w->windowed_h, 201);
    // A native window smaller than one screen pixel still keeps a 1 x 1 screen.
    user(w, SDL_WINDOWEVENT_RESIZED, 1, 0);
    EXPECT_EQ(w->screen->w, 1u);
    EXPECT_EQ(w->screen->h, 1u);
    // The current record keeps its own window while another window is resized.
    ASSERT_TRUE(make("other", 8, 8));
    // 40 x 20 at factor 2 gives 20 x 10, and the resize is applied to w even though w is not
    // current.
    user(w, SDL_WINDOWEVENT_RESIZED, 40, 20);
    EXPECT_EQ(w->screen->w, 20u);
    EXPECT_EQ(__state->window, win("other"));
    // Outside "resize" only the windowed size follows.
    logged([] {
        // W is selected first, because scrmode acts on the current window.
        gfx::window("w");
        gfx::scrmode("stretch", 0, 0);
    });
    // Under stretch the screen keeps its 20 width, and only windowed_w takes the new 400.
    user(w, SDL_WINDOWEVENT_RESIZED, 400, 300);
    EXPECT_EQ(w->screen->w, 20u);
    EXPECT_EQ(w->windowed_w, 400);
}

// Make uses factor 2, so the windowed size starts at 128 * 2 = 256 by 96 * 2 = 192.
TEST_F(Win, FullscreenAndBackRestoresTheWindowedSize) {
    ASSERT_TRUE(make("w", 128, 96, 2.0, "resize", "intscale"));
    gfx::window_t* w = win("w");
    logged([] { gfx::winmode("fullscreen"); });
    EXPECT_EQ(gfx::winmode(), "fullscreen");
    EXPECT_TRUE(SDL_GetWindowFlags(w->sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The resize that fullscreen brings is not the windowed size.
    user(w, SDL_WINDOWEVENT_RESIZED, 1280, 1024);
    EXPECT_EQ(w->windowed_w, 256);
    // Going back to resize restores the stored 256 x 192 and the resizable flag, and clears the
    // fullscreen flag.
    logged([] { gfx::winmode("resize"); });
    int ww = 0, wh = 0;
    native_size(w, &ww, &wh);
    EXPECT_EQ(ww, 256);
    EXPECT_EQ(wh, 192);
    EXPECT_FALSE(SDL_GetWindowFlags(w->sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_TRUE(SDL_GetWindowFlags(w->sdl_window) & SDL_WINDOW_RESIZABLE);

    // An unknown mode word is refused, and the current mode stays "resize".
    const auto log = logged([] { gfx::winmode("huge"); });
    EXPECT_TRUE(has(log, "ERR Window mode 'huge' doesn't exist."));
    EXPECT_EQ(gfx::winmode(), "resize");
    // Borderless is reported both in the native flags and by the getter.
    logged([] { gfx::winmode("borderless"); });
    EXPECT_TRUE(SDL_GetWindowFlags(w->sdl_window) & SDL_WINDOW_BORDERLESS);
    EXPECT_EQ(gfx::winmode(), "borderless");
}

// The 4 x 2 screen holds one byte per pixel, written 0 to 7 in row order.
TEST_F(Win, ScreenSizeKeepsTheBytesTheAddressAndTheClips) {
    ASSERT_TRUE(make("w", 4, 2));
    gfx::window_t* w = win("w");
    u8* px = gfx::_srfpixels(w->screen);
    for (int i = 0; i < 8; ++i) px[i] = static_cast<u8>(i);
    const i32 addr = w->screen->addr;
    const std::string chunk = w->screen->chunk;

    // The same size does nothing at all.
    EXPECT_TRUE(logged([] { gfx::scrsize(4, 2); }).empty());

    // A 2 x 4 screen has the same 8 bytes read in rows of 2. The address and chunk stay the same,
    // and the bytes are neither cleared nor moved.
    logged([] { gfx::scrsize(2, 4); });
    EXPECT_EQ(w->screen->addr, addr);
    EXPECT_EQ(w->screen->chunk, chunk);
    EXPECT_EQ(picture(w->screen), "01/23/45/67");
    // The current record keeps drawing on the resized screen.
    EXPECT_EQ(__state->target, w->screen);
    EXPECT_EQ(__state->clip_x1, 1);  // limited to the narrower screen
    EXPECT_EQ(__state->clip_y1, 1);  // the old clip already fits in height
    u32 sw = 0, sh = 0;
    // The getter returns the new sides through its outputs.
    gfx::scrsize(&sw, &sh);
    EXPECT_EQ(sw, 2u);
    EXPECT_EQ(sh, 4u);

    // Growing keeps the old clip; the chunk grows to hold the larger screen.
    logged([] { gfx::scrsize(300, 200); });
    // Growing still keeps the screen at its old address inside its chunk.
    EXPECT_EQ(w->screen->addr, addr);
    EXPECT_EQ(__state->clip_x1, 1);
    EXPECT_EQ(__state->clip_y1, 1);
    i32 size = 0;
    logged([&] {
        // The chunk is selected first, and chkinfo then reports that chunk's size.
        memory::chunk(chunk);
        memory::chkinfo(&size, nullptr, nullptr);
    });
    // 300 * 200 = 60000 one-byte pixels must fit past the screen's address.
    EXPECT_GE(size, addr + 300 * 200);
}

// Each pair has a zero side or a width of 16385, one above the 16384 limit.
TEST_F(Win, ScreenSizeRefusesZeroAndHugeSides) {
    ASSERT_TRUE(make("w", 4, 2));
    gfx::window_t* w = win("w");
    for (const auto& [sw, sh] : std::vector<std::pair<u32, u32>>{{0, 0}, {0, 5}, {5, 0}, {16385, 2}}) {
        const auto log = logged([&] { gfx::scrsize(sw, sh); });
        EXPECT_FALSE(log.empty());
        // Rfind with position 0 checks only a prefix, since the end of the message differs between
        // the zero and too-large cases.
        EXPECT_EQ(log.back().rfind("ERR Could not resize screen: width and height cannot be", 0), 0u) << log.back();
        // A refused size leaves the screen at its 4 x 2.
        EXPECT_EQ(w->screen->w, 4u);
        EXPECT_EQ(w->screen->h, 2u);
    }
    // Without a window the size is left untouched.
    logged([] { gfx::delwin("w"); });
    // The 7 sentinel shows the getter wrote nothing.
    u32 sw = 7;
    gfx::scrsize(&sw, nullptr);
    EXPECT_EQ(sw, 7u);
    // Setting a size with no window must simply be harmless.
    logged([] { gfx::scrsize(3, 3); });
}

// A 4 x 2 screen at factor 2 gives an 8 x 4 native window. Winlay with zero sides only moves it,
// so it keeps 8 x 4.
TEST_F(Win, OnTopRemakesTheNativeWindowOnlyWhenItChanges) {
    ASSERT_TRUE(make("w", 4, 2, 2.0, "fixed", "intscale"));
    gfx::window_t* w = win("w");
    logged([] {
        gfx::newsrf(4, 2, "hud", -1);
        gfx::winoverlay("hud", 0);
        gfx::wintitle("custom");
        gfx::winlay(30, 40, 0, 0);
    });
    // Putting the window on top re-creates it, and the new native window gets a new SDL window id.
    const u32 id = SDL_GetWindowID(w->sdl_window);
    EXPECT_FALSE(gfx::wintop());
    logged([] { gfx::wintop(true); });
    const u32 id_on = SDL_GetWindowID(w->sdl_window);
    EXPECT_NE(id_on, id);
    EXPECT_TRUE(gfx::wintop());
    // Asking for on-top again when it is already set keeps the same native window and id.
    logged([] { gfx::wintop(true); });
    EXPECT_EQ(SDL_GetWindowID(w->sdl_window), id_on);
    // Title, position, size, overlay and screen mode come along.
    EXPECT_EQ(gfx::wintitle(), "custom");
    int x = 0, y = 0, ww = 0, wh = 0;
    gfx::winlay(&x, &y, &ww, &wh);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(ww, 8);
    EXPECT_EQ(wh, 4);
    EXPECT_EQ(gfx::winoverlay(), "hud");
    // The re-created window gets its own window surface again.
    EXPECT_NE(SDL_GetWindowSurface(w->sdl_window), nullptr);
    // Lookup by id finds w under the new id and nothing under the old one.
    EXPECT_EQ(gfx::_window_by_id(id_on), w);
    EXPECT_EQ(gfx::_window_by_id(id), nullptr);
    logged([] { gfx::wintop(false); });
    EXPECT_FALSE(gfx::wintop());
    // The close of the re-created window is still recognised.
    user(w, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(win("w"), nullptr);
}

// A 100 x 50 screen in a 300 x 200 window gives intscale = min(3, 4) = 3, for a 300 x 150 image.
// Centring places it at x offset 150 - 150 = 0 and y offset 100 - 75 = 25 from the window
// position.
TEST_F(Win, ScreenPositionCentresTheScreenImage) {
    ASSERT_TRUE(make("w", 100, 50));
    logged([] {
        gfx::winlay(10, 20, 300, 200);
        gfx::scrmode("intscale", 0, 0);
    });
    i32 x = 0, y = 0;
    double sx = 0, sy = 0;
    gfx::_screen_pos(&x, &y, &sx, &sy);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(win("w")->sdl_window, &wx, &wy);
    EXPECT_EQ(sx, 3.0);
    EXPECT_EQ(sy, 3.0);
    EXPECT_EQ(x, wx + 150 - 50 * 3);
    EXPECT_EQ(y, wy + 100 - 25 * 3);
}

// The window bindings driven from Lua in the engine's own state: newwin's forms and defaults,
// winspec's messages, and the close callback into Lua.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "gfx/window_fixture.h"
#include "lua/lua.h"

using namespace bramo;
using test::logged;
using test::Win;

namespace {

// Each test gets the video subsystem, skipped start-up animation and a fresh Lua state from
// WinWithLua, so globals set by one script run stay visible to later run and holds calls in the
// same test.
class WinLua : public test::WinWithLua {};

// Whether any log line begins with prefix; rfind at position 0 matches only at the start, and an
// empty log gives false.
bool starts(const std::vector<std::string>& log, const std::string& prefix) {
    for (const auto& l : log)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

// Only name and size are given here, so every other field shows the binding's default.
TEST_F(WinLua, NewwinFillsInItsDefaults) {
    run("ok = newwin('main', 160, 120)");
    EXPECT_TRUE(holds("ok == true"));
    gfx::window_t* m = win("main");
    ASSERT_NE(m, nullptr);
    int w = 0, h = 0;
    native_size(m, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(m->winmode, gfx::winmode_e::resize);
    // The default screen mode is stored as 2, which winspec later reports as 'intscale' with scale
    // 2 on both axes.
    EXPECT_EQ(m->scrmode, 2);
    EXPECT_FALSE(m->keep);

    // The scale is taken as a whole number.
    run("newwin('b', 10, 10, 3.7)");
    native_size(win("b"), &w, &h);
    // 3.7 is cut to 3, so the 10-pixel screen gives a native width of 10 * 3 = 30.
    EXPECT_EQ(w, 30);
    // A seventh argument that is not a string is the screen's address: nil reads as 0.
    run("newwin('c', 4, 4, 1, 'fixed', 'stretch', nil)");
    EXPECT_EQ(win("c")->screen->addr, 0);
    EXPECT_EQ(win("c")->winmode, gfx::winmode_e::fixed);
    // 'stretch' is stored as 1, unlike the default 'intscale' stored as 2.
    EXPECT_EQ(win("c")->scrmode, 1);
    run("newwin('d', 4, 4, 1, 'fixed', 'stretch', 40)");
    EXPECT_EQ(win("d")->screen->addr, 40);
    // A string there is a fragment shader: the window is made on the OpenGL path.
    run("newwin('e', 4, 4, 1, 'fixed', 'stretch', 'void main() {}', 80)");
    ASSERT_NE(win("e"), nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(win("e")->sdl_window) & SDL_WINDOW_OPENGL);
    // With a shader string in seventh place, the address moves to the eighth argument.
    EXPECT_EQ(win("e")->screen->addr, 80);

    // A refused window is an error report, which unwinds the calling script.
    int status = 0;
    // An empty name fails the whole chunk, so status is nonzero and the error line is in the log.
    const auto log = run("newwin('', 4, 4)", &status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(starts(log, "ERR Could not create window: name cannot be empty."));
}

TEST_F(WinLua, WinspecReadsAndSetsEveryWord) {
    run("newwin('main', 160, 120)");
    EXPECT_TRUE(holds("winspec('name') == 'main' and winspec('title') == 'main'"));
    EXPECT_TRUE(holds("winspec('wmode') == 'resize'"));
    // Wrapping the call in a table counts its results: the mode name and two scale values.
    EXPECT_TRUE(holds("#{winspec('smode')} == 3"));
    run("m, sx, sy = winspec('smode')");
    EXPECT_TRUE(holds("m == 'intscale' and sx == 2 and sy == 2"));
    run("w, h = winspec('screen')");
    EXPECT_TRUE(holds("w == 160 and h == 120"));
    EXPECT_TRUE(holds("winspec('overlay') == nil and winspec('top') == false and winspec('trsp') == -1"));
    EXPECT_TRUE(holds("#{winspec('display')} == 4 and #{winspec('lay')} == 4"));
    EXPECT_TRUE(holds("type(winspec('focus')) == 'boolean'"));

    run("winspec('wmode', 'fixed')");
    EXPECT_TRUE(holds("winspec('wmode') == 'fixed'"));
    run("winspec('smode', 'resize')");
    run("m, sx, sy = winspec('smode')");
    // After switching to 'resize' the scale reads 3 on both axes rather than the 2 set at
    // creation.
    EXPECT_TRUE(holds("m == 'resize' and sx == 3 and sy == 3"));
    run("winspec('smode', 'fixed', 2)");
    run("m, sx, sy = winspec('smode')");
    // Passing 2 after 'fixed' reads back as sx 2 and sy 0.
    EXPECT_TRUE(holds("m == 'fixed' and sx == 2 and sy == 0"));
    run("winspec('screen', 64, 32)");
    EXPECT_EQ(win("main")->screen->w, 64u);
    // A number given as title is read back as a string.
    run("winspec('title', 7)");
    EXPECT_TRUE(holds("winspec('title') == '7'"));
    logged([] { gfx::newsrf(8, 8, "hud", -1); });
    run("winspec('overlay', 'hud', 259)");
    EXPECT_TRUE(holds("winspec('overlay') == 'hud'"));
    // The key 259 lands as 3, which equals 259 modulo 256.
    EXPECT_EQ(win("main")->overlay_key, 3);
    // An empty name clears the overlay, after which the getter gives nil.
    run("winspec('overlay', '')");
    EXPECT_TRUE(holds("winspec('overlay') == nil"));
    run("winspec('top', true)");
    EXPECT_TRUE(holds("winspec('top') == true"));
    run("winspec('top', false)");
    EXPECT_TRUE(holds("winspec('top') == false"));
    run("winspec('trsp', 300, 1)");
    // 300 reads back as 44, which equals 300 modulo 256.
    EXPECT_TRUE(holds("winspec('trsp') == 44"));
    run("winspec('trsp', -1)");
    // -1 is also the value a new window reports, as checked above.
    EXPECT_TRUE(holds("winspec('trsp') == -1"));
    run("winspec('lay', 10, 20, 200, 100)");
    run("x, y, w, h = winspec('lay')");
    EXPECT_TRUE(holds("x == 10 and y == 20 and w == 200 and h == 100"));
    // The focus setter is only run; nothing asserts its effect.
    run("winspec('focus', true)");

    // window, flip and delwin by name.
    run("newwin('b', 8, 8) window('main') flip() flip('b') delwin('b')");
    EXPECT_EQ(win("b"), nullptr);
    EXPECT_EQ(__state->window, win("main"));
}

// No window has been made, so every getter must answer without one.
TEST_F(WinLua, WinspecWithoutAWindowGivesNeutralValues) {
    EXPECT_TRUE(holds("winspec('wmode') == '' and winspec('name') == '' and winspec('overlay') == nil"));
    run("m, sx, sy = winspec('smode')");
    EXPECT_TRUE(holds("m == '' and sx == 0 and sy == 0"));
    run("a, b, c, d = winspec('lay')");
    EXPECT_TRUE(holds("a == 0 and b == 0 and c == 0 and d == 0"));
    run("a, b = winspec('screen')");
    EXPECT_TRUE(holds("a == 0 and b == 0"));
    // Setters, the close callback and flip are only run with no window; no result is asserted.
    run("winspec('screen', 0, 0) winspec('on_close', print) flip()");
}

TEST_F(WinLua, WinspecReportsUnknownWords) {
    run("newwin('main', 8, 8)");
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"winspec()", "ERR Please use a valid specification for winspec() call."},
        {"winspec(true)", "ERR Please use a valid specification for winspec() call."},
        {"winspec('')", "ERR Please use a valid specification for winspec() call."},
        {"winspec('name', 1)", "ERR 'name' is not a valid specification to set."},
        {"winspec('display', 1)", "ERR 'display' is not a valid specification to set."},
        {"winspec('on_close')", "ERR 'on_close' is not a valid specification to get."},
        {"winspec('size')", "ERR 'size' is not a valid specification to get."},
        {"winspec('size', 1)", "ERR 'size' is not a valid specification to set."},
        {"winspec('screen', 0, 8)", "ERR Could not resize screen: width and height cannot be 0."},
    };
    // Each bad call must fail its chunk and log a line starting with the expected message.
    for (const auto& c : cases) {
        int status = 0;
        const auto log = run(c.code, &status);
        EXPECT_NE(status, 0) << c.code;
        EXPECT_TRUE(starts(log, c.error)) << c.code;
    }
    // The refused (0, 8) resize leaves the screen width as it was.
    EXPECT_EQ(win("main")->screen->w, 8u);
}

TEST_F(WinLua, CloseCallbackRunsInLuaAndTheGameGoesOn) {
    run("newwin('main', 8, 8) newwin('other', 8, 8) window('main')\n"
        "winspec('on_close', function(name) closed = name; still = winspec('name') end)");
    // The callback is kept as a global whose name is built from the window name.
    EXPECT_TRUE(holds("type(___winclose_main_foo) == 'function'"));
    // With the flag set the close is handled as during a game, which must keep running afterwards.
    lua::__running = true;
    // The pushed close event runs the callback with the window's name before the window is
    // removed; since 'other' remains, no quit is asked for.
    user(win("main"), SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(holds("closed == 'main'"));
    EXPECT_EQ(win("main"), nullptr);
    EXPECT_TRUE(lua::__running);
    EXPECT_FALSE(input::quitting());

    // A callback that raises is reported (outside a game only written); the window still goes,
    // and with it the last one, so quitting is asked for.
    lua::__running = false;
    run("window('other') winspec('on_close', function() error('closing failed') end)");
    // Without the running flag, the callback's error is only written to the log instead of
    // stopping anything.
    const auto log = user(win("other"), SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.rfind("ERR ", 0) == 0 && l.find("closing failed") != std::string::npos;
    }));
    EXPECT_EQ(win("other"), nullptr);
    // Deleting the last window asks to quit even though the callback failed.
    EXPECT_TRUE(input::quitting());
}

TEST_F(WinLua, OnCloseWithAnythingButAFunctionOnlyDeletes) {
    run("newwin('main', 8, 8) newwin('other', 8, 8) window('main')\n"
        "winspec('on_close', function() closed = true end) winspec('on_close', nil)");
    // Setting nil removes the stored global, so closing only deletes the window.
    EXPECT_TRUE(holds("___winclose_main_foo == nil"));
    lua::__running = true;
    user(win("main"), SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(holds("closed == nil"));
    EXPECT_EQ(win("main"), nullptr);
    EXPECT_TRUE(lua::__running);
    // The last window: closing it still asks to quit.
    run("window('other') winspec('on_close', 0)");
    user(win("other"), SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(input::quitting());
}

TEST_F(WinLua, CloseCallbackMayDeleteItsOwnWindow) {
    run("newwin('main', 8, 8) newwin('other', 8, 8) window('main')\n"
        "winspec('on_close', function(name) delwin(name); gone = winspec('name') end)");
    lua::__running = true;
    // The close handling must cope with the window already deleted by its own callback; the
    // current window then falls to 'other'.
    user(win("main"), SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(win("main"), nullptr);
    EXPECT_TRUE(holds("gone == 'other'"));
    EXPECT_EQ(__state->window, win("other"));
    EXPECT_TRUE(lua::__running);
    EXPECT_FALSE(input::quitting());
    // The last window deleting itself: quitting is still asked for.
    run("window('other') winspec('on_close', function(name) delwin(name) end)");
    user(win("other"), SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(gfx::__windows.empty());
    EXPECT_EQ(__state->window, nullptr);
    // Once every window is gone, no window is current and quitting is asked for.
    EXPECT_TRUE(input::quitting());
    lua::__running = false;
}

TEST_F(WinLua, CloseCallbackMayReopenItsWindowUnderTheSameName) {
    run("newwin('main', 8, 8, 1)\n"
        "winspec('on_close', function(name) newwin(name, 20, 10, 1) end)");
    lua::__running = true;
    // The callback makes a new 'main' window, and the close handling must leave that new window in
    // place.
    user(win("main"), SDL_WINDOWEVENT_CLOSE);
    ASSERT_NE(win("main"), nullptr);
    EXPECT_EQ(win("main")->screen->w, 20u);
    EXPECT_TRUE(holds("winspec('name') == 'main' and ({winspec('screen')})[1] == 20"));
    EXPECT_TRUE(lua::__running);
    EXPECT_FALSE(input::quitting());
    lua::__running = false;
}

namespace {

// Refuses every resize by returning null, so any memory growth fails.
void* refuse_realloc(void*, std::size_t) { return nullptr; }

}  // namespace

// A screen refused by the memory is an error report that unwinds the script out of newwin: what
// was already made for the window (native window, renderer, texture) goes with it.
TEST_F(WinLua, RefusedScreenUnwindsWithoutLeavingAHalfMadeWindow) {
    // A throwaway hidden window shows which SDL id comes next; the test expects the window newwin
    // makes to take the id after the probe's.
    SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(probe, nullptr);
    const u32 next = SDL_GetWindowID(probe) + 1;
    SDL_DestroyWindow(probe);
    memory::_set_allocator(nullptr, refuse_realloc);
    const struct {
        const char* code;
        u32 id;  // the SDL id the half-made native window had
    } cases[] = {
        {"newwin('w', 8, 8, 1, 'fixed', 'fixed', 1000000)", next},
        {"newwin('w', 8, 8, 1, 'fixed', 'fixed', 'void main() {}', 1000000)", next + 1},
    };
    for (const auto& c : cases) {
        int status = 0;
        const auto log = run(c.code, &status);
        EXPECT_NE(status, 0) << c.code;
        // The screen request at address 1000000 needs the memory to grow, which the refusing
        // allocator turns into this error.
        EXPECT_TRUE(starts(log, "ERR Failed to resize")) << c.code;
        EXPECT_TRUE(gfx::__windows.empty()) << c.code;
        // A null lookup by id shows the native window was destroyed, not merely dropped from the
        // window map.
        EXPECT_EQ(SDL_GetWindowFromID(c.id), nullptr) << c.code;
    }
    // The default allocator is restored so teardown and later tests can allocate again.
    memory::_set_allocator(nullptr, nullptr);
    EXPECT_EQ(__state->window, nullptr);
}

// Windows: creation, replacement, selection, deletion, closing by the user and the renderer choice.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/state.h"
#include "gfx/window_fixture.h"
#include "lua/lua.h"

using namespace bramo;
using test::logged;
using test::Win;

namespace {

// Compares whole log lines, so a partial match does not count.
bool has(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace

TEST_F(Win, FirstWindowHasItsSizeFlagsAndTitle) {
    // Before the boot animation the native window is titled "BRAMO"; afterwards it bears its name.
    gfx::winmode_e mode = gfx::winmode_e::fixed;
    SDL_Window* raw = nullptr;
    // The probe window is not registered. The mode enum is passed by reference and receives the
    // mode parsed from the word.
    logged([&] { raw = gfx::_prenewwin("probe", 101, 10, 1.5, "borderless", mode, 0); });
    ASSERT_NE(raw, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(raw), "BRAMO");
    EXPECT_EQ(mode, gfx::winmode_e::borderless);
    int w = 0, h = 0;
    SDL_GetWindowSize(raw, &w, &h);
    EXPECT_EQ(w, 151);  // trunc(101 * 1.5)
    // 10 * 1.5 = 15.
    EXPECT_EQ(h, 15);
    EXPECT_TRUE(SDL_GetWindowFlags(raw) & SDL_WINDOW_BORDERLESS);
    // The probe is destroyed by hand, since no window record owns it.
    SDL_DestroyWindow(raw);

    std::vector<std::string> log;
    ASSERT_TRUE(make("main", 128, 96, 2.0, "resize", "intscale", &log));
    gfx::window_t* m = win("main");
    ASSERT_NE(m, nullptr);
    // 128 x 96 at factor 2 gives a 256 x 192 native window.
    native_size(m, &w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 192);
    EXPECT_TRUE(SDL_GetWindowFlags(m->sdl_window) & SDL_WINDOW_RESIZABLE);
    EXPECT_STREQ(SDL_GetWindowTitle(m->sdl_window), "main");
    EXPECT_EQ(m->winmode, gfx::winmode_e::resize);
    EXPECT_EQ(m->scrmode, 2);
    EXPECT_EQ(m->windowed_w, 256);
    EXPECT_EQ(m->windowed_h, 192);
    EXPECT_EQ(m->screen->name, "main_screen");
    EXPECT_EQ(m->screen->w, 128u);
    EXPECT_EQ(m->screen->h, 96u);
    // A new window gets _auto_stop as its close handler.
    EXPECT_EQ(m->on_close, gfx::_auto_stop);
    EXPECT_TRUE(has(log, "  . Created new window 'main'."));
    // The window is current and the record draws on its screen, clip over all of it.
    EXPECT_EQ(__state->window, m);
    EXPECT_EQ(__state->target, m->screen);
    // Clip edges are inclusive: 128 - 1 = 127 and 96 - 1 = 95.
    EXPECT_EQ(__state->clip_x1, 127);
    EXPECT_EQ(__state->clip_y1, 95);
}

TEST_F(Win, WindowModeWordsAreExactAtCreation) {
    const struct {
        const char* word;
        gfx::winmode_e mode;
        u32 flag;
    } cases[] = {
        {"resize", gfx::winmode_e::resize, SDL_WINDOW_RESIZABLE},
        {"borderless", gfx::winmode_e::borderless, SDL_WINDOW_BORDERLESS},
        {"fullscreen", gfx::winmode_e::fullscreen, SDL_WINDOW_FULLSCREEN_DESKTOP},
        {"fixed", gfx::winmode_e::fixed, 0},
        {"Fullscreen", gfx::winmode_e::fixed, 0},
        {"", gfx::winmode_e::fixed, 0},
    };
    for (const auto& c : cases) {
        // Each make reuses the name "w", so it replaces the window from the previous case.
        ASSERT_TRUE(make("w", 8, 8, 1.0, c.word)) << c.word;
        const u32 flags = SDL_GetWindowFlags(win("w")->sdl_window);
        EXPECT_EQ(win("w")->winmode, c.mode) << c.word;
        // Masking isolates the three mode flags. Words that do not match exactly, such as
        // "Fullscreen" or "", give fixed with none of them set.
        const u32 all = SDL_WINDOW_RESIZABLE | SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
        EXPECT_EQ(flags & all, c.flag) << c.word;
    }
}

TEST_F(Win, ReplacingAWindowLogsWarningDeletionAndCreationInOrder) {
    ASSERT_TRUE(make("a", 8, 8));
    std::vector<std::string> log;
    // Making "a" again replaces the 8 x 8 window with a 16 x 8 one.
    ASSERT_TRUE(make("a", 16, 8, 1.0, "fixed", "fixed", &log));
    std::string missing;
    EXPECT_TRUE(test::in_order(log,
                               {" !! Window 'a' already exists, deleting it.", "  . Deleting window 'a'.",
                                "  . Created new window 'a'."},
                               &missing))
        << missing;
    // The replacement leaves a single window, which has the new width.
    EXPECT_EQ(gfx::__windows.size(), 1u);
    EXPECT_EQ(win("a")->screen->w, 16u);
}

TEST_F(Win, BadArgumentsAreRefusedAndCreateNothing) {
    ASSERT_TRUE(make("keep", 8, 8));
    const struct {
        const char* name;
        u32 w, h;
        const char* error;
    } cases[] = {
        {"", 8, 8, "ERR Could not create window: name cannot be empty."},
        {"x", 0, 8, "ERR Could not create window: width and height cannot be 0."},
        {"x", 8, 0, "ERR Could not create window: width and height cannot be 0."},
        {"x", 16385, 8, "ERR Could not create window: width and height cannot be above 16384."},
        // A name in use is refused before the old window would be replaced.
        {"keep", 0, 0, "ERR Could not create window: width and height cannot be 0."},
    };
    // Every refused case leaves "keep" as the only window.
    for (const auto& c : cases) {
        std::vector<std::string> log;
        EXPECT_FALSE(make(c.name, c.w, c.h, 1.0, "fixed", "fixed", &log)) << c.error;
        EXPECT_TRUE(has(log, c.error)) << c.error;
        EXPECT_EQ(gfx::__windows.size(), 1u) << c.error;
        EXPECT_NE(win("keep"), nullptr);
    }
}

TEST_F(Win, UnknownScreenModeIsReportedAndTheWindowStillMade) {
    std::vector<std::string> log;
    // An unknown screen mode is reported, but creation still succeeds.
    EXPECT_TRUE(make("w", 8, 8, 1.0, "fixed", "zoom", &log));
    EXPECT_TRUE(has(log, "ERR Screen mode 'zoom' doesn't exist."));
    // The window keeps screen mode 0.
    EXPECT_EQ(win("w")->scrmode, 0);
}

TEST_F(Win, SelectingAWindowRetargetsTheCurrentRecord) {
    ASSERT_TRUE(make("a", 8, 8));
    ASSERT_TRUE(make("b", 4, 4));
    // The camera offset is set before selecting and must not be reset by the selection.
    __state->camera_x = 3;
    logged([] { gfx::window("a"); });
    EXPECT_EQ(__state->window, win("a"));
    EXPECT_EQ(__state->target, win("a")->screen);
    // The clip spans the full 8-wide screen: 8 - 1 = 7.
    EXPECT_EQ(__state->clip_x1, 7);
    EXPECT_EQ(__state->camera_x, 3);
    // An unknown name is refused, and the current window stays "a".
    const auto log = logged([] { gfx::window("nope"); });
    EXPECT_TRUE(has(log, "ERR Window 'nope' doesn't exist."));
    EXPECT_EQ(__state->window, win("a"));
    const auto log2 = logged([] { gfx::delwin("nope"); });
    // Deleting an unknown window is a warning, not an error.
    EXPECT_TRUE(has(log2, " !! Could not delete inexistant window 'nope'."));
}

TEST_F(Win, DeletingTheCurrentWindowRepointsAllEightRecords) {
    ASSERT_TRUE(make("a", 64, 64));
    ASSERT_TRUE(make("b", 16, 8));
    logged([] { gfx::window("a"); });
    gfx::window_t* a = win("a");
    gfx::window_t* b = win("b");
    // Every record uses a and draws on its screen with a clip wider than b's screen; record 5
    // draws on a registered surface, which stays its target.
    for (auto& s : state::__states) {
        s.window = a;
        s.target = a->screen;
        s.clip_x0 = 2;
        s.clip_y0 = 1;
        s.clip_x1 = 40;
        s.clip_y1 = 3;
    }
    logged([] { gfx::newsrf(4, 4, "other", -1); });
    gfx::surface_t* other = srf("other");
    // Record 5 is then given a plain surface as its target.
    state::__states[5].target = other;
    state::__states[5].clip_x1 = 3;

    // Deleting "a" moves every record to "b", the window that remains.
    const auto log = logged([] { gfx::delwin("a"); });
    EXPECT_TRUE(has(log, "  . Deleting window 'a'."));
    for (int i = 0; i < 8; ++i) {
        const auto& s = state::__states[i];
        EXPECT_EQ(s.window, b) << i;
        if (i == 5) {
            EXPECT_EQ(s.target, other);
            continue;
        }
        // Records that drew on a's screen now draw on b's screen.
        EXPECT_EQ(s.target, b->screen) << i;
        EXPECT_EQ(s.clip_x0, 2) << i;
        EXPECT_EQ(s.clip_x1, 15) << i;  // limited to b's screen
        EXPECT_EQ(s.clip_y1, 3) << i;   // already inside: kept
    }

    // The last window gone, records have no window and fall back to the placeholder.
    logged([] { gfx::delwin("b"); });
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(state::__states[i].window, nullptr) << i;
        if (i != 5) {
            // Record 5 is skipped, since its target was never a window screen.
            EXPECT_EQ(state::__states[i].target, gfx::__placeholder) << i;
        }
    }
    // No SDL window remains.
    EXPECT_EQ(gfx::_get_sdl_win(), nullptr);
}

TEST_F(Win, ResetKeepsWindowsMadeWithKeep) {
    ASSERT_TRUE(make("script", 8, 8));
    bool ok = false;
    // The last argument of newwin marks the window to be kept.
    logged([&] { ok = gfx::newwin("console", 8, 8, 1.0, "fixed", "fixed", -1, true); });
    ASSERT_TRUE(ok);
    // Freewindows(false) drops only windows made without that mark.
    logged([] { gfx::freewindows(false); });
    EXPECT_EQ(win("script"), nullptr);
    EXPECT_NE(win("console"), nullptr);
    // The kept window becomes current.
    EXPECT_EQ(__state->window, win("console"));
}

namespace {

// Records which windows' handlers ran, across calls to the handlers below.
std::vector<std::string> __handled;
// Set by record_handler when the closing window was still registered while its handler ran.
bool __existed_during_handler = false;

// Notes the name, and whether __windows still held that window when the handler was called.
void record_handler(const std::string& name) {
    __handled.push_back(name);
    __existed_during_handler = gfx::__windows.count(name) == 1;
}

// Deletes its own window. The close path's own delete then finds nothing, which logs the warning
// in the "extra" field.
void self_deleting_handler(const std::string& name) {
    __handled.push_back(name);
    gfx::delwin(name);
}

}  // namespace

// Trace "custom handler, last window": the handler runs while w still exists. W is then deleted,
// which leaves no window, so input quits, but lua::__running stays true because only the default
// handler stops the game.
TEST_F(Win, ClosingRunsTheHandlerDeletesTheWindowAndQuitsAfterTheLast) {
    const struct {
        const char* what;
        void (*handler)(const std::string&);
        bool game;            // a game runs when the user closes
        bool other_window;    // another window stays open
        bool handler_called;  // the (custom) handler saw the window still open
        bool quits;
        bool game_after;
        const char* extra;  // a line the close logs besides the deletion, or null
    } cases[] = {
        {"default handler with a game", gfx::_auto_stop, true, true, false, true, false, nullptr},
        {"no handler, windows left", nullptr, true, true, false, false, true, nullptr},
        {"no handler, last window", nullptr, false, false, false, true, false, nullptr},
        {"custom handler", record_handler, true, true, true, false, true, nullptr},
        {"custom handler, last window", record_handler, true, false, true, true, true, nullptr},
        {"handler deletes its window", self_deleting_handler, false, false, false, true, false,
         " !! Could not delete inexistant window 'w'."},
    };
    for (const auto& c : cases) {
        __handled.clear();
        __existed_during_handler = false;
        // Resetting input clears the quitting state left by the previous case.
        logged([] { input::reset_input(); });
        lua::__running = c.game;
        ASSERT_TRUE(make("w", 8, 8)) << c.what;
        if (c.other_window) {
            ASSERT_TRUE(make("other", 8, 8)) << c.what;
        }
        // W is made current, and the handler set next applies to it.
        logged([] { gfx::window("w"); });
        gfx::winonclose(c.handler);
        // The close is simulated by sending a native close event for w.
        const auto log = user(win("w"), SDL_WINDOWEVENT_CLOSE);
        EXPECT_EQ(win("w"), nullptr) << c.what;
        EXPECT_TRUE(has(log, "  . Deleting window 'w'.")) << c.what;
        EXPECT_EQ(input::quitting(), c.quits) << c.what;
        EXPECT_EQ(lua::__running, c.game_after) << c.what;
        if (c.handler == record_handler) {
            EXPECT_EQ(__handled, std::vector<std::string>{"w"}) << c.what;
            EXPECT_TRUE(__existed_during_handler) << c.what;
        }
        if (c.extra != nullptr) {
            EXPECT_TRUE(has(log, c.extra)) << c.what;
        }
        // Freewindows(true) removes every window, including kept ones, so the next case starts
        // with none.
        logged([] { gfx::freewindows(true); });
    }
    // The running flag is cleared, since the cases set it.
    lua::__running = false;
}

namespace {

// Reopens the closed window at another size under the same name, as a game does to resize.
void reopening_handler(const std::string& name) {
    // Making a window under the same name replaces the window being closed.
    __handled.push_back(name);
    // The new window is 12 x 6, without the keep mark.
    gfx::newwin(name, 12, 6, 1.0, "fixed", "fixed", -1, false);
}

}  // namespace

TEST_F(Win, ClosingDeletesTheClosedWindowNotANamesakeItsHandlerMade) {
    __handled.clear();
    logged([] { input::reset_input(); });
    ASSERT_TRUE(make("w", 8, 8));
    gfx::winonclose(reopening_handler);
    const auto log = user(win("w"), SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(__handled, std::vector<std::string>{"w"});
    // The closed window went when the handler replaced it; the new one stays, current and alone.
    EXPECT_EQ(std::count(log.begin(), log.end(), "  . Deleting window 'w'."), 1) << ::testing::PrintToString(log);
    EXPECT_FALSE(has(log, " !! Could not delete inexistant window 'w'."));
    gfx::window_t* reopened = win("w");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->screen->w, 12u);
    EXPECT_EQ(reopened->screen->h, 6u);
    // The reopened window is current.
    EXPECT_EQ(__state->window, reopened);
    // A window still exists, so input does not quit.
    EXPECT_FALSE(input::quitting());
    // The new window closes as any other: it goes, and with it the last window.
    user(reopened, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(win("w"), nullptr);
    // Closing the last window makes input quit.
    EXPECT_TRUE(input::quitting());
}

TEST_F(Win, CloseEventOfAnUnknownWindowDoesNothing) {
    ASSERT_TRUE(make("w", 8, 8));
    // This SDL window was made directly and belongs to no window record.
    SDL_Window* stranger = SDL_CreateWindow("x", 0, 0, 8, 8, 0);
    ASSERT_NE(stranger, nullptr);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(stranger);
    SDL_PushEvent(&e);
    // The second event names id 99999, which no window here has.
    e.window.windowID = 99999;
    SDL_PushEvent(&e);
    // Updating input handles both queued events, and neither affects "w".
    logged([] { input::update_input(); });
    EXPECT_NE(win("w"), nullptr);
    EXPECT_FALSE(input::quitting());
    SDL_DestroyWindow(stranger);
}

// Renderer windows are shown through their own unaccelerated pixels, so they never become
// OpenGL windows: the GL attributes stay those that shader windows ask for, re-creating by flags
// works both ways, and a 3.2 core context can be made beside them.
TEST_F(Win, RendererWindowsLeaveOpenGLToShaderWindows) {
    ASSERT_TRUE(make("r", 16, 16));
    gfx::window_t* r = win("r");
    // The window has no SDL renderer but has a window surface, and no OpenGL flag.
    EXPECT_EQ(SDL_GetRenderer(r->sdl_window), nullptr);
    EXPECT_NE(SDL_GetWindowSurface(r->sdl_window), nullptr);
    EXPECT_FALSE(SDL_GetWindowFlags(r->sdl_window) & SDL_WINDOW_OPENGL);
    // The GL attributes left set are a 3.2 core profile.
    int profile = 0, major = 0, minor = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 2);

    // Adding the OpenGL flag re-creates the window without pixels of its own; removing it
    // brings them back.
    logged([] { gfx::_remake_window(SDL_WINDOW_OPENGL, false); });
    EXPECT_TRUE(SDL_GetWindowFlags(r->sdl_window) & SDL_WINDOW_OPENGL);

    // A context can be made on the re-created window with the attributes still set.
    SDL_GLContext ctx = SDL_GL_CreateContext(r->sdl_window);
    ASSERT_NE(ctx, nullptr) << SDL_GetError();
    int have_major = 0, have_minor = 0, have_profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &have_major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &have_minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &have_profile);
    // Encoding major * 10 + minor puts 3.2 at 32, 3.3 at 33 and 4.6 at 46, so any newer version
    // passes.
    EXPECT_GE(have_major * 10 + have_minor, 32);
    EXPECT_EQ(have_profile, SDL_GL_CONTEXT_PROFILE_CORE);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Atof reads the leading number of the version string.
    EXPECT_GE(std::atof(version), 3.2) << version;
    SDL_GL_DeleteContext(ctx);

    // With true, the same call removes the flag, and the window regains its surface.
    logged([] { gfx::_remake_window(SDL_WINDOW_OPENGL, true); });
    EXPECT_FALSE(SDL_GetWindowFlags(r->sdl_window) & SDL_WINDOW_OPENGL);
    EXPECT_NE(SDL_GetWindowSurface(r->sdl_window), nullptr);
    EXPECT_EQ(SDL_GetRenderer(r->sdl_window), nullptr);

    // A second renderer window does not change them either.
    ASSERT_TRUE(make("r2", 8, 8));
    // The attributes are read again after a second renderer window is made.
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    EXPECT_EQ(major, 3);
}

// Developer console input line: key repeat, cursor keys, history, deletion, paste, multi-line
// input, entries as commands or Lua code, and the focus rules of ctrl+R, escape and typing.
// Keys are driven through the input update's keyboard-state seam and frames through the fake
// clock; one test types through the X server itself.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/system.h"
#include "input/input.h"
#include "lua/lua.h"
#include "support/display.h"
#include "support/program.h"
#include "tool/console_fixture.h"

// X11 last: its macros clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace bramo;
using test::logged;

namespace {

u8 __keys[SDL_NUM_SCANCODES];
// The window that has the input focus in these tests; the shared X display's own focus moves
// with whatever other tests run beside them.
const gfx::window_t* __focused = nullptr;

const u8* fake_keys(int* n) {
    *n = SDL_NUM_SCANCODES;
    return __keys;
}

class ConsoleInput : public test::ConsoleBase {
protected:
    void SetUp() override {
        ConsoleBase::SetUp();
        logged([] { input::init_input(); });
        std::memset(__keys, 0, sizeof __keys);
        // Text comes from console_input here; what other tests type on the shared display stays out.
        SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
        kept_ = input::__keyboard_state;
        input::__keyboard_state = fake_keys;
        open();
        ASSERT_TRUE(tool::console_open());
        tool::__focus_test = [](const gfx::window_t* w) { return w == __focused; };
        focus(win("bramo_console"));
    }
    void TearDown() override {
        tool::__focus_test = tool::_sdl_focus;
        __focused = nullptr;
        SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
        input::__keyboard_state = kept_;
        ConsoleBase::TearDown();
    }

    static void focus(const gfx::window_t* w) { __focused = w; }

    // Gives a window the X display's input focus, as a click would, and waits for SDL to see it.
    static bool real_focus(gfx::window_t* w) {
        SDL_RaiseWindow(w->sdl_window);
        SDL_SetWindowInputFocus(w->sdl_window);
        for (int i = 0; i < 200; ++i) {
            SDL_PumpEvents();
            if (SDL_GetWindowFlags(w->sdl_window) & SDL_WINDOW_INPUT_FOCUS) return true;
            SDL_Delay(5);
        }
        return false;
    }

    static void key(SDL_Keycode k, bool down) { __keys[SDL_GetScancodeFromKey(k)] = down ? 1 : 0; }

    // One engine frame as far as the console sees it: frame timing (16 ms on the fake clock),
    // the input update, the console.
    static void frame() {
        time::update_time();
        input::update_input();
        tool::update_console();
    }

    // Presses the keys (modifiers first), runs one frame, releases them, runs one more.
    static void tap(std::initializer_list<SDL_Keycode> keys) {
        for (SDL_Keycode k : keys) key(k, true);
        frame();
        for (SDL_Keycode k : keys) key(k, false);
        frame();
    }

    // The text of a Lua expression, as the script's own log shows it.
    static std::string lua_value(const std::string& expr) {
        const auto log = logged([&] { lua::do_lua("log('= ' .. tostr(" + expr + "))"); });
        for (const std::string& line : log)
            if (line.rfind("  . = ", 0) == 0) return line.substr(6);
        return "(no value)";
    }

    static void type(const std::string& text) {
        tool::console_input(text.c_str());
        frame();
    }

private:
    const u8* (*kept_)(int*) = nullptr;
};

// Any test on the shared display may set the clipboard between a write and its read: the paste
// test has an X server of its own.
class ConsoleClipboard : public ConsoleInput {
protected:
    void SetUp() override {
        ConsoleInput::SetUp();
        ASSERT_TRUE(x_.ok()) << "Xvfb gave no display";
    }

private:
    test::own_display x_;
};

}  // namespace

TEST_F(ConsoleInput, HeldKeyActsOnPressThenRepeatsAfterHalfASecond) {
    type(std::string(100, 'x'));
    ASSERT_EQ(tool::__cur_cur, 100);
    std::vector<int> moved_at;
    key(SDLK_LEFT, true);
    for (int f = 1; f <= 92; ++f) {
        const int before = tool::__cur_cur;
        frame();
        if (tool::__cur_cur != before) moved_at.push_back(f);
    }
    key(SDLK_LEFT, false);
    ASSERT_GE(moved_at.size(), 3u);
    // Frame 1 is the press; at 16 ms a frame, the held time first reaches 0.5 s in frame 32.
    EXPECT_EQ(moved_at[0], 1);
    EXPECT_EQ(moved_at[1], 32);
    // Then once per 0.05 s: about every third frame over the next 60 frames (0.96 s).
    const auto repeats = moved_at.size() - 2;
    EXPECT_GE(repeats, 18u);
    EXPECT_LE(repeats, 20u);
    for (size_t i = 2; i < moved_at.size(); ++i) {
        EXPECT_GE(moved_at[i] - moved_at[i - 1], 2);
        EXPECT_LE(moved_at[i] - moved_at[i - 1], 4);
    }
    // Released, the press time starts again from 0.
    frame();
    EXPECT_EQ(tool::__press_times.at("left"), 0.0);
    const int at = tool::__cur_cur;
    tap({SDLK_LEFT});
    EXPECT_EQ(tool::__cur_cur, at - 1);
}

TEST_F(ConsoleInput, HistoryWalksBothWaysAndKeepsNoRepeats) {
    type("draft");
    tap({SDLK_UP});  // an empty history leaves the line as it is
    EXPECT_EQ(tool::__cur_line, "draft");
    tap({SDLK_DOWN});
    EXPECT_EQ(tool::__cur_line, "draft");
    tap({SDLK_RETURN});
    for (const char* line : {"older", "newer", "newer"}) {
        type(line);
        tap({SDLK_RETURN});
    }
    EXPECT_EQ(tool::__history, (std::deque<std::string>{"draft", "older", "newer"}));
    EXPECT_EQ(tool::__hist_cur, 3);
    EXPECT_EQ(tool::__cur_line, "");
    const struct {
        SDL_Keycode key;
        const char* line;
    } walk[] = {{SDLK_UP, "newer"}, {SDLK_UP, "older"}, {SDLK_DOWN, "newer"}, {SDLK_DOWN, ""}, {SDLK_DOWN, ""}};
    for (const auto& step : walk) {
        tap({step.key});
        EXPECT_EQ(tool::__cur_line, step.line);
        EXPECT_EQ(tool::__cur_cur, static_cast<int>(std::strlen(step.line)));
    }
    // The same line again after another one is stored again.
    type("older");
    tap({SDLK_RETURN});
    EXPECT_EQ(tool::__history.back(), "older");
    EXPECT_EQ(tool::__history.size(), 4u);
    // Entered lines are echoed behind the prompt, and the live line follows them.
    EXPECT_EQ(band(64), expect_line("draft", 13, true));
    EXPECT_EQ(band(76), expect_line("older", 13, true));
    EXPECT_EQ(tool::__cursor_y, 64 + 5 * 12);
}

TEST_F(ConsoleInput, CursorKeysAndDeletionWithAndWithoutCtrl) {
    type("abcdef");
    const struct {
        std::initializer_list<SDL_Keycode> keys;
        const char* line;
        int cursor;
    } steps[] = {
        {{SDLK_RIGHT}, "abcdef", 6},                // right at the end stays
        {{SDLK_LEFT}, "abcdef", 5},
        {{SDLK_LCTRL, SDLK_LEFT}, "abcdef", 0},     // ctrl+left to the start
        {{SDLK_LEFT}, "abcdef", 0},                 // left at the start stays
        {{SDLK_BACKSPACE}, "abcdef", 0},            // nothing before the cursor
        {{SDLK_DELETE}, "bcdef", 0},
        {{SDLK_RCTRL, SDLK_RIGHT}, "bcdef", 5},     // ctrl+right to the end
        {{SDLK_DELETE}, "bcdef", 5},                // nothing after the cursor
        {{SDLK_BACKSPACE}, "bcde", 4},
        {{SDLK_LEFT}, "bcde", 3},
        {{SDLK_LEFT}, "bcde", 2},
        {{SDLK_LCTRL, SDLK_BACKSPACE}, "de", 0},    // everything before the cursor
        {{SDLK_RIGHT}, "de", 1},
        {{SDLK_LCTRL, SDLK_DELETE}, "d", 1},        // everything from the cursor on
    };
    for (const auto& s : steps) {
        tap(s.keys);
        EXPECT_EQ(tool::__cur_line, s.line);
        EXPECT_EQ(tool::__cur_cur, s.cursor) << s.line;
    }
    // Typed text goes in at the cursor.
    tap({SDLK_LEFT});
    type("xy");
    EXPECT_EQ(tool::__cur_line, "xyd");
    EXPECT_EQ(tool::__cur_cur, 2);
}

TEST_F(ConsoleClipboard, PasteGoesInAtTheCursor) {
    type("abcd");
    tap({SDLK_LEFT});
    tap({SDLK_LEFT});
    debug::clipboard("XY");
    ASSERT_EQ(debug::clipboard(), "XY");
    tap({SDLK_v});  // v alone is no paste
    EXPECT_EQ(tool::__cur_line, "abcd");
    tap({SDLK_LCTRL, SDLK_v});
    EXPECT_EQ(tool::__cur_line, "abXYcd");
    EXPECT_EQ(tool::__cur_cur, 4);
}

TEST_F(ConsoleInput, ShiftEnterMakesTwoLinesThatEnterAsOne) {
    ASSERT_EQ(lua::do_lua("function a(...) local t = {...} got = t[1] .. '#' .. #t end"), 0);
    type("a");
    tap({SDLK_LSHIFT, SDLK_RETURN});
    type("b");
    EXPECT_EQ(tool::__cur_line, "a\nb");
    // The live line is two lines tall, with the prompt on the first only (the cursor, behind the
    // b, may blink on the second).
    EXPECT_EQ(band(64), expect_line("a", 13, true));
    EXPECT_NE(band(76).find('#'), std::string::npos);
    tap({SDLK_RETURN});
    // A command entry: the newline separates the name from its argument.
    EXPECT_EQ(lua_value("got"), "b#1");
    EXPECT_EQ(tool::__history.back(), "a\nb");
    EXPECT_EQ(band(64), expect_line("a", 13, true));
    EXPECT_EQ(band(76), expect_line("b", 13));
}

TEST_F(ConsoleInput, EntriesAreCommandsWithArgumentsOrLuaCode) {
    const struct {
        const char* line;
        bool command;
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"help", true, "help", {}},
        {"cd  dir ", true, "cd", {"dir", ""}},
        {"cd dir", true, "cd", {"dir"}},
        {" help", true, "", {"help"}},
        {"f a\nb", true, "f", {"a", "b"}},
        {"run ../x.lua a\\y", true, "run", {"../x.lua", "a\\y"}},
        {"cd C:\\y", false, "", {}},
        {"x = 1", false, "", {}},
        {"f(1)", false, "", {}},
        {"print 'hi'", false, "", {}},
        {"a,b", false, "", {}},
    };
    for (const auto& c : cases) {
        std::string name;
        std::vector<std::string> args;
        EXPECT_EQ(tool::_parse_command(c.line, name, args), c.command) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(args, c.args) << c.line;
    }
    ASSERT_EQ(lua::do_lua("calls = '' function f(...) local t, s = {...}, '' "
                          "for i = 1, #t do s = s .. (i > 1 and ',' or '') .. t[i] end "
                          "calls = calls .. #t .. ':' .. s .. ';' end"),
              0);
    for (std::string line : {"f", "f  one ", " f", "f two", "calls = calls .. 'lua;'"}) tool::_process_entry(line);
    EXPECT_EQ(lua_value("calls"), "0:;2:one,;1:two;lua;");
    // A failing entry goes to the error report, which also prints it on the console.
    std::string bad = "error('boom', 0)";
    const int y = tool::__cursor_y;
    const auto log = logged([&] { tool::_process_entry(bad); });
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind("ERR boom", 0), 0u);
    EXPECT_EQ(band(y), expect_line("boom"));
}

TEST_F(ConsoleInput, CtrlRWorksEverywhereEscapeAndTypingOnlyInTheConsole) {
    ASSERT_TRUE(make("game", 64, 64));
    gfx::window_t* game = win("game");
    ASSERT_NE(game, nullptr);
    state::state(0);
    focus(game);
    lua::load("not_there");
    lua::__running = true;

    // Unfocused: typing, editing keys and escape do nothing, and the live line is not redrawn.
    type("ab");
    EXPECT_EQ(tool::__cur_line, "");
    const std::string still = band(64);
    for (u32 t : {250u, 500u, 750u}) {
        test::fake_clock::now_ms += t;
        tap({SDLK_ESCAPE});
        EXPECT_EQ(band(64), still);
    }
    EXPECT_TRUE(lua::__running);

    // Ctrl+R runs the game again from any window.
    key(SDLK_LCTRL, true);
    key(SDLK_r, true);
    const auto log = logged([] { frame(); });
    key(SDLK_LCTRL, false);
    key(SDLK_r, false);
    frame();
    EXPECT_NE(std::find(log.begin(), log.end(), "  . Running..."), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "ERR Could not find 'not_there.lua'."), log.end());

    // Focused, escape stops a running game.
    focus(win("bramo_console"));
    lua::__running = true;
    input::reset_input();
    logged([] { tap({SDLK_ESCAPE}); });
    EXPECT_FALSE(lua::__running);
    EXPECT_TRUE(input::quitting());
}

TEST_F(ConsoleInput, LiveLineBlinksItsBlockCursor) {
    type("ab");
    tap({SDLK_LEFT});
    ASSERT_EQ(tool::__cur_cur, 1);
    // The block covers x = 18 to 24 (behind the prompt, before the second character) and 13 rows.
    const auto block_shown = [] {
        const u8* px = screen();
        return px[64 * 192 + 18] == 33 && px[64 * 192 + 24] == 33 && px[76 * 192 + 21] == 33;
    };
    const auto shown_at = [&](u32 ms) {
        test::fake_clock::now_ms = 1000 + ms - 16;  // the frame's wait brings it to ms
        time::__last_time = test::fake_clock::now_ms;
        frame();
        return block_shown();
    };
    // Shown in odd quarter seconds, hidden in even ones.
    EXPECT_FALSE(shown_at(1000 + 100));
    EXPECT_TRUE(shown_at(1000 + 300));
    EXPECT_FALSE(shown_at(1000 + 600));
    EXPECT_TRUE(shown_at(1000 + 800));
}

// Typed through an X server of its own: the test display is shared with the tests that run
// beside this one, whose focus changes and fake keys would mix with these. The test below starts
// a private Xvfb and runs the disabled test after it in a child process on that display.
TEST_F(ConsoleInput, DISABLED_TypedThroughTheXServer) {
    // Real key events: text input for the characters, key states for Enter, the real focus test.
    tool::__focus_test = tool::_sdl_focus;
    input::__keyboard_state = [](int* n) { return SDL_GetKeyboardState(n); };
    SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
    gfx::window_t* console = win("bramo_console");
    ASSERT_TRUE(real_focus(console));
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const auto send = [&](KeySym sym, bool down) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
        XSync(d, False);
    };
    const auto frames = [](int n) {
        for (int i = 0; i < n; ++i) {
            SDL_Delay(5);
            frame();
        }
    };
    for (KeySym s : {XK_x, XK_space, XK_equal, XK_space, XK_4, XK_2}) {
        send(s, true);
        send(s, false);
        frames(3);
    }
    EXPECT_EQ(tool::__cur_line, "x = 42");
    send(XK_Return, true);
    for (int i = 0; i < 100 && !tool::__cur_line.empty(); ++i) frames(1);
    send(XK_Return, false);
    frames(1);
    XCloseDisplay(d);
    EXPECT_EQ(tool::__cur_line, "");
    EXPECT_EQ(lua_value("x"), "42");
    EXPECT_EQ(tool::__history.back(), "x = 42");
    EXPECT_EQ(band(64), expect_line("x = 42", 13, true));
}

TEST(ConsoleSmoke, TypesALineOnAPrivateDisplay) {
    const test::private_display x;
    ASSERT_FALSE(x.name().empty()) << "Xvfb gave no display";
    const auto dir = test::make_temp_dir("console_smoke");
    const auto r = test::run_program(dir,
                                     {"--gtest_also_run_disabled_tests",
                                      "--gtest_filter=ConsoleInput.DISABLED_TypedThroughTheXServer"},
                                     60000, {{"DISPLAY", x.name()}}, BRAMO_BINARY_DIR "/bramo_tests");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out;
}

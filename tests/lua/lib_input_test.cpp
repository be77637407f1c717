// The input bindings driven from Lua in the engine's own state: argument forms, the dispatchers'
// words and messages, and the capture and text callbacks into Lua, also ones that run a frame.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <lua.hpp>

#include "core/core.h"
#include "core/time.h"
#include "gfx/window_fixture.h"
#include "input/input.h"
#include "lua/lua.h"

namespace bramo {
namespace {

using test::logged;

class InputLua : public test::WinWithLua {
protected:
    void SetUp() override {
        WinWithLua::SetUp();
        logged([] { input::init_input(); });
        input::controls_clear();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        logged([] { input::shutdown_input(); });
        WinWithLua::TearDown();
    }

    // The number of results of one call, or -1 when it fails.
    static int results(const std::string& call) {
        lua_State* L = lua::__l;
        const int top = lua_gettop(L);
        int n = -1;
        logged([&] {
            if (luaL_loadstring(L, ("return " + call).c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0) {
                n = lua_gettop(L) - top;
            }
        });
        lua_settop(L, top);
        return n;
    }
    // The error lines of a call that must fail.
    static std::vector<std::string> errors(const std::string& code) {
        int status = 0;
        std::vector<std::string> out;
        for (const auto& l : run(code, &status))
            if (l.rfind("ERR ", 0) == 0) out.push_back(l.substr(4, l.find('\n') == std::string::npos ? std::string::npos : l.find('\n') - 4));
        EXPECT_NE(status, 0) << code;
        return out;
    }
    static bool first_error_is(const std::string& code, const std::string& message) {
        const auto e = errors(code);
        return !e.empty() && e.front().rfind(message, 0) == 0;
    }

    static void key(SDL_Scancode sc) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = sc;
        SDL_PushEvent(&e);
    }
    static void pad_button(int which, int button) {
        SDL_Event e{};
        e.type = SDL_JOYBUTTONDOWN;
        e.jbutton.which = which;
        e.jbutton.button = static_cast<Uint8>(button);
        SDL_PushEvent(&e);
    }
    static void text(const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strcpy(e.text.text, t);
        SDL_PushEvent(&e);
    }
    static std::vector<std::string> frame() {
        return logged([] { input::update_input(); });
    }
};

TEST_F(InputLua, CaptureAndTextReachTheirFunctions) {
    run("got = '' typed = ''\n"
        "getinp(function(...) local a = {...} got = got .. #a .. ':' .. a[1] .. (a[2] and '/' .. a[2] or '') .. ';' end)\n"
        "txtinp(function(t) typed = typed .. t end)");
    EXPECT_TRUE(holds("type(___getinp_foo) == 'function' and type(___txtinp_foo) == 'function'"));
    key(SDL_SCANCODE_SPACE);
    pad_button(3, 2);
    text("h\xC3\xA9");
    frame();
    EXPECT_TRUE(holds("got == '1:k:space;2:c:2/3;'"));
    EXPECT_TRUE(holds("typed == 'h\xC3\xA9'"));

    // Each removal leaves the other callback working.
    run("txtinp(nil)");
    EXPECT_TRUE(holds("___txtinp_foo == nil"));
    key(SDL_SCANCODE_A);
    text("x");
    frame();
    EXPECT_TRUE(holds("got == '1:k:space;2:c:2/3;1:k:a;'"));
    EXPECT_TRUE(holds("typed == 'h\xC3\xA9'"));
    run("txtinp(function(t) typed = t end) getinp(42)");
    EXPECT_TRUE(holds("___getinp_foo == nil"));
    key(SDL_SCANCODE_B);
    text("y");
    frame();
    EXPECT_TRUE(holds("got == '1:k:space;2:c:2/3;1:k:a;'"));
    EXPECT_TRUE(holds("typed == 'y'"));

    // A reserved global overwritten by the script makes the callback do nothing.
    run("___txtinp_foo = 5");
    text("z");
    frame();
    EXPECT_TRUE(holds("typed == 'y'"));
}

TEST_F(InputLua, AFailingCallbackIsReportedAndLaterInputStillArrives) {
    run("getinp(function() error({}) end) txtinp(function(t) error('bad ' .. t) end)");
    key(SDL_SCANCODE_A);
    text("q");
    const auto log = frame();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("ERR ", 0) == 0; }), 2);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("bad q") != std::string::npos; }));
    run("txtinp(function(t) typed = t end)");
    text("ok");
    frame();
    EXPECT_TRUE(holds("typed == 'ok'"));
}

TEST_F(InputLua, ButtonsByPlayerArgument) {
    run("defbtn('a', 1, ' K:A ')");
    EXPECT_TRUE(holds("defbtn('a', 1) == 'a>k:a'"));
    EXPECT_EQ(results("defbtn('b', 0, 'k:b')"), 0);
    EXPECT_TRUE(holds("defbtn('missing') == ''"));
    EXPECT_TRUE(holds("btn('a', 1.9) == false and btnp('a', 1) == false and btnr('a', 1) == false"));
    EXPECT_TRUE(holds("btnv('a', 1) == 0"));
    EXPECT_TRUE(holds("btn('b') == false and btn('b', nil) == false"));
    EXPECT_TRUE(first_error_is("btn('a')", "Button a for player 0 doesn't exist."));
    EXPECT_TRUE(first_error_is("btnv('a', 2)", "Player 2 doesn't exist."));
    EXPECT_EQ(results("btnclr()"), 0);
    EXPECT_TRUE(first_error_is("btnclr('zz')", "Button zz for player 0 doesn't exist."));

    // controls: the first argument's type chooses the form.
    EXPECT_TRUE(holds("controls(1) == 'a>k:a'"));
    EXPECT_TRUE(holds("controls() == 'b>k:b'"));
    EXPECT_EQ(results("controls('1')"), 0);
    const auto log = run("controls('x>k:x\\ny>k:y', 3)");
    EXPECT_EQ(log, (std::vector<std::string>{"  . Defined 2 buttons for player 3."}));
    EXPECT_TRUE(holds("inpnum('c:a') == 1207959552 and inpnum('k:anypress') == 268435521 and inpnum('') == 0"));
}

TEST_F(InputLua, HeldPressedReleasedAndValuePerPlayer) {
    static u8 keys[SDL_NUM_SCANCODES] = {};
    input::__keyboard_state = [](int* n) -> const u8* {
        *n = SDL_NUM_SCANCODES;
        return keys;
    };
    run("defbtn('go', 0, 'k:a') defbtn('go', 1, 'k:b')");
    keys[SDL_SCANCODE_B] = 1;
    frame();
    EXPECT_TRUE(holds("btn('go', 1) and btnp('go', 1) and not btnr('go', 1) and btnv('go', 1) == 1"));
    EXPECT_TRUE(holds("not btn('go') and not btnp('go', 0) and btnv('go') == 0"));
    keys[SDL_SCANCODE_B] = 0;
    keys[SDL_SCANCODE_A] = 1;
    frame();
    EXPECT_TRUE(holds("btnr('go', 1) and not btn('go', 1) and btnp('go')"));
    keys[SDL_SCANCODE_A] = 0;
    input::__keyboard_state = [](int* n) { return SDL_GetKeyboardState(n); };
}

TEST_F(InputLua, QuitAndQuitting) {
    EXPECT_TRUE(holds("quitting() == false"));
    EXPECT_EQ(run("quit()"), std::vector<std::string>{"  . Quitting required."});
    EXPECT_TRUE(holds("quitting() == true"));
    input::reset_input();
}

TEST_F(InputLua, MouseWords) {
    // Without a window the pointer stays put (other tests share the display).
    EXPECT_EQ(results("mouse('setpos', 3, 4)"), 0);
    ASSERT_TRUE(make("w", 32, 32));
    EXPECT_TRUE(holds("mouse('lock') == false and mouse('global') == false and mouse('show') == true"));
    run("mouse('show', false) mouse('global', 1)");
    EXPECT_TRUE(holds("mouse('show') == false and mouse('global') == true"));
    run("mouse('global', nil)");
    EXPECT_TRUE(holds("mouse('global') == false"));
    EXPECT_TRUE(first_error_is("mouse()", "Please use a valid specification for mouse() call."));
    EXPECT_TRUE(first_error_is("mouse('setpos')", "'setpos' is not a valid specification to get."));
    EXPECT_TRUE(first_error_is("mouse('Lock', true)", "'Lock' is not a valid specification to set."));
}

TEST_F(InputLua, ControllerWordsWithoutPads) {
    EXPECT_TRUE(holds("type(ctrlr('list')) == 'table' and #ctrlr('list') == 0"));
    EXPECT_TRUE(holds("ctrlr('count') == 0"));
    EXPECT_TRUE(holds("ctrlr('which', 5) == -1 and ctrlr('name', 99) == 'not connected'"));
    EXPECT_EQ(results("ctrlr('assign', 99, 5)"), 0);
    EXPECT_TRUE(holds("ctrlr('which', 5) == -1"));
    EXPECT_TRUE(first_error_is("ctrlr('')", "Please use a valid specification for ctrlr() call."));
    EXPECT_TRUE(first_error_is("ctrlr('which')",
                               "'which' specification needs a player id, its assigned controller will be returned."));
    EXPECT_TRUE(first_error_is("ctrlr('count', 0)", "'count' is not a valid specification to set."));
    EXPECT_TRUE(first_error_is("ctrlr('names')", "'names' is not a valid specification to get."));
}

// A capture callback that runs a frame of its own, the way a game offers "press F to reopen the
// window at another size": bramo_step, or newwin on the only window, whose start-up animation
// updates input. Each press reaches the callback once and the frames end normally.
struct jump_clock {
    static inline u32 now = 0;
    static u32 ticks() { return now; }
    static void delay(u32) { now += 1000; }  // every wait ends the next second
};

// Other tests on the same X display press keys and mouse buttons through XTest; any of it that
// reaches this test's window while its frames run is one more press for the callback. The
// display's keyboard and mouse events are filtered out while the guard lives; the test's own
// press goes into the queue directly, past the filter.
class display_input_off {
public:
    display_input_off() { SDL_SetEventFilter(&keep, nullptr); }
    ~display_input_off() { SDL_SetEventFilter(nullptr, nullptr); }
    display_input_off(const display_input_off&) = delete;
    display_input_off& operator=(const display_input_off&) = delete;

    static void press(SDL_Scancode sc) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = sc;
        ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0), 1) << SDL_GetError();
    }

private:
    static int SDLCALL keep(void*, SDL_Event* e) { return e->type < SDL_KEYDOWN || e->type > SDL_MOUSEWHEEL; }
};

TEST_F(InputLua, ACallbackThatRunsAFrameGetsEachPressOnce) {
    const display_input_off own_input_only;
    time::_set_clock(&jump_clock::ticks, &jump_clock::delay);
    const char* frames[] = {"bramo_step()", "newwin('main', 80, 60)"};
    for (const char* frame_call : frames) {
        __skip_boot = true;
        ASSERT_TRUE(make("main", 40, 30));
        __skip_boot = false;  // the reopened window is the first one again
        run(std::string("presses = 0 getinp(function() presses = presses + 1 ") + frame_call + " end)");
        display_input_off::press(SDL_SCANCODE_F);
        std::vector<std::string> errors;
        for (const auto& l : logged([] { bramo::bramo_step(); }))
            if (l.rfind("ERR ", 0) == 0) errors.push_back(l);
        EXPECT_TRUE(holds("presses == 1")) << frame_call;
        EXPECT_EQ(errors, std::vector<std::string>{}) << frame_call;
        frame();
        EXPECT_TRUE(holds("presses == 1")) << frame_call;
        run("getinp(nil)");
        gfx::freewindows(true);
    }
    __skip_boot = true;
    time::_set_clock(nullptr, nullptr);
}

}  // namespace
}  // namespace bramo

// The per-frame update: keys, the wheel, the quit request, typed text, the any-input capture,
// callbacks that run a frame of their own, the system-wide "anypress" poll, the mouse position
// and its buttons.
#include <SDL.h>

#include <cstring>
#include <utility>

#include "core/core.h"
#include "gfx/window.h"
#include "input/input_fixture.h"

// X11 last: its macros clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace bramo {
namespace {

using test::logged;

class Update : public test::Input {
protected:
    static inline std::vector<std::string> texts;
    static inline std::vector<std::pair<std::string, int>> captures;
    static inline bool stop_after_first = false;

    void SetUp() override {
        Input::SetUp();
        texts.clear();
        captures.clear();
        stop_after_first = false;
    }

    static void on_text(std::string t) { texts.push_back(std::move(t)); }
    static void on_capture(std::string id, int instance) {
        captures.emplace_back(std::move(id), instance);
        if (stop_after_first) input::getinp(nullptr);
    }

    static SDL_Event wheel(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.x = x;
        e.wheel.y = y;
        return e;
    }
};

TEST_F(Update, HeldPressedAndReleasedFollowTheKeyboard) {
    input::defbtn("jump", 0, "k:space");
    const std::pair<bool, const char*> frames[] = {
        {false, "---"}, {true, "bp-"}, {true, "b--"}, {false, "--r"}, {false, "---"}};
    for (const auto& [held, expected] : frames) {
        hold(SDL_SCANCODE_SPACE, held);
        update();
        EXPECT_EQ(state("jump"), expected);
        EXPECT_EQ(input::btnv("jump", 0), held ? 1.0 : 0.0);
    }
}

TEST_F(Update, OnlyTheLastWheelEventOfAFrameCounts) {
    input::defbtn("up", 0, "m:scroll:up");
    input::defbtn("down", 0, "m:scroll:down");
    input::defbtn("right", 0, "m:scroll:right");
    push(wheel(0, 3));
    push(wheel(4, -2));
    update();
    EXPECT_EQ(state("up"), "bp-");
    EXPECT_EQ(input::btnv("up", 0), 2.0);
    EXPECT_EQ(state("down"), "---");
    EXPECT_EQ(state("right"), "bp-");
    EXPECT_EQ(input::btnv("right", 0), 4.0);
    // Held only in the frame of the event.
    update();
    EXPECT_EQ(state("up"), "--r");
    EXPECT_EQ(input::btnv("up", 0), 0.0);
}

TEST_F(Update, AfterAQuitButtonsFreezeUntilAReset) {
    input::defbtn("a", 0, "k:a");
    hold(SDL_SCANCODE_A, true);
    update();
    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    EXPECT_TRUE(has(update(), "  . Quitting required."));
    EXPECT_TRUE(input::quitting());
    hold(SDL_SCANCODE_A, false);
    update();
    update();
    EXPECT_EQ(state("a"), "bp-");

    input::reset_input();
    EXPECT_FALSE(input::quitting());
    input::defbtn("a", 0, "k:a");
    update();
    EXPECT_EQ(state("a"), "---");
}

TEST_F(Update, TextReachesTheCallbackUntilItIsTurnedOff) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::strcpy(t.text.text, "h\xC3\xA9");
    push(t);
    update();  // no callback: the console alone gets it
    input::txtinp(on_text);
    push(t);
    update();
    input::txtinp(nullptr);
    push(t);
    update();
    EXPECT_EQ(texts, std::vector<std::string>{"h\xC3\xA9"});
}

TEST_F(Update, CaptureReportsPressedInputsAsIdTexts) {
    input::getinp(on_capture);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    push(e);
    e = {};
    e.type = SDL_KEYUP;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    push(e);
    push(wheel(0, 0));
    push(wheel(0, -1));
    e = {};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.which = 7;
    e.jaxis.axis = 1;
    e.jaxis.value = 3276;  // inside the dead zone
    push(e);
    e.jaxis.value = -3278;
    push(e);
    e = {};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 7;
    e.caxis.axis = 2;
    e.caxis.value = 3277;
    push(e);
    e = {};
    e.type = SDL_JOYHATMOTION;
    e.jhat.which = 7;
    e.jhat.hat = 1;
    e.jhat.value = SDL_HAT_UP;
    push(e);
    e = {};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = 7;
    e.cbutton.button = 2;
    push(e);
    update();
    EXPECT_EQ(captures, (std::vector<std::pair<std::string, int>>{{"k:space", -1},
                                                                  {"m:rb", -1},
                                                                  {"m:scroll:up", -1},
                                                                  {"c:1-", 7},
                                                                  {"c:2+", 7},
                                                                  {"c:hat:17", 7},
                                                                  {"c:2", 7}}));
}

TEST_F(Update, CaptureSeesSixteenEventsAndStopsWhenTurnedOff) {
    input::defbtn("rb", 0, "m:rb");
    input::getinp(on_capture);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    for (int i = 0; i < 16; ++i) push(e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    push(e);
    update();
    EXPECT_TRUE(captures.empty());

    stop_after_first = true;
    push(e);
    push(e);
    update();
    EXPECT_EQ(captures.size(), 1u);
    push(e);
    update();
    EXPECT_EQ(captures.size(), 1u);
}

// A callback that runs an update of its own, as a script's bramo_step or the start-up animation
// of a window it opens does: the nested update must not deliver the same event again. The test
// nests at most a few levels, so a fault shows as a count, not as a stack overflow.
class Reentrant : public test::Input {
protected:
    static inline int calls = 0;
    static inline int depth = 0;
    static void nest() {
        ++calls;
        if (depth >= 3) return;
        ++depth;
        input::update_input();
        --depth;
    }
    static void on_capture(std::string, int) { nest(); }
    static void on_text(std::string) { nest(); }
    void SetUp() override {
        Input::SetUp();
        calls = depth = 0;
    }
};

TEST_F(Reentrant, AnEventReachesItsCallbackOnceWhenTheCallbackRunsAnUpdate) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_F;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "f");
    const struct {
        const char* name;
        bool capture;
        SDL_Event event;
    } cases[] = {{"capture", true, key}, {"text", false, text}};
    for (const auto& c : cases) {
        calls = 0;
        input::getinp(c.capture ? on_capture : nullptr);
        input::txtinp(c.capture ? nullptr : on_text);
        push(c.event);
        update();
        EXPECT_EQ(calls, 1) << c.name;
        update();
        EXPECT_EQ(calls, 1) << c.name;
    }
}

// Every level gets a press of its own, as a held key's repeats would bring: only the bound on
// nested frame steps ends the nesting, with one report instead of a stack overflow.
TEST_F(Reentrant, FrameStepsNestedBeyondTheBoundAreRefusedWithOneReport) {
    static int levels = 0;
    levels = 0;
    input::getinp([](std::string, int) {
        ++levels;
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_F;
        SDL_PushEvent(&e);
        bramo_step();
    });
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    push(e);
    std::vector<std::string> errors;
    for (const auto& l : logged([] { bramo_step(); }))
        if (l.rfind("ERR ", 0) == 0) errors.push_back(l);
    EXPECT_EQ(levels, MAX_NESTED_STEPS);
    EXPECT_EQ(errors, std::vector<std::string>{"ERR Can't step: more than 64 frame steps inside one another."});
    // The step around them all goes on as usual.
    input::getinp(nullptr);
    input::defbtn("f", 0, "k:f");
    hold(SDL_SCANCODE_F, true);
    update();
    EXPECT_EQ(state("f"), "bp-");
}

TEST_F(Update, IdsOutsideTheDeviceTablesReadAsNotHeld) {
    keys.fill(1);
    // Packed forms: a key beyond the keyboard state, negative ones, mouse buttons 0 and 40.
    input::defbtn("k", 0, std::to_string((1u << 28) | 100000u) + "," + std::to_string((1u << 28) | 0x0FFFFFFFu));
    input::defbtn("m", 0, std::to_string((3u << 28) | 0u) + "," + std::to_string((3u << 28) | 40u));
    input::defbtn("pad", 0, "c:0,c:0+,c:hat:1,c:a");  // no controller
    input::defbtn("odd", 0, "4026531841");            // type 15
    update();
    for (const char* name : {"k", "m", "pad", "odd"}) EXPECT_EQ(state(name), "---") << name;
    keys.fill(0);
}

// Held keys and buttons of the whole X display, for the system-wide poll and global mouse mode.
class XKeys {
public:
    XKeys() : d_(XOpenDisplay(nullptr)) {}
    ~XKeys() {
        for (const KeyCode k : held_) XTestFakeKeyEvent(d_, k, False, CurrentTime);
        for (const unsigned b : buttons_) XTestFakeButtonEvent(d_, b, False, CurrentTime);
        if (d_ != nullptr) {
            XSync(d_, False);
            XCloseDisplay(d_);
        }
    }
    bool ok() const { return d_ != nullptr; }
    void key(KeySym sym, bool down) {
        const KeyCode k = XKeysymToKeycode(d_, sym);
        XTestFakeKeyEvent(d_, k, down ? True : False, CurrentTime);
        XSync(d_, False);
        if (down) {
            held_.push_back(k);
        } else {
            std::erase(held_, k);
        }
    }
    void button(unsigned b, bool down) {
        XTestFakeButtonEvent(d_, b, down ? True : False, CurrentTime);
        XSync(d_, False);
        if (down) {
            buttons_.push_back(b);
        } else {
            std::erase(buttons_, b);
        }
    }
    void pointer(int x, int y) {
        XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
        XSync(d_, False);
    }

private:
    Display* d_;
    std::vector<KeyCode> held_;
    std::vector<unsigned> buttons_;
};

TEST_F(Update, AnypressFollowsTheWholeKeyboardAndEveryNewKey) {
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) GTEST_SKIP() << "needs an X display";
    XKeys x;
    ASSERT_TRUE(x.ok());
    input::defbtn("any", 0, "k:anypress");
    update();  // the first evaluation asks for polls from the next update on
    EXPECT_EQ(state("any"), "---");
    x.key(XK_Shift_L, true);
    update();
    EXPECT_EQ(state("any"), "bp-");
    update();
    EXPECT_EQ(state("any"), "b--");
    // A second key while the first is held: pressed again.
    x.key(XK_Shift_R, true);
    update();
    EXPECT_EQ(state("any"), "bp-");
    x.key(XK_Shift_L, false);
    update();
    EXPECT_EQ(state("any"), "b--");
    x.key(XK_Shift_R, false);
    update();
    EXPECT_EQ(state("any"), "--r");
}

class Mouse : public test::Input {};

TEST_F(Mouse, ButtonInputsFollowTheirOwnButton) {
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) GTEST_SKIP() << "needs an X display";
    XKeys x;
    ASSERT_TRUE(x.ok());
    input::defbtn("l", 0, "m:lb");
    input::defbtn("r", 0, "m:rb");
    // Global mode reads the buttons of the whole display, whichever window has focus.
    input::mouse_global(true);
    const struct {
        unsigned button;  // X's numbering: 1 left, 2 middle, 3 right
        const char* left;
        const char* right;
    } cases[] = {{1, "bp-", "---"}, {3, "--r", "bp-"}, {2, "---", "--r"}};
    for (const auto& c : cases) {
        x.button(c.button, true);
        update();
        x.button(c.button, false);
        EXPECT_EQ(state("l"), c.left) << "button " << c.button;
        EXPECT_EQ(state("r"), c.right) << "button " << c.button;
    }
    input::mouse_global(false);
}

TEST_F(Mouse, GlobalModeMapsTheDesktopPointerThroughTheScreenImage) {
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) GTEST_SKIP() << "needs an X display";
    XKeys x;
    ASSERT_TRUE(test::Win::make("m", 40, 30, 3.0));
    input::defbtn("x", 0, "m:x");
    input::defbtn("dy", 0, "m:dy");
    input::defbtn("kx", 0, "k:a,m:x");
    input::mouse_global(true);
    EXPECT_TRUE(input::mouse_global());
    i32 x0 = 0;
    i32 y0 = 0;
    double sx = 0.0;
    double sy = 0.0;
    gfx::_screen_pos(&x0, &y0, &sx, &sy);
    ASSERT_EQ(sx, 3.0);

    x.pointer(x0 + 3 * 10 + 2, y0 + 3 * 5);
    update();
    EXPECT_EQ(state("x"), "bp-");
    EXPECT_EQ(input::btnv("x", 0), 10.0);
    EXPECT_EQ(input::btnv("dy", 0), 5.0);
    hold(SDL_SCANCODE_A, true);
    update();
    // Unchanged: not held, value still the position (after a key, too).
    EXPECT_EQ(state("x"), "--r");
    EXPECT_EQ(input::btnv("x", 0), 10.0);
    EXPECT_EQ(input::btnv("kx", 0), 10.0);
    EXPECT_EQ(input::btnv("dy", 0), 0.0);

    // Left of the screen image: negative, not clamped.
    x.pointer(x0 - 6, y0 + 3 * 2);
    update();
    EXPECT_EQ(input::btnv("x", 0), -2.0);
    EXPECT_EQ(state("dy"), "bp-");
    EXPECT_EQ(input::btnv("dy", 0), -3.0);

    input::mouse_setpos(7, 9);
    update();
    EXPECT_EQ(input::btnv("x", 0), 7.0);
    EXPECT_EQ(input::__mouse_last_y, 9);


    // A zero scale maps nothing: the position stays (one test, since the pointer is shared by
    // every test on the display).
    ASSERT_TRUE(test::Win::make("z", 40, 30, 0.0));
    gfx::_screen_pos(&x0, &y0, &sx, &sy);
    ASSERT_EQ(sx, 0.0);
    x.pointer(200, 150);
    update();
    EXPECT_EQ(input::btnv("x", 0), 7.0);
    EXPECT_EQ(state("x"), "--r");
    input::mouse_setpos(5, 5);

    input::reset_input();
    EXPECT_FALSE(input::mouse_global());
}

TEST_F(Mouse, WithoutAWindowTheLastPositionStays) {
    input::defbtn("x", 0, "m:x");
    input::mouse_global(true);
    input::__mouse_last_x = 12;
    update();
    EXPECT_EQ(input::btnv("x", 0), 12.0);
    EXPECT_EQ(state("x"), "---");
    input::mouse_setpos(3, 3);  // nothing to place it on
    input::mouse_global(false);
    update();  // no window has focus
    EXPECT_EQ(input::btnv("x", 0), 12.0);
}

TEST_F(Mouse, CursorAndRelativeModeAreSdlsOwnState) {
    ASSERT_TRUE(test::Win::make("c", 40, 30));
    input::mouse_show(false);
    EXPECT_FALSE(input::mouse_show());
    input::mouse_show(true);
    EXPECT_TRUE(input::mouse_show());
    input::mouse_show(false);
    input::reset_input();
    EXPECT_TRUE(input::mouse_show());
    EXPECT_FALSE(input::mouse_lock());
}

}  // namespace
}  // namespace bramo

// The X server under SDL's windows: a request it refuses is a warning (a repeated one is not
// repeated in the log) and the program goes on, and texts longer than one request carries (a
// title, the clipboard) are refused before they are sent.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system.h"
#include "gfx/window_fixture.h"
#include "platform/window_system.h"
#include "support/display.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

using namespace bramo;
using test::logged;

namespace {

// On an X server of these tests' own: one reads back the clipboard, which any test beside it on
// the shared display may set. The server takes requests of at most 4 MB (the least it can be
// told, a quarter of its default), which keeps the texts longer than one request cheaper to
// build and send.
class WindowSystem : public test::Win {
protected:
    void SetUp() override {
        Win::SetUp();
        ASSERT_TRUE(x_.ok()) << "Xvfb gave no display";
    }

    static Display* display_of(const gfx::window_t* w) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(w->sdl_window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
        return info.info.x11.display;
    }

    // An X window made and destroyed again on the connection of a new SDL window: every request
    // on it is refused. None when SDL's video driver is not X11.
    static Window gone_window(Display*& d) {
        if (!make("w", 8, 8) || (d = display_of(win("w"))) == nullptr) return 0;
        const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 4, 4, 0, 0, 0);
        XDestroyWindow(d, gone);
        return gone;
    }

    static bool has_prefix(const std::vector<std::string>& log, const std::string& prefix) {
        for (const auto& l : log)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    test::own_display x_{{"-maxbigreqsize", "1"}};
};

constexpr const char* REFUSED = " !! The window system refused a request: ";

}  // namespace

TEST_F(WindowSystem, RefusedRequestIsAWarningAndTheConnectionGoesOn) {
    Display* d = nullptr;
    const Window gone = gone_window(d);
    ASSERT_NE(d, nullptr) << "these tests need SDL's X11 video driver";
    // Destroying a window that is already gone is answered with BadWindow, which Xlib's own
    // handler would end the process over.
    const auto log = logged([&] {
        XDestroyWindow(d, gone);
        XSync(d, False);
    });
    EXPECT_TRUE(has_prefix(log, std::string(REFUSED) + "BadWindow")) << ::testing::PrintToString(log);
    // The same connection still serves SDL.
    ASSERT_TRUE(make("after", 8, 8));
    logged([] { gfx::wintitle("still here"); });
    EXPECT_EQ(gfx::wintitle(), "still here");
}

TEST_F(WindowSystem, ARepeatedRefusalIsReportedOnceThenAtEachPowerOfTen) {
    Display* d = nullptr;
    const Window gone = gone_window(d);
    ASSERT_NE(d, nullptr) << "these tests need SDL's X11 video driver";
    // A request made again and again on a window that is gone, as each frame would; another
    // kind of request refused in between is reported on its own.
    const auto log = logged([&] {
        for (int i = 1; i <= 120; ++i) {
            XMapWindow(d, gone);
            if (i == 50) XUnmapWindow(d, gone);
        }
        XSync(d, False);
    });
    const std::string map = std::string(REFUSED) + "BadWindow (invalid Window parameter) (request 8.0)";
    const std::string unmap = std::string(REFUSED) + "BadWindow (invalid Window parameter) (request 10.0)";
    EXPECT_EQ(log, (std::vector<std::string>{map + ".", map + ", 10 times so far.", unmap + ".",
                                              map + ", 100 times so far."}));
}

TEST_F(WindowSystem, TextsLongerThanOneRequestAreRefusedWithAWarning) {
    ASSERT_TRUE(make("w", 8, 8));
    ASSERT_NE(display_of(win("w")), nullptr) << "these tests need SDL's X11 video driver";
    const std::size_t limit = platform::text_limit();
    // Every X server takes 4096 units in one request; this one was told to take at most 4 MB.
    ASSERT_GE(limit, 4096u * 4 - 28);
    ASSERT_LE(limit, std::size_t{4} << 20);
    const std::string most(limit, 'a');
    const std::string over(limit + 1, 'b');
    const std::string bytes = std::to_string(over.size()) + " bytes are more than the window system takes (" +
                              std::to_string(limit) + ").";

    // The longest text is sent, and the X server takes it without an error (the sync brings any
    // error in before the log is read).
    Display* d = display_of(win("w"));
    auto log = logged([&] {
        debug::clipboard(most);
        gfx::wintitle(most);
        XSync(d, False);
    });
    EXPECT_FALSE(has_prefix(log, " !! ")) << log.size();
    EXPECT_EQ(gfx::wintitle().size(), limit);

    // One byte more is refused before it reaches the server; both keep what they held.
    logged([] {
        debug::clipboard("kept");
        gfx::wintitle("kept title");
    });
    log = logged([&] {
        debug::clipboard(over);
        gfx::wintitle(over);
        XSync(d, False);
    });
    EXPECT_EQ(log, (std::vector<std::string>{" !! Could not set clipboard text: " + bytes,
                                              " !! Could not set window title: " + bytes}));
    EXPECT_EQ(debug::clipboard(), "kept");
    EXPECT_EQ(gfx::wintitle(), "kept title");

    // A window named longer than that keeps the title it was made with.
    std::vector<std::string> made;
    ASSERT_TRUE(make(over, 4, 4, 1.0, "fixed", "fixed", &made));
    EXPECT_TRUE(has_prefix(made, " !! Could not set window title: ")) << made.size();
    EXPECT_FALSE(has_prefix(made, REFUSED));
    EXPECT_EQ(gfx::wintitle(), "BRAMO");
}

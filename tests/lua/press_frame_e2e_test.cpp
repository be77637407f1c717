// A real key press on the program's window, given by an X server of the test's own, so that the
// pointer and the focus of the display other tests share stay untouched. A game whose getinp
// function runs a frame step, or reopens its only window at another size, gets the press once and
// ends normally.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/display.h"
#include "support/program.h"

// X11 last: its macros clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// Once the game's log says "ready", puts the pointer on its window and presses and releases F.
void press_when_ready(const std::string& display, const fs::path& log, const std::atomic<bool>& ended) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return;
    // However long a busy machine takes to get there; a game that never gets ready ends on its own
    // and the test fails on its log.
    while (test::read_file(log).find("  . ready\n") == std::string::npos) {
        if (ended) {
            XCloseDisplay(d);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &n);
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable) {
            XTestFakeMotionEvent(d, -1, a.x + a.width / 2, a.y + a.height / 2, CurrentTime);
            break;
        }
    }
    if (children != nullptr) XFree(children);
    const KeyCode f = XKeysymToKeycode(d, XK_f);
    XTestFakeKeyEvent(d, f, True, CurrentTime);
    XTestFakeKeyEvent(d, f, False, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
}

// One test per way of running a frame inside getinp, which ctest runs side by side; named after
// the function that runs it.
class PressFrameE2E : public ::testing::TestWithParam<const char*> {};

TEST_P(PressFrameE2E, AGetinpFunctionThatRunsAFrameGetsThePressOnce) {
    const std::string frame_call = GetParam();
    test::private_display x;
    ASSERT_FALSE(x.name().empty()) << "no Xvfb server";
    const fs::path dir = test::make_temp_dir("press_frame");
    test::write_file(dir / "main.lua",
                     "newwin('main', 64, 48)\n"
                     "presses = 0\n"
                     "getinp(function(id)\n"
                     "  presses = presses + 1\n"
                     "  log('press ' .. presses .. ' ' .. id)\n"
                     "  " + frame_call + "\n"
                     "end)\n"
                     "log('ready')\n"
                     "local frames = 0\n"
                     "function _update()\n"
                     "  frames = frames + 1\n"
                     "  if presses > 0 or frames > 1200 then stop() end\n"
                     "end\n");
    const auto packed = test::run_program(dir, {"data.kwz", "main.lua"}, 60000, {}, BRAMO_BINARY_DIR "/kwzpack");
    ASSERT_EQ(packed.status, 0) << packed.err;
    fs::remove(dir / "main.lua");

    std::atomic<bool> ended{false};
    std::thread presser(press_when_ready, x.name(), dir / "log.txt", std::cref(ended));
    const auto r = test::run_program(dir, {}, 90000, {{"DISPLAY", x.name()}, {"SDL_VIDEODRIVER", "x11"}});
    ended = true;
    presser.join();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;

    const auto l = test::lines(test::read_file(dir / "log.txt"));
    const auto presses =
        std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("  . press ", 0) == 0; });
    EXPECT_EQ(presses, 1);
    EXPECT_NE(std::find(l.begin(), l.end(), "  . press 1 k:f"), l.end());
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("ERR ", 0) == 0; }), 0);
    EXPECT_FALSE(fs::exists(dir / "crash_log_000.txt"));
    EXPECT_TRUE(test::in_order(l, {"  . main loop exit", "  . All systems shut down.", "  . Ending Log."}));
    if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(FrameCalls, PressFrameE2E, ::testing::Values("bramo_step()", "newwin('main', 96, 64)"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             const std::string call = i.param;
                             return call.substr(0, call.find('('));
                         });

}  // namespace

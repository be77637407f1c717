// Another X client destroys the game's window (as `xdotool windowclose` does): the window closes
// as if the user had closed it, and what the X server then refuses about the gone window is
// reported a few times, not once a frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/kwz.h"
#include "support/program.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// A window may go between listing it and reading its title; that is no fault here.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The top-level window whose title is `title`, or 0.
Window find_game_window(Display* d, const std::string& title) {
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n) == 0) return 0;
    const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    Window found = 0;
    for (unsigned i = 0; i < n && found == 0; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, kids[i], net_wm_name, 0, 256, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            data != nullptr) {
            if (format == 8 && std::string(reinterpret_cast<char*>(data), items) == title) found = kids[i];
            XFree(data);
        }
    }
    if (kids != nullptr) XFree(kids);
    return found;
}

// Runs the game and, from a connection of our own, destroys its window once it carries `title`.
test::run_result run_and_destroy(const fs::path& dir, const std::string& title, bool* destroyed) {
    test::run_result r;
    std::atomic<bool> ended{false};
    std::thread game([&] {
        r = test::run_program(dir);
        ended = true;
    });
    *destroyed = false;
    if (Display* d = XOpenDisplay(nullptr)) {
        const auto old = XSetErrorHandler(ignore_x_error);
        while (!ended && !*destroyed) {
            if (const Window w = find_game_window(d, title)) {
                XDestroyWindow(d, w);
                XSync(d, False);
                *destroyed = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        XSetErrorHandler(old);
        XCloseDisplay(d);
    }
    game.join();
    return r;
}

struct destroyed_case {
    const char* what;
    std::string game;
    std::vector<std::string> wanted;  // log lines in this order
};

void PrintTo(const destroyed_case& c, std::ostream* out) { *out << c.what; }

const destroyed_case cases[] = {
    // The script's handler runs; the last window gone, the program ends.
    {"on_close",
     "newwin('w', 16, 16, 1)\n"
     "winspec('on_close', function(name) log('on_close ' .. name .. ' ' .. winspec('name')) end)\n",
     {"  . on_close w w", "  . Deleting window 'w'.", "  . Ending Log."}},
    // The default handler stops the game, though another window is still open.
    {"default",
     "newwin('other', 16, 16, 1)\n"
     "newwin('w', 16, 16, 1)\n",
     {"  . Deleting window 'w'.", "  . Initiating shutdown.", "  . Deleting window 'other'.", "  . Ending Log."}},
};

// One test per close handler, which ctest runs side by side: each game's window carries a title
// of its own, so that no test destroys the window of another.
class WindowDestroyed : public ::testing::TestWithParam<destroyed_case> {};

TEST_P(WindowDestroyed, ClosesTheWindowAndReportsTheRefusalsOnce) {
    const destroyed_case& c = GetParam();
    const fs::path dir = test::make_temp_dir("window_destroyed");
    const std::string title = "destroyed from outside " + dir.filename().string();
    const std::string game = c.game + "winspec('title', '" + title + "')\n";
    ASSERT_TRUE(test::write_kwz(dir / "data.kwz", "main.lua", {{"main.lua", game}}));
    bool destroyed = false;
    const auto r = run_and_destroy(dir, title, &destroyed);
    const std::string log = test::read_file(dir / "log.txt");
    ASSERT_TRUE(destroyed) << log;
    ASSERT_FALSE(r.timed_out) << log;
    EXPECT_EQ(r.status, 0) << r.err;
    const auto have = test::lines(log);
    std::string missing;
    EXPECT_TRUE(test::in_order(have, c.wanted, &missing)) << missing << "\n" << log;
    // Each kind of refusal once, with a count line only at 10, 100 ...: never the same line twice.
    std::set<std::string> refusals;
    for (const auto& l : have) {
        if (l.rfind(" !! The window system refused a request: ", 0) != 0) continue;
        EXPECT_TRUE(refusals.insert(l).second) << l << "\n" << log;
    }
    EXPECT_LE(refusals.size(), 6u) << log;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EachCase, WindowDestroyed, ::testing::ValuesIn(cases), test::case_name());

}  // namespace

// The real program handed texts far longer than the X server takes in one request: the clipboard
// and the window title refuse them with a warning, and the game goes on and ends normally.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/display.h"
#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

TEST(LongTexts, ClipboardAndTitleRefuseThemAndTheProgramEndsNormally) {
    // An X server of the test's own, as any test beside it on the shared display may set the
    // clipboard; it takes requests of at most 4 MB (a quarter of its default), which keeps the
    // long texts cheaper.
    const test::private_display x({"-maxbigreqsize", "1"});
    ASSERT_FALSE(x.name().empty()) << "Xvfb gave no display";
    const fs::path dir = test::make_temp_dir("longtexts");
    const std::string game =
        "newwin('main', 16, 16)\n"
        "clipboard('kept')\n"
        "clipboard(('c'):rep(5 * 1024 * 1024))\n"
        "winspec('title', ('t'):rep(6 * 1024 * 1024))\n"
        "log('after: ' .. clipboard() .. ' ' .. winspec('title'))\n"
        "stop()\n";
    ASSERT_TRUE(test::write_kwz(dir / "data.kwz", "main.lua", {{"main.lua", game}}));
    const auto r = test::run_program(dir, {}, 60000, {{"DISPLAY", x.name()}});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = test::read_file(dir / "log.txt");
    const auto have = test::lines(log);
    // The limit is the server's; the refused sizes are the script's.
    std::string clip_line, title_line;
    for (const auto& l : have) {
        if (l.rfind(" !! Could not set clipboard text: 5242880 bytes are more than the window system takes (", 0) == 0)
            clip_line = l;
        if (l.rfind(" !! Could not set window title: 6291456 bytes are more than the window system takes (", 0) == 0)
            title_line = l;
    }
    EXPECT_FALSE(clip_line.empty()) << log;
    EXPECT_FALSE(title_line.empty()) << log;
    std::string missing;
    EXPECT_TRUE(test::in_order(have, {clip_line, title_line, "  . after: kept main", "  . Ending Log."},
                               &missing))
        << missing << "\n" << log;
    EXPECT_EQ(log.find("The window system refused a request"), std::string::npos) << log;
    fs::remove_all(dir);
}

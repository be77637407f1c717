// The real program with links in the game's folder: a ".." after a link goes up from the link's
// target, as the system goes, for cd, ls and export alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "storage/decode.h"
#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

struct LinkCase {
    const char* what;
    const char* script;
    const char* lines[2];  // log lines the run writes, in this order ("" ends the list)
    const char* written;   // "" or the file, from the test's folder, that the script writes "x" to
    bool exported;         // cv_linux holds a new export
};

const LinkCase link_cases[] = {
    // The game's d is not through the link: the current folder stays, and so does the write.
    {"cd to a folder only the text reaches", "cd('lnk/../d')\nfile('f.txt', 'x')",
     {"  . Directory 'lnk/../d' not found from .", "  . Successfully wrote 'f.txt'."}, "game/f.txt", false},
    {"cd up from the link's target", "cd('lnk/../inner')\nfile('f.txt', 'x')",
     {"  . Moved to directory: ../other/inner", "  . Successfully wrote 'f.txt'."}, "other/inner/f.txt", false},
    {"ls", "local t = ls('lnk/../inner')\nlog('listed ' .. #t .. ' ' .. (t[1] or '-'))",
     {"  . listed 1 in_inner.txt", ""}, "", false},
    // Emptied and filled: one folder, cv_linux, though the wipe takes the link's target.
    {"export", "export('lnk2/../../cv')", {"  . Export done!", ""}, "", true},
};

class LinkParent : public ::testing::TestWithParam<LinkCase> {};

// Beside the game's folder: other/inner, the target of the game's link lnk, and an old export
// cv_linux holding inner, the target of the game's link lnk2. The game's folder also holds a d.
// Each case runs the program once, as a test of its own.
TEST_P(LinkParent, CdLsAndExportGoUpFromALinksTarget) {
    const LinkCase& c = GetParam();
    const fs::path top = test::make_temp_dir("linkparent");
    const fs::path game = top / "game";
    fs::create_directories(game / "d");
    fs::create_directories(top / "other/inner");
    test::write_file(top / "other/inner/in_inner.txt", "in");
    fs::create_directories(top / "cv_linux/inner");
    test::write_file(top / "cv_linux/data.kwz", "old export");
    fs::create_directory_symlink("../other/inner", game / "lnk");
    fs::create_directory_symlink("../cv_linux/inner", game / "lnk2");
    ASSERT_TRUE(test::write_kwz(game / "data.kwz", "main.lua", {{"main.lua", std::string(c.script) + "\nstop()\n"}}));

    const auto r = test::run_program(game);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = test::read_file(game / "log.txt");
    std::vector<std::string> want;
    for (const char* l : c.lines)
        if (*l) want.push_back(l);
    std::string missing;
    EXPECT_TRUE(test::in_order(test::lines(log), want, &missing)) << missing << "\n" << log;
    EXPECT_EQ(log.find("ERR "), std::string::npos) << log;

    if (*c.written) {
        EXPECT_EQ(test::read_file(top / c.written), "x");
    }
    EXPECT_TRUE(fs::is_empty(game / "d"));
    if (c.exported) {
        const test::kwz_decoded d = test::kwz_decode(test::read_file(top / "cv_linux/data.kwz"));
        ASSERT_TRUE(d.ok) << log;
        EXPECT_EQ(d.root, "main.lua");
        EXPECT_FALSE(fs::exists(top / "cv_linux/inner"));
    } else {
        EXPECT_EQ(test::read_file(top / "cv_linux/data.kwz"), "old export");
    }
    EXPECT_FALSE(fs::exists(game / "cv_linux"));
    if (!HasFailure()) fs::remove_all(top);
}

INSTANTIATE_TEST_SUITE_P(EachCase, LinkParent, ::testing::ValuesIn(link_cases), test::case_name());

}  // namespace

// The current folder and the path resolver: search order, extensions, cd and namefind.
#include <algorithm>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "storage/fixture.h"

namespace fs = std::filesystem;
using namespace bramo;
using test::StorageDir;

namespace {

using PathTest = StorageDir;

std::vector<std::string> sorted(const std::list<std::string>& l) {
    std::vector<std::string> v(l.begin(), l.end());
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(PathTest, InitFilesTakesTheWorkingFolderWithATrailingSeparator) {
    file::__path.clear();
    const std::string out = logged([] { file::init_files(); });
    EXPECT_EQ(file::__path.string(), dir_.string() + "/");
    EXPECT_EQ(out, "  . Running from: " + dir_.string() + "/\n");
    EXPECT_EQ(file::cd(), ".");
}

TEST_F(PathTest, ResolverTable) {
    put("a.txt", "a");
    put("main.lua", "m");
    put("note", "plain");
    put("note.txt", "with extension");
    fs::create_directory("x.png");
    put("sub/b.txt", "b");

    struct Case {
        std::string name;
        const char* ext;  // nullptr: the form without an extension
        bool allow_missing;
        std::string want;
        std::string log;
    };
    const Case cases[] = {
        {"a.txt", nullptr, false, "a.txt", ""},
        {"sub/b.txt", nullptr, false, "sub/b.txt", ""},
        {"sub/../a.txt", nullptr, false, "a.txt", ""},
        {dir_.string() + "/a.txt", nullptr, false, "a.txt", ""},
        {"", nullptr, false, dir_.string() + "/", ""},
        // A folder never satisfies the search.
        {"x.png", nullptr, false, "", "ERR Could not find 'x.png'.\n"},
        {"x.png", nullptr, true, "x.png", ""},
        {"missing/x.txt", nullptr, true, "missing/x.txt", ""},
        // The system finds nothing through a missing folder: the ".." does not cancel it.
        {"missing/../a.txt", nullptr, true, "missing/../a.txt", ""},
        {"shot", ".png", true, "shot.png", ""},
        {"shot.png", ".png", true, "shot.png", ""},
        {"shot.png", ".png", false, "", "ERR Could not find 'shot.png'.\n"},
        {"SHOT.PNG", ".png", true, "SHOT.PNG.png", ""},
        {"main", "lua", false, "main.lua", ""},
        {"main", "", true, "main.", ""},
        // The name as given wins over the name with the extension.
        {"note", ".txt", false, "note", ""},
        {"nope", ".wav", false, "", "ERR Could not find 'nope.wav'.\n"},
        // Names the system cannot look up are absent, not failures.
        {std::string(300, 'n'), nullptr, false, "", "ERR Could not find '" + std::string(300, 'n') + "'.\n"},
    };
    for (const Case& c : cases) {
        std::string got;
        const std::string out = logged([&] {
            got = c.ext ? file::get_path(c.name, c.ext, false, c.allow_missing)
                        : file::get_path(c.name, false, c.allow_missing);
        });
        EXPECT_EQ(got, c.want) << c.name << " ext " << (c.ext ? c.ext : "none");
        EXPECT_EQ(out, c.log) << c.name;
    }
}

TEST_F(PathTest, AfterCdTheCurrentFolderComesFirstAndTheWorkingFolderIsTheFallback) {
    put("a.txt", "top");
    put("both.txt", "top");
    put("sub/both.txt", "inner");
    logged([] { file::cd("sub"); });
    EXPECT_EQ(file::get_path("both.txt", false, false), "sub/both.txt");
    EXPECT_EQ(file::get_path("a.txt", false, false), "a.txt");
    EXPECT_EQ(file::get_path("new.txt", false, true), "sub/new.txt");
    EXPECT_EQ(file::get_path("new", ".png", false, true), "sub/new.png");
    // file_exists takes its text unchanged, against the working folder.
    EXPECT_FALSE(file::file_exists("new.txt"));
    EXPECT_FALSE(file::file_exists("both2.txt"));
    EXPECT_TRUE(file::file_exists("sub"));
    EXPECT_TRUE(file::file_exists("sub/both.txt"));
}

TEST_F(PathTest, WritePathsAfterCdNameTheCurrentFolderOnly) {
    // Every name below also exists in the working directory and, for the last ones, in the load
    // folder: none of those files is the one to write.
    for (const char* n : {"a.txt", "shot", "shot.png", "note", "lib.txt"}) put(n, "top");
    put("lib/lib.txt", "load");
    put("sub/note", "inner");
    fs::create_directory("sub/pic");
    EXPECT_EQ(file::get_path("lib/lib.txt", true, false), "lib/lib.txt");
    logged([] { file::cd("sub"); });

    struct Case {
        std::string name;
        const char* ext;  // nullptr: the form without an extension
        std::string want;
    };
    const Case cases[] = {
        {"a.txt", nullptr, "sub/a.txt"},
        {"lib.txt", nullptr, "sub/lib.txt"},
        {"shot", ".png", "sub/shot.png"},
        {"shot.png", ".png", "sub/shot.png"},
        {"shot", "png", "sub/shot.png"},
        // A file of exactly the name in the current folder is the one meant.
        {"note", ".txt", "sub/note"},
        // A folder is not: the extension is added.
        {"pic", ".png", "sub/pic.png"},
        {"../a.txt", nullptr, "a.txt"},
        {"pic/../a.txt", nullptr, "sub/a.txt"},
        // Through a folder that does not exist, or a file taken as one, the system reaches
        // nothing: the path stays as written rather than naming a file of sub or above.
        {"nosuch/../../a.txt", nullptr, "sub/nosuch/../../a.txt"},
        {"nosuch/../note", nullptr, "sub/nosuch/../note"},
        {"note/../a.txt", nullptr, "sub/note/../a.txt"},
        {"nosuch/../shot", ".png", "sub/nosuch/../shot.png"},
        {dir_.string() + "/new.txt", nullptr, "new.txt"},
        {"", nullptr, dir_.string() + "/sub/"},
        {std::string("a\0b", 3), nullptr, ""},
    };
    for (const Case& c : cases) {
        std::string got;
        const std::string out = logged([&] { got = c.ext ? file::write_path(c.name, c.ext) : file::write_path(c.name); });
        EXPECT_EQ(got, c.want) << c.name << " ext " << (c.ext ? c.ext : "none");
        EXPECT_EQ(out, "") << c.name;
    }
}

TEST_F(PathTest, LoadFolderIsSearchedSecondOnceSet) {
    put("lib/util.lua", "u");
    put("util.lua", "top");
    EXPECT_EQ(file::get_path("lib/util.lua", true, false), "lib/util.lua");
    EXPECT_EQ(file::__load_path.string(), dir_.string() + "/lib/");
    // In both folders: the current folder's copy wins.
    EXPECT_EQ(file::get_path("util.lua", false, false), "util.lua");
    EXPECT_EQ(file::file("util.lua"), "top");
    // Only in the load folder: found there.
    fs::remove("util.lua");
    EXPECT_EQ(file::get_path("util.lua", false, false), "lib/util.lua");
    EXPECT_EQ(file::file("util.lua"), "u");
}

TEST_F(PathTest, CdTable) {
    put("a.txt", "a");
    put("sub/deep/x", "x");
    struct Case {
        std::string name;
        std::string want;  // the current folder afterwards, relative
        std::string log;
    };
    const std::string top = dir_.filename().string();
    const Case cases[] = {
        {"sub", "sub", "  . Moved to directory: sub\n"},
        {"deep/", "sub/deep", "  . Moved to directory: sub/deep\n"},
        {"../..", ".", "  . Moved to directory: .\n"},
        {"nope", ".", "  . Directory 'nope' not found from .\n"},
        {"a.txt", ".", "  . Directory 'a.txt' not found from .\n"},
        // The system reaches no folder through a missing one, or through a file.
        {"nope/../sub", ".", "  . Directory 'nope/../sub' not found from .\n"},
        {"a.txt/../sub", ".", "  . Directory 'a.txt/../sub' not found from .\n"},
        {"..", "..", "  . Moved to directory: ..\n"},
        // From above the working folder; results stay relative to the working folder.
        {top + "/sub/./deep/..", "sub", "  . Moved to directory: sub\n"},
        {dir_.string() + "/sub/deep", "sub/deep", "  . Moved to directory: sub/deep\n"},
        {"/", fs::relative("/", dir_).string(), "  . Moved to directory: " + fs::relative("/", dir_).string() + "\n"},
    };
    for (const Case& c : cases) {
        std::string got;
        const std::string out = logged([&] { got = file::cd(c.name); });
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(out, c.log) << c.name;
        EXPECT_EQ(file::cd(), c.want) << c.name;
        const std::string p = file::__path.string();
        EXPECT_EQ(p.back(), '/') << c.name;
        EXPECT_EQ(p.find("//"), std::string::npos) << p;
    }
}

// A ".." goes up from the folder the system has reached: after a link, from the link's target,
// not from the folder that holds the link. cd and ls go where the system goes, and a write after
// cd lands where the system puts it; names without such a ".." keep what they did.
TEST_F(PathTest, CdAndLsGoUpFromALinksTargetAsTheSystemDoes) {
    put("game/d/in_d.txt", "");
    put("game/f.txt", "");
    put("other/in_other.txt", "");
    put("other/d2/in_d2.txt", "");
    put("other/inner/sub/in_sub.txt", "");
    fs::create_directory_symlink("../other/inner", "game/lnk");
    fs::create_directory_symlink("lnk", "game/chain");                  // a link to a link
    fs::create_directory_symlink(dir_ / "other/inner", "game/abs");     // an absolute target
    fs::create_symlink("../other/in_other.txt", "game/flnk");           // a link to a file
    fs::create_symlink("../nowhere", "game/dangle");                    // a link to nothing

    struct Case {
        std::string from;  // entered first, from the working folder
        std::string name;
        std::string want;  // the folder reached, from the working folder; "" when there is none
    };
    const Case cases[] = {
        // As before: no ".." after a link.
        {"game", "d", "game/d"},
        {"game", "lnk", "other/inner"},
        {"game", "lnk/", "other/inner"},
        {"game", "lnk/sub", "other/inner/sub"},
        {"game", "lnk/sub/..", "other/inner"},
        {"game", "../game/d/..", "game"},
        {"game", "nope/../d", ""},
        {"game", "f.txt/..", ""},
        {"game", "dangle/..", ""},
        {"game", "flnk/..", ""},
        {"game/lnk", ".", "other/inner"},
        {"game/lnk", "sub", "other/inner/sub"},
        // Up from the link's target.
        {"game", "lnk/..", "other"},
        {"game", "lnk/../inner", "other/inner"},
        {"game", "lnk/../d", ""},  // the game's d is not through the link
        {"game", "lnk/../d2", "other/d2"},
        {"game", "lnk/../..", "."},
        {"game", "lnk/./../inner/sub", "other/inner/sub"},
        {"game", "lnk/sub/../../d2", "other/d2"},
        {"game", "chain/..", "other"},
        {"game", "abs/../d2", "other/d2"},
        {"game", "../game/lnk/../inner", "other/inner"},
        {"game", "lnk/../nope/../d2", ""},
        {"game/lnk", "..", "other"},
        {"game/lnk", "../d2", "other/d2"},
        {"game/lnk", "sub/../..", "other"},
        {"game/lnk", "../../game/d", "game/d"},
    };
    const fs::path top = file::__path;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " then " + c.name);
        file::__path = top;
        std::string from;
        logged([&] { from = file::cd(c.from); });
        const fs::path start = file::__path;

        std::string got;
        const std::string out = logged([&] { got = file::cd(c.name); });
        const std::string after = c.want.empty() ? from : c.want;
        EXPECT_EQ(got, after);
        EXPECT_EQ(out, c.want.empty() ? "  . Directory '" + c.name + "' not found from " + from + "\n"
                                      : "  . Moved to directory: " + c.want + "\n");
        EXPECT_EQ(file::__path.string().back(), '/');
        // A write goes where the system puts it: into the folder reached.
        if (!c.want.empty()) {
            logged([] { file::file("w.txt", "w"); });
            EXPECT_EQ(test::read_file(dir_ / c.want / "w.txt"), "w");
            fs::remove(dir_ / c.want / "w.txt");
        }

        file::__path = start;
        std::list<std::string> names{"unset"};
        const std::string ls_out = logged([&] { names = file::ls(c.name, true); });
        std::vector<std::string> want_names;
        if (!c.want.empty())
            for (const auto& e : fs::directory_iterator(dir_ / c.want)) want_names.push_back(e.path().filename().string());
        std::sort(want_names.begin(), want_names.end());
        EXPECT_EQ(sorted(names), want_names);
        EXPECT_EQ(ls_out, c.want.empty() ? "  . Directory '" + c.name + "' not found from " + from + "\n" : "");
    }

    // Entering a link keeps the link in the current folder, as before.
    file::__path = top;
    logged([] { file::cd("game/lnk"); });
    EXPECT_EQ(file::__path.string(), dir_.string() + "/game/lnk/");
}

TEST_F(PathTest, NamefindSkipsFilesAndFoldersInTheCurrentFolder) {
    put("shot_000.png", "x");
    fs::create_directory("shot_001.png");
    EXPECT_EQ(file::namefind("shot_", ".png", 3), "shot_002.png");
    EXPECT_EQ(file::namefind("other_", ".png", 0), "other_0.png");
    for (char i = '0'; i <= '9'; ++i) put(std::string("n") + i + ".txt", "");
    EXPECT_EQ(file::namefind("n", ".txt", 1), "n10.txt");
    // The counter starts again at 0 on every call; "%" is an ordinary character.
    EXPECT_EQ(file::namefind("100%_", ".txt", 2), "100%_00.txt");
    EXPECT_EQ(file::namefind("neg_", ".txt", -4), "neg_0.txt");
    // Only the current folder counts.
    put("sub/in_000.txt", "");
    logged([] { file::cd("sub"); });
    EXPECT_EQ(file::namefind("in_", ".txt", 3), "in_001.txt");
    EXPECT_EQ(file::namefind("shot_", ".png", 3), "shot_000.png");
}

TEST_F(PathTest, NamefindThatCannotLookUpWarnsAndGivesNoName) {
    std::string got = "unset";
    const std::string longname(300, 'p');
    const std::string out = logged([&] { got = file::namefind(longname, ".txt", 3); });
    EXPECT_EQ(got, "");
    EXPECT_EQ(out, " !! Could not look up '" + longname + "000.txt': File name too long\n");
}

}  // namespace

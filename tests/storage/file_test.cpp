// Whole-file and folder operations: write, read, prjfile, mkdir, rm and ls.
#include <algorithm>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "storage/fixture.h"
#include "support/kwz.h"

namespace fs = std::filesystem;
using namespace bramo;
using test::StorageDir;

namespace {

using FileTest = StorageDir;

// Builds a 256-byte string holding each byte value 0 to 255 once, in order, so a round trip also
// covers a zero byte, newlines and bytes above 127.
std::string all_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

// The ls results are only compared after copying them into a vector and sorting it, so these tests
// never check the order in which entries are listed.
std::vector<std::string> sorted(const std::list<std::string>& l) {
    std::vector<std::string> v(l.begin(), l.end());
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(FileTest, WriteThenReadGivesTheSameBytes) {
    // Every entry is written to the same name in turn. The empty string comes last, right after
    // the 256-byte one, so reading back "" shows that a write replaces the old contents and does
    // not overwrite them in place.
    const std::string contents[] = {"abc", "two\nlines\n", all_bytes(), ""};
    for (const std::string& c : contents) {
        const std::string out = logged([&] { file::file("notes.txt", c); });
        EXPECT_EQ(out, "  . Successfully wrote 'notes.txt'.\n");
        EXPECT_EQ(test::read_file("notes.txt"), c);
        std::string back;
        EXPECT_EQ(logged([&] { back = file::file("notes.txt"); }), "");
        EXPECT_EQ(back, c);
    }
}

TEST_F(FileTest, WritesThatCannotCreateTheFileAreErrorsAndWriteNothing) {
    fs::create_directory("sub");
    struct Case {
        std::string name, log;
    };
    const Case cases[] = {
        {"missing/x.txt", "ERR Could not create file 'missing/x.txt': No such file or directory.\n"},
        {"sub", "ERR Could not create file 'sub': Is a directory.\n"},
        {"", "ERR Could not create file '': Is a directory.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(logged([&] { file::file(c.name, "data"); }), c.log) << c.name;
    // The failed create of 'missing/x.txt' must not leave the missing parent folder behind.
    EXPECT_FALSE(fs::exists("missing"));
    EXPECT_TRUE(fs::is_directory("sub"));
}

TEST_F(FileTest, AFailingWriteIsNotReportedAsWritten) {
    // /dev/full opens normally but fails every write with "No space left on device". The
    // 65536-byte payload gives that error a write to fail on, and the expected message is "Could
    // not write", not "Could not create".
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const std::string out = logged([] { file::file("/dev/full", std::string(1 << 16, 'x')); });
    EXPECT_EQ(out, "ERR Could not write file '/dev/full': No space left on device.\n");
}

TEST_F(FileTest, ReadsThatCannotOpenWarnWithTheResolvedPath) {
    fs::create_directory("sub");
    struct Case {
        std::string name, log;
    };
    // An empty name resolves to the working folder plus a trailing slash. dir_ is canonical (see
    // SetUp), so this text matches the path in the log.
    const Case cases[] = {
        {"nope.txt", " !! Could not open file 'nope.txt': No such file or directory.\n"},
        {"sub", " !! Could not open file 'sub': Is a directory.\n"},
        {"", " !! Could not open file '" + dir_.string() + "/': Is a directory.\n"},
    };
    for (const Case& c : cases) {
        std::string got = "unset";
        EXPECT_EQ(logged([&] { got = file::file(c.name); }), c.log) << c.name;
        EXPECT_EQ(got, "") << c.name;
    }
}

TEST_F(FileTest, AfterCdWritesGoIntoTheCurrentFolderAndReadsFallBack) {
    put("a.txt", "top");
    fs::create_directory("sub");
    logged([] { file::cd("sub"); });
    EXPECT_EQ(file::file("a.txt"), "top");
    logged([] { file::file("a.txt", "inner"); });
    EXPECT_EQ(test::read_file("sub/a.txt"), "inner");
    EXPECT_EQ(test::read_file("a.txt"), "top");
    EXPECT_EQ(file::file("a.txt"), "inner");
}

TEST_F(FileTest, RmRemovesFilesOnly) {
    put("a.txt", "a");
    put("sub/b.txt", "b");
    put("kept.txt", "kept");
    // The link target is relative to the link's own folder, so 'ln' points at kept.txt in the
    // working folder.
    fs::create_symlink("kept.txt", "ln");
    fs::create_directory("empty");
    struct Case {
        std::string name, log;
    };
    // The cases run in order: the second 'a.txt' hits a file already removed by the first. System
    // errors carry no trailing period, while the empty name gets its own "file wasn't found."
    // message.
    const Case cases[] = {
        {"a.txt", "  . Removed file 'a.txt'.\n"},
        {"a.txt", " !! Couldn't remove file 'a.txt': No such file or directory\n"},
        {"sub/b.txt", "  . Removed file 'sub/b.txt'.\n"},
        {"empty", " !! Couldn't remove file 'empty': Is a directory\n"},
        {"sub", " !! Couldn't remove file 'sub': Is a directory\n"},
        {"", " !! Couldn't remove file '': file wasn't found.\n"},
        // A link is removed itself, not the file it points to.
        {"ln", "  . Removed file 'ln'.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(logged([&] { file::rm(c.name); }), c.log) << c.name;
    EXPECT_FALSE(fs::is_symlink("ln"));
    EXPECT_EQ(test::read_file("kept.txt"), "kept");
    EXPECT_FALSE(fs::exists("a.txt"));
    EXPECT_FALSE(fs::exists("sub/b.txt"));
    EXPECT_TRUE(fs::is_directory("empty"));
    EXPECT_TRUE(fs::is_directory("sub"));
}

TEST_F(FileTest, MkdirCreatesParentsKeepsWhatExistsAndWipesOnRequest) {
    EXPECT_EQ(logged([] { file::mkdir("a/b/c", false); }), "");
    EXPECT_TRUE(fs::is_directory("a/b/c"));
    put("a/b/c/keep.txt", "k");
    EXPECT_EQ(logged([] { file::mkdir("a/b/c", false); }), "");
    EXPECT_EQ(test::read_file("a/b/c/keep.txt"), "k");

    put("out/x.txt", "x");
    put("out/deep/y.txt", "y");
    // Wiping removes files at every depth ('out/deep/y.txt' as well as 'out/x.txt') and leaves
    // 'out' itself as an empty folder.
    EXPECT_EQ(logged([] { file::mkdir("out", true); }), "");
    EXPECT_TRUE(fs::is_directory("out"));
    EXPECT_TRUE(fs::is_empty("out"));
    // Wiping a folder that is not there is no failure.
    EXPECT_EQ(logged([] { file::mkdir("fresh", true); }), "");
    EXPECT_TRUE(fs::is_directory("fresh"));

    logged([] { file::cd("a"); });
    // After cd into 'a', the relative name 'inner' is created under 'a'.
    logged([] { file::mkdir("inner", false); });
    EXPECT_TRUE(fs::is_directory("a/inner"));
}

TEST_F(FileTest, MkdirThatTheSystemRefusesIsAnError) {
    put("afile", "f");
    // The system refuses to create a folder beneath a regular file, and the file itself must
    // survive unchanged.
    EXPECT_EQ(logged([] { file::mkdir("afile/x", false); }), "ERR Could not create folder 'afile/x': Not a directory\n");
    EXPECT_EQ(test::read_file("afile"), "f");
}

TEST_F(FileTest, LsListsOneLevelByName) {
    put("sub/one.txt", "1");
    put("sub/deeper/two.txt", "2");
    fs::create_directory("void");
    put("top.txt", "t");

    // Only one level is listed: 'deeper' appears but 'deeper/two.txt' does not. A trailing slash
    // and the second argument give the same result here.
    EXPECT_EQ(sorted(file::ls("sub", false)), (std::vector<std::string>{"deeper", "one.txt"}));
    EXPECT_EQ(sorted(file::ls("sub/", true)), (std::vector<std::string>{"deeper", "one.txt"}));
    EXPECT_TRUE(file::ls("void", false).empty());
    EXPECT_EQ(sorted(file::ls()), (std::vector<std::string>{"sub", "top.txt", "void"}));
    EXPECT_EQ(sorted(file::ls("", true)), (std::vector<std::string>{"sub", "top.txt", "void"}));

    struct Case {
        std::string name, log;
    };
    // Before any cd, a missing folder is reported relative to '.'. No list is returned for a plain
    // file.
    const Case missing[] = {
        {"nope", "  . Directory 'nope' not found from .\n"},
        {"top.txt", "  . Directory 'top.txt' not found from .\n"},
        // The system finds no folder through a missing one, or through a file.
        {"nope/../sub", "  . Directory 'nope/../sub' not found from .\n"},
        {"top.txt/..", "  . Directory 'top.txt/..' not found from .\n"},
    };
    for (const Case& c : missing) {
        std::list<std::string> got{"unset"};
        EXPECT_EQ(logged([&] { got = file::ls(c.name, true); }), c.log) << c.name;
        EXPECT_TRUE(got.empty()) << c.name;
    }

    logged([] { file::cd("sub"); });
    EXPECT_EQ(sorted(file::ls()), (std::vector<std::string>{"deeper", "one.txt"}));
    // From 'sub', '..' reaches the working folder again.
    EXPECT_EQ(sorted(file::ls("..", true)), (std::vector<std::string>{"sub", "top.txt", "void"}));
    // After cd, the miss message names the current folder 'sub' in place of '.'.
    EXPECT_EQ(logged([] { file::ls("nope", true); }), "  . Directory 'nope' not found from sub\n");
}

// The system reads a name only up to a zero byte; such a name must not reach another file.
TEST_F(FileTest, NamesWithAZeroByteNameNoFile) {
    put("a.txt", "keep");
    fs::create_directory("sub");
    // The explicit lengths of 10 and 6 keep the bytes after the zero, so these names differ from
    // plain 'a.txt' and 'sub'.
    const std::string bad("a.txt\0.png", 10);
    const std::string bad_dir("sub\0x", 6);
    EXPECT_EQ(logged([&] { file::rm(bad); }), " !! Couldn't remove file '" + bad + "': Invalid argument\n");
    EXPECT_EQ(logged([&] { file::file(bad, "new"); }), "ERR Could not create file '" + bad + "': Invalid argument.\n");
    std::string got = "unset";
    EXPECT_EQ(logged([&] { got = file::file(bad); }), " !! Could not open file '" + bad + "': Invalid argument.\n");
    EXPECT_EQ(got, "");
    EXPECT_EQ(logged([&] { got = file::get_path(bad, false, false); }), "ERR Could not find '" + bad + "'.\n");
    EXPECT_EQ(got, "");
    got = "unset";
    EXPECT_EQ(logged([&] { got = file::get_path(bad, false, true); }), "");
    EXPECT_EQ(got, "");
    EXPECT_EQ(logged([&] { file::mkdir(bad_dir + "/y", false); }),
              "ERR Could not create folder '" + bad_dir + "/y': Invalid argument\n");
    EXPECT_TRUE(file::ls(bad_dir, true).empty());
    EXPECT_FALSE(file::file_exists(bad));
    EXPECT_EQ(logged([&] { file::cd(bad_dir); }), "  . Directory '" + bad_dir + "' not found from .\n");
    EXPECT_EQ(test::read_file("a.txt"), "keep");
    // The failed mkdir of 'sub\0x/y' must create nothing inside 'sub'.
    EXPECT_TRUE(fs::is_empty("sub"));
}

TEST_F(FileTest, PrjfileTakesNonEmptyPackedFilesFirst) {
    put("p.txt", "disk p");
    put("empty.txt", "disk empty");
    put("only_disk.txt", "disk only");
    // The packed archive holds a non-empty 'p.txt' and an empty 'empty.txt' next to the same names
    // on disk.
    ASSERT_TRUE(test::write_kwz("data.kwz", "main.lua", {{"p.txt", "packed p"}, {"empty.txt", ""}}));
    ASSERT_TRUE(logged([] { file::loadprj("data.kwz"); }).find("Successfully loaded") != std::string::npos);
    EXPECT_EQ(file::prjfile("p.txt"), "packed p");
    // './p.txt' does not match the packed entry name 'p.txt', so the disk copy is returned.
    EXPECT_EQ(file::prjfile("./p.txt"), "disk p");
    // An empty packed entry is skipped, and prjfile falls back to the disk file.
    EXPECT_EQ(file::prjfile("empty.txt"), "disk empty");
    EXPECT_EQ(file::prjfile("only_disk.txt"), "disk only");
    // The disk file is unchanged by reading the packed one.
    EXPECT_EQ(test::read_file("p.txt"), "disk p");
}

}  // namespace

// The real program after cd(): every function that creates, writes or removes a file acts on
// that name in the current folder, never on a same-named file of the game's folder; a name through
// a folder that does not exist reaches no file at all, as for the system; and export never wipes
// a folder that holds the game or the current folder. Each case is a game of its own and a test of
// its own, which ctest runs side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

std::string shader_source() { return test::read_file(BRAMO_SOURCE_DIR "/tests/scripts/shader/modules/tint.shader"); }

struct WriteCase {
    const char* what;
    const char* game_file;  // in the game's folder, holding "keep", before the run
    const char* script;     // runs in the folder sub, made and entered first
    const char* made;       // in sub after the run ("" when nothing is left there)
    const char* made_holds; // a text the made file holds ("" when not checked)
    const char* line;       // a log line the run writes
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.what; }

const WriteCase write_cases[] = {
    {"rm", "save.txt",
     "rm('save.txt')\nfile('save.txt', 'inner')\nrm('save.txt')\n", "", "",
     " !! Couldn't remove file 'save.txt': No such file or directory"},
    {"srfshot", "shot_000.png",
     "newwin('main', 16, 16, 1, 'fixed', 'stretch')\nsrfshot(namefind('shot_', '.png'), 1)\n", "shot_000.png",
     "\x89PNG", "  . Saved srfshot at sub/shot_000.png"},
    {"srfshot without an extension", "pic.png",
     "newwin('main', 16, 16, 1, 'fixed', 'stretch')\nsrfshot('pic', 1)\n", "pic.png", "\x89PNG",
     "  . Saved srfshot at sub/pic.png"},
    {"shader srfshot", "through.png",
     "newwin('main', 32, 16, 2, 'fixed', 'intscale', 'fx/tint.shader')\nsrfshot('through', 64, 32, true)\n",
     "through.png", "\x89PNG", "  . Saved srfshot at sub/through.png"},
    {"logdupe", "dupe_000.txt", "logdupe('dupe')\n", "dupe_000.txt", "Duplicating log to sub/dupe_000.txt",
     "  . Duplicating log to sub/dupe_000.txt"},
    {"crash log", "crash_log_000.txt", "error('boom')\n", "crash_log_000.txt", "boom",
     "  . Duplicating log to sub/crash_log_000.txt"},
    {"export data file", "gm_linux/data.kwz", "export('gm')\n", "gm_linux/data.kwz", "", "  . Export done!"},
    {"export copy", "gm_linux/notes.txt", "export('gm')\n", "gm_linux/notes.txt", "notes", "  . Export done!"},
};

class CurrentFolderWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(CurrentFolderWrite, WritesAndRemovalsAfterCdStayInTheCurrentFolder) {
    const WriteCase& c = GetParam();
    const fs::path dir = test::make_temp_dir("cdwrite");
    const std::string main = std::string("mkdir('sub')\ncd('sub')\n") + c.script + "stop()\n";
    ASSERT_TRUE(test::write_kwz(dir / "data.kwz", "main.lua", {{"main.lua", main}, {"fx/tint.shader", shader_source()}}));
    // The exporter lists its files from the game's folder: one copied file, beside the game.
    test::write_file(dir / "main_export_info", "copy : txt : notes.txt\n");
    test::write_file(dir / "notes.txt", "notes");
    fs::create_directories((dir / c.game_file).parent_path());
    test::write_file(dir / c.game_file, "keep");

    const auto r = test::run_program(dir);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = test::read_file(dir / "log.txt");
    EXPECT_EQ(test::read_file(dir / c.game_file), "keep") << log;
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    if (*c.made) {
        const std::string made = test::read_file(dir / "sub" / c.made);
        EXPECT_FALSE(made.empty()) << c.made << "\n" << log;
        EXPECT_NE(made, "keep") << c.made;
        if (*c.made_holds) {
            EXPECT_NE(made.find(c.made_holds), std::string::npos) << made;
        }
    } else {
        EXPECT_TRUE(fs::is_empty(dir / "sub")) << log;
    }
    if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EachCase, CurrentFolderWrite, ::testing::ValuesIn(write_cases), test::case_name());

struct MissingFolderCase {
    const char* what;
    const char* script;  // runs in the folder sub, made and entered first
    const char* line;    // the refusal it logs
};

// "nosuch" does not exist, so the system refuses every name through it: the ".." after it must
// not cancel it as text and lead to a file of sub or of the game's folder. The export, which makes
// missing folders, refuses such a name before it makes any.
void PrintTo(const MissingFolderCase& c, std::ostream* out) { *out << c.what; }

const MissingFolderCase missing_folder_cases[] = {
    {"rm", "rm('nosuch/../../KEEP.txt')",
     " !! Couldn't remove file 'nosuch/../../KEEP.txt': No such file or directory"},
    {"srfshot", "newwin('main', 16, 16, 1, 'fixed', 'stretch')\nsrfshot('nosuch/../../KEEP', 1)",
     " !! Couldn't save srfshot at sub/nosuch/../../KEEP.png: No such file or directory."},
    {"logdupe to the game's folder", "logdupe('nosuch/../../dupe')",
     " !! Could not create log copy 'sub/nosuch/../../dupe_000.txt': No such file or directory."},
    // namefind finds no file through the missing folder: the name it calls free is refused
    // alike, so sub's own file of that name stays.
    {"logdupe to the current folder", "logdupe('nosuch/../mine')",
     " !! Could not create log copy 'sub/nosuch/../mine_000.txt': No such file or directory."},
    {"read", "log('read ' .. (file('nosuch/../../KEEP.txt') or 'nil'))",
     " !! Could not open file 'sub/nosuch/../../KEEP.txt': No such file or directory."},
    // Made first, "nosuch" would lead the export past its checks into the game's gm_linux.
    {"export", "export('nosuch/../../gm')",
     "ERR Could not export to 'nosuch/../../gm_linux': No such file or directory."},
};

class CurrentFolderMissing : public ::testing::TestWithParam<MissingFolderCase> {};

TEST_P(CurrentFolderMissing, NamesThroughAMissingFolderAfterCdReachNoFile) {
    const MissingFolderCase& c = GetParam();
    const fs::path dir = test::make_temp_dir("cdmissing");
    const std::string main = std::string("mkdir('sub')\ncd('sub')\n") + c.script + "\nstop()\n";
    ASSERT_TRUE(test::write_kwz(dir / "data.kwz", "main.lua", {{"main.lua", main}}));
    const std::vector<std::pair<fs::path, std::string>> kept = {
        {"KEEP.txt", "keep"},         {"KEEP.png", "keep"},         {"dupe_000.txt", "keep"},
        {"sub/mine_000.txt", "mine"}, {"gm_linux/data.kwz", "keep"}};
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "gm_linux");
    for (const auto& [name, bytes] : kept) test::write_file(dir / name, bytes);

    const auto r = test::run_program(dir);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = test::read_file(dir / "log.txt");
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    for (const auto& [name, bytes] : kept) EXPECT_EQ(test::read_file(dir / name), bytes) << name << "\n" << log;
    EXPECT_FALSE(fs::exists(dir / "sub/nosuch"));
    if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EachCase, CurrentFolderMissing, ::testing::ValuesIn(missing_folder_cases),
                         test::case_name());

struct ExportCase {
    const char* what;
    const char* game;     // the game's folder, below the test's folder
    const char* link;     // "" or a link made in the game's folder to the test's folder
    const char* script;
    const char* refused;  // the export folder as the error names it
    const char* held;     // what it holds
    const char* kept;     // a file below the test's folder that must stay whole
};

void PrintTo(const ExportCase& c, std::ostream* out) { *out << c.what; }

const ExportCase export_cases[] = {
    {"the game's folder", "gm_linux", "", "export('../gm')", "../gm_linux", "the game's folder",
     "gm_linux/save.txt"},
    {"a folder above the game's", "gm_linux/game", "", "export('../../gm')", "../../gm_linux",
     "the game's folder", "gm_linux/game/save.txt"},
    {"through a link in the path", "gm_linux/game", "up", "export('up/gm')", "up/gm_linux", "the game's folder",
     "gm_linux/game/save.txt"},
    {"a folder above the current one", "game", "",
     "mkdir('out_linux/in')\nfile('out_linux/in/keep.txt', 'keep')\ncd('out_linux/in')\nexport('../../out')",
     "../../out_linux", "the current folder", "game/out_linux/in/keep.txt"},
};

class CurrentFolderExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(CurrentFolderExport, ExportNeverWipesTheGameOrTheCurrentFolder) {
    const ExportCase& c = GetParam();
    const fs::path top = test::make_temp_dir("cdexport");
    const fs::path game = top / c.game;
    fs::create_directories(game);
    const std::string bytes = test::kwz_bytes("main.lua", {{"main.lua", std::string(c.script) + "\nstop()\n"}});
    ASSERT_FALSE(bytes.empty());
    test::write_file(game / "data.kwz", bytes);
    test::write_file(game / "save.txt", "keep");
    if (*c.link) fs::create_directory_symlink(top, game / c.link);

    const auto r = test::run_program(game);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = test::read_file(game / "log.txt");
    const std::string err = std::string("ERR Could not export to '") + c.refused + "': it is or holds " + c.held +
                            ", which the export would wipe. Nothing was removed.";
    EXPECT_NE(log.find(err), std::string::npos) << log;
    EXPECT_EQ(test::read_file(game / "data.kwz"), bytes);
    EXPECT_EQ(test::read_file(game / "save.txt"), "keep");
    EXPECT_EQ(test::read_file(top / c.kept), "keep");
    EXPECT_EQ(log.find("treating"), std::string::npos) << log;
    if (!HasFailure()) fs::remove_all(top);
}

INSTANTIATE_TEST_SUITE_P(EachCase, CurrentFolderExport, ::testing::ValuesIn(export_cases), test::case_name());

}  // namespace

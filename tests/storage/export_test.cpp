// The export-info list and the exporter: the reader's field rules, the written form, project names,
// whole exports read back with an independent decoder, the folder wipe, the engine's own files and
// failures that must not end in "Export done!".
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/time.h"
#include "storage/decode.h"
#include "storage/export.h"
#include "storage/fixture.h"
#include "storage/saved.h"
#include "support/full_disk.h"
#include "support/io_faults.h"
#include "support/kwz.h"

namespace fs = std::filesystem;
using namespace bramo;
using test::StorageDir;

namespace bramo::file {
// Found by argument lookup, for comparing and printing lists.
inline bool operator==(const prj_entry_t& a, const prj_entry_t& b) {
    return a.path == b.path && a.mode == b.mode && a.type == b.type;
}
// Printing each entry as path, mode and type lets a failing comparison of two lists show which
// entry differs. The equality above compares the same three fields.
inline std::ostream& operator<<(std::ostream& os, const prj_entry_t& e) {
    return os << "{'" << e.path << "', '" << e.mode << "', '" << e.type << "'}";
}
}  // namespace bramo::file

namespace {

using file::prj_entry_t;

// Every path under `folder`, folder included in each, sorted.
std::vector<std::string> tree(const std::string& folder) {
    std::vector<std::string> names;
    // Directories come out as entries of their own, so "game_linux/sub" is listed beside the file
    // under it. The iterator's order is unspecified, hence the sort before any comparison.
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ExportTest : public StorageDir {
protected:
    // The project list, name and data sets are globals, so each test starts with them empty. The
    // directory itself comes from StorageDir.
    void SetUp() override {
        StorageDir::SetUp();
        file::__files.clear();
        file::__name.clear();
        file::__datas.clear();
    }
    void TearDown() override {
        file::__files.clear();
        file::__datas.clear();
        StorageDir::TearDown();
    }
};

TEST_F(ExportTest, ExportInfoReaderTable) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<prj_entry_t> want;
        std::string log;
    };
    // Modes map include to 'i', copy to 'c' and ignore to 'e'. An unrecognised mode becomes '#'
    // with a warning and keeps the type letter when the type reads, as "fetch : png" keeps 'p'.
    // Types lua, txt, png, ttf, wav, mp3, shd, bnk and fil map to 'l', 't', 'p', 'a', 'w', 'm',
    // 's', 'b' and 'f'. An unknown type becomes a blank with no warning. A line missing a field
    // keeps its whole text as a comment.
    const Case cases[] = {
        {"every mode", "include : lua : main.lua\n   copy : txt : notes.txt\n ignore : png : a.png\n",
         {{"main.lua", 'i', 'l'}, {"notes.txt", 'c', 't'}, {"a.png", 'e', 'p'}}, ""},
        {"every type", "include:ttf:f\ninclude:wav:s\ninclude:mp3:m\ninclude:shd:h\ninclude:bnk:b\ninclude:fil:x",
         {{"f", 'i', 'a'}, {"s", 'i', 'w'}, {"m", 'i', 'm'}, {"h", 'i', 's'}, {"b", 'i', 'b'}, {"x", 'i', 'f'}}, ""},
        {"no blanks around the colons", " copy:txt:notes.txt\n", {{"notes.txt", 'c', 't'}}, ""},
        {"tabs, inner blanks and colons kept, trailing blank dropped", "\tinclude\t:\tpng\t: images/a b:c.png \n",
         {{"images/a b:c.png", 'i', 'p'}}, ""},
        {"words end at a colon", "include: lua :x\n", {{"x", 'i', 'l'}}, ""},
        {"case counts", "Include : LUA : a\n", {{"a", '#', ' '}},
         " !! export info 'Include' wasn't recognized for file 'a'.\n"},
        {"unknown mode", "fetch : png : a.png\n", {{"a.png", '#', 'p'}},
         " !! export info 'fetch' wasn't recognized for file 'a.png'.\n"},
        {"unknown type", "include : gif : a.gif\n", {{"a.gif", 'i', ' '}}, ""},
        {"comments keep their blanks", "# a comment \n#\n", {{" a comment ", '#', ' '}, {"", '#', ' '}}, ""},
        {"an empty line ends the list", "include : lua : a\n\ninclude : lua : b\n", {{"a", 'i', 'l'}}, ""},
        {"a first line that is empty", "\ninclude : lua : a\n", {}, ""},
        {"line ends written as CR LF", "include : lua : a\r\n\r\ninclude : lua : b\r\n", {{"a", 'i', 'l'}}, ""},
        // Returns left at a line's end would not survive a write-back, which ends the line right after
        // the path or comment text.
        {"returns after the path", "include\t:\tlua:\tmain.lua\r \n copy : txt : b\r\r\n",
         {{"main.lua", 'i', 'l'}, {"b", 'c', 't'}}, ""},
        {"returns after a comment", "#note\r\r\n\r\r\ninclude : lua : a\n",
         {{"note", '#', ' '}, {"", '#', ' '}, {"a", 'i', 'l'}},
         " !! export info line '' is missing a field, ignoring it.\n"},
        {"a path of returns", "include : lua : \r\t\r\n", {{"include : lua : \r\t", '#', ' '}},
         " !! export info line 'include : lua : \r\t' is missing a field, ignoring it.\n"},
        // Lines missing a field never take one from the next line; they stay, as comments.
        {"no colon", "include lua a\ninclude : lua : b\n", {{"include lua a", '#', ' '}, {"b", 'i', 'l'}},
         " !! export info line 'include lua a' is missing a field, ignoring it.\n"},
        {"one colon", "include : a\n", {{"include : a", '#', ' '}},
         " !! export info line 'include : a' is missing a field, ignoring it.\n"},
        {"no path", "include : lua :  \t\n", {{"include : lua :  \t", '#', ' '}},
         " !! export info line 'include : lua :  \t' is missing a field, ignoring it.\n"},
        {"blanks only", "   \n", {{"   ", '#', ' '}}, " !! export info line '   ' is missing a field, ignoring it.\n"},
    };
    for (const Case& c : cases) {
        std::vector<prj_entry_t> got;
        // got is filled inside the logged lambda, so the log and the list come from the same
        // single parse.
        EXPECT_EQ(logged([&] { got = file::_parse_export_info(c.text); }), c.log) << c.what;
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST_F(ExportTest, WrittenFormReadsBack) {
    const std::vector<prj_entry_t> list = {
        {" comment", '#', ' '},   {"main.lua", 'i', 'l'}, {"notes.txt", 'c', 't'}, {"a.png", 'e', 'p'},
        {"x.shader", 'i', 's'}, {"fetched.png", '#', 'p'}, {"odd.gif", 'i', ' '},
    };
    // The writer right-aligns modes to the width of "include", so copy gets three leading blanks
    // and ignore gets one. A comment is '#' followed by its text; a '#' entry that has a type is
    // written as "#png : " before the path, and a blank type is written as "fil".
    const std::string text = file::_export_info_text(list);
    EXPECT_EQ(text,
              "# comment\n"
              "include : lua : main.lua\n"
              "   copy : txt : notes.txt\n"
              " ignore : png : a.png\n"
              "include : shd : x.shader\n"
              "#png : fetched.png\n"
              "include : fil : odd.gif\n");
    std::vector<prj_entry_t> back;
    logged([&] { back = file::_parse_export_info(text); });
    // The entry of an unrecognised mode comes back as a comment; an unknown type as "fil", which
    // the exporter treats alike.
    std::vector<prj_entry_t> want = list;
    // Read back, "#png : fetched.png" is a comment whose text is everything after '#', so its type
    // folds into the path.
    want[5] = {"png : fetched.png", '#', ' '};
    want[6].type = 'f';
    EXPECT_EQ(back, want);
}

TEST_F(ExportTest, ProjectNames) {
    struct Case {
        std::string main, name;
    };
    const Case cases[] = {
        {"game/main.lua", "main"}, {"main", "main"},     {"dir.v2/main", "dir"},
        {"a\\b\\c.lua", "c"},      {"x.tar.lua", "x.tar"}, {"", ""},
    };
    // Traced through the table, the name drops everything from the last dot, then everything up to
    // the last slash or backslash. So "dir.v2/main" loses ".v2/main" and gives "dir", "x.tar.lua"
    // keeps "x.tar", and __root keeps the path as given.
    for (const Case& c : cases) {
        file::newprj(c.main);
        EXPECT_EQ(file::__root, c.main);
        EXPECT_EQ(file::__name, c.name) << c.main;
    }
}

TEST_F(ExportTest, AddprjWritesOnlyNewPaths) {
    file::newprj("main.lua");
    // Without a list file the reader builds the default list in memory, and that list already
    // holds main.lua.
    logged([] { file::_readprj(); });
    // main.lua is already listed, so this call writes nothing, which is why no list file exists
    // yet. The second argument is the type and the third the mode, as the written "copy : wav"
    // line shows.
    logged([] { file::addprj("main.lua", 'p', 'c'); });
    EXPECT_FALSE(fs::exists("main_export_info"));
    logged([] { file::addprj("sfx/jump.wav", 'w', 'c'); });
    // The default list as written: four comments, the main script, then the new entry.
    const std::string text = test::read_file("main_export_info");
    const auto ls = test::lines(text);
    ASSERT_EQ(ls.size(), 6u) << text;
    // rfind from position 0 checks only a prefix, since the first comment line runs on past these
    // words.
    EXPECT_EQ(ls[0].rfind("# These are the files used by the project", 0), 0u);
    EXPECT_EQ(ls[2], "# Set files to 'ignore' if you don't want them to be added to the export at all.");
    EXPECT_EQ(ls[4], "include : lua : main.lua");
    EXPECT_EQ(ls[5], "   copy : wav : sfx/jump.wav");
}

TEST_F(ExportTest, WholeExportDecodesIndependently) {
    put("main.lua", "require('util')\n");
    put("util.lua", "return 1\n");
    put("img/a.png", std::string("\x89PNG\r\n\x1a\n\0\x01", 10));
    put("level.bnk", "1:1:1:00");
    put("sub/dir/x.txt", "copied");
    put("skip.txt", "ignored");
    put("main_export_info",
        "# the game\n"
        "include : lua : main.lua\n"
        "include : lua : util\n"
        "include : png : img/a\n"
        "include : bnk : level.bnk\n"
        "   copy : txt : sub/dir/x.txt\n"
        " ignore : txt : skip.txt\n"
        "include : png : missing\n");
    // A file left in the export folder by an earlier export. Its absence afterwards shows the
    // folder is wiped before writing.
    put("game_linux/stale.txt", "from an earlier export");
    file::newprj("main.lua");
    const std::string out = logged([] { file::expprj("game"); });

    std::string missing;
    // Comment entries are treated too, with the blank that followed '#' kept after "treating ".
    // The ignored entry is treated, then excluded. The missing include is treated without stopping
    // the export, and "Export done!" still comes last.
    EXPECT_TRUE(test::in_order(test::lines(out),
                               {"  . treating  the game", "  . treating main.lua", "  . treating util",
                                "  . treating sub/dir/x.txt", "  . treating skip.txt", "  . excluding skip.txt",
                                "  . treating missing", "  . Export done!"},
                               &missing))
        << missing << "\n"
        << out;
    const test::kwz_decoded d = test::kwz_decode(test::read_file("game_linux/data.kwz"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.root, "main.lua");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"main.lua", "require('util')\n"},
        {"util", "return 1\n"},
        {"img/a", std::string("\x89PNG\r\n\x1a\n\0\x01", 10)},
        {"level.bnk", "1:1:1:00"},
    };
    // Only included entries are packed, in list order and under their listed paths, so "util" and
    // "img/a" keep no extension. The copied file and the missing include are absent, and the PNG
    // bytes with their embedded zero come back intact.
    EXPECT_EQ(d.files, want);
    EXPECT_EQ(test::read_file("game_linux/sub/dir/x.txt"), "copied");
    // The folder was wiped: only what this export wrote is there.
    EXPECT_EQ(tree("game_linux"), (std::vector<std::string>{"game_linux/data.kwz", "game_linux/sub",
                                                            "game_linux/sub/dir", "game_linux/sub/dir/x.txt"}));

    // The packer's export-info form packs the same data file, byte for byte (without the missing
    // file, which fails a pack).
    const std::string info = test::read_file("main_export_info");
    // Cutting the text at the missing entry keeps every line before it and drops that line and
    // anything after; here it is the last line.
    put("main_export_info", info.substr(0, info.find("include : png : missing")));
    const auto r = test::run_program(dir_, {"--info", "main.lua", "packed.kwz"}, 30000, {}, test::kwzpack_program());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::read_file("packed.kwz"), test::read_file("game_linux/data.kwz"));
    // The packer logs the same "treating" lines as the engine does for each entry.
    EXPECT_NE(r.out.find("  . treating util\n"), std::string::npos) << r.out;
}

TEST_F(ExportTest, WithoutExportInfoTheMainScriptAloneIsPacked) {
    put("src/game.lua", "print(1)");
    put("other.lua", "x");
    // cd makes paths relative to src: the list is looked for as src/game_export_info, and the
    // export goes to src/g_linux.
    file::cd("src");
    file::newprj("game.lua");
    const std::string out = logged([] { file::expprj("g"); });
    // With no list file, the warning and the default list come first. Its comment lines are
    // treated like any other entry, and only game.lua is packed, so other.lua stays out.
    EXPECT_TRUE(test::in_order(test::lines(out),
                               {" !! Could not open file 'src/game_export_info': No such file or directory.",
                                "  . No export info file was found for project game",
                                "  . Added to export info: game.lua",
                                "  . treating  These are the files used by the project and what should be done with "
                                "them when exporting the project. Some of these files may not be used anymore, in "
                                "which case you can safely remove their lines in this file.",
                                "  . treating  You can add comments like these to this file by starting a new line "
                                "with '#'.",
                                "  . treating game.lua", "  . Export done!"}))
        << out;
    EXPECT_FALSE(fs::exists("src/game_export_info"));  // the default list is not written
    const test::kwz_decoded d = test::kwz_decode(test::read_file("src/g_linux/data.kwz"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.files, (std::vector<std::pair<std::string, std::string>>{{"game.lua", "print(1)"}}));

    // A first line that is empty: the list is empty, the data file holds the main path alone.
    put("src/game_export_info", "\ninclude : lua : game.lua\n");
    // This export reads the new list over the first export's folder. The empty first line ends the
    // list before the include.
    logged([] { file::expprj("g"); });
    const test::kwz_decoded e = test::kwz_decode(test::read_file("src/g_linux/data.kwz"));
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.root, "game.lua");
    EXPECT_TRUE(e.files.empty());
}

TEST_F(ExportTest, EngineFilesComeFromTheBramoSet) {
    put("main.lua", "m");
    file::newprj("main.lua");
    logged([] {
        // The export takes its engine files from the data set "bramo", and each key's value
        // becomes a file's content in the export folder. export_exe becomes the executable named
        // after the export, and each library key becomes a file under its system name. The Discord
        // key's empty value still produces its file.
        file::newdat("bramo");
        file::setdat("bramo", "export_exe", "program", false);
        file::setdat("bramo", "sdl2_dll", "sdl", false);
        file::setdat("bramo", "steam_api_dll", "steam", false);
        file::setdat("bramo", "discord_game_sdk_dll", "", false);
    });
    const std::string out = logged([] { file::expprj("mygame"); });
    EXPECT_NE(out.find("  . Done writing to 'mygame_linux/mygame'.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  . Export done!\n"), std::string::npos);
    EXPECT_EQ(test::read_file("mygame_linux/mygame"), "program");
    EXPECT_EQ(test::read_file("mygame_linux/libSDL2-2.0.so.0"), "sdl");
    EXPECT_EQ(test::read_file("mygame_linux/libsteam_api.so"), "steam");
    EXPECT_TRUE(fs::exists("mygame_linux/libdiscord_game_sdk.so"));

    // A key missing from the set is an error, and the export is not done.
    file::remdat("bramo", "steam_api_dll");
    // Without steam_api_dll the export reports the key and stops. The Discord library is gone
    // afterwards, which shows both that the folder was wiped again and that the export ended
    // before writing it.
    const std::string out2 = logged([] { file::expprj("mygame"); });
    EXPECT_NE(out2.find("ERR Couldn't find 'steam_api_dll' in data 'bramo'.\n"), std::string::npos) << out2;
    EXPECT_EQ(out2.find("Export done!"), std::string::npos);
    EXPECT_FALSE(fs::exists("mygame_linux/libdiscord_game_sdk.so"));
}

TEST_F(ExportTest, FailuresAreReportedAndTheExportIsNotDone) {
    put("main.lua", "m");
    fs::create_directories("folder");
    struct Case {
        const char* what;
        std::string info;
        std::string err;
        bool data_file;
    };
    // In every case the export must log its error, must not reach "Export done!" and must leave no
    // regular data.kwz. A project made from an empty main path gives the first error.
    const Case cases[] = {
        {"no project", "", "ERR No loaded project to export.\n", false},
        {"a listed folder to pack", "include : fil : folder\n",
         "ERR Export failed when trying to read folder: Is a directory.\n", false},
        {"a listed folder to copy", "copy : fil : folder\n",
         "ERR Export failed when trying to copy 'folder' to 'g_linux/folder': reading: Is a directory.\n", false},
        // A copy whose folder takes the data file's place: the data file cannot be created.
        {"data file", "copy : fil : data.kwz/x\n", "ERR Couldn't create data file, opening failed.\n", false},
    };
    put("data.kwz/x", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file::newprj(c.info.empty() ? "" : "main.lua");
        // The list file is rewritten for each case before the export reads it.
        put("main_export_info", c.info);
        const std::string out = logged([] { file::expprj("g"); });
        EXPECT_NE(out.find(c.err), std::string::npos) << out;
        EXPECT_EQ(out.find("Export done!"), std::string::npos) << out;
        EXPECT_EQ(fs::is_regular_file("g_linux/data.kwz"), c.data_file);
    }
}

TEST_F(ExportTest, CopiesWhosePathsLeaveTheExportFolderAreRefused) {
    // The project sits two folders down, so that "../../" from its export folder stays in the
    // test's folder.
    put("a/b/main.lua", "m");
    put("a/victim.txt", "precious");
    put("victim.txt", "from outside");
    put("a/b/ok.txt", "ok");
    // After cd into a/b, "../../victim.txt" taken from the export folder a/b/g_linux leads to
    // a/victim.txt.
    logged([] { file::cd("a/b"); });
    file::newprj("main.lua");
    put("a/b/main_export_info",
        "include : lua : main.lua\n"
        "copy : fil : ../../victim.txt\n"
        "copy : txt : sub/../../../victim.txt\n"
        "copy : fil : " + (dir_ / "a/victim.txt").string() + "\n"
        "copy : fil : ok.txt\n");
    const std::string out = logged([] { file::expprj("g"); });
    const std::string refused[] = {"copy : fil : ../../victim.txt", "copy : txt : sub/../../../victim.txt",
                                   "copy : fil : " + (dir_ / "a/victim.txt").string()};
    for (const std::string& line : refused)
        EXPECT_NE(out.find(" !! export info line '" + line + "' names a path outside the export folder, leaving it out.\n"),
                  std::string::npos)
            << line << "\n" << out;
    // Refusals are warnings: the export still completes, ok.txt is copied, and a/victim.txt keeps
    // its content. "sub/../../../victim.txt" is refused as a whole, so not even its sub folder is
    // made.
    EXPECT_NE(out.find("  . Export done!"), std::string::npos) << out;
    EXPECT_EQ(test::read_file("a/victim.txt"), "precious");
    EXPECT_EQ(test::read_file("a/b/g_linux/ok.txt"), "ok");
    EXPECT_FALSE(fs::exists("a/b/g_linux/sub"));

    struct Case {
        std::string path;
        bool leaves;
    };
    // Only a whole ".." component (with either slash) or a rooted path leaves the folder. "..x/y"
    // and "x.." are plain names, while ".." alone leaves. "/etc/x", "\\x" and "C:x" count as
    // rooted, and an empty path stays inside.
    const Case cases[] = {{"a/b.txt", false}, {"..", true},        {"a/../b", true},  {"..x/y", false},
                          {"x..", false},     {"a\\..\\b", true}, {"/etc/x", true}, {"\\x", true},
                          {"C:x", true},      {".hidden", false},  {"", false}};
    for (const Case& c : cases) EXPECT_EQ(file::_leaves_folder(c.path), c.leaves) << c.path;
}

// The game's folder "game" holds a link to a folder inside the old export cv_linux beside it.
// "lnk/../../cv" names cv_linux, as the system goes up from the link's target: the export empties
// that folder and fills that same folder, though the wipe takes the link's target with it.
TEST_F(ExportTest, AnExportThroughALinksParentEmptiesAndFillsOneFolder) {
    put("game/main.lua", "print(1)");
    put("game/notes.txt", "notes");
    put("game/sub/b.txt", "b");
    put("game/main_export_info", "copy : txt : notes.txt\ncopy : txt : sub/b.txt\n");
    put("cv_linux/data.kwz", "old export");
    put("cv_linux/inner/keep.txt", "inner");
    fs::create_directory_symlink("../cv_linux/inner", "game/lnk");
    // Where the link leads once it is changed in the middle of the export.
    put("decoy/a/inner/x", "");
    put("decoy/cv_linux/decoy.txt", "decoy");
    logged([] { file::cd("game"); });
    file::newprj("main.lua");

    struct Case {
        const char* what;
        bool swap;  // the link is pointed at decoy/a/inner while the first copy is written
    };
    // Case is taken by value from the braced list. Each pass restores keep.txt and the link to
    // cv_linux/inner, since the previous export's wipe removed that target and the swap may have
    // moved the link.
    for (const Case c : {Case{"as it stands", false}, Case{"changed on the way", true}}) {
        SCOPED_TRACE(c.what);
        put("cv_linux/inner/keep.txt", "inner");
        fs::remove("game/lnk");
        fs::create_directory_symlink("../cv_linux/inner", "game/lnk");
        std::string out;
        {
            // With off, nothing runs. Otherwise the lambda repoints lnk at decoy/a/inner at the
            // rename of a temporary file, which falls while the first copy is written.
            test::io_faults::scope swap(c.swap ? test::io_faults::mode::hook_at_tmp_rename : test::io_faults::mode::off,
                                        [] {
                                            fs::remove("game/lnk");
                                            fs::create_directory_symlink("../decoy/a/inner", "game/lnk");
                                        });
            out = logged([] { file::expprj("lnk/../../cv"); });
        }
        EXPECT_NE(out.find("  . Export done!\n"), std::string::npos) << out;
        const test::kwz_decoded d = test::kwz_decode(test::read_file("cv_linux/data.kwz"));
        ASSERT_TRUE(d.ok) << out;
        EXPECT_EQ(d.root, "main.lua");
        // The list holds only copies, so the data file has the main path and no entries.
        EXPECT_EQ(d.files, (std::vector<std::pair<std::string, std::string>>{}));
        EXPECT_EQ(test::read_file("cv_linux/notes.txt"), "notes");
        EXPECT_EQ(test::read_file("cv_linux/sub/b.txt"), "b");
        EXPECT_EQ(tree("cv_linux"), (std::vector<std::string>{"cv_linux/data.kwz", "cv_linux/notes.txt",
                                                              "cv_linux/sub", "cv_linux/sub/b.txt"}));
        // Nothing was made through the text's own "..", nor where the changed link leads.
        EXPECT_FALSE(fs::exists("game/cv_linux"));
        // After the swap, lnk/../../cv_linux would lead up twice from decoy/a/inner to
        // decoy/cv_linux. The decoy tree staying exactly as put shows the export kept writing into
        // the folder it had found before the link changed.
        EXPECT_EQ(tree("decoy"), (std::vector<std::string>{"decoy/a", "decoy/a/inner", "decoy/a/inner/x",
                                                           "decoy/cv_linux", "decoy/cv_linux/decoy.txt"}));
    }
}

// A link planted in the export folder's place, or in a copy's folder's, after the wipe is never
// written through: the export stops there.
TEST_F(ExportTest, LinksPlantedAfterTheWipeAreNotWrittenThrough) {
    put("main.lua", "m");
    put("a.txt", "a");
    put("sub/b.txt", "b");
    put("main_export_info", "copy : txt : a.txt\ncopy : txt : sub/b.txt\n");
    put("elsewhere/x", "x");
    file::newprj("main.lua");
    struct Case {
        const char* what;
        bool at_pause;  // planted during the wipe's pause, else while the first copy is written
        const char* link;
        const char* to;
        std::string err;
    };
    const Case cases[] = {
        {"the export folder", true, "gm_linux", "elsewhere", "ERR Could not create folder 'gm_linux': File exists\n"},
        {"a copy's folder", false, "gm_linux/sub", "../elsewhere",
         "ERR Could not create folder 'gm_linux/sub': File exists\n"},
    };
    // The plain lambdas below capture nothing and so cannot reach the loop's c; the current case
    // reaches them through this static pointer instead.
    static const Case* planting = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("gm_linux/data.kwz", "old");
        planting = &c;
        const auto plant = [] { fs::create_directory_symlink(planting->to, planting->link); };
        std::string out;
        if (c.at_pause) {
            // The clock hook runs at the export's pause after the wipe, so the link appears where
            // gm_linux was just removed. It is unset right after, so later exports run without it.
            time::_set_clock(nullptr, [](u32) { fs::create_directory_symlink(planting->to, planting->link); });
            out = logged([] { file::expprj("gm"); });
            time::_set_clock(nullptr, nullptr);
        } else {
            test::io_faults::scope hook(test::io_faults::mode::hook_at_tmp_rename, plant);
            out = logged([] { file::expprj("gm"); });
        }
        // Both plants end in "File exists": the export creates its folders itself and does not
        // accept a link already standing there. elsewhere keeps only x.
        EXPECT_NE(out.find(c.err), std::string::npos) << out;
        EXPECT_EQ(out.find("Export done!"), std::string::npos) << out;
        EXPECT_EQ(tree("elsewhere"), std::vector<std::string>{"elsewhere/x"});
        // fs::remove on the link removes the link itself, not elsewhere. Then the whole export
        // folder goes before the next case puts a fresh old data file.
        fs::remove(c.link);
        fs::remove_all("gm_linux");
    }
}

TEST_F(ExportTest, AFullDiskEndsTheExportWithItsReasonAndNoPartialFile) {
    put("main.lua", "m");
    // Random bytes do not compress, so the data file and the copy outgrow the space there is.
    std::string noise(20000, '\0');
    u32 seed = 99;
    for (char& ch : noise) {
        // A fixed-seed linear congruential step keeps the top byte of each state, giving the same
        // hard-to-compress bytes on every run.
        seed = seed * 1103515245u + 12345u;
        ch = static_cast<char>(seed >> 24);
    }
    put("big.bin", noise);
    file::newprj("main.lua");
    struct Case {
        std::string info, err, left;
    };
    const Case cases[] = {
        {"include : fil : big.bin\n", "ERR Couldn't write data file 'g_linux/data.kwz': File too large.\n",
         "g_linux/data.kwz"},
        {"copy : fil : big.bin\n",
         "ERR Export failed when trying to copy 'big.bin' to 'g_linux/big.bin': writing: File too large.\n",
         "g_linux/big.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        put("main_export_info", c.info);
        std::string out;
        {
            // The limit lasts only for this scope, so the checks below run without it.
            test::full_disk disk(4096);
            out = logged([] { file::expprj("g"); });
        }
        EXPECT_NE(out.find(c.err), std::string::npos) << out;
        EXPECT_EQ(out.find("Export done!"), std::string::npos) << out;
        // A failed write leaves no file under the final name, and the loop below checks that no
        // ".bramo-tmp-" file is left in the folder either.
        EXPECT_FALSE(fs::exists(c.left));
        for (const auto& e : fs::directory_iterator("g_linux"))
            EXPECT_EQ(e.path().filename().string().find(".bramo-tmp-"), std::string::npos) << e.path();
    }
}

}  // namespace

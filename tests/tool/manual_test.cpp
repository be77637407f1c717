/*
 * Checks the manual built from marker-prefixed data text: the categories, functions, signatures
 * and changelog it yields, the pages and changelog text rendered from them, the manual.txt export,
 * and loading from the "bramo" saved-data set. Tests share process-wide state (__cats, __man_map,
 * __changelog, file::__path). The fixture empties the manual around each test, and tests that
 * point file::__path at a temporary folder restore it before leaving. Log output is captured with
 * logged and matched in order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/fresh.h"
#include "storage/file.h"
#include "storage/saved.h"
#include "support/full_disk.h"
#include "support/program.h"
#include "tool/manual.h"

namespace bramo::tool {
namespace {

using test::logged;

// Every marker once or more, orphan lines, a duplicate category, a carriage return kept in a
// text, a change kind that is not known, and a last line without a line feed.
const char* const fixture =
    "^orphan description before any category\n"
    ">orphan function\n"
    "=Added: before any version\n"
    "#Graphics\n"
    "^Drawing on surfaces.\n"
    "   \n"
    ">rectfill x0 y0 x1 y1 [col\n"
    "^Fills a rectangle.\r\n"
    "-Both corners are inside.\n"
    "&rect circfill\n"
    "|rectfill x y w h\n"
    "|boxfill x y\n"
    ">print text [x y [col\n"
    "*0.0.6\n"
    "=Added: print\n"
    "^Draws text.\n"
    "=Changed: new colours\n"
    "=Removed: old things\n"
    "=Fixed:crash\n"
    "=Fixed:\n"
    "; a comment line\n"
    ">noargs\n"
    "& a  b\n"
    "#Graphics\n"
    ">Graphics\n"
    "*0.0.5\n"
    "  =Fixed: crash on exit";

// Looks the name up in the manual map and expects a function entry (kind 1) before casting its
// pointer; at() throws std::out_of_range for a name not in the map, which fails the test.
const foo_t& function(const std::string& name) {
    const entry_t& e = __man_map.at(name);
    EXPECT_EQ(e.kind, 1u) << name;
    return *static_cast<const foo_t*>(e.ptr);
}

// Each test starts and ends with no manual and an empty changelog, so a manual built in one test
// never leaks into the next.
class Manual : public testing::Test {
protected:
    void SetUp() override {
        shutdown_manual();
        __changelog.clear();
    }
    void TearDown() override {
        shutdown_manual();
        __changelog.clear();
    }
    void load() {
        // Keeps the log lines of the build so parse warnings can be checked afterwards.
        warnings = logged([] { _build_manual(fixture); });
    }
    std::vector<std::string> warnings;
};

TEST_F(Manual, DataTextBuildsCategoriesFunctionsAndChangelog) {
    load();
    // The orphan lines before the first '#' belong to no category, and the repeated "#Graphics"
    // adds a second one, giving 2.
    ASSERT_EQ(__cats.size(), 2u);
    const cat_t& gfx = __cats.front();
    EXPECT_EQ(gfx.name, "Graphics");
    EXPECT_EQ(gfx.desc, std::vector<std::string>{"Drawing on surfaces."});
    // rectfill, print and noargs; the function named "Graphics" sits under the second category
    // instead.
    ASSERT_EQ(gfx.foos.size(), 3u);

    const foo_t& rectfill = function("rectfill");
    EXPECT_EQ(rectfill.cat, &gfx);
    // The '>' line plus the two '|' lines give three signatures.
    ASSERT_EQ(rectfill.defs.size(), 3u);
    const std::vector<std::pair<std::string, i32>> args{{"x0", 0}, {"y0", 0}, {"x1", 0}, {"y1", 0}, {"col", 1}};
    ASSERT_EQ(rectfill.defs[0].args.size(), args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(rectfill.defs[0].args[i].text, args[i].first);
        EXPECT_EQ(rectfill.defs[0].args[i].depth, args[i].second);
    }
    EXPECT_EQ(rectfill.desc, std::vector<std::string>{"Fills a rectangle.\r"});  // carriage return kept
    EXPECT_EQ(rectfill.notes, std::vector<std::string>{"Both corners are inside."});
    EXPECT_EQ(rectfill.see_also, (std::vector<std::string>{"rect", "circfill"}));
    // An extra signature adds a second key for the same function; its own name leaves the map.
    EXPECT_EQ(&function("boxfill"), &rectfill);

    const foo_t& print = function("print");
    std::vector<i32> depths;
    for (const arg_t& a : print.defs[0].args) depths.push_back(a.depth);
    // Each '[' opens one level for the arguments after it, so "text [x y [col" gives depths 0, 1,
    // 1, 2.
    EXPECT_EQ(depths, (std::vector<i32>{0, 1, 1, 2}));
    EXPECT_EQ(print.defs[0].args[3].text, "col");
    // A description after version and change lines still belongs to the current function.
    EXPECT_EQ(print.desc, std::vector<std::string>{"Draws text."});

    // The see-also text " a  b" is split at every single space, so the leading space and the
    // doubled space each leave an empty name.
    EXPECT_EQ(function("noargs").see_also, (std::vector<std::string>{"", "a", "", "b"}));

    // The later duplicate category is in the list; a function of the same name took its key.
    EXPECT_EQ(__cats.back().name, "Graphics");
    EXPECT_EQ(&function("Graphics"), &__cats.back().foos.front());

    ASSERT_EQ(__changelog.size(), 2u);
    const ver_t& v6 = __changelog.front();
    // 'Removed' is dropped with a warning, so four changes remain: Added (kind 0), Changed (kind
    // 1) and both Fixed lines.
    ASSERT_EQ(v6.changes.size(), 4u);
    EXPECT_EQ(v6.changes[0].kind, 0u);
    EXPECT_EQ(v6.changes[1].kind, 1u);
    EXPECT_EQ(v6.changes[2].text, "rash");  // one character after the colon is always skipped
    EXPECT_EQ(v6.changes[3].text, "");
    // The leading spaces before the '=' marker are skipped as well.
    EXPECT_EQ(__changelog.back().changes.at(0).text, "crash on exit");  // last line, no line feed
    EXPECT_TRUE(test::in_order(warnings, {" !! Not recognizing 'Removed' change type in changelog data."}));
}

TEST_F(Manual, EmptyDataKeepsTheManualAndReports) {
    load();
    const auto lines = logged([] { _build_manual(""); });
    // Empty text is treated as missing data: the error is logged and the previously built manual
    // and changelog stay as they were.
    EXPECT_TRUE(test::in_order(lines, {"ERR Couldn't get manual data from bramo.kwz."}));
    EXPECT_EQ(__cats.size(), 2u);
    EXPECT_EQ(__changelog.size(), 2u);
}

TEST_F(Manual, PagesOfTheLoadedManual) {
    load();
    // A page lists every signature as "name(\targs )" with one closing bracket added per open
    // level, then description lines indented two spaces, notes four, the see-also line and the
    // category; the "\r" stays before its line feed.
    EXPECT_EQ(man("rectfill", false),
              "rectfill(\tx0 y0 x1 y1 [col] )\nrectfill(\tx y w h )\nboxfill(\tx y )"
              "\n  Fills a rectangle.\r\n    Both corners are inside.\n\nSee also: rect circfill\n\nCategory: Graphics");
    EXPECT_EQ(man("boxfill", false), man("rectfill", false));
    // rfind(x, 0) == 0 tests that the page starts with x.
    EXPECT_EQ(man("print", false).rfind("print(\ttext [x y [col]] )", 0), 0u) << man("print", false);
    EXPECT_EQ(man("noargs", false).rfind("noargs( )", 0), 0u) << man("noargs", false);
    // The first "Graphics" category was replaced in the map by the function of that name.
    EXPECT_EQ(man("Graphics", false).rfind("Graphics( )", 0), 0u) << man("Graphics", false);
    EXPECT_EQ(man("nothing", true), "nothing is not a known function or category.");
    const std::string overview = man(false);
    // The last 55 characters are the 35-character heading plus "  Graphics" once for each of the
    // two categories, duplicates included.
    EXPECT_EQ(overview.substr(overview.size() - 55), "These are the existing categories:\n  Graphics  Graphics");
}

TEST_F(Manual, CategoryPageListsSignatureNamesOnce) {
    _build_manual("#Shapes\n^Lines\n^and boxes.\n>rect a\n|rect b\n|rectb c\n>circ r\n");
    // The "|rect b" signature repeats a name already listed, so rect appears only once among the
    // function names.
    EXPECT_EQ(man("Shapes", false), "Category: Shapes\n\n  Lines\n  and boxes.\n\n  rect  rectb  circ");
}

TEST_F(Manual, ChangelogEntries) {
    load();
    // With no version given, the first version in the data is shown, each change as "Kind: text".
    EXPECT_EQ(changelog(), "v0.0.6:\n  Added: print\n  Changed: new colours\n  Fixed: rash\n  Fixed: ");
    EXPECT_EQ(changelog("0.0.5"), "v0.0.5:\n  Fixed: crash on exit");
    EXPECT_EQ(changelog("v0.0.5"), changelog("0.0.5"));
    std::string result = "x";
    // Only one leading 'v' is removed, so "vv1" is reported as "v1", followed by the known
    // versions in data order.
    const auto lines = logged([&] { result = changelog("vv1"); });
    EXPECT_EQ(result, "");
    EXPECT_TRUE(test::in_order(lines, {"ERR v1 version could not be found in the changelog. Known versions are:",
                                       "0.0.6", "0.0.5"}));
}

TEST_F(Manual, EmptyManualAnswers) {
    const std::string summary = help();
    // With no manual loaded, the help text and the overview have fixed sizes, the overview still
    // ends with the empty category heading, and the missing-version error lists no versions.
    EXPECT_EQ(summary.size(), 194u);
    EXPECT_EQ(summary.substr(0, 31), "Commands:\nman - access manual.\n");
    const std::string overview = man(true);
    EXPECT_EQ(overview.substr(0, std::string(__intro).size()), __intro);
    EXPECT_EQ(overview.size(), std::string(__intro).size() + 219);
    EXPECT_EQ(overview.substr(overview.size() - 35), "These are the existing categories:\n");
    EXPECT_EQ(changelog(), "");
    const auto lines = logged([] { EXPECT_EQ(changelog("1.0"), ""); });
    EXPECT_TRUE(test::in_order(lines, {"ERR 1.0 version could not be found in the changelog. Known versions are:"}));
}

TEST_F(Manual, ManualTextFile) {
    const auto dir = test::make_temp_dir("manual");
    const auto saved = file::__path;
    file::__path = dir;
    _build_manual("#Shapes\n^Lines.\n>rect a [b\n^Draws.\n-Note.\n&circ\n*0.0.6\n=Changed: new colours\n");
    const auto lines = logged([] { mantxt(); });
    file::__path = saved;
    const std::string text = test::read_file(dir / "manual.txt");
    const std::string head = "BRAMO v0.0.6\n";
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::size_t intro = text.find(__intro);
    ASSERT_NE(intro, std::string::npos);
    // Header line, credit line, empty line, intro.
    EXPECT_EQ(text.substr(head.size()).find('\n'), intro - head.size() - 2);
    EXPECT_EQ(text.substr(intro + std::string(__intro).size()),
              "\n\n"
              "\n-------------------------------\n\tShapes\n- - - - - - - - - - - - - - - -\n"
              "\n\tLines.\n\n\n"
              "rect(\ta [b] )\n\tDraws.\n\t\tNote.\n\n"
              "\n\n-------------------------------\n\tVersion Changelog\n- - - - - - - - - - - - - - - -\n\n"
              "v0.0.6\n\tChanged: new colours\n\n");
    EXPECT_TRUE(test::in_order(lines, {"  . Successfully wrote 'manual.txt'."}));
    std::filesystem::remove_all(dir);
}

TEST_F(Manual, UnwritableManualTextIsNotClaimedSaved) {
    load();
    const auto dir = test::make_temp_dir("manual_ro");
    const auto saved = file::__path;
    file::__path = dir / "";
    struct Case {
        const char* what;
        bool folder, full;
        std::string err;
    } cases[] = {
        {"a folder in the file's place", true, false, "ERR Could not create file 'manual.txt': Is a directory."},
        {"a disk that fills up", false, true, "ERR Could not write file 'manual.txt': File too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder) std::filesystem::create_directory(dir / "manual.txt");
        std::vector<std::string> lines;
        {
            std::optional<test::full_disk> disk;
            // The 256-byte disk limit is held in an optional so it applies only in the full case
            // and is lifted when the block ends, before the checks.
            if (c.full) disk.emplace(256);
            lines = logged([] { mantxt(); });
        }
        // Only the error line is logged, with no success message.
        EXPECT_EQ(lines, std::vector<std::string>{c.err});
        EXPECT_FALSE(std::filesystem::is_regular_file(dir / "manual.txt"));
        std::filesystem::remove_all(dir / "manual.txt");
        // Neither failure may leave a partial or temporary file in the folder.
        for (const auto& e : std::filesystem::directory_iterator(dir)) ADD_FAILURE() << "left behind: " << e.path();
    }
    // The same manual is written once the disk has room: it did not fit before.
    EXPECT_EQ(logged([] { mantxt(); }), std::vector<std::string>{"  . Successfully wrote 'manual.txt'."});
    // A size over 256 bytes shows the earlier write really exceeded the limit, rather than failing
    // for some other reason.
    EXPECT_GT(std::filesystem::file_size(dir / "manual.txt"), 256u);
    file::__path = saved;
    std::filesystem::remove_all(dir);
}

TEST_F(Manual, ShutdownForgetsEveryName) {
    load();
    shutdown_manual();
    EXPECT_EQ(man("rectfill", false), "rectfill is not a known function or category.");
    EXPECT_EQ(man(false).find("Graphics"), std::string::npos);
}

// The manual is read from the key "manual" of the saved-data set "bramo"; without the set the
// manual held stays and the error is reported.
TEST_F(Manual, InitReadsTheBramoSavedDataSet) {
    load();
    // With no "bramo" set under the current path the read fails, and the manual loaded earlier is
    // kept.
    auto lines = logged([] { init_manual(); });
    EXPECT_TRUE(test::in_order(lines, {"ERR Couldn't get manual data from bramo.kwz."}));
    EXPECT_EQ(__cats.size(), 2u);

    const auto dir = test::make_temp_dir("manual_set");
    const auto saved = file::__path;
    file::__path = dir;
    // The set exists only for the init_manual call; it is deleted before the temporary folder is
    // removed.
    logged([] {
        file::newdat("bramo");
        file::setdat("bramo", "manual", "#Input\n>btn name [player\n", false);
        init_manual();
        file::deldat("bramo");
    });
    file::__path = saved;
    std::filesystem::remove_all(dir);
    // A successful init replaces the fixture's two categories with the single one from the set.
    ASSERT_EQ(__cats.size(), 1u);
    EXPECT_EQ(__cats.front().name, "Input");
    EXPECT_EQ(man("btn", false).rfind("btn(\tname [player] )", 0), 0u) << man("btn", false);
}

}  // namespace
}  // namespace bramo::tool

// A packed game whose _update fails, run by the real program: the report with its traceback,
// the crash log and the end of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// Packs `script` as the main script "main.lua" of a data file in `dir`; the source is removed,
// so the program can only read it from the pack.
void pack_main(const fs::path& dir, const std::string& script) {
    test::write_file(dir / "main.lua", script);
    const auto r = test::run_program(dir, {"data.kwz", "main.lua"}, 60000, {}, BRAMO_BINARY_DIR "/kwzpack");
    ASSERT_EQ(r.status, 0) << r.err;
    fs::remove(dir / "main.lua");
}

TEST(GameE2E, ErrorInUpdateStopsTheGameWithTracebackAndCrashLog) {
    const fs::path dir = test::make_temp_dir("lua_error");
    const std::string script =
        "local function inner()\n"              // 1
        "  error('went wrong')\n"               // 2
        "end\n"                                 // 3
        "local function outer() inner() end\n"  // 4
        "function _update() outer() end\n"      // 5
        "function _draw() log('draw') end\n";   // 6
    pack_main(dir, script);
    const auto r = test::run_program(dir);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;

    const std::string log = test::read_file(dir / "log.txt");
    const auto l = test::lines(log);
    const std::string chunk = "[string \"local function inner()...\"]";
    const auto err = std::find(l.begin(), l.end(), "ERR " + chunk + ":2: went wrong");
    ASSERT_NE(err, l.end()) << log;
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("ERR ", 0) == 0; }), 1);
    ASSERT_GE(l.end() - err, 7) << log;
    EXPECT_EQ(err[1], "");
    EXPECT_EQ(err[2], "Stack traceback: ");
    // Outermost first: _update (line 5), outer (line 4), inner (line 2); the native error and
    // the engine's protected call are left out.
    EXPECT_EQ(err[3].rfind("\t" + chunk + ":5: in function", 0), 0u) << log;
    EXPECT_EQ(err[4].rfind("\t" + chunk + ":4: in function", 0), 0u) << log;
    EXPECT_EQ(err[5].rfind("\t" + chunk + ":2: in function", 0), 0u) << log;
    EXPECT_EQ(err[6], "");
    EXPECT_EQ(log.find("[C]"), std::string::npos) << log;
    EXPECT_EQ(log.find("  . draw"), std::string::npos) << log;

    // The crash log copies the log so far and receives the report too.
    const std::string crash = test::read_file(dir / "crash_log_000.txt");
    ASSERT_FALSE(crash.empty());
    EXPECT_EQ(crash.rfind("  . Starting log.\n", 0), 0u);
    EXPECT_NE(crash.find("  . Duplicating log to "), std::string::npos);
    EXPECT_NE(crash.find("ERR " + chunk + ":2: went wrong\n\nStack traceback: \n"), std::string::npos) << crash;
    EXPECT_FALSE(fs::exists(dir / "crash_log_001.txt"));
    fs::remove_all(dir);
}

struct nested_case {
    const char* what;
    const char* script;
};

void PrintTo(const nested_case& c, std::ostream* out) { *out << c.what; }

const nested_case nested_cases[] = {
    {"execute",
     "function f(n)\n"
     "  if n == 0 then error('deep', 0) end\n"
     "  execute('f(' .. (n - 1) .. ')')\n"
     "  log('not reached')\n"
     "end\n"
     "f(200)\n"},
    {"require",
     "depth = 200\n"
     "require('again')\n"},
};

// One test per way of nesting, which ctest runs side by side.
class GameE2ENested : public ::testing::TestWithParam<nested_case> {};

// An error at the bottom of 200 nested execute() or require() calls: the program writes one ERR
// line with one traceback, stops the game and ends normally.
TEST_P(GameE2ENested, ErrorDeepInNestedCallsIsWrittenOnce) {
    const std::string script = GetParam().script;
    const fs::path dir = test::make_temp_dir("lua_nested_error");
    pack_main(dir, script);
    // Read from the disk by require: depth levels of the module requiring itself.
    test::write_file(dir / "again.lua",
                     "depth = depth - 1\n"
                     "if depth == 0 then error('deep', 0) end\n"
                     "require('again')\n"
                     "log('not reached')\n");
    const auto r = test::run_program(dir);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = test::read_file(dir / "log.txt");
    const auto l = test::lines(log);
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("ERR ", 0) == 0; }), 1)
        << script;
    EXPECT_NE(std::find(l.begin(), l.end(), "ERR deep"), l.end()) << script;
    EXPECT_EQ(std::count(l.begin(), l.end(), "Stack traceback: "), 1) << script;
    EXPECT_EQ(log.find("not reached"), std::string::npos) << script;
    EXPECT_TRUE(fs::exists(dir / "crash_log_000.txt")) << script;
    EXPECT_EQ(l.empty() ? std::string() : l.back(), "  . Ending Log.") << script;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EachCase, GameE2ENested, ::testing::ValuesIn(nested_cases), test::case_name());

}  // namespace

// The script runtime driven directly: protected calls, the traceback report, the stop sentinel,
// nested calls, callbacks into Lua, the environment of a fresh state and its reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "lua/convert.h"
#include "lua/lua.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// Each test gets a fresh state with no command-line arguments and no game running. TearDown also
// clears the queued run and reset flags, so a test that queues them leaves nothing pending for the
// next one.
class Runtime : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the arguments before init keeps EXE_ARGS nil in the fresh state, which
        // ExeArgsHoldsTheCommandLineFromKeyZero checks before it sets its own.
        lua::exe_args_lua(0, nullptr);
        // With no game marked as running, stop() returns normally, as
        // StopWhileNoGameRunsReturnsNormally expects.
        lua::__running = false;
        lua::init_lua();
        // A failed ASSERT in SetUp ends only SetUp, and gtest then skips the test body.
        ASSERT_TRUE(lua::__init);
    }
    void TearDown() override {
        lua::shutdown_lua();
        // Both flags are cleared here regardless of what shutdown_lua leaves, so a queued run or
        // reset never carries over.
        lua::__queued_run = false;
        lua::__queued_reset = false;
    }
    // Runs code and returns what it wrote to standard output (every log line goes there).
    static std::string out_of(const std::string& code, int* status = nullptr) {
        testing::internal::CaptureStdout();
        // Capture has to start before do_lua, because reports are written while the code runs, not
        // after it.
        const int s = lua::do_lua(code);
        if (status) *status = s;
        return testing::internal::GetCapturedStdout();
    }
    // Whether a Lua expression holds in the state (an unmet one is reported, so the output shows it).
    static bool holds(const std::string& expr) {
        // The expression is wrapped in error() so a false result gives status 2 and a report on
        // stdout. A syntax error in expr also fails, and only status 0 counts as holding.
        return lua::do_lua("if not (" + expr + ") then error('does not hold') end") == 0;
    }
};

TEST_F(Runtime, ErrorIsReportedWithItsFramesOutermostFirstWithoutNativeOnes) {
    int status = -1;
    // Line numbers: f on line 1, g on line 2, the call on line 3; pcall-free so the frames are
    // only Lua ones plus the native error function, which must not appear.
    const std::string out = out_of(
        "local function f() error('boom') end\n"
        "local function g() f() end\n"
        "g()\n",
        &status);
    // Status 2 is Lua's runtime error code; every failing run in these tests returns it.
    EXPECT_EQ(status, 2);
    const auto l = test::lines(out);
    ASSERT_GE(l.size(), 5u) << out;
    // The prefix check uses rfind(..., 0) == 0. A string chunk is named by its first line plus
    // "...", followed by the line number and the message.
    EXPECT_EQ(l[0].rfind("ERR [string \"local function f() error('boom') end...\"]:1: boom", 0), 0u) << out;
    // The report layout is the message line, a blank line, then the header, which keeps a trailing
    // space.
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "Stack traceback: ");
    // Outermost first: the main chunk (line 3), then g (line 2), then f (line 1).
    // The report ends with a newline of its own, so its last line is empty.
    EXPECT_EQ(l.back(), "");
    // The frames are everything between the header at index 2 and the final empty line. Here that
    // is 3 frames: main chunk, g and f.
    std::vector<std::string> frames(l.begin() + 3, l.end() - 1);
    ASSERT_EQ(frames.size(), 3u) << out;
    EXPECT_NE(frames[0].find(":3: in main chunk"), std::string::npos) << out;
    EXPECT_NE(frames[1].find(":2: in function"), std::string::npos) << out;
    EXPECT_NE(frames[2].find(":1: in function"), std::string::npos) << out;
    for (const auto& f : frames) {
        // Every frame line starts with a tab. No "[C]" frame may appear, which drops the native
        // error function.
        EXPECT_EQ(f.rfind("\t", 0), 0u) << f;
        EXPECT_EQ(f.find("[C]"), std::string::npos) << f;
    }
}

// Only the exact sentinel text raised at level 0 is silent. Anything near it is reported, but the
// status is 2 in every case.
TEST_F(Runtime, StopSentinelIsSilentAndOnlyTheExactText) {
    struct Case {
        const char* code;
        bool reported;
    };
    // Level 0 keeps the message exactly as given. The last case uses the default level, so a
    // position is prefixed and the text no longer matches.
    const Case cases[] = {
        {"error('STOP_5709_STOP', 0)", false},
        {"error('STOP', 0)", true},
        {"error('STOP_5709_STOPx', 0)", true},
        {"error('STOP_5709_STOP')", true},  // level 1 puts a position in front
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string out = out_of(c.code, &status);
        EXPECT_EQ(status, 2) << c.code;
        // A silent stop writes nothing at all, so the output begins with "ERR " exactly when the
        // case is reported.
        EXPECT_EQ(out.rfind("ERR ", 0) == 0, c.reported) << c.code << "\n" << out;
    }
}

TEST_F(Runtime, ErrorValuesThatAreNotTextAreReportedByTypeName) {
    struct Case {
        const char* code;
        const char* first_line;
    };
    // Non-string error values are named by their type in brackets. A number is printed as its
    // text, so error(12, 0) gives "ERR 12".
    const Case cases[] = {
        {"error({})", "ERR [table]"},
        {"error()", "ERR [nil]"},
        {"error(nil)", "ERR [nil]"},
        {"error(true)", "ERR [boolean]"},
        {"error(function() end)", "ERR [function]"},
        {"error(12, 0)", "ERR 12"},
    };
    for (const auto& c : cases) {
        int status = -1;
        const auto l = test::lines(out_of(c.code, &status));
        EXPECT_EQ(status, 2) << c.code;
        ASSERT_GE(l.size(), 3u) << c.code;
        EXPECT_EQ(l[0], c.first_line) << c.code;
        EXPECT_EQ(l[2], "Stack traceback: ") << c.code;
    }
}

// Each replacement leaves the report with its header and no frame lines. This covers a number, a
// function returning a table, a function that raises, and nil.
TEST_F(Runtime, ATracebackGlobalThatGivesNoTextLeavesTheReportWithoutFrames) {
    for (const char* replacement : {"traceback = 5", "traceback = function() return {} end",
                                    "traceback = function() error('again') end", "traceback = nil"}) {
        // Restarting the state for each replacement puts the original traceback global back, so
        // the cases do not stack.
        TearDown();
        SetUp();
        ASSERT_EQ(lua::do_lua(replacement), 0);
        int status = -1;
        const std::string out = out_of("error('x', 0)", &status);
        EXPECT_EQ(status, 2);
        // The expected text is "ERR x", a blank line, the header, and then only the report's own
        // closing newline.
        EXPECT_EQ(out, "ERR x\n\nStack traceback: \n\n") << replacement;
    }
}

// Worked example: the global returns "\nA\n\t[C]: skipped\nB". The text before the first newline
// is dropped, the "[C]" line is filtered out, and the rest is reversed to give "B" then "A".
TEST_F(Runtime, ATracebackStartingWithANewlineYieldsTheLinesAfterIt) {
    ASSERT_EQ(lua::do_lua("traceback = function() return '\\nA\\n\\t[C]: skipped\\nB' end"), 0);
    EXPECT_EQ(out_of("error('x', 0)"), "ERR x\n\nStack traceback: \nB\nA\n\n");
}

TEST_F(Runtime, NestedErrorUnwindsTheOuterCodeAndIsWrittenOnce) {
    int status = -1;
    // The inner error unwinds through execute, so log in the outer code never runs.
    const std::string out = out_of("execute('error(\"inner\", 0)') log('not reached')", &status);
    EXPECT_EQ(status, 2);
    const auto l = test::lines(out);
    // The error is written exactly once, by the innermost report, not again at each level it
    // passes through.
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("ERR ", 0) == 0; }), 1)
        << out;
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], "ERR inner");
    // "  . " is the prefix log gives its lines, as the callback test shows.
    EXPECT_EQ(out.find("  . not reached"), std::string::npos) << out;
    // One traceback, taken where the error was raised: it holds the outer chunk's frame too.
    const size_t first = out.find("Stack traceback: ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("Stack traceback: ", first + 1), std::string::npos) << out;
    // The single traceback is taken at the raise point. It includes the outer chunk's frame, named
    // after the outer source.
    EXPECT_NE(out.find("\t[string \"execute('error(\"inner\", 0)') log('not reached')\"]:1:", first), std::string::npos)
        << out;
    // Once unwound, the depth counter and the in-Lua flag are back to their idle values.
    EXPECT_FALSE(lua::__in_lua);
    EXPECT_EQ(lua::__lua_depth, 0);
}

TEST_F(Runtime, AnErrorDeepInNestedExecuteIsReportedOnceWithOneTraceback) {
    int status = -1;
    // f(200) nests 200 execute calls before f(0) raises. The error must still reach the outermost
    // level as one report with one traceback.
    const std::string out = out_of(
        "function f(n) if n == 0 then error('deep', 0) end execute('f(' .. (n - 1) .. ')') end\n"
        "f(200) log('not reached')",
        &status);
    EXPECT_EQ(status, 2);
    const auto l = test::lines(out);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], "ERR deep");
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("ERR ", 0) == 0; }), 1);
    EXPECT_EQ(std::count(l.begin(), l.end(), "Stack traceback: "), 1);
    EXPECT_EQ(out.find("not reached"), std::string::npos);
    EXPECT_EQ(lua::__lua_depth, 0);
    EXPECT_FALSE(lua::__in_lua);
}

TEST_F(Runtime, ACompileErrorInExecuteIsReportedAndUnwinds) {
    int status = -1;
    const std::string out = out_of("execute('x = = 1') log('not reached')", &status);
    EXPECT_EQ(status, 2);
    // A compile error in the executed text is named after the inner chunk, and it stops the outer
    // code in the same way.
    EXPECT_EQ(out.rfind("ERR [string \"x = = 1\"]:1:", 0), 0u) << out;
    EXPECT_EQ(out.find("  . not reached"), std::string::npos) << out;
}

TEST_F(Runtime, ExecuteRunsInTheGlobalsAndGivesNothingBack) {
    // execute discards the chunk's return values, so y stays nil, while globals set inside it stay
    // visible.
    EXPECT_EQ(lua::do_lua("execute('x = 1') y = execute('return 1')"), 0);
    EXPECT_TRUE(holds("x == 1 and y == nil"));
}

TEST_F(Runtime, CallLuaCallsFunctionsAndGivesTheTypeOfOtherValues) {
    ASSERT_EQ(lua::do_lua("n = 5 s = 'a' function f(a, b) got = a .. b end function bad() error('no', 0) end"), 0);
    // call_lua returns 0 after a successful call, and also for a missing name, which is nil and so
    // has type 0.
    EXPECT_EQ(lua::call_lua("missing"), 0);
    // For a non-function value it returns the Lua type code: 3 for a number and 4 for a string.
    EXPECT_EQ(lua::call_lua("n"), 3);
    EXPECT_EQ(lua::call_lua("s"), 4);
    // The arguments are passed in order as strings, so got becomes "x" .. "y".
    EXPECT_EQ(lua::call_lua("f", {"x", "y"}), 0);
    EXPECT_TRUE(holds("got == 'xy'"));
    testing::internal::CaptureStdout();
    // A raising function gives status 2 and a report that starts with its message.
    EXPECT_EQ(lua::call_lua("bad"), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ERR no\n", 0), 0u);
}

TEST_F(Runtime, RunAndResetInsideLuaAreQueued) {
    // run() and reset() inside Lua only set flags; calling run twice still leaves a single flag.
    // The code after them keeps running.
    ASSERT_EQ(lua::do_lua("run() run() reset() after = true"), 0);
    EXPECT_TRUE(lua::__queued_run);
    EXPECT_TRUE(lua::__queued_reset);
    EXPECT_TRUE(holds("after"));
    // Nothing left on the stack, no frame left open.
    EXPECT_EQ(lua::__lua_depth, 0);
    EXPECT_FALSE(lua::__in_lua);
}

TEST_F(Runtime, StopWhileNoGameRunsReturnsNormally) {
    int status = -1;
    // With no game running, stop() neither raises nor writes anything, and execution continues
    // past it.
    const std::string out = out_of("stop() after_stop = true", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(holds("after_stop"));
}

TEST_F(Runtime, CallbackRunsOutsideTheInLuaFlagAndReportsWithoutTraceback) {
    ASSERT_EQ(lua::do_lua("function ___cb(a) log('cb ' .. a) run() rlog('inside') log('goes on') end\n"
                          "function ___bad() error('bad', 0) end"),
              0);
    testing::internal::CaptureStdout();
    // The pusher puts the arguments on the stack and returns how many it pushed, here one.
    lua::_callback(lua::__l, "___cb", [](lua_State* L) {
        lua::push_string(L, "x");
        return 1;
    });
    // The report inside the callback is written at once and the callback goes on; the run it
    // asked for waits for the next frame.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  . cb x\nERR inside\n  . goes on\n");
    EXPECT_TRUE(lua::__queued_run);

    testing::internal::CaptureStdout();
    lua::_callback(lua::__l, "___bad", [](lua_State*) { return 0; });
    // A raising callback writes only the message line, with no traceback section.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERR bad\n");
    EXPECT_EQ(lua::__lua_depth, 0);
    EXPECT_FALSE(lua::__in_lua);
}

TEST_F(Runtime, CallbackReplacedByANumberOrFromAnOldStateDoesNothing) {
    ASSERT_EQ(lua::do_lua("___cb = 5"), 0);
    bool pushed = false;
    // Since ___cb is a number, the pusher is never called.
    lua::_callback(lua::__l, "___cb", [&](lua_State*) {
        pushed = true;
        return 0;
    });
    EXPECT_FALSE(pushed);
    ASSERT_EQ(lua::do_lua("function ___cb() end"), 0);
    lua_State* old = lua::__l;
    lua::reset_lua();
    ASSERT_EQ(lua::do_lua("function ___cb() end"), 0);
    // If reset_lua happens to reuse the same address, the old state cannot be told apart, so this
    // check only runs when the pointers differ.
    if (lua::__l != old) {
        lua::_callback(old, "___cb", [&](lua_State*) {
            pushed = true;
            return 0;
        });
        EXPECT_FALSE(pushed);
    }
}

TEST_F(Runtime, ResetGivesAFreshEnvironment) {
    ASSERT_EQ(lua::do_lua("x = 1 add = nil"), 0);
    ASSERT_TRUE(holds("x == 1 and add == nil"));
    // Reset drops user globals and restores library functions that the script had cleared, such as
    // add.
    lua::reset_lua();
    // A fresh state also has IN_EXPORT set to true.
    EXPECT_TRUE(holds("x == nil and add ~= nil and IN_EXPORT == true"));
}

TEST_F(Runtime, ExeArgsHoldsTheCommandLineFromKeyZero) {
    EXPECT_TRUE(holds("EXE_ARGS == nil"));
    // Static non-const arrays give the char* elements an argv array needs.
    static char a0[] = "prog";
    static char a1[] = "one";
    static char* argv[] = {a0, a1, nullptr};
    lua::exe_args_lua(2, argv);
    // The new arguments only appear once a fresh state is built by reset.
    lua::reset_lua();
    // Index 0 holds the program name, and entries stop after argc, so index 2 is nil.
    EXPECT_TRUE(holds("EXE_ARGS[0] == 'prog' and EXE_ARGS[1] == 'one' and EXE_ARGS[2] == nil"));
    // The arguments are cleared again to match what SetUp installs.
    lua::exe_args_lua(0, nullptr);
}

TEST_F(Runtime, FileToChunkGivesBytecodeOrReports) {
    const fs::path dir = test::make_temp_dir("chunk");
    test::write_file(dir / "ok.lua", "return 1 + 1\n");
    const std::string chunk = lua::file_to_chunk((dir / "ok.lua").string());
    ASSERT_GE(chunk.size(), 3u);
    // Compiled output begins with the LuaJIT bytecode header.
    EXPECT_EQ(chunk.substr(0, 3), "\x1bLJ");
    testing::internal::CaptureStdout();
    // A missing file yields an empty string and a report naming the path.
    EXPECT_EQ(lua::file_to_chunk((dir / "missing.lua").string()), "");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("ERR Couldn't generate chunk for '" + (dir / "missing.lua").string() + "': ", 0), 0u) << out;
    fs::remove_all(dir);
}

// Every library name the full script library may register.
const std::set<std::string>& all_library_names() {
    // The set is built once on first use and shared by the environment tests.
    static const std::set<std::string> names = {
        "require",      "log",       "wlog",       "rlog",         "logdupe",     "hex",      "assert",   "abort",
        "abort_brutal", "clipboard", "bramo_step", "export",       "reset",       "sysbat",   "syslang",  "url",
        "load",         "run",       "stop",       "step",         "resume",      "execute",  "cos",      "sin",
        "atan2",        "twv",       "warp",       "dist",         "sqrdist",     "lerp",     "sqr",      "cub",
        "pow",          "sqrt",      "flr",        "round",        "ceil",        "abs",      "sgn",      "min",
        "max",          "mid",       "srand",      "rnd",          "irnd",        "fpslimit", "t",        "dt",
        "time",         "delta",     "sleep",      "freeze",       "fps",         "aft",      "ltime",    "gtime",
        "newchk",       "delchk",    "modchk",     "chunk",        "chkinfo",     "wipe",     "write",    "read",
        "transfer",     "memcpy",    "memset",     "memsbs",       "peek",        "peek2",    "peek4",    "poke",
        "poke2",        "poke4",     "camera",     "tcamera",      "clip",        "color",    "pal",      "target",
        "fillp",        "cls",       "rectfill",   "rect",         "circfill",    "circ",     "trifill",  "tri",
        "line",         "pset",      "pget",       "spritesheet",  "sprgrid",     "palt",     "sfillp",   "spr",
        "aspr",         "asspr",     "sspr",       "sset",         "sget",        "palette",  "rgb",      "hsv",
        "newsrf",       "delsrf",    "expsrf",     "srfname",      "srfmem",      "srfsize",  "srfshot",  "newwin",
        "delwin",       "window",    "flip",       "winspec",      "shader",      "shdrf",    "shdrf2",   "shdrf3",
        "shdrf4",       "shdri",     "shdri2",     "shdri3",       "shdri4",      "shdrsrf",  "newfnt",   "delfnt",
        "font",         "expfnt",    "fntspec",    "strwidth",     "print",       "bprint",   "newgif",   "gifframe",
        "endgif",       "giflen",    "gifstream",  "newbnk",       "delbnk",      "expbnk",   "bank",     "bnksize",
        "bset",         "bget",      "quit",       "quitting",     "controls",    "defbtn",   "inpnum",   "btn",
        "btnp",         "btnr",      "btnv",       "btnclr",       "getinp",      "txtinp",   "mouse",    "ctrlr",
        "newsfx",       "newmus",    "delsfx",     "delmus",       "sfxvol",      "musvol",   "sfxlen",   "muslen",
        "sfx",          "music",     "nxtmusic",   "lockaudio",    "unlockaudio", "chnlfx",   "chnlprog", "cd",
        "ls",           "mkdir",     "folder",     "desktop_path", "namefind",    "file",     "rm",       "steam",
        "discord",      "help",      "man",        "changelog",    "mantxt",
    };
    return names;
}

TEST_F(Runtime, EnvironmentHoldsExactlyThePreludeIN_EXPORTAndTheRegisteredFamilies) {
    // The count guards the hand-written list against accidental edits.
    ASSERT_EQ(all_library_names().size(), 189u);
    const auto library = lua::_library_names();
    const std::set<std::string> lib_set(library.begin(), library.end());
    // Converting to a set removes duplicates, so a smaller set means a name was registered twice.
    EXPECT_EQ(lib_set.size(), library.size()) << "a name is registered twice";
    const auto prelude = lua::_prelude_names();
    const std::set<std::string> prelude_set(prelude.begin(), prelude.end());
    // This counts distinct prelude names.
    EXPECT_EQ(prelude_set.size(), 36u);
    for (const auto& n : library) {
        EXPECT_TRUE(all_library_names().count(n)) << n << " is not a library name";
        // No library name may replace a prelude name.
        EXPECT_FALSE(prelude_set.count(n)) << n << " shadows a prelude name";
    }
    std::set<std::string> wanted = prelude_set;
    wanted.insert(lib_set.begin(), lib_set.end());
    wanted.insert("IN_EXPORT");
    const auto globals = lua::_global_names();
    const std::set<std::string> have(globals.begin(), globals.end());
    // The globals must match exactly: the prelude, the library and IN_EXPORT, with nothing extra
    // and nothing missing.
    EXPECT_EQ(have, wanted);
}

TEST_F(Runtime, RuntimeFamilyIsComplete) {
    const auto library = lua::_library_names();
    for (const char* n : {"require",      "log",       "wlog",       "rlog",   "logdupe", "hex",    "assert",  "abort",
                          "abort_brutal", "clipboard", "bramo_step", "export", "reset",   "sysbat", "syslang", "url",
                          "load",         "run",       "stop",       "step",   "resume",  "execute"}) {
        EXPECT_NE(std::find(library.begin(), library.end(), n), library.end()) << n;
    }
    // require is registered first.
    EXPECT_EQ(library.front(), "require");
}

}  // namespace

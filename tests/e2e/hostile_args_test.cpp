// Script arguments that once crashed or stalled the real program: sizes far past what OpenGL takes
// on a shader window, arrays holding NaN walked with all and foreach, and add at a position far
// below the array. Each case is a game of its own that must end by itself, with its warning and
// going on, or with its error and a crash log, and must leave the game's own files as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// A shader window as a game opens one: from GLSL text, or from a ".shader" file on the disk.
const std::string shader_window =
    "newwin('w', 64, 48, 1, 'fixed', 'stretch', '#version 150 core\\nout vec4 c; void main(){c=vec4(1);}')\n";
const std::string file_shader_window = "newwin('w', 64, 48, 1, 'fixed', 'stretch', 'flat.shader')\n";
// 2^25 texels on a side: Mesa's software driver overran its stack from this side on.
const std::string wide = "newsrf(33554432, 1, 'wide')\n";

struct hostile_case {
    const char* what;
    std::string script;
    std::string err;                 // the ERR message for a case that stops the game, else empty
    std::vector<std::string> lines;  // for a case that goes on: log lines in order, each once
};

void PrintTo(const hostile_case& c, std::ostream* out) { *out << c.what; }

const std::string no_memory = " !! srfshot() failed: could not allocate destination memory.";
const std::string add_range = " is not a number from 1 to 2147483647";

const std::vector<hostile_case>& cases() {
    static const std::vector<hostile_case> all = {
        // A shot through the shader is refused before OpenGL sees its size, as one without.
        {"shader shot at an infinite scale", shader_window + "srfshot('shot', 1/0, true)", "", {no_memory}},
        {"shader shot at the largest whole size",
         file_shader_window + "srfshot('shot', 2147483647, 2147483647, true)", "", {no_memory}},
        // Within the largest picture, but wider than OpenGL takes.
        {"shader shot wider than OpenGL takes", shader_window + "srfshot('shot', 33554432, 1, true)", "",
         {" !! Could not complete shader surfshot: framebuffer complete."}},
        {"shader shot of a target taller than OpenGL takes",
         shader_window + "newsrf(1, 33554432, 'tall') target('tall') srfshot('shot', 1, 1, true)", "",
         {" !! srfshot() failed: surface 'tall' is too big for the shader."}},
        {"shdrsrf of a surface wider than OpenGL takes", shader_window + wide + "shdrsrf('extra', 'wide')", "",
         {" !! shdrsrf() failed: surface 'wide' is too big for the shader."}},
        {"overlay wider than OpenGL takes", shader_window + wide + "winspec('overlay', 'wide', 0) flip() flip()", "",
         {" !! Overlay 'wide' is too big for the shader of window 'w': it is left out."}},
        // NaN is never equal to itself: the walk must still move past it.
        {"all over an array holding NaN",
         "local got = {} for v in all({1, 0/0, 3}) do add(got, tostr(v)) if #got > 9 then break end end\n"
         "log('R ' .. #got .. ' ' .. got[1] .. ' ' .. got[2] .. ' ' .. got[3])",
         "",
         {"  . R 3 1 nan 3"}},
        {"foreach over an array holding NaN",
         "local n = 0 foreach({0/0, 0/0, 5}, function(v) n = n + 1 if n > 9 then error('no end') end end)\n"
         "log('R ' .. n)",
         "",
         {"  . R 3"}},
        // Positions that the insert would wrap far below the array.
        {"add at NaN", "add({1, 2, 3}, 9, 0/0)", "add() failed: position nan" + add_range, {}},
        {"add at the smallest whole number", "add({1, 2, 3}, 9, -2147483648)",
         "add() failed: position -2147483648" + add_range, {}},
        {"add at 0", "add({1, 2, 3}, 9, 0)", "add() failed: position 0" + add_range, {}},
        {"add at 2^31", "add({1, 2, 3}, 9, 2^31)", "add() failed: position 2147483648" + add_range, {}},
    };
    return all;
}

// The game's own files, beside the data file, by name and content.
const std::map<std::string, std::string> game_files = {
    {"flat.shader", "#version 150 core\nout vec4 c;\nvoid main() { c = vec4(0.5); }\n"},
    {"save.txt", "level 3\n"},
};

std::map<std::string, std::string> folder(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = test::read_file(e.path());
    return files;
}

class HostileArguments : public ::testing::TestWithParam<hostile_case> {};

TEST_P(HostileArguments, EndByThemselvesAndLeaveTheGameFilesAlone) {
    const hostile_case& c = GetParam();
    const fs::path dir = test::make_temp_dir("hostile");
    ASSERT_TRUE(test::write_kwz(dir / "data.kwz", "main.lua", {{"main.lua", c.script + "\nlog('end')\nstop()\n"}}));
    for (const auto& [name, bytes] : game_files) test::write_file(dir / name, bytes);
    const auto before = folder(dir);

    const auto r = test::run_program(dir);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    const std::string text = test::read_file(dir / "log.txt");
    const auto log = test::lines(text);
    std::vector<std::string> errs;
    for (const auto& l : log)
        if (l.starts_with("ERR ")) errs.push_back(l);
    const bool reached = std::find(log.begin(), log.end(), "  . end") != log.end();

    auto after = folder(dir);
    EXPECT_EQ(after.erase("log.txt"), 1u);
    if (!c.err.empty()) {
        // Raised at the script's own line, once with its traceback and once more as the game stops.
        ASSERT_FALSE(errs.empty()) << text;
        EXPECT_NE(errs[0].find("]:1: " + c.err), std::string::npos) << text;
        EXPECT_FALSE(reached) << text;
        EXPECT_EQ(after.erase("crash_log_000.txt"), 1u);
    } else {
        EXPECT_TRUE(errs.empty()) << text;
        EXPECT_TRUE(reached) << text;
        std::string missing;
        EXPECT_TRUE(test::in_order(log, c.lines, &missing)) << missing << "\n" << text;
        for (const auto& want : c.lines) EXPECT_EQ(std::count(log.begin(), log.end(), want), 1) << want;
    }
    // No picture written and nothing of the game's changed.
    EXPECT_EQ(after, before);
    if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EachCase, HostileArguments, ::testing::ValuesIn(cases()), test::case_name());

}  // namespace

// What a failing library call does, as docs/reference.md states it, run by the real program: one
// packed game per case, since an error ends the game. An error case writes exactly its ERR line,
// with a traceback, stops the game before the next statement and leaves a crash log; a warning
// case writes its warnings, goes on and returns the value the reference names (each case logs its
// results as "R ..."). A callback's error is checked in the engine's own state below.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/window_fixture.h"
#include "input/input.h"
#include "lua/lua.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace bramo {
namespace {

struct failure_case {
    const char* what;
    std::string script;
    std::string err;                 // the whole ERR message, or empty for a case that goes on
    std::vector<std::string> lines;  // for a case that goes on: log lines in order, each a prefix
};

void PrintTo(const failure_case& c, std::ostream* out) { *out << c.what; }

const std::vector<failure_case>& cases() {
    static const std::vector<failure_case> all = {
        // Failures the reference once gave as return values.
        {"newchk, taken name", "newchk(16, 'a') newchk(16, 'a')",
         "There already exists a memory chunk with the name 'a'.", {}},
        {"delchk, chunk in use", "newchk(16, 'a') newsrf(2, 2, 's') delchk('a')",
         "Could not delete chunk 'a': its req 's_srf' is still in use.", {}},
        {"palette, unknown preset", "palette('nope')", "'nope' isn't a preset palette.", {}},
        {"palette, missing PNG", "palette('missing.png')", "Could not find 'missing.png'.", {}},
        {"newsrf, surface text without a colon", "newsrf('zz', 'p')",
         "Couldn't make surface 'p': data string is misformatted.", {}},
        {"newsrf, negative size", "newsrf(-3, 2, 'n')", "Could not create surface 'n': 4294967293 x 2 pixels is too big.",
         {}},
        {"newfnt, spec string without a bar", "newfnt('nobar')",
         "Could not create font '1' with newfnt(): data format is wrong.", {}},
        {"newfnt, named spec string without a bar", "newfnt('nobar', 'mine')",
         "Could not create font 'mine' with newfnt(): data format is wrong.", {}},
        {"newfnt, missing font file", "newfnt('missing.ttf', 8)", "Could not find 'missing.ttf'.", {}},
        {"newbnk, damaged bank text", "newbnk('b', 'zz')", "Couldn't make bank 'b': data string is misformatted.", {}},
        {"newsfx, missing file", "newsfx('missing.wav')", "Could not find 'missing.wav'.", {}},
        {"winspec, resize mode with factor 0", "newwin('w', 8, 8) winspec('smode', 'resize', 0, 0)",
         "Cannot set screen mode as 'resize' with scale of 0 or less.", {}},
        // Errors of lookups and words.
        {"font, unknown", "font('nope')", "Cannot use inexistant font 'nope'.", {}},
        {"delfnt, unknown", "delfnt('nope')", "Could not delete inexistant font 'nope'.", {}},
        {"target, unknown", "target('nope')", "Cannot target inexistant surface 'nope'.", {}},
        {"window, unknown", "window('nope')", "Window 'nope' doesn't exist.", {}},
        {"shader before any window", "shader('x.shader')", "No active window.", {}},
        {"ctrlr which without a player", "ctrlr('which')",
         "'which' specification needs a player id, its assigned controller will be returned.", {}},
        {"btn before any button", "btn('jump')", "Player 0 doesn't exist.", {}},
        {"mkdir under a file", "file('f', 'x') mkdir('f/sub')", "Could not create folder 'f/sub': Not a directory", {}},
        {"changelog, unknown version", "changelog('9.9.9')",
         "9.9.9 version could not be found in the changelog. Known versions are:", {}},
        // Warnings: the call goes on and returns.
        {"chunk, unknown", "chunk('nope') log('R ' .. chkinfo())", "",
         {" !! Attempt to use inexistant chunk 'nope'.", "  . R _bramo_"}},
        {"newsrf over a window's overlay", "newwin('w', 8, 8) newsrf(2, 2, 'o') winspec('overlay', 'o', 0)\n"
                                           "log('R [' .. newsrf(2, 2, 'o') .. ']') delsrf('o')",
         "",
         {" !! Cannot replace protected surface 'o'.", "  . R []", " !! Cannot delete protected surface 'o'."}},
        {"newsfx, not a WAV", "file('bad.wav', 'not a wav') log('R [' .. newsfx('bad.wav') .. ']')", "",
         {" !! Failed to load WAV bad.wav: ", "  . R []"}},
        {"newbnk, depth 3", "log('R ' .. tostr(newbnk('b', 2, 2, 3)))", "",
         {" !! Could not create bank 'b': depth needs to be either 1, 2 or 4.", "  . R false"}},
        {"newgif, 0 frames keeps the recording",
         "newgif(8, 8, 4) gifframe() log('R ' .. tostr(newgif(8, 8, 0)) .. ' ' .. giflen())", "",
         {" !! Couldn't make gif buffer, max frame count cannot be 0.", "  . R false 1"}},
        {"muslen, unknown", "log('R ' .. muslen('nope'))", "", {" !! Sfx 'nope' doesn't exist.", "  . R 0"}},
        {"nxtmusic, channel out of range", "log('R ' .. nxtmusic('x', 40))", "",
         {" !! nxtmusic call failed: 40 is not a valid channel.", "  . R 255"}},
        {"file, missing", "log('R ' .. tostr(file('nope.txt')))", "",
         {" !! Could not open file 'nope.txt': No such file or directory.", "  . R nil"}},
        {"rm, missing", "rm('nope') log('R on')", "",
         {" !! Couldn't remove file 'nope': No such file or directory", "  . R on"}},
        {"bank, unknown keeps the current one", "newbnk('a', 2, 2) bank('nope') log('R ' .. bank())", "",
         {" !! Bank 'nope' doesn't exist.", "  . R a"}},
        {"expbnk, unknown", "log('R [' .. expbnk('nope') .. ']')", "",
         {" !! Tried to export inexistant bank 'nope'.", "  . R []"}},
        {"inpnum, malformed id", "log('R ' .. inpnum('k:nope'))", "",
         {" !! Malformed input id 'k:nope': nope is not a known key.", "  . R 0"}},
        {"sprgrid 0 keeps the grid and spr without a sheet draws nothing",
         "sprgrid(0, 8) spr(0, 0, 0) log('R on')", "",
         {" !! sprgrid(w,h) arguments cannot be 0.", " !! Attempt to draw from inexistent spritesheet.", "  . R on"}},
        {"delsrf, unknown", "delsrf('nope') log('R on')", "",
         {" !! Could not delete inexistant surface 'nope'.", "  . R on"}},
        {"srfshot before any window", "srfshot('x.png', 1) log('R on')", "",
         {" !! srfshot() failed: no active window.", "  . R on"}},
        {"steam, init without the client library", "log('R ' .. tostr(steam('init')))", "",
         {" !! Could not initialize Steam API.", "  . R false"}},
        {"discord, id not a number", "log('R ' .. tostr(discord('init', 'abc')))", "",
         {" !! Discord application id 'abc' is not a whole number within 64 bits.", "  . R false"}},
    };
    return all;
}

struct case_result {
    bool packed = false;
    test::run_result run;
    std::vector<std::string> log;
    bool crash_log = false;
};

case_result run_case(const failure_case& c) {
    case_result out;
    const fs::path dir = test::make_temp_dir("failure");
    test::write_file(dir / "main.lua", c.script + "\nlog('end')\nstop()\n");
    out.packed = test::run_program(dir, {"data.kwz", "main.lua"}, 60000, {}, BRAMO_BINARY_DIR "/kwzpack").status == 0;
    fs::remove(dir / "main.lua");
    if (out.packed) {
        out.run = test::run_program(dir);
        out.log = test::lines(test::read_file(dir / "log.txt"));
        out.crash_log = fs::exists(dir / "crash_log_000.txt");
    }
    fs::remove_all(dir);
    return out;
}

// One test per case, which ctest runs side by side; named after the case.
class ReferenceFailures : public ::testing::TestWithParam<failure_case> {};

TEST_P(ReferenceFailures, StopsTheGameOrWarnsAndReturns) {
    const failure_case& c = GetParam();
    const case_result r = run_case(c);
    ASSERT_TRUE(r.packed);
    ASSERT_FALSE(r.run.timed_out);
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.err.find("Sanitizer"), std::string::npos) << r.run.err;
    EXPECT_EQ(r.run.err.find("runtime error"), std::string::npos) << r.run.err;
    std::string log;
    for (const auto& l : r.log) log += l + "\n";
    std::vector<size_t> errs;
    for (size_t k = 0; k < r.log.size(); ++k)
        if (r.log[k].starts_with("ERR ")) errs.push_back(k);
    const bool reached = std::find(r.log.begin(), r.log.end(), "  . end") != r.log.end();
    if (!c.err.empty()) {
        ASSERT_EQ(errs.size(), 1u) << log;
        EXPECT_EQ(r.log[errs[0]], "ERR " + c.err) << log;
        // The traceback follows after the blank line (or two, for a message ending in a line feed).
        const auto from = r.log.begin() + static_cast<std::ptrdiff_t>(errs[0]);
        const auto until = r.log.end() - from > 4 ? from + 4 : r.log.end();
        EXPECT_NE(std::find(from, until, "Stack traceback: "), until) << log;
        EXPECT_FALSE(reached) << log;
        EXPECT_TRUE(r.crash_log);
    } else {
        EXPECT_TRUE(errs.empty()) << log;
        EXPECT_TRUE(reached) << log;
        EXPECT_FALSE(r.crash_log);
        // The wanted lines in order, each the start of a log line.
        size_t at = 0;
        for (const std::string& want : c.lines) {
            while (at < r.log.size() && !r.log[at].starts_with(want)) ++at;
            EXPECT_LT(at, r.log.size()) << "missing in order: " << want << "\n" << log;
            if (at < r.log.size()) ++at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachCase, ReferenceFailures, ::testing::ValuesIn(cases()), test::case_name());

// An error inside a function the engine calls back is written with its message alone, without a
// traceback; one that a library function reports there leaves the function running to its end.
class CallbackFailure : public test::WinWithLua {
protected:
    void SetUp() override {
        WinWithLua::SetUp();
        test::logged([] { input::init_input(); });
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        test::logged([] { input::shutdown_input(); });
        WinWithLua::TearDown();
    }
    static std::vector<std::string> typed(const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, t, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
        return test::logged([] { input::update_input(); });
    }
};

TEST_F(CallbackFailure, ErrorsInsideTxtinpHaveNoTracebackAndLibraryErrorsDoNotUnwind) {
    run("txtinp(function(t) error('bad ' .. t, 0) end)");
    auto log = typed("q");
    auto err = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("ERR "); });
    ASSERT_NE(err, log.end());
    EXPECT_EQ(*err, "ERR bad q");
    const auto traceback = [](const std::string& l) { return l.find("traceback") != std::string::npos; };
    EXPECT_EQ(std::count_if(log.begin(), log.end(), traceback), 0);

    run("txtinp(function(t) newchk(1, 'dup') newchk(1, 'dup') went_on = t end)");
    log = typed("z");
    EXPECT_EQ(std::count(log.begin(), log.end(), "ERR There already exists a memory chunk with the name 'dup'."), 1);
    EXPECT_TRUE(holds("went_on == 'z'"));
    test::logged([] { lua::do_lua("delchk('dup')"); });
}

}  // namespace
}  // namespace bramo

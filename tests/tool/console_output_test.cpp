// Developer console: opening and closing, the logo and banner, word wrapping, scrolling, colours,
// separator rows, the closed console, and a console whose window or chunk a script deleted.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "input/input.h"
#include "lua/lua.h"
#include "tool/console_fixture.h"

using namespace bramo;
using test::logged;

namespace {

class Console : public test::ConsoleBase {};

bool has(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

const std::string EMPTY_LINE = [] {
    std::string out;
    for (int r = 0; r < 12; ++r) out += (r ? "/" : "") + std::string(192, '.');
    return out;
}();

}  // namespace

TEST_F(Console, OpensWithItsWindowLogoBannerAndSeparator) {
    const auto log = open();
    ASSERT_TRUE(tool::console_open());
    EXPECT_TRUE(has(log, "  . Created new window 'bramo_console'."));
    gfx::window_t* w = win("bramo_console");
    ASSERT_NE(w, nullptr);
    int ww = 0, wh = 0;
    native_size(w, &ww, &wh);
    EXPECT_EQ(ww, 384);
    EXPECT_EQ(wh, 768);
    EXPECT_STREQ(SDL_GetWindowTitle(w->sdl_window), "BRAMO");
    EXPECT_TRUE(w->keep);
    EXPECT_EQ(w->winmode, gfx::winmode_e::resize);
    EXPECT_EQ(w->scrmode, 5);
    EXPECT_EQ(w->on_close, tool::_shutdown_console);
    EXPECT_EQ(w->screen->chunk, "__bramo_console");
    EXPECT_EQ(w->screen->addr, 0);
    // The console draws through a record of its own; scripts go on with record 0.
    EXPECT_EQ(__state, &state::__states[0]);
    ASSERT_NE(tool::__csl_state, 0);
    const state::state_t& own = state::__states[tool::__csl_state];
    EXPECT_EQ(own.window, w);
    EXPECT_EQ(own.target, w->screen);
    EXPECT_EQ(own.chunk, memory::__chunks.at("__bramo_console").get());
    EXPECT_NE(state::__states[0].chunk, own.chunk);
    // Three presentations, each followed by a pause of 0.05 seconds.
    EXPECT_EQ(test::fake_clock::waits, (std::vector<u32>{50, 50, 50}));

    // The logo's 192 x 19 pixels from byte 770 on, as its hex text gives them.
    const std::string& logo = tool::_logo_hex();
    ASSERT_EQ(logo.size(), 7296u);
    const u8* px = screen();
    for (u32 i = 0; i < 192 * 19; ++i) {
        const u8 want = static_cast<u8>(std::stoi(logo.substr(i * 2, 2), nullptr, 16));
        ASSERT_EQ(px[770 + i], want) << "logo pixel " << i;
        ASSERT_TRUE(want == 0 || want == 28 || want == 33) << "logo pixel " << i;
    }
    EXPECT_NE(std::count(logo.begin(), logo.end(), '2'), 0);  // it is not blank

    EXPECT_EQ(band(28), expect_line("BRAMO\xFF v0.0.6"));
    EXPECT_EQ(band(40), expect_line("Type help for help."));
    EXPECT_EQ(band(52), expect_line(std::string(32, ':'), 0));
    EXPECT_EQ(tool::__cursor_y, 64);
    EXPECT_EQ(band(64), EMPTY_LINE);
}

TEST_F(Console, ScreenIsClearedBeforeTheLogo) {
    // Bytes left in the chunk (here by a chunk of that name made beforehand) do not show through.
    logged([] {
        memory::newchk(192 * 384, "__bramo_console");
        memory::wipe(0x55);
        memory::chunk("_bramo_");
    });
    open();
    ASSERT_TRUE(tool::console_open());
    const u8* px = screen();
    EXPECT_EQ(std::count(px, px + 192 * 384, 0x55), 0);
}

TEST_F(Console, WrapsBreaksAndAdvancesLines) {
    open();
    const std::string a20(20, 'a'), b20(20, 'b'), w40 = std::string(31, 'x') + std::string(9, 'y');
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"hello", {"hello"}},
        // A word longer than a line breaks after its 31st character.
        {w40, {std::string(31, 'x'), std::string(9, 'y')}},
        // A break inside the second word moves all of it down and drops the blank.
        {a20 + " " + b20, {a20, b20}},
        {"a\n", {"a", ""}},
        {"one\ntwo", {"one", "two"}},
        {"\n\n", {"", "", ""}},
        // Exactly 31 characters fit; the blank that ends a full line is dropped.
        {std::string(31, 'c') + " d", {std::string(31, 'c'), "d"}},
    };
    for (const auto& c : cases) {
        tool::__cursor_y = 64;
        logged([&] { tool::console_print(c.text, nullptr); });
        int y = 64;
        for (const std::string& line : c.lines) {
            EXPECT_EQ(band(y), expect_line(line)) << "'" << c.text << "' line at " << y;
            y += 12;
        }
        EXPECT_EQ(tool::__cursor_y, y) << "'" << c.text << "'";
        EXPECT_EQ(band(y), EMPTY_LINE) << "'" << c.text << "'";
    }
}

TEST_F(Console, ScrollsAtTheBottomWithIndexZeroComingIn) {
    open();
    // Grey, black, white: the background is index 1, the text index 2, scrolled-in rows index 0.
    const u32 three[] = {0x808080, 0x000000, 0xFFFFFF};
    logged([&] { gfx::palette(three, 3); });
    tool::console_print("line 0", nullptr);
    // Lines are cleared to the darkest index before they are drawn.
    EXPECT_EQ(band(64, 2, 1), expect_line("line 0"));
    for (int i = 1; i < 40; ++i) tool::console_print("line " + std::to_string(i), nullptr);
    EXPECT_EQ(tool::__cursor_y, 384);
    // The last line sits on the bottom 12 rows; its background came in as index 0.
    EXPECT_EQ(band(372, 2, 0), expect_line("line 39"));
    // Rows cleared to the darkest index before a partial scroll stay in the background above.
    const auto text_of = [](std::string b) {
        std::replace(b.begin(), b.end(), '1', '.');
        return b;
    };
    EXPECT_EQ(text_of(band(360, 2, 0)), expect_line("line 38"));
    // The next print scrolls again instead of drawing below the screen.
    tool::console_print("last", nullptr);
    EXPECT_EQ(tool::__cursor_y, 384);
    EXPECT_EQ(text_of(band(360, 2, 0)), expect_line("line 39"));
    // The whole bottom line came in as index 0.
    EXPECT_EQ(band(372, 2, 0), expect_line("last"));
}

TEST_F(Console, OldTextFollowsTheBrightestColour) {
    open();
    tool::console_print("old", nullptr);
    // Black, red, white, blue: white is now index 2.
    const u32 four[] = {0x000000, 0xFF0000, 0xFFFFFF, 0x0000FF};
    logged([&] { gfx::palette(four, 4); });
    tool::console_print("new", nullptr);
    EXPECT_EQ(band(64, 2, 0), expect_line("old"));
    EXPECT_EQ(band(76, 2, 0), expect_line("new"));
    EXPECT_EQ(band(28, 2, 0), expect_line("BRAMO\xFF v0.0.6"));
    const u8* px = screen();
    EXPECT_EQ(std::count(px, px + 192 * 384, 33), 0);
    EXPECT_EQ(tool::__lwhite, 2);
}

TEST_F(Console, SeparatorRowsRepeatTheirPattern) {
    open();
    tool::console_print("text", "--");
    EXPECT_EQ(band(64), expect_line(std::string(32, '-'), 0));
    EXPECT_EQ(band(76), expect_line("text"));
    EXPECT_EQ(tool::__cursor_y, 88);
    tool::console_print(std::string("t"), "<>");
    std::string pattern;
    for (int i = 0; i < 16; ++i) pattern += "<>";
    EXPECT_EQ(band(88), expect_line(pattern, 0));
    // An empty pattern draws an empty row and still moves on.
    tool::console_print("u", "");
    EXPECT_EQ(band(112), EMPTY_LINE);
    EXPECT_EQ(band(124), expect_line("u"));
}

TEST_F(Console, EveryEntryPointDoesNothingWhileClosed) {
    const auto check = [&](const char* when) {
        const size_t chunks = memory::__chunks.size();
        const auto log = logged([] {
            tool::console_print("x", "--");
            tool::console_print(std::string("x"), nullptr);
            tool::console_raise();
            tool::console_input("typed");
            tool::update_console();
            tool::shutdown_console();
        });
        EXPECT_TRUE(log.empty()) << when;
        EXPECT_FALSE(tool::console_open()) << when;
        EXPECT_EQ(win("bramo_console"), nullptr) << when;
        EXPECT_EQ(memory::__chunks.size(), chunks) << when;
        EXPECT_FALSE(input::quitting()) << when;
        EXPECT_EQ(tool::__cur_line, "") << when;
        EXPECT_EQ(__state, &state::__states[0]) << when;
    };
    check("before opening");
    open();
    logged([] { tool::shutdown_console(); });
    input::reset_input();
    check("after closing");
}

TEST_F(Console, ClosingSaysGoodbyeDeletesWindowAndChunkAndQuits) {
    open();
    static std::string seen;
    seen.clear();
    gfx::__before_present = [](gfx::window_t* w) {
        // The farewell is on the screen when it is presented for the last time.
        if (w->name == "bramo_console") seen = band(64);
    };
    const auto log = logged([] { tool::shutdown_console(); });
    gfx::__before_present = nullptr;
    EXPECT_EQ(seen, expect_line("Good bye! :)"));
    EXPECT_TRUE(test::in_order(log, {"  . Deleting window 'bramo_console'.", "  . Console was shut down."}));
    EXPECT_FALSE(tool::console_open());
    EXPECT_EQ(win("bramo_console"), nullptr);
    EXPECT_EQ(memory::__chunks.count("__bramo_console"), 0u);
    EXPECT_TRUE(input::quitting());
    EXPECT_EQ(__state, &state::__states[0]);
    // It opens again, in the record it had.
    const u8 record = tool::__csl_state;
    input::reset_input();
    open();
    EXPECT_TRUE(tool::console_open());
    EXPECT_EQ(tool::__csl_state, record);
    EXPECT_EQ(band(28), expect_line("BRAMO\xFF v0.0.6"));
}

TEST_F(Console, ClosingItsWindowClosesTheConsole) {
    ASSERT_TRUE(make("game", 64, 64));
    open();
    const auto log = user(win("bramo_console"), SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(has(log, "  . Console was shut down."));
    EXPECT_FALSE(tool::console_open());
    EXPECT_EQ(win("bramo_console"), nullptr);
    EXPECT_NE(win("game"), nullptr);
    EXPECT_EQ(memory::__chunks.count("__bramo_console"), 0u);
    EXPECT_TRUE(input::quitting());
}

TEST_F(Console, SecondOpeningWhileOpenDoesNothing) {
    open();
    gfx::window_t* w = win("bramo_console");
    tool::console_print("kept", nullptr);
    const u8 record = tool::__csl_state;
    const auto log = open();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(win("bramo_console"), w);
    EXPECT_EQ(tool::__csl_state, record);
    EXPECT_EQ(std::count(std::begin(state::__taken), std::end(state::__taken), true), 2);
    EXPECT_EQ(band(64), expect_line("kept"));
}

TEST_F(Console, FailedWindowLeavesRecordZeroCurrentAndQuits) {
    // No chunk can grow, so the window's screen cannot be had.
    memory::_set_allocator([](std::size_t n) { return std::calloc(1, n); },
                           [](void*, std::size_t) -> void* { return nullptr; });
    open();
    memory::_set_allocator(nullptr, nullptr);
    EXPECT_FALSE(tool::console_open());
    EXPECT_EQ(win("bramo_console"), nullptr);
    EXPECT_EQ(__state, &state::__states[0]);
    EXPECT_EQ(state::__states[0].chunk, memory::__chunks.at("_bramo_").get());
    EXPECT_TRUE(input::quitting());
}

TEST_F(Console, AllRecordsTakenLeavesTheConsoleClosed) {
    logged([] {
        while (std::count(std::begin(state::__taken), std::end(state::__taken), false) > 0) state::newstate();
        state::state(0);
    });
    const auto log = open();
    EXPECT_TRUE(has(log, " !! All 8 available concurrent states are already in use."));
    EXPECT_FALSE(tool::console_open());
    EXPECT_EQ(__state, &state::__states[0]);
    EXPECT_EQ(state::__states[0].window, nullptr);
    EXPECT_TRUE(input::quitting());
}

TEST_F(Console, DeletedWindowOrChunkIsNeverReached) {
    ASSERT_TRUE(make("game", 64, 64));
    logged([] { memory::newchk(64 * 64, "game_chunk"); });
    open();
    // A script deletes the console's window, then its chunk, and draws on.
    logged([] { gfx::delwin("bramo_console"); });
    state::state_t& own = state::__states[tool::__csl_state];
    EXPECT_EQ(own.window, win("game"));  // the record was moved to another window
    gfx::window_t* game = win("game");
    const std::string before = test::Gfx::picture(game->screen);
    const std::string game_bytes = memory::read(0, 0, false);
    auto log = logged([] {
        tool::console_print("into the void", "--");
        tool::console_raise();
        tool::update_console();
        tool::console_input("x");
    });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(test::Gfx::picture(game->screen), before);
    EXPECT_EQ(__state, &state::__states[0]);
    logged([] { memory::delchk("__bramo_console"); });
    EXPECT_EQ(memory::__chunks.count("__bramo_console"), 0u);
    // A script's own window and chunk of the same names are not the console's.
    logged([] {
        ASSERT_TRUE(gfx::newwin("bramo_console", 32, 32, 1.0, "fixed", "fixed", -1, false));
        memory::newchk(8, "__bramo_console");
        state::state(0);
    });
    gfx::window_t* impostor = win("bramo_console");
    const std::string impostor_px = test::Gfx::picture(impostor->screen);
    log = logged([] { tool::console_print("still nothing", nullptr); });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(test::Gfx::picture(impostor->screen), impostor_px);
    EXPECT_EQ(test::Gfx::picture(game->screen), before);
    log = logged([] { tool::shutdown_console(); });
    EXPECT_EQ(log, (std::vector<std::string>{"  . Console was shut down.", "  . Quitting required."}));
    EXPECT_EQ(win("bramo_console"), impostor);
    EXPECT_EQ(memory::__chunks.count("__bramo_console"), 1u);
    EXPECT_FALSE(tool::console_open());
}

// A new window may land where a deleted one was: the console knows its window by id, not by
// address. Here a script makes a window of the console's name in the console's own record and
// chunk, and the console is handed that window's address as the one it remembers, as an allocator
// that reuses the address would leave it: it neither draws there nor deletes it.
TEST_F(Console, AWindowAtTheAddressOfItsDeletedOneIsNotTheConsoles) {
    ASSERT_TRUE(make("game", 64, 64));
    open();
    logged([] {
        gfx::delwin("bramo_console");
        state::state(tool::__csl_state);
        gfx::newwin("bramo_console", 32, 32, 1.0, "fixed", "fixed", -1, false);
        state::state(0);
    });
    gfx::window_t* impostor = win("bramo_console");
    ASSERT_NE(impostor, nullptr);
    tool::__win = impostor;
    // Everything the console checks but the id is its own again.
    const state::state_t& own = state::__states[tool::__csl_state];
    ASSERT_EQ(own.window, impostor);
    ASSERT_EQ(own.target, impostor->screen);
    ASSERT_EQ(impostor->screen->chunk, tool::CONSOLE_CHUNK);
    std::memset(gfx::_srfpixels(impostor->screen), 5, 32 * 32);
    const std::string impostor_px = test::Gfx::picture(impostor->screen);

    auto log = logged([] {
        tool::console_print("not here", "--");
        tool::console_input("x");
        tool::update_console();
    });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(test::Gfx::picture(impostor->screen), impostor_px);
    EXPECT_EQ(__state, &state::__states[0]);

    log = logged([] { tool::shutdown_console(); });
    EXPECT_FALSE(has(log, "  . Deleting window 'bramo_console'."));
    EXPECT_FALSE(tool::console_open());
    ASSERT_EQ(win("bramo_console"), impostor);
    EXPECT_EQ(test::Gfx::picture(impostor->screen), impostor_px);
}

TEST_F(Console, PrintingReenteredWhileDrawingIsDropped) {
    // A report reaching the console while it draws (here from inside its own presentation)
    // prints nothing and leaves the layout and record as they were.
    gfx::__before_present = [](gfx::window_t*) {
        debug::r_log("nested");
        tool::console_print("nested print", "--");
    };
    const auto log = open();
    gfx::__before_present = nullptr;
    EXPECT_TRUE(tool::console_open());
    EXPECT_EQ(tool::__cursor_y, 64);
    EXPECT_EQ(band(40), expect_line("Type help for help."));
    EXPECT_EQ(__state, &state::__states[0]);
}

TEST_F(Console, ShowsRunningAndStoppedAndKeepsRunningAfterAFailedCompile) {
    open();
    // A main script that cannot be found is reported on the open console, and the program
    // waits for the next command instead of quitting.
    lua::load("not_there");
    auto log = logged([] { lua::run(); });
    EXPECT_TRUE(has(log, "ERR Could not find 'not_there.lua'."));
    EXPECT_FALSE(input::quitting());
    ASSERT_TRUE(tool::console_open());
    EXPECT_EQ(band(64), expect_line("Running..."));
    EXPECT_EQ(band(76), expect_line("Could not find 'not_there.lua'."));
    // A stopped game shows "Stopped." after what it printed.
    const int y = tool::__cursor_y;
    lua::__running = true;
    logged([] { lua::stop(false); });
    EXPECT_EQ(band(y), expect_line("Stopped."));
    EXPECT_TRUE(input::quitting());
    EXPECT_EQ(__state, &state::__states[0]);
}

TEST_F(Console, FailedCompileWithTheConsoleClosedRequestsQuitting) {
    lua::load("not_there");
    const auto log = logged([] { lua::run(); });
    EXPECT_TRUE(has(log, "ERR Could not find 'not_there.lua'."));
    EXPECT_TRUE(input::quitting());
}

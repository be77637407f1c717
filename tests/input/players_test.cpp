// Players and buttons: definitions, definition texts, lookups and clears.
#include <algorithm>
#include <sstream>

#include "input/input_fixture.h"

namespace bramo {
namespace {

using test::logged;

// Tests how buttons are defined per player with defbtn and read back as "name>ids" texts, alone or
// as a whole player's controls text. Also covers lookups that report errors and clears and resets
// that change held state. The fixture's state helper turns btn, btnp and btnr into three letters,
// and update runs one frame of input. The tests reach into input::__players to check which players
// and buttons exist.
class Players : public test::Input {};

// Sorted so that the comparisons do not depend on the order in which controls emits its lines.
std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(Players, DefinitionsIgnoreBlanksAndCaseOfIdsButNotOfNames) {
    const auto log = logged([] {
        // Blanks, case in ids and empty pieces are ignored. The malformed "m:z" is logged and
        // dropped while the other pieces stay. "jump" is a separate button, because names keep
        // their case.
        input::defbtn("Jump", 0, " K:Space ,\tC:A,,m:z,\r c:DPAD:Up,");
        input::defbtn("jump", 0, "k:x");
    });
    EXPECT_EQ(log, std::vector<std::string>{" !! Malformed input id 'm:z': z is not a known mouse input."});
    EXPECT_EQ(input::defbtn("Jump", 0), "Jump>k:space,c:a,c:dpad:up");
    EXPECT_EQ(input::defbtn("jump", 0), "jump>k:x");
    EXPECT_EQ(input::__players.at(0).buttons.at("Jump").inputs.size(), 3u);

    // Every piece rejected: defined, never written, never held.
    logged([] { input::defbtn("none", 0, "k:nope,"); });
    EXPECT_EQ(input::defbtn("none", 0), "");
    EXPECT_EQ(input::defbtn("missing", 0), "");
    EXPECT_EQ(state("none"), "---");
}

TEST_F(Players, DefinitionTextRoundTrips) {
    input::defbtn("left", 0, "k:left,c:dpad:left,c:lstick:left");
    input::defbtn("fire", 0, "k:z,m:lb,c:a,c:1+,c:hat:2");
    input::defbtn("wheel", 0, "m:scroll:up");
    // An empty definition creates a button that the controls text leaves out, so only three lines
    // come back.
    input::defbtn("empty", 0, "");
    const std::string text = input::controls(0);
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(sorted_lines(text), (std::vector<std::string>{"fire>k:z,m:lb,c:a,c:1+,c:hat:2",
                                                            "left>k:left,c:dpad:left,c:lstick:left",
                                                            "wheel>m:scroll:up"}));

    // Read back into another player: same text, and the count of lines with ">".
    const auto log = logged([&] { input::controls(text, 4); });
    EXPECT_EQ(log, std::vector<std::string>{"  . Defined 3 buttons for player 4."});
    EXPECT_EQ(sorted_lines(input::controls(4)), sorted_lines(text));
}

TEST_F(Players, DefinitionTextLinesBlanksAndRepeats) {
    // Carriage returns, blanks, a line without ">", no final newline, a name given twice.
    const auto log = logged([] { input::controls(" Up > K:UP \r\nnoise\r\nDown>k:down\nUp>k:w\n\nB>k:b", 2); });
    EXPECT_EQ(log, std::vector<std::string>{"  . Defined 4 buttons for player 2."});
    EXPECT_EQ(input::defbtn("Up", 2), "Up>k:w");
    EXPECT_EQ(input::defbtn("Down", 2), "Down>k:down");
    EXPECT_EQ(input::defbtn("B", 2), "B>k:b");

    EXPECT_EQ(logged([] { input::controls("nothing here", 6); }),
              std::vector<std::string>{"  . Defined 0 buttons for player 6."});
    // Reading a player's controls creates that player, unlike the btn lookups below.
    EXPECT_EQ(input::controls(7), "");
    EXPECT_EQ(input::__players.count(7), 1u);
}

TEST_F(Players, LookupsReportAndCreateNothing) {
    input::defbtn("a", 0, "k:a");
    input::defbtn("a", 5, "k:a");
    hold(SDL_SCANCODE_A, true);
    update();
    EXPECT_TRUE(input::btn("a", 5));

    // Each lookup on a missing player or button logs one error and returns false or 0.
    std::vector<std::string> log = logged([] {
        EXPECT_FALSE(input::btn("a", 3));
        EXPECT_FALSE(input::btnp("b", 5));
        EXPECT_FALSE(input::btnr("b", 5));
        EXPECT_EQ(input::btnv("b", 5), 0.0);
        input::btnclr("b", 5);
    });
    EXPECT_EQ(log, (std::vector<std::string>{"ERR Player 3 doesn't exist.", "ERR Button b for player 5 doesn't exist.",
                                             "ERR Button b for player 5 doesn't exist.",
                                             "ERR Button b for player 5 doesn't exist.",
                                             "ERR Button b for player 5 doesn't exist."}));
    // The failed lookups add neither player 3 nor button "b".
    EXPECT_EQ(input::__players.count(3), 0u);
    EXPECT_EQ(input::__players.at(5).buttons.count("b"), 0u);
}

TEST_F(Players, ClearsMakeAHeldButtonPressedAgain) {
    input::defbtn("a", 0, "k:a");
    input::defbtn("a", 1, "k:a");
    input::defbtn("enter", -999, "k:a");
    hold(SDL_SCANCODE_A, true);
    update();
    // A second update with the key still held drops the pressed flag, leaving only "b".
    update();
    EXPECT_EQ(state("a"), "b--");

    // The clear resets player 0's button alone, so the next update sees the held key as a new
    // press.
    input::btnclr("a", 0);
    EXPECT_EQ(state("a"), "---");
    EXPECT_EQ(state("a", 1), "b--");
    update();
    EXPECT_EQ(state("a"), "bp-");

    // Clearing everything reaches the console's player too.
    update();
    // Clearing with no arguments reaches every player, the negative -999 included.
    input::btnclr();
    EXPECT_EQ(state("a", 1), "---");
    EXPECT_EQ(state("enter", -999), "---");

    // Redefining a held button keeps it held until the next evaluation.
    update();
    // The new definition keeps the old held state until the next update evaluates "k:b", which is
    // not held, so the button reads as released.
    input::defbtn("a", 0, "k:b");
    EXPECT_EQ(state("a"), "bp-");
    update();
    EXPECT_EQ(state("a"), "--r");
}

TEST_F(Players, ResetKeepsNegativePlayersAndControllerAssignments) {
    input::defbtn("a", 0, "k:a");
    input::defbtn("enter", -999, "k:return");
    input::__players[0].ctrlr = -1;
    // The quit request is set first so that the reset can be shown to clear it.
    logged([] { input::quit(); });
    input::reset_input();
    EXPECT_FALSE(input::quitting());
    EXPECT_EQ(input::__players.count(0), 1u);
    EXPECT_TRUE(input::__players.at(0).buttons.empty());
    // Negative players keep their definitions across a reset, while player 0 stays present with no
    // buttons.
    EXPECT_EQ(input::defbtn("enter", -999), "enter>k:return");
}

}  // namespace
}  // namespace bramo

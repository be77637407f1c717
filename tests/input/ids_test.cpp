// Input ids: parsing, rendering, the packed form and the text cleaner.
#include <SDL.h>

#include "input/input_fixture.h"

namespace bramo {
namespace {

using test::logged;

// Tests how input id texts convert to a type and id pair and back, the packed 32-bit form, the
// text cleaner and the name tables. Each parse runs inside logged, which collects the log lines
// written meanwhile. A malformed id must log exactly one warning and give type 0, id 0. The packed
// form keeps the type in the top four bits and the low 28 bits of the id below it: "m:scroll:up"
// has type 3 and id 263 (0x107), which packs to 0x30000107.
class Ids : public test::Input {};

// Puts the element in bits 16 and up and sets bit 27, for example named(10) = 0xA0000 | 0x8000000
// = 0x80A0000.
constexpr i32 named(i32 element) { return (element << 16) | 0x8000000; }

TEST_F(Ids, CanonicalTextsParseAndRenderBack) {
    struct Case {
        const char* text;
        i32 type;
        i32 id;
        const char* rendered;
    };
    // Short spellings such as "m:scrollup" and "c:dpadup" parse to the same id as the colon form
    // and render in the colon form. Text after an axis sign ("c:3+x") or a hat number
    // ("c:hat:5up") is dropped without a warning. A minus axis sets 0x100, so "c:3-" is 0x103.
    const Case cases[] = {
        {"k:space", 1, SDL_SCANCODE_SPACE, "k:space"},
        {"k:a", 1, SDL_SCANCODE_A, "k:a"},
        {"k:kp_enter", 1, SDL_SCANCODE_KP_ENTER, "k:kp_enter"},
        {"k:apostrophe", 1, SDL_SCANCODE_APOSTROPHE, "k:apostrophe"},
        {"k:anypress", 1, 65, "k:anypress"},
        {"m:x", 2, 0, "m:x"},
        {"m:dy", 2, 3, "m:dy"},
        {"m:lb", 3, 1, "m:lb"},
        {"m:xb2", 3, 5, "m:xb2"},
        {"m:scroll:up", 3, 263, "m:scroll:up"},
        {"m:scrollup", 3, 263, "m:scroll:up"},
        {"m:scroll:right", 3, 6, "m:scroll:right"},
        {"c:a", 4, named(0), "c:a"},
        {"c:rshoulder", 4, named(10), "c:rshoulder"},
        {"c:dpad:up", 4, 0x80B0000, "c:dpad:up"},
        {"c:dpadup", 4, 0x80B0000, "c:dpad:up"},
        {"c:lstick:left", 5, 0x9000000, "c:lstick:left"},
        {"c:rstick:down", 5, named(3), "c:rstick:down"},
        {"c:ltrigger", 5, named(4), "c:ltrigger"},
        {"c:3", 4, 3, "c:3"},
        {"c:65535", 4, 65535, "c:65535"},
        {"c:3+", 5, 3, "c:3+"},
        {"c:3-", 5, 0x103, "c:3-"},
        {"c:3+x", 5, 3, "c:3+"},
        {"c:hat:17", 6, 17, "c:hat:17"},
        {"c:hat:5up", 6, 5, "c:hat:5"},
        // Packed numbers: a named pad button, and one without a text.
        {"1207959552", 4, 0x8000000, "c:a"},
        {"7", 0, 7, ""},
    };
    for (const Case& c : cases) {
        input::input_t in{};
        // An empty log shows the text was accepted without a warning.
        const auto log = logged([&] { in = input::_str2input(c.text); });
        EXPECT_TRUE(log.empty()) << c.text;
        EXPECT_EQ(in.type, c.type) << c.text;
        EXPECT_EQ(in.id, c.id) << c.text;
        // The rendered text is compared too, so every case is also checked in the opposite
        // direction.
        EXPECT_EQ(input::_input2str(in), c.rendered) << c.text;
    }
}

TEST_F(Ids, MalformedIdsGiveOneWarningAndTheNoneInput) {
    // The tail of the warning used for any text whose prefix or shape is wrong.
    const std::string shape = "must be '[k/m/c]:[key/button/[axis:direction]]'.";
    // Parsing is case-sensitive, so "K:space" and "k:Space" both fail. Lowering the case is left
    // to _makesafe_str.
    const std::pair<const char*, std::string> cases[] = {
        {"K:space", shape},
        {"x:a", shape},
        {"ka", shape},
        {"k", shape},
        {"12a", shape},
        {"k:Space", "Space is not a known key."},
        {"k:", " is not a known key."},
        {"m:scroll:lb", "lb should be either left, right, up or down."},
        {"m:x:up", "x is not a known directional mouse input."},
        {"m:z", "z is not a known mouse input."},
        {"c:lstickleft", "lstickleft is not a known controller button."},
        {"c:ltrigger:up", "ltrigger is not a known stick or dpad."},
        {"c:lstick:in", "in should be either left, right, up or down."},
        {"c:dpad:in", "in should be either left, right, up or down."},
        {"c:3x", "3x is not a known controller button."},
        {"c:hat:", "bad hat id, should be a number."},
        {"c:hat:up", "bad hat id, should be a number."},
    };
    for (const auto& [text, why] : cases) {
        // The input starts as {1, 1} so that the checks prove a failed parse writes the none input
        // instead of leaving the old value in place.
        input::input_t in{1, 1};
        const auto log = logged([&] { in = input::_str2input(text); });
        ASSERT_EQ(log.size(), 1u) << text;
        EXPECT_EQ(log[0], " !! Malformed input id '" + std::string(text) + "': " + why);
        EXPECT_EQ(in.type, 0) << text;
        EXPECT_EQ(in.id, 0) << text;
    }
}

// Text that is empty or beyond the signed 32-bit range gives the none input and logs nothing.
TEST_F(Ids, NumbersNeverThrowAndHoldAtTheirLimits) {
    // Beyond the signed range: the none input, quietly.
    for (const char* text : {"", "2147483648", "99999999999999999999999"}) {
        input::input_t in{1, 1};
        EXPECT_TRUE(logged([&] { in = input::_str2input(text); }).empty()) << text;
        EXPECT_EQ(in.type, 0) << text;
        EXPECT_EQ(in.id, 0) << text;
    }
    // A huge raw element is held at the limit rather than wrapped.
    EXPECT_EQ(input::_str2input("c:hat:99999999999").id, 2147483647);
    // The element is held at the int32 minimum (0x80000000), and the trailing minus still ORs in
    // 0x100.
    EXPECT_EQ(input::_str2input("c:-99999999999-").id, static_cast<i32>(0x80000000u | 0x100u));
}

TEST_F(Ids, InpnumPacksTypeAndLowIdBits) {
    EXPECT_EQ(input::inpnum("c:a"), 0x48000000);
    EXPECT_EQ(input::inpnum("k:anypress"), 0x10000041);
    EXPECT_EQ(input::inpnum("m:scroll:up"), 0x30000107);
    EXPECT_EQ(input::inpnum("c:3-"), 0x50000103);
    // Empty text, a number out of range and a malformed id all pack to 0. The malformed id also
    // logs, so logged absorbs that line.
    EXPECT_EQ(input::inpnum(""), 0);
    EXPECT_EQ(input::inpnum("2147483648"), 0);
    logged([] { EXPECT_EQ(input::inpnum("m:z"), 0); });
    // inpnum does not clean its text.
    logged([] { EXPECT_EQ(input::inpnum(" k:a"), 0); });

    // Named ids survive the packed form; other high bits are lost.
    const input::input_t back = input::_int2input(input::_input2int({5, named(257)}));
    EXPECT_EQ(back.type, 5);
    EXPECT_EQ(back.id, named(257));
    // An id of -1 keeps only its low 28 bits, 0x0FFFFFFF, below type 4.
    EXPECT_EQ(input::_input2int({4, -1}), 0x4FFFFFFFu);
    // All four top bits set decode as type 15, which no parse produces.
    const input::input_t high = input::_int2input(0xF0000001u);
    EXPECT_EQ(high.type, 15);
    EXPECT_EQ(high.id, 1);
}

TEST_F(Ids, RenderingOfIdsWithoutNames) {
    struct Case {
        input::input_t in;
        std::string text;
    };
    // Unknown named ids fall back in different ways by type. Hat type 6 gives the bare "c:",
    // button type 4 gives the decimal id, and axis type 5 gives "c:0+". Unknown mouse ids give
    // "m:". Types 0, 7 and -1 render empty.
    const Case cases[] = {
        {{5, named(257)}, "c:lstick:up"},
        {{5, 0x103}, "c:3-"},
        {{6, 0x80B0000 | 0x11}, "c:dpad:up"},  // a d-pad element bound to a hat keeps its form
        {{6, named(200)}, "c:"},
        {{4, named(200)}, "c:" + std::to_string(named(200))},
        {{5, named(300)}, "c:0+"},
        {{2, 9}, "m:"},
        {{3, 99}, "m:"},
        {{0, 7}, ""},
        {{7, 1}, ""},
        {{-1, 1}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(input::_input2str(c.in), c.text) << c.in.type << "/" << c.in.id;
}

TEST(IdText, MakesafeRemovesBlanksAndOptionallyLowersCase) {
    std::string t = " Jump >\tK:Space,\r\nC:A ";
    // With true, spaces, tabs and carriage returns go, newlines stay, and the text is lowered.
    input::_makesafe_str(t, true);
    EXPECT_EQ(t, "jump>k:space,\nc:a");
    t = " Jump >\tK:Space\r\n";
    input::_makesafe_str(t, false);
    EXPECT_EQ(t, "Jump>K:Space\n");
}

TEST(IdTables, SizesAndReverseTables) {
    EXPECT_EQ(input::key_map.size(), 220u);
    EXPECT_EQ(input::mouse_pos_map.size(), 4u);
    EXPECT_EQ(input::mouse_btn_map.size(), 9u);
    EXPECT_EQ(input::ctrlr_btn_map.size(), 15u);
    EXPECT_EQ(input::ctrlr_axis_map.size(), 10u);
    EXPECT_EQ(input::key_map.at("f8"), 0x40000041);
    EXPECT_EQ(input::key_map.at("sleep"), 0x4000011A);
    EXPECT_EQ(input::key_map.at("mode"), 0x40000101);
    EXPECT_EQ(input::key_map.at("delete"), 127);
    std::unordered_map<i32, std::string> rev;
    input::_inverse_inp_map(rev, input::ctrlr_axis_map);
    // Ten entries in the reverse table show that no two axis names share an id.
    EXPECT_EQ(rev.size(), 10u);
    EXPECT_EQ(rev.at(257), "lstickup");
}

}  // namespace
}  // namespace bramo

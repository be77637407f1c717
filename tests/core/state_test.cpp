// The eight drawing-state records: taking, selecting, freeing and repointing them.
#include <gtest/gtest.h>

#include <cstring>

#include "core/fresh.h"
#include "core/state.h"
#include "gfx/types.h"

using namespace bramo;

namespace {

// Fixture that gives every test a fresh core. Tests change the shared record array and the global
// placeholder pointer, so both must be reset between tests.
class State : public ::testing::Test {
protected:
    void SetUp() override { test::fresh_core(); }
    void TearDown() override {
        // The reset-target test points the placeholder at a surface on its own stack. It is
        // cleared here because that surface is gone once the test body returns.
        gfx::__placeholder = nullptr;
        test::fresh_core();
    }
};

// memcmp covers every byte of the record, so any field that newstate leaves out of its copy makes
// the comparison fail.
bool same_bytes(const state::state_t& a, const state::state_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(State, FirstRecordKeepsInitialValuesAndLaterOnesCopyTheCurrent) {
    // No record is current until the first newstate. That call hands out slot 0 with its initial
    // values: an 8x8 cell grid, no target or chunk, and a zeroed draw map.
    EXPECT_EQ(__state, nullptr);
    EXPECT_EQ(state::newstate(), 0);
    EXPECT_EQ(__state, &state::__states[0]);
    EXPECT_EQ(__state->cell_w, 8u);
    EXPECT_EQ(__state->cell_h, 8u);
    EXPECT_EQ(__state->target, nullptr);
    EXPECT_EQ(__state->chunk, nullptr);
    EXPECT_EQ(__state->draw_map[255], 0);

    gfx::surface_t srf;
    __state->target = &srf;
    __state->clip_x1 = 127;
    __state->draw_map[3] = 9;
    __state->palt[0] = true;
    // The surface's address serves only as a distinct non-null font pointer to compare; nothing
    // here reads through it.
    __state->font = reinterpret_cast<gfx::font_t*>(&srf);
    // A later newstate copies the current record whole, including pointers, rather than starting
    // from the initial values.
    EXPECT_EQ(state::newstate(), 1);
    EXPECT_EQ(__state, &state::__states[1]);
    EXPECT_TRUE(same_bytes(state::__states[1], state::__states[0]));
}

TEST_F(State, AllEightTakenWarnsAndChangesNothing) {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(state::newstate(), i);
    state::state(3);
    // With all eight records taken, newstate logs the warning and returns 0. It does not select
    // record 0, so record 3 stays current.
    const auto log = test::logged([] { EXPECT_EQ(state::newstate(), 0); });
    EXPECT_EQ(log, std::vector<std::string>{" !! All 8 available concurrent states are already in use."});
    EXPECT_EQ(__state, &state::__states[3]);

    // A freed record is handed out again, and stays current while freed.
    state::delstate(3);
    // delstate frees record 3 but does not move __state away from it.
    EXPECT_EQ(__state, &state::__states[3]);
    state::state(0);
    // Record 3 is the only free slot, so it is the one handed out.
    EXPECT_EQ(state::newstate(), 3);
}

TEST_F(State, SelectingAFreeOrUnknownRecordIsIgnored) {
    state::newstate();
    state::newstate();
    state::state(0);
    // Only records 0 and 1 are taken. Records 2 and 7 are free, and 8 and 255 lie past the eight
    // slots, so every one of these selects leaves record 0 current.
    for (u8 index : {u8{2}, u8{7}, u8{8}, u8{255}}) {
        state::state(index);
        EXPECT_EQ(__state, &state::__states[0]) << int(index);
    }
    state::delstate(200);  // ignored
    // Record 1 is still taken after the out-of-range delstate, so selecting it works.
    state::state(1);
    EXPECT_EQ(__state, &state::__states[1]);
}

TEST_F(State, RepointingReachesEveryRecordTakenOrNot) {
    state::newstate();
    // Distinct pointer values that are only compared, never followed.
    auto* old_font = reinterpret_cast<gfx::font_t*>(0x1000);
    auto* new_font = reinterpret_cast<gfx::font_t*>(0x2000);
    gfx::window_t w1, w2;
    gfx::surface_t sheet;
    // Only record 0 was handed out; records 4 and 7 are free but still get repointed.
    for (int i : {0, 4, 7}) {
        state::__states[i].font = old_font;
        state::__states[i].window = &w1;
        state::__states[i].spritesheet = &sheet;
        state::__states[i].cell_w = 16;
    }
    state::replace_font(old_font, new_font);
    state::replace_win(&w1, &w2);
    state::reset_spritesheet(&sheet);
    for (int i : {0, 4, 7}) {
        EXPECT_EQ(state::__states[i].font, new_font) << i;
        EXPECT_EQ(state::__states[i].window, &w2) << i;
        EXPECT_EQ(state::__states[i].spritesheet, nullptr) << i;
        EXPECT_EQ(state::__states[i].cell_w, 16u) << i;  // the grid is left as it was
    }
    // Record 1 never held the old font, so it keeps its null font.
    EXPECT_EQ(state::__states[1].font, nullptr);
}

TEST_F(State, ResetTargetMovesToTheScreenOrPlaceholderAndKeepsTheClipInside) {
    gfx::surface_t pixel;
    pixel.w = pixel.h = 1;
    gfx::__placeholder = &pixel;
    gfx::surface_t screen;
    screen.w = screen.h = 128;
    gfx::window_t win;
    win.screen = &screen;
    gfx::surface_t big;
    big.w = big.h = 512;
    gfx::surface_t other;

    // A defaulted == lets one EXPECT_EQ compare all four clip bounds.
    struct clip {
        i32 x0, x1, y0, y1;
        bool operator==(const clip&) const = default;
    };
    struct target_case {
        const char* what;
        gfx::window_t* window;
        clip before;
        gfx::surface_t* expected_target;
        clip expected;
    };
    // In the whole-surface case, clip 0..511 on a 128x128 screen clamps to 0..127. In the outside
    // case, x0 stays 200 while x1 drops to 127, which leaves an empty range with x0 > x1.
    const std::vector<target_case> cases = {
        {"no window: the placeholder", nullptr, {0, 511, 0, 511}, &pixel, {0, 0, 0, 0}},
        {"whole surface limited to the screen", &win, {0, 511, 0, 511}, &screen, {0, 127, 0, 127}},
        {"a smaller clip is kept", &win, {10, 20, 30, 40}, &screen, {10, 20, 30, 40}},
        {"negative bounds raised to 0", &win, {-5, 50, -7, 60}, &screen, {0, 50, 0, 60}},
        {"wholly outside becomes empty", &win, {200, 300, 10, 20}, &screen, {200, 127, 10, 20}},
    };
    for (const target_case& c : cases) {
        state::state_t& s = state::__states[2];
        // Record 2 is reset to its defaults for each case, so no case sees values left by the one
        // before.
        s = state::state_t{};
        s.window = c.window;
        s.target = &big;
        s.clip_x0 = c.before.x0;
        s.clip_x1 = c.before.x1;
        s.clip_y0 = c.before.y0;
        s.clip_y1 = c.before.y1;
        // Record 6 targets a different surface, and reset_target must leave it alone.
        state::__states[6].target = &other;
        state::reset_target(&big);
        EXPECT_EQ(s.target, c.expected_target) << c.what;
        EXPECT_EQ((clip{s.clip_x0, s.clip_x1, s.clip_y0, s.clip_y1}), c.expected) << c.what;
        EXPECT_EQ(state::__states[6].target, &other) << c.what;
    }
}

}  // namespace

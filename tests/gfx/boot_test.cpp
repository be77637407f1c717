// The start-up animation on the first window, driven by a clock whose every wait jumps to the
// next chosen time, so that frames are drawn at exactly the moments a test wants to look at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <lua.hpp>
#include <string>
#include <vector>

#include "core/state.h"
#include "core/time.h"
#include "gfx/boot.h"
#include "gfx/window_fixture.h"
#include "lua/lua.h"
#include "support/program.h"

namespace bramo::test {
namespace {

// Ticks stand still within a frame; the frame limiter's wait moves them to the next chosen time
// after the animation's start, and past its end once the list is used up.
struct schedule_clock {
    static inline u32 now = 0;
    static inline u32 base = 0;
    static inline std::vector<double> times;
    static inline std::size_t next = 0;
    static u32 ticks() { return now; }
    static void delay(u32) {
        const double t = next < times.size() ? times[next++] : 10.0;
        now = base + static_cast<u32>(t * 1000 + 0.5);
    }
    static void install(std::vector<double> at) {
        now = base = 5000;
        times = std::move(at);
        next = 0;
        time::_set_clock(&ticks, &delay);
    }
};

struct shot_t {
    double t;
    std::vector<u8> screen;
    std::vector<u8> sheet;  // the logo sheet while it exists
};

class Boot : public WinWithLua {
protected:
    void SetUp() override {
        WinWithLua::SetUp();
        __skip_boot = false;
        shots.clear();
        on_present = nullptr;
        gfx::__before_present = [](gfx::window_t* w) {
            shot_t s{time::t(), {}, {}};
            const u8* px = gfx::_srfpixels(w->screen);
            s.screen.assign(px, px + static_cast<std::size_t>(w->screen->w) * w->screen->h);
            const auto it = gfx::__surfaces.find("__boot_sheet__");
            if (it != gfx::__surfaces.end()) {
                const u8* sp = gfx::_srfpixels(it->second);
                s.sheet.assign(sp, sp + 96 * 24);
            }
            shots.push_back(std::move(s));
            if (on_present) on_present(w);
        };
    }
    void TearDown() override {
        time::_set_clock(nullptr, nullptr);
        WinWithLua::TearDown();
    }

    static void push_event(Uint32 type, const gfx::window_t* w) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_WINDOWEVENT) {
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = SDL_GetWindowID(w->sdl_window);
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    const shot_t* at(double t) const {
        for (const shot_t& s : shots)
            if (s.t > t - 1e-9 && s.t < t + 1e-9) return &s;
        return nullptr;
    }

    static inline std::vector<shot_t> shots;
    static inline std::function<void(gfx::window_t*)> on_present;
};

u8 px(const shot_t& s, u32 w, i32 x, i32 y) { return s.screen[static_cast<std::size_t>(y) * w + x]; }

TEST_F(Boot, FramesAtChosenTimes) {
    schedule_clock::install({0.45, 1.5, 2.5, 3.9});
    std::vector<std::string> log;
    ASSERT_TRUE(make("main", 320, 180, 1.0, "fixed", "fixed", &log));
    // Centre (160, 90): letter 0 rests with its centre column at 127 and row 8 on row 90.
    const u32 W = 320, H = 180;
    const i32 cy = 90, x0 = 127;

    const shot_t* early = at(0.45);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(std::count(early->screen.begin(), early->screen.end(), 0), W * H) << "only black at t = 0.45";

    // Letter 0 at rest with blocks of one pixel: outline pixels are drawn black and the body and
    // accent in non-zero ramp colours. Its two right-hand columns may meet letter 1, still moving.
    const shot_t* rest = at(1.5);
    ASSERT_NE(rest, nullptr);
    ASSERT_EQ(rest->sheet.size(), 96u * 24);
    for (i32 r = 0; r < 17; ++r)
        for (i32 c = 0; c < 14; ++c) {
            const u8 s = rest->sheet[r * 96 + c];
            const u8 v = px(*rest, W, x0 - 8 + c, cy - 8 + r);
            EXPECT_EQ(v != 0, s >= 2) << "sheet pixel (" << c << ", " << r << ") = " << int(s) << ", screen " << int(v);
        }

    // The caption is white from about t = 2.21, printed from row 66; the outlines, revealed by
    // then, are white around the logo rows.
    const shot_t* caption = at(2.5);
    ASSERT_NE(caption, nullptr);
    int white_caption = 0, white_above = 0, white_logo = 0;
    for (i32 y = 0; y < static_cast<i32>(H); ++y)
        for (i32 x = 0; x < static_cast<i32>(W); ++x) {
            if (px(*caption, W, x, y) != 33) continue;
            if (y < 66) ++white_above;
            else if (y < 80) ++white_caption;
            else if (y >= cy - 9 && y <= cy + 9) ++white_logo;
        }
    EXPECT_EQ(white_above, 0);
    EXPECT_GT(white_caption, 0);
    EXPECT_GT(white_logo, 0);

    // By t = 3.9 the wipe's solid layer covers everything the animation drew.
    const shot_t* wiped = at(3.9);
    ASSERT_NE(wiped, nullptr);
    EXPECT_EQ(std::count(wiped->screen.begin(), wiped->screen.end(), 0), W * H);

    // The sheet is made, deleted and made again, and deleted at the end.
    const std::string made = "  . Created the 96 x 24 surface '__boot_sheet__'.";
    const std::string gone = "  . Deleted surface '__boot_sheet__'.";
    std::string missing;
    EXPECT_TRUE(in_order(log, {made, gone, made, gone}, &missing)) << missing;
}

TEST_F(Boot, AFullRunLeavesTheDrawStateAsDescribed) {
    // A record state the animation must restore or leave alone.
    const std::vector<u32> mine = {0xFF102030, 0xFF405060, 0xFF708090};
    logged([&] {
        gfx::palette(mine);
        gfx::newsrf(8, 8, "sheet", -1);
        gfx::spritesheet("sheet");
        gfx::pal(1, 5, false);
        gfx::pal(3, 6, false);
        gfx::pal(4, 7, false);
    });
    schedule_clock::install({1.0, 2.0, 3.0, 3.99});
    ASSERT_TRUE(make("main", 200, 120));
    const state::state_t& s = *__state;
    EXPECT_EQ(gfx::palette(), mine);
    EXPECT_EQ(s.draw_map[1], 1);
    EXPECT_EQ(s.draw_map[2], 2);
    EXPECT_EQ(s.draw_map[3], 3);
    EXPECT_EQ(s.draw_map[4], 7) << "only entries 1 to 3 are touched";
    EXPECT_EQ(s.spritesheet, nullptr);
    EXPECT_EQ(gfx::__surfaces.count("__boot_sheet__"), 0u);
    EXPECT_EQ(s.font, gfx::__default_font);
    EXPECT_EQ((std::vector<i32>{s.clip_x0, s.clip_y0, s.clip_x1, s.clip_y1}), (std::vector<i32>{0, 0, 199, 119}));
    EXPECT_EQ(s.color_a, 0);
    EXPECT_EQ(s.color_b, 0);
    EXPECT_EQ(s.fillp_pattern, 0);
    EXPECT_FALSE(s.fillp_two_color);
    EXPECT_EQ(time::t(), 0.0) << "the game's time starts at 0";
    // Frames at 0 (and again at 0 while the limiter settles), then one per chosen time.
    ASSERT_FALSE(shots.empty());
    EXPECT_NEAR(shots.back().t, 3.99, 1e-9);
}

TEST_F(Boot, AQuitRequestEndsItAfterThatFrame) {
    struct quit_case {
        const char* what;
        Uint32 event;
        bool window_survives;
    };
    const quit_case cases[] = {{"window closed", SDL_WINDOWEVENT, false}, {"quit event", SDL_QUIT, true}};
    for (const quit_case& c : cases) {
        SCOPED_TRACE(c.what);
        shots.clear();
        input::reset_input();
        const std::vector<u32> mine = {0xFF112233, 0xFF445566};
        logged([&] {
            gfx::freewindows(true);
            gfx::palette(mine);
            gfx::camera(3, 4);
        });
        schedule_clock::install({1.0, 2.0, 3.0});
        on_present = [&](gfx::window_t* w) {
            if (shots.size() == 1) push_event(c.event, w);
        };
        std::vector<std::string> log;
        const bool ok = make("main", 160, 90, 1.0, "fixed", "fixed", &log);
        on_present = nullptr;
        EXPECT_EQ(shots.size(), 1u) << "one frame drawn";
        EXPECT_TRUE(input::quitting());
        EXPECT_EQ(ok, c.window_survives);
        EXPECT_EQ(win("main") != nullptr, c.window_survives);
        EXPECT_EQ(has_line(log, "  . Window closed before the end of the boot sequence."), !c.window_survives);
        EXPECT_EQ(gfx::palette(), mine);
        EXPECT_EQ(gfx::__surfaces.count("__boot_sheet__"), 0u);
        EXPECT_EQ(__state->camera_x, 3);
        EXPECT_EQ(__state->camera_y, 4);
        EXPECT_EQ(time::t(), 0.0);
    }
}

// Under a running game the window's default close handler stops the game, which unwinds the
// script out of newwin and out of the animation: the clean-up still runs on the way.
TEST_F(Boot, ClosingTheWindowUnderAGameUnwindsTheScriptAndStillCleansUp) {
    const std::vector<u32> mine = {0xFF112233, 0xFF445566};
    logged([&] { gfx::palette(mine); });
    schedule_clock::install({1.0, 2.0, 3.0});
    on_present = [](gfx::window_t* w) {
        if (shots.size() == 2) push_event(SDL_WINDOWEVENT, w);
    };
    lua::__running = true;
    logged([] { lua::do_lua("newwin('main', 64, 40) reached = true"); });
    on_present = nullptr;
    EXPECT_EQ(shots.size(), 2u);
    EXPECT_FALSE(lua::__running);
    EXPECT_TRUE(input::quitting());
    EXPECT_EQ(win("main"), nullptr);
    EXPECT_EQ(gfx::palette(), mine);
    EXPECT_EQ(gfx::__surfaces.count("__boot_sheet__"), 0u);
    EXPECT_EQ(time::t(), 0.0);
    lua_getglobal(lua::__l, "reached");
    EXPECT_TRUE(lua_isnil(lua::__l, -1)) << "the script does not go on after newwin";
    lua_pop(lua::__l, 1);
}

TEST_F(Boot, OnlyTheFirstWindowPlaysIt) {
    schedule_clock::install({});
    ASSERT_TRUE(make("first", 64, 40));
    EXPECT_FALSE(shots.empty());
    shots.clear();
    std::vector<std::string> log;
    ASSERT_TRUE(make("second", 64, 40, 1.0, "fixed", "fixed", &log));
    EXPECT_TRUE(shots.empty());
    EXPECT_FALSE(has_line(log, "  . Created the 96 x 24 surface '__boot_sheet__'."));
}

TEST_F(Boot, NarrowScreensAreWipedFromTheLeftOfTheLogo) {
    // 64 x 40: the logo and its wipe box reach past both sides and are clipped.
    schedule_clock::install({0.7, 1.2, 2.0, 2.9, 3.1, 3.9});
    ASSERT_TRUE(make("small", 64, 40));
    const shot_t* before = at(2.9);
    const shot_t* mid = at(3.1);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(mid, nullptr);
    // The logo is at rest from t = 2.1: before the wipe and under it the same pixels are inked.
    // At t = 3.1 only the first layer shows, run 25 pixels from column 32 - 48 = -16 to column 9;
    // its pattern 0xEFFF covers the pixels with x % 4 = 0 and y % 4 = 3 there. Everything right of
    // it, and every other pixel left of it, is as before.
    const u32 W = 64;
    int covered = 0, kept = 0;
    for (i32 y = 0; y < 40; ++y)
        for (i32 x = 0; x < 64; ++x) {
            const bool under = x <= 9 && x % 4 == 0 && y % 4 == 3;
            const u8 was = px(*before, W, x, y), now = px(*mid, W, x, y);
            if (under) {
                EXPECT_EQ(now, 0) << "(" << x << ", " << y << ")";
                covered += was != 0;
            } else {
                EXPECT_EQ(now != 0, was != 0) << "(" << x << ", " << y << ")";
                kept += x > 9 && now != 0;
            }
        }
    // The layer covered some of the logo, and the logo shows right of it.
    EXPECT_GT(covered, 0);
    EXPECT_GT(kept, 0);
    const shot_t* wiped = at(3.9);
    ASSERT_NE(wiped, nullptr);
    EXPECT_EQ(std::count(wiped->screen.begin(), wiped->screen.end(), 0), 64 * 40);
}

}  // namespace
}  // namespace bramo::test

// The limiter and pause script functions against a fake clock: which target each form of
// fpslimit sets, and how long sleep and freeze wait and whether the wait counts into the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time.h"
#include "support/fake_clock.h"
#include "lua/lua.h"

using namespace bramo;

namespace {

// The shared fake clock's tick counter and recorded waits, under short names.
u32& now_ms = test::fake_clock::now_ms;
std::vector<u32>& waits = test::fake_clock::waits;

class MathBindings : public ::testing::Test {
protected:
    void SetUp() override {
        test::fake_clock::install(5000);
        lua::exe_args_lua(0, nullptr);
        lua::__running = false;
        lua::init_lua();
        ASSERT_TRUE(lua::__init);
    }
    void TearDown() override {
        lua::shutdown_lua();
        time::_set_clock(nullptr, nullptr);
    }
};

TEST_F(MathBindings, FpslimitSetsTheTargetFromATruncatedNonNegativeRate) {
    struct Case {
        const char* code;
        u32 frame_ms;
    };
    const Case cases[] = {
        {"fpslimit(30)", 33},    {"fpslimit(60)", 16},     {"fpslimit(30.9)", 33}, {"fpslimit('30')", 33},
        {"fpslimit(1000)", 1},   {"fpslimit(1001)", 0},    {"fpslimit(0)", 0},     {"fpslimit()", 0},
        {"fpslimit(nil)", 0},    {"fpslimit(-5)", 0},      {"fpslimit(0.5)", 0},   {"fpslimit(-0.5)", 0},
        {"fpslimit(1e12)", 0},   {"fpslimit(0/0)", 0},     {"fpslimit({})", 0},
    };
    for (const auto& c : cases) {
        time::__frame_time = 16;
        ASSERT_EQ(lua::do_lua(c.code), 0) << c.code;
        EXPECT_EQ(time::__frame_time, c.frame_ms) << c.code;
    }
}

TEST_F(MathBindings, SleepCountsIntoTheFrameFreezeDoesNotAndBadLengthsWaitNothing) {
    struct Case {
        const char* code;
        u32 wait_ms;
        bool counts;  // whether the wait stays in the current frame's length
    };
    const Case cases[] = {
        {"sleep(0.5)", 500, true},      {"freeze(0.25)", 250, false}, {"sleep('0.01')", 10, true},
        {"sleep(-1)", 0, true},         {"freeze(-1)", 0, false},     {"sleep(1/0)", 0, true},
        {"freeze(1/0)", 0, false},      {"sleep(1e300)", 0, true},    {"freeze(1e300)", 0, false},
        {"sleep(0/0)", 0, true},        {"sleep()", 0, true},         {"freeze(4294967.296)", 0, false},
    };
    for (const auto& c : cases) {
        waits.clear();
        const u32 last = time::__last_time;
        ASSERT_EQ(lua::do_lua(c.code), 0) << c.code;
        ASSERT_EQ(waits.size(), 1u) << c.code;
        EXPECT_EQ(waits[0], c.wait_ms) << c.code;
        EXPECT_EQ(time::__last_time, c.counts ? last : last + c.wait_ms) << c.code;
    }
}

}  // namespace

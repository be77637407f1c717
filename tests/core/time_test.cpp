// Clock, frame limiter and pauses, driven by a fake clock: nothing here really waits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/time.h"
#include "support/fake_clock.h"
#include "support/program.h"

using namespace bramo;

namespace {

// The shared fake clock's tick counter and recorded waits, under short names.
u32& now_ms = test::fake_clock::now_ms;
std::vector<u32>& waits = test::fake_clock::waits;

// Fixture that starts the fake clock at tick 1000. It zeroes both frame rings and their index,
// which are globals that reset_time keeps, then captures init_time's log. TearDown unhooks the
// clock.
class Time : public ::testing::Test {
protected:
    void SetUp() override {
        test::fake_clock::install(1000);
        std::fill(std::begin(time::__real_frame_time_buffer), std::end(time::__real_frame_time_buffer), 0u);
        std::fill(std::begin(time::__frame_time_buffer), std::end(time::__frame_time_buffer), 0u);
        time::__ft_idx = 0;
        testing::internal::CaptureStdout();
        time::init_time();
        init_log_ = test::lines(testing::internal::GetCapturedStdout());
    }
    void TearDown() override { time::_set_clock(nullptr, nullptr); }

    // One frame whose work takes work_ms.
    static void frame(u32 work_ms) {
        // Advances the fake clock by the frame's work, then lets update_time record the frame and
        // any limiter wait.
        now_ms += work_ms;
        time::update_time();
    }
    std::vector<std::string> init_log_;
};

TEST_F(Time, BeforeTheFirstFrame) {
    EXPECT_EQ(init_log_, std::vector<std::string>{"  . Time system initialized."});
    // fps divides 64000 by the frame ring's total plus one, so empty rings give 64000. The 16 ms
    // target is 1000/60 truncated.
    EXPECT_DOUBLE_EQ(time::dt(), 0.033);
    EXPECT_DOUBLE_EQ(time::fps(), 64000.0);
    EXPECT_DOUBLE_EQ(time::t(), 0.0);
    EXPECT_EQ(time::__frame_time, 16u);
}

TEST_F(Time, ShortFrameWaitsForTheRestLongFrameDoesNot) {
    // 5 ms of work against the 16 ms target waits 11 ms. The real ring stores 5, while the frame
    // ring stores the padded 16.
    frame(5);
    EXPECT_EQ(waits, std::vector<u32>{11});
    EXPECT_EQ(time::__ft_idx, 1u);  // the first frame goes to slot 1
    EXPECT_EQ(time::__real_frame_time_buffer[1], 5u);
    EXPECT_EQ(time::__frame_time_buffer[1], 16u);
    EXPECT_DOUBLE_EQ(time::dt(), 0.016);

    // A 40 ms frame overruns the target, so there is no wait and both rings store 40.
    frame(40);
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_EQ(time::__real_frame_time_buffer[2], 40u);
    EXPECT_EQ(time::__frame_time_buffer[2], 40u);
    EXPECT_DOUBLE_EQ(time::dt(), 0.040);

    frame(16);  // exactly the target: no wait
    EXPECT_EQ(waits.size(), 1u);
    // t is the sum of the frame times: 16 + 40 + 16 ms.
    EXPECT_DOUBLE_EQ(time::t(), (16 + 40 + 16) * 0.001);
}

TEST_F(Time, TickWrapAroundDoesNoHarm) {
    now_ms = 0xFFFFFFFAu;  // six ticks before the counter wraps
    time::init_time();
    // The tick is 0xFFFFFFFA. Adding 5 ms of work and an 11 ms wait gives 2^32 + 10, which wraps
    // to 10, yet the unsigned difference still yields 16.
    frame(5);
    EXPECT_EQ(waits, std::vector<u32>{11});
    EXPECT_EQ(now_ms, 10u);
    EXPECT_EQ(time::__frame_time_buffer[1], 16u);
    EXPECT_DOUBLE_EQ(time::t(), 0.016);
    frame(40);
    EXPECT_EQ(time::__frame_time_buffer[2], 40u);
}

TEST_F(Time, FpsLimitSetsTheTarget) {
    // The target is 1000/fps truncated: 30 gives 33, and 1001 gives 0. A target of 0, from fps 0,
    // means no waiting at all.
    const std::vector<std::pair<u32, u32>> cases = {{60, 16}, {30, 33}, {1000, 1}, {1001, 0}, {0, 0}, {1, 1000}};
    for (const auto& [fps, target] : cases) {
        time::fpslimit(fps);
        EXPECT_EQ(time::__frame_time, target) << fps;
    }
    time::fpslimit(0);
    frame(1);
    EXPECT_TRUE(waits.empty());
    time::reset_time();
    EXPECT_EQ(time::__frame_time, 16u);
}

TEST_F(Time, FpsAndAverageWorkOverTheRings) {
    for (int i = 0; i < 64; ++i) frame(5);
    // Sixty-four 5 ms frames are each padded to 16 ms, for a total of 1024 and an fps of
    // 64000/1025.
    EXPECT_DOUBLE_EQ(time::fps(), 64000.0 / 1025.0);
    EXPECT_DOUBLE_EQ(time::aft(), 0.005);
    frame(100);  // replaces one 16 ms frame: (63 * 16 + 100) = 1108
    EXPECT_DOUBLE_EQ(time::fps(), 64000.0 / 1109.0);
    // aft averages the real ring in whole milliseconds: 415/64 truncates to 6.
    EXPECT_DOUBLE_EQ(time::aft(), ((63 * 5 + 100) / 64) * 0.001);
}

TEST_F(Time, FreezeIsLeftOutOfTheFrameSleepCountsIntoIt) {
    frame(5);
    now_ms += 2;
    // freeze waits 500 ms, but that time is left out of the next frame, whose 3 ms of work still
    // waits 11 ms. t counts all of it.
    time::freeze(0.5);
    frame(3);
    EXPECT_EQ(waits, (std::vector<u32>{11, 500, 11}));
    EXPECT_DOUBLE_EQ(time::dt(), 0.016);
    EXPECT_DOUBLE_EQ(time::t(), (16 + 2 + 500 + 3 + 11) * 0.001);

    // sleep's 500 ms counts into the next frame, so frame(0) already exceeds the target and needs
    // no further wait.
    time::sleep(0.5);
    frame(0);
    EXPECT_EQ(waits.size(), 4u);
    EXPECT_DOUBLE_EQ(time::dt(), 0.5);
}

TEST_F(Time, PausesAreClampedToAFiniteWait) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<double, u32>> cases = {
        {0.5, 500},   {0.0015, 1},   {0.0, 0},    {-1.0, 0},
        {-inf, 0},    {nan, 0},      {3599.9994, 3599999}, {3600.0, time::MAX_PAUSE_MS},
        {4294967.295, time::MAX_PAUSE_MS}, {4294967.296, 0}, {1e12, 0}, {inf, 0},
    };
    // _pause_ms truncates to whole milliseconds, so 1.5 ms gives 1. Negative, NaN and infinite
    // values give 0. From 3600 s up to the largest u32 millisecond count, the result clamps to
    // MAX_PAUSE_MS, and anything beyond that gives 0.
    for (const auto& [seconds, ms] : cases) EXPECT_EQ(time::_pause_ms(seconds), ms) << seconds;

    time::sleep(-1.0);
    time::freeze(nan);
    // Invalid pauses still reach the clock as zero-length waits.
    EXPECT_EQ(waits, (std::vector<u32>{0, 0}));
}

TEST_F(Time, ResetRestartsTheClockButKeepsTheRings) {
    frame(40);
    time::fpslimit(30);
    now_ms += 1234;
    // reset_time zeroes t and restores the 16 ms target but leaves the rings untouched. Slot 1
    // still holds 40, so fps is 64000/41.
    time::reset_time();
    EXPECT_DOUBLE_EQ(time::t(), 0.0);
    EXPECT_EQ(time::__frame_time, 16u);
    EXPECT_EQ(time::__frame_time_buffer[1], 40u);
    EXPECT_DOUBLE_EQ(time::fps(), 64000.0 / 41.0);
}

TEST_F(Time, CalendarFieldsLieInTheirRanges) {
    int sec = -1, min = -1, hour = -1, day = -1, month = -1, year = -1, wday = -1;
    time::gtime(&sec, &min, &hour, &day, &month, &year, &wday);
    EXPECT_GE(year, 2024);
    EXPECT_TRUE(month >= 1 && month <= 12);
    EXPECT_TRUE(day >= 1 && day <= 31);
    EXPECT_TRUE(hour >= 0 && hour <= 23);
    EXPECT_TRUE(min >= 0 && min <= 59);
    // Allows 60 for a leap second.
    EXPECT_TRUE(sec >= 0 && sec <= 60);
    EXPECT_TRUE(wday >= 0 && wday <= 6);
    // The weekday agrees with the date: 1 January 1970 was a Thursday (4); count days since then.
    const i64 secs = time::__time();
    // Days since the epoch plus Thursday's 4, taken mod 7, gives today's weekday from the raw
    // seconds.
    const int weekday_now = static_cast<int>((secs / 86400 + 4) % 7);
    int wday2 = -1;
    time::gtime(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &wday2);
    EXPECT_EQ(wday2, weekday_now);
    time::ltime(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);  // null outputs are skipped
}

}  // namespace

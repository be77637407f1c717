// Engine maths in turns and the seeded random generator.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "core/math.h"

using namespace bramo;

namespace {

// A quiet NaN is passed to cos, sgn and irnd below to check that each gives a defined value for
// it.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Restores the generator's initial words, as at program start.
void initial_generator() {
    // The five generator words are shared state, so restoring them makes the first draws of a test
    // repeatable whatever earlier tests drew.
    math::x = 123456789;
    math::y = 362436069;
    math::z = 521288629;
    math::w = 88675123;
    math::v = 886756453;
}

// Each call of rnd() with no argument advances the shared generator once, so outputs(n) consumes
// exactly n values.
std::vector<u32> outputs(int n) {
    std::vector<u32> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<u32>(math::rnd()));
    return out;
}

TEST(Math, ExactValuesInTurns) {
    struct value_case {
        const char* what;
        double got, expected;
    };
    // Each call runs once, while the table is built; EXPECT_DOUBLE_EQ allows only a few units of
    // rounding. Angles are in turns, so a whole turn gives cos 1. Huge arguments and NaN are
    // expected to give 1 too. mod(-1, 3) and mod(-1, -3) both give 2, a result that never goes
    // negative. sgn gives -1 only for negatives, so 0 and NaN give 1. round takes halves away from
    // zero. lerp(0, 10, 1.5) extrapolates: 0 + 10 * 1.5 = 15.
    const std::vector<value_case> cases = {
        {"cos(0)", math::cos(0), 1},          {"cos(0.25)", math::cos(0.25), 0},
        {"cos(0.5)", math::cos(0.5), -1},     {"cos(1)", math::cos(1), 1},
        {"cos(-0.5)", math::cos(-0.5), -1},   {"sin(0)", math::sin(0), 0},
        {"sin(0.25)", math::sin(0.25), 1},    {"sin(-0.25)", math::sin(-0.25), -1},
        {"cos(16777216.3)", math::cos(16777216.3), 1}, {"cos(1e300)", math::cos(1e300), 1},
        {"cos(NaN)", math::cos(NaN), 1},      {"atan2(1, 0)", math::atan2(1, 0), 0},
        {"twv(0)", math::twv(0), 1},          {"twv(0.25)", math::twv(0.25), 0},
        {"twv(0.5)", math::twv(0.5), -1},     {"twv(-0.25)", math::twv(-0.25), 0},
        {"mod(-1, 3)", math::mod(-1.0, 3.0), 2}, {"mod(-1, -3)", math::mod(-1.0, -3.0), 2},
        {"mod(int -1, 3)", static_cast<double>(math::mod(-1, 3)), 2},
        {"sgn(0)", math::sgn(0.0), 1},        {"sgn(NaN)", math::sgn(NaN), 1},
        {"sgn(-0.1)", math::sgn(-0.1), -1},   {"sgn(int -3)", math::sgn(-3), -1},
        {"round(2.5)", math::round(2.5), 3},  {"round(-2.5)", math::round(-2.5), -3},
        {"flr(-0.5)", math::flr(-0.5), -1},   {"ceil(-0.5)", math::ceil(-0.5), 0},
        {"lerp(0, 10, 1.5)", math::lerp(0, 10, 1.5), 15},
        {"dist(3, 4)", math::dist(3, 4), 5},  {"dist(1, 1, 4, 5)", math::dist(1, 1, 4, 5), 5},
        {"sqrdist(1, 1, 4, 5)", math::sqrdist(1, 1, 4, 5), 25},
        {"cub(-2.0)", math::cub(-2.0), -8},   {"pow(2, 10)", math::pow(2, 10), 1024},
    };
    // c.what names the failing case, since all the checks share one line.
    for (const value_case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.expected) << c.what;
    // The turn factor is the engine's fixed constant, a hair below 1 / 2 pi.
    EXPECT_NEAR(math::atan2(0, 1), 0.25, 1e-12);
    // The arguments read as x then y: (1, 0) gives 0, (0, 1) a quarter turn and (-1, 0) a half
    // turn.
    EXPECT_NEAR(math::atan2(-1, 0), 0.5, 1e-12);
    // warp gives the difference wrapped into half a period around zero: 0.1 - 0.9 = -0.8 becomes
    // 0.2, and 0.9 - 0.1 = 0.8 becomes -0.2.
    EXPECT_NEAR(math::warp(0.9, 0.1, 1), 0.2, 1e-12);
    EXPECT_NEAR(math::warp(0.1, 0.9, 1), -0.2, 1e-12);
}

TEST(Math, PolynomialCosineFollowsTheSystemCosine) {
    // A step of 1/64 is exact in binary, so t lands on 257 exact points from -2 to 2. The
    // polynomial may differ from the system cosine by at most 2e-4, and its magnitude must never
    // exceed 1.
    for (double t = -2.0; t <= 2.0; t += 1.0 / 64) {
        EXPECT_NEAR(math::cos(t), std::cos(2 * M_PI * t), 2e-4) << t;
        EXPECT_NEAR(math::sin(t), std::sin(2 * M_PI * t), 2e-4) << t;
        EXPECT_LE(std::fabs(math::cos(t)), 1.0);
    }
}

TEST(Math, IntegerFormsWrapOrGiveDefinedResults) {
    // 65536 squared is 2^32, which wraps to 0 in 32 bits.
    EXPECT_EQ(math::sqr(65536), 0);
    EXPECT_EQ(math::sqr(-3), 9);
    EXPECT_EQ(math::cub(-2), -8);
    EXPECT_EQ(math::cub(2048), 0);  // 2^33 wraps to 0
    EXPECT_EQ(math::abs(-7), 7);
    // +2^31 cannot be held in 32 bits, so the absolute value of INT_MIN wraps back to INT_MIN.
    EXPECT_EQ(math::abs(INT_MIN), INT_MIN);
    EXPECT_EQ(math::mod(7, -3), 1);
    EXPECT_EQ(math::mod(INT_MIN, -1), 0);
    EXPECT_EQ(math::mod(INT_MIN, INT_MIN), 0);
    // Results lie in 0 up to |m| - 1 whatever the signs: -1 + 2^31 gives INT_MAX. Cases that would
    // overflow, and a modulus of 0, give 0.
    EXPECT_EQ(math::mod(-1, INT_MIN), INT_MAX);
    EXPECT_EQ(math::mod(5, 0), 0);
}

TEST(Random, SequencesFromStartAndFromSeeds) {
    // These triples pin the exact sequence from the initial words, from seed 0 and from seed 1.
    // Any change to the generator or to the seeding changes them.
    initial_generator();
    EXPECT_EQ(outputs(3), (std::vector<u32>{2693114382u, 1871987772u, 32100770u}));
    math::srand(0);
    EXPECT_EQ(outputs(3), (std::vector<u32>{3427463543u, 3753203277u, 1892751491u}));
    math::srand(1);
    EXPECT_EQ(outputs(3), (std::vector<u32>{487840268u, 1746397606u, 2373279672u}));
}

TEST(Random, ScaledDrawsRightAfterSeedZero) {
    // Each reseed makes the next draw the first output after seed 0, 3427463543, about 0.798 of
    // 2^32. So rnd(10.0) is about 7.98 and irnd(6.0) is flr(4.79) = 4. The integer form irnd(6)
    // gives 3427463543 mod 6 = 5.
    math::srand(0);
    EXPECT_NEAR(math::rnd(10.0), 7.98, 0.005);
    math::srand(0);
    EXPECT_EQ(math::irnd(6.0), 4);
    math::srand(0);
    EXPECT_EQ(math::irnd(6), 5);
    math::srand(0);
    // Without a reseed in between, a scale of 0 still gives exactly 0 for both forms.
    EXPECT_EQ(math::rnd(0.0), 0.0);
    EXPECT_EQ(math::irnd(0.0), 0);
    math::srand(0);
    // A negative scale mirrors the positive one: 0.798 * -10 gives about -7.98.
    const double neg = math::rnd(-10.0);
    EXPECT_NEAR(neg, -7.98, 0.005);
    math::srand(0);
    EXPECT_EQ(math::irnd(-6.0), -5);  // flr(-4.79)
}

TEST(Random, ConversionsAreDefinedForAnyScale) {
    math::srand(0);
    // 0.798 * 1e12 is far beyond INT_MAX, so the conversion saturates instead of overflowing.
    EXPECT_EQ(math::irnd(1e12), INT_MAX);  // 0.798 * 1e12 saturates
    math::srand(0);
    EXPECT_EQ(math::irnd(-1e12), INT_MIN);
    EXPECT_EQ(math::irnd(NaN), 0);
    // _peek_next reports the next output without consuming it. It shows that irnd(0) leaves the
    // generator untouched.
    const u32 before = math::_peek_next();
    EXPECT_EQ(math::irnd(0), 0);  // no draw for a modulus of 0
    EXPECT_EQ(math::_peek_next(), before);
}

TEST(Random, TimeSeedsDifferAndDoNotDependOnTheDrawsBefore) {
    initial_generator();
    // sri is read before any time seed. Two unseeded srand calls must raise it by exactly 2 and
    // give different sequences, even though initial_generator put the same words back first.
    const u32 sri = math::sri;
    math::srand();
    const std::vector<u32> first = outputs(3);
    math::srand();
    EXPECT_NE(outputs(3), first);
    EXPECT_EQ(math::sri, sri + 2);
}

}  // namespace

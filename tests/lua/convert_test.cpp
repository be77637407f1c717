// The library's number rules and the UTF-8 converter for text to draw or measure.
#include "lua/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/checked.h"

using namespace bramo;

namespace {

// NaN and infinity are inputs with no integer counterpart, so they show which fallback each rule
// gives.
const double nan_v = std::numeric_limits<double>::quiet_NaN();
const double inf_v = std::numeric_limits<double>::infinity();

// script_i32 drops the fraction, so 2.9 gives 2 and -2.9 gives -2. Anything outside [-2^31, 2^31)
// after truncation gives -2147483648, and so do NaN and both infinities. The expected value is
// spelled -2147483647 - 1 so the constant stays an int.
TEST(ScriptNumbers, SignedTruncatesTowardZeroAndGivesTheLowestForTheRest) {
    struct Case {
        double in;
        i32 out;
    };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {2.5, 2},
        {-2.5, -2},
        {0.0, 0},
        {-0.5, 0},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {-2147483648.9, -2147483647 - 1},
        {2147483648.0, -2147483647 - 1},  // 2^31
        {4294967296.0, -2147483647 - 1},  // 2^32
        {-2147483649.0, -2147483647 - 1},
        {nan_v, -2147483647 - 1},
        {inf_v, -2147483647 - 1},
        {-inf_v, -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(checked::script_i32(c.in), c.out) << c.in;
}

TEST(ScriptNumbers, UnsignedKeepsItsRangeWrapsSmallNegativesAndFixesTheRest) {
    struct Case {
        double in;
        u32 out;
    };
    const Case cases[] = {
        {2.9, 2u},
        {-2.9, 4294967294u},
        {-0.5, 0u},
        {-1.0, 4294967295u},
        {2147483648.0, 2147483648u},  // 2^31 keeps its value
        {4294967295.0, 4294967295u},
        {4294967295.5, 4294967295u},
        {4294967296.0, 0u},  // 2^32
        {1e300, 0u},
        {inf_v, 0u},
        {-2147483648.0, 2147483648u},  // the lowest that still wraps
        {-2147483648.5, 2147483648u},
        {-2147483649.0, 2147483648u},
        {-1e300, 2147483648u},
        {-inf_v, 2147483648u},
        {nan_v, 2147483648u},
    };
    for (const auto& c : cases) EXPECT_EQ(checked::script_u32(c.in), c.out) << c.in;
}

// script_u8 and script_u16 keep the low 8 or 16 bits of the script_i32 result. So 65537 (0x10001)
// gives 1, and 1e20 falls back to -2^31, whose low bits are all zero.
TEST(ScriptNumbers, BytesAndShortsAreTheLowBitsOfTheSignedRule) {
    EXPECT_EQ(checked::script_u8(255.9), 255);
    EXPECT_EQ(checked::script_u8(256.0), 0);
    EXPECT_EQ(checked::script_u8(-1.0), 255);
    EXPECT_EQ(checked::script_u8(nan_v), 0);  // -2147483648 has zero low bits
    EXPECT_EQ(checked::script_u16(65537.0), 1);
    EXPECT_EQ(checked::script_u16(-2.0), 65534);
    EXPECT_EQ(checked::script_u16(1e20), 0);
}

// Each code point up to U+FFFF becomes one char16_t, whether it takes two bytes or three. Passing
// the length explicitly keeps the embedded NUL in both strings.
TEST(Utf8Conv, CodePointsUpToFFFFBecomeOneUnitEach) {
    EXPECT_EQ(lua::utf_conv.from_bytes(""), u"");
    EXPECT_EQ(lua::utf_conv.from_bytes("abc"), u"abc");
    EXPECT_EQ(lua::utf_conv.from_bytes("\xC3\xA9t\xC3\xA9"), u"\u00E9t\u00E9");
    EXPECT_EQ(lua::utf_conv.from_bytes("\xE2\x82\xAC"), u"\u20AC");
    EXPECT_EQ(lua::utf_conv.from_bytes("\xEF\xBF\xBF"), u"\uFFFF");
    EXPECT_EQ(lua::utf_conv.from_bytes(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

// Each bad sequence becomes U+FFFD and nothing throws. The count of replacements shows where
// decoding resumes: "\xE2\x82\x78" gives one replacement, then 'x', because that ASCII byte ends
// the cut sequence and is decoded on its own.
TEST(Utf8Conv, MalformedTextAndHighCodePointsAreReplacedNeverFatal) {
    const std::u16string r(1, u'\uFFFD');
    struct Case {
        const char* in;
        std::u16string out;
    };
    const Case cases[] = {
        {"\xF0\x9F\x98\x80", r},         // U+1F600 does not fit 16 bits
        {"a\x80\x62", u"a" + r + u"b"},  // stray continuation byte
        {"\xC3", r},                     // cut at the end
        {"\xE2\x82\x78", r + u"x"},      // cut before an ASCII byte
        {"\xC0\xAF", r + r},             // overlong lead byte, then a stray byte
        {"\xE0\x80\xAF", r},             // overlong three-byte form
        {"\xED\xA0\x80", r},             // a surrogate
        {"\xF4\x90\x80\x80", r},         // above U+10FFFF
        {"\xFF\xFE", r + r},
    };
    for (const auto& c : cases) EXPECT_EQ(lua::utf_conv.from_bytes(c.in), c.out) << c.in;
}

}  // namespace

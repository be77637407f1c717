#pragma once
// Checked size arithmetic and defined double-to-integer conversions. Sizes that come from files
// or scripts go through these instead of ad hoc casts.
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "core/types.h"

namespace bramo::checked {

// a * b as a 64-bit product, or nothing when it does not fit in `limit`.
inline std::optional<u64> mul(u64 a, u64 b, u64 limit = std::numeric_limits<u64>::max()) {
    if (a != 0 && b > limit / a) return std::nullopt;
    return a * b;
}

// a + b, or nothing when it exceeds `limit`.
inline std::optional<u64> add(u64 a, u64 b, u64 limit = std::numeric_limits<u64>::max()) {
    if (b > limit || a > limit - b) return std::nullopt;
    return a + b;
}

// Truncation toward zero, saturating at the type's range; NaN gives 0.
template <typename Int>
inline Int trunc_to(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

inline i32 to_i32(double v) { return trunc_to<i32>(v); }
inline i64 to_i64(double v) { return trunc_to<i64>(v); }

// Wrapping conversion: the value is truncated toward zero and taken modulo 2^32, as a 32-bit
// register would hold it. NaN and infinities give 0.
inline u32 wrap_u32(double v) {
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(v);
    const double m = std::fmod(t, 4294967296.0);
    const double p = m < 0 ? m + 4294967296.0 : m;
    return static_cast<u32>(p);
}

// The script library's integer rules (a value read from a script number).
// Signed: truncation toward zero; NaN and values whose truncation lies outside the 32-bit range
// give -2147483648.
inline i32 script_i32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<i32>::min();
    return static_cast<i32>(v);
}
// Unsigned: 0 to 4294967295 truncate; negative values down to -2147483648 truncate and wrap modulo
// 2^32 (-1 gives 4294967295); 4294967296 and more give 0; anything below, and NaN, 2147483648.
inline u32 script_u32(double v) {
    if (v >= 4294967296.0) return 0;
    if (v > -1.0) return static_cast<u32>(v > 0.0 ? v : 0.0);
    if (v > -2147483649.0) return static_cast<u32>(static_cast<i64>(v));
    return 2147483648u;
}
// Bytes and 16-bit values: the signed rule, then the low bits.
inline u8 script_u8(double v) { return static_cast<u8>(static_cast<u32>(script_i32(v))); }
inline u16 script_u16(double v) { return static_cast<u16>(static_cast<u32>(script_i32(v))); }

// Reads a decimal int as the standard text conversion does (leading white space, an optional
// sign, digits up to the first other character), but without throwing: nothing when there are no
// digits or the value leaves the signed 32-bit range.
inline std::optional<i32> parse_i32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first = i;
    i64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<i64>(std::numeric_limits<i32>::max()) + 1) return std::nullopt;
    }
    if (i == first) return std::nullopt;
    if (negative) value = -value;
    if (value > std::numeric_limits<i32>::max()) return std::nullopt;
    return static_cast<i32>(value);
}

}  // namespace bramo::checked

#pragma once
// Checked size arithmetic and defined double-to-integer conversions. Sizes that come from files
// or scripts go through these instead of ad hoc casts.
#include <cmath>
#include <limits>
#include <optional>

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

}  // namespace bramo::checked

#include "core/math_bridge.h"

#include <cmath>

#include "core/types.h"

namespace bramo::math {

double __cosf7(double turns) {
    // From 2^24 turns up a float has no fraction left, and NaN has none at all: both give u = -2.
    // Testing the double first also keeps the conversion to float inside its range.
    float u = -2.0f;
    if (std::fabs(turns) < 16777216.0) {
        const float a = std::fabs(static_cast<float>(turns));
        if (a < 16777216.0f) {
            const double ad = a;
            const double fraction = ad - std::trunc(ad);
            u = static_cast<float>(fraction * 4.0 - 2.0);
        }
    }
    const double w = std::fabs(static_cast<double>(u)) - 1.0;
    const double w2 = w * w;
    const double w3 = w * w2;
    const double w5 = w3 * w2;
    const double w7 = (w2 * 0.004221464328939106) * w5;
    // Approximates sin(pi / 2 * w); the grouping is fixed so that every build gives the same bits.
    return (1.5707963267948966 * w - w7) + (0.07923925545277477 * w5 - 0.6458141179187321 * w3);
}

double __cos(double radians) { return std::cos(radians); }
double __sin(double radians) { return std::sin(radians); }
double __atan2(double y, double x) { return std::atan2(y, x); }
double __pow(double x, double y) { return std::pow(x, y); }
double __sqrt(double x) { return std::sqrt(x); }
double __floor(double x) { return std::floor(x); }
double __round(double x) { return std::round(x); }
double __ceil(double x) { return std::ceil(x); }
double __abs(double x) { return std::fabs(x); }
// Negated in unsigned arithmetic: defined for the most negative int, which has no positive twin.
int __abs(int x) { return x < 0 ? static_cast<int>(0u - static_cast<u32>(x)) : x; }
double __fmod(double a, double b) { return std::fmod(a, b); }

}  // namespace bramo::math

/*
 * Engine maths in turns, built on the bridge's system functions: trigonometry rescales to turns,
 * remainders come out non-negative, and integer powers wrap through unsigned arithmetic.
 */
#include "core/math.h"

#include <algorithm>

namespace bramo::math {

namespace {
double clamp1(double v) { return std::clamp(v, -1.0, 1.0); }
}  // namespace

double cos(double turns) { return clamp1(__cosf7(turns)); }
double sin(double turns) { return clamp1(__cosf7(turns - 0.25)); }
// The constant is 1/(2 pi), turning radians into turns; the arguments swap, so atan2(0, 1) gives
// __atan2(1, 0) = pi/2, hence 0.25.
double atan2(double x, double y) { return __atan2(y, x) * 0.15915494309188485; }

double twv(double x) {
    double m = __fmod(x, 1.0);
    if (m < 0) m += 1.0;
    // Examples: x = 0 gives |-0.5| * 4 - 1 = 1; x = 0.25 gives 0.
    return __abs(m - 0.5) * 4.0 - 1.0;
}

double warp(double a, double b, double period) {
    // Example: a = 0.9, b = 0.1, period 1: fmod(-0.3, 1) = -0.3, raised to 0.7, returns 0.2.
    double m = __fmod(b - a + period * 0.5, period);
    if (m < 0) m += __abs(period);
    return m - period * 0.5;
}

double dist(double x1, double y1, double x2, double y2) { return __sqrt(sqrdist(x1, y1, x2, y2)); }
double dist(double dx, double dy) { return __sqrt(sqrdist(dx, dy)); }
double sqrdist(double x1, double y1, double x2, double y2) { return sqrdist(x1 - x2, y1 - y2); }
double sqrdist(double dx, double dy) { return dx * dx + dy * dy; }
double lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

double sqr(double x) { return x * x; }
int sqr(int x) {
    // Unsigned multiplication wraps with defined results, where signed overflow would not.
    const auto u = static_cast<u32>(x);
    return static_cast<int>(u * u);
}
double cub(double x) { return x * x * x; }
int cub(int x) {
    const auto u = static_cast<u32>(x);
    return static_cast<int>(u * u * u);
}
double pow(double x, double y) { return __pow(x, y); }
double sqrt(double x) { return __sqrt(x); }
double flr(double x) { return __floor(x); }
double round(double x) { return __round(x); }
double ceil(double x) { return __ceil(x); }
double abs(double x) { return __abs(x); }
int abs(int x) { return __abs(x); }
double sgn(double x) { return x < 0 ? -1.0 : 1.0; }
double sgn(int x) { return x < 0 ? -1.0 : 1.0; }

double mod(double a, double b) {
    double m = __fmod(a, b);
    if (m < 0) m += __abs(b);
    return m;
}

int mod(int a, int b) {
    if (b == 0) return 0;
    // In 64 bits: the most negative int divided by -1 has no 32-bit quotient.
    i64 r = static_cast<i64>(a) % b;
    // Example: mod(-7, 3) gives r = -1, then 2.
    if (r < 0) r += b < 0 ? -static_cast<i64>(b) : b;
    return static_cast<int>(r);
}

}  // namespace bramo::math

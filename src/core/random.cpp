// The engine's random generator: five 32-bit words, xorshift steps, a multiplied output.
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/checked.h"
#include "core/math.h"
#include "core/time.h"

namespace bramo::math {

u32 x = 123456789, y = 362436069, z = 521288629, w = 88675123, v = 886756453;
u32 sri = 0;

namespace {

// The double nearest to 1 / (2^32 - 1): the largest output times it is exactly 1.
const double K = std::bit_cast<double>(0x3DF0000000100000ull);

struct words {
    u32 x, y, z, w, v;
};

u32 step(words& s) {
    const u32 t = s.x ^ (s.x >> 7);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.v;
    s.v = (s.v ^ (s.v << 6)) ^ (t ^ (t << 13));
    return s.v * (2 * s.y + 1);
}

u32 next() {
    words s{x, y, z, w, v};
    const u32 out = step(s);
    x = s.x;
    y = s.y;
    z = s.z;
    w = s.w;
    v = s.v;
    return out;
}

// A product of two whole numbers formed as a wrapping signed 32-bit integer.
double wrapped(int a, int b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); }

}  // namespace

u32 _peek_next() {
    words s{x, y, z, w, v};
    return step(s);
}

void srand(int seed) {
    const auto s = static_cast<u32>(seed);
    x = s;
    y = (s >> 1) + 362436069u;
    z = (s >> 3) + 521288629u;
    w = (s >> 5) + 88675123u;
    v = (s >> 7) + 886756453u;
}

void srand() {
    int sec = 0, min = 0, hour = 0, day = 0, month = 0, year = 0;
    time::ltime(&sec, &min, &hour, &day, &month, &year, nullptr);
    ++sri;
    const u32 o = _peek_next();
    const double sum = ((wrapped(hour, 3600) + wrapped(day, 86400)) + (static_cast<double>(sri) + wrapped(min, 60))) +
                       (wrapped(month, 2592000) + wrapped(year, 31104000)) + (sec + time::t() * 1000.0);
    // Outside the int range the sum gives the most negative int.
    const double tr = std::trunc(sum);
    const i32 base = (tr >= -2147483648.0 && tr <= 2147483647.0) ? static_cast<i32>(tr) : INT32_MIN;
    srand(static_cast<int>(static_cast<u32>(base) ^ o));
}

int rnd() { return static_cast<int>(next()); }
double rnd(double n) {
    const double scale = n * K;
    return static_cast<double>(next()) * scale;
}
double rnd(int n) { return rnd(static_cast<double>(n)); }

int irnd(int n) {
    if (n == 0) return 0;
    return static_cast<int>(next() % static_cast<u32>(n));
}

int irnd(double n) {
    const double scale = n * K;
    return checked::to_i32(flr(static_cast<double>(next()) * scale));
}

}  // namespace bramo::math

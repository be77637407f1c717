// Maths and time: angles in turns, distances, rounding, the seeded generator, the clock, the
// frame limiter, pauses and the calendar.
#include "core/math.h"
#include "core/time.h"
#include "lua/convert.h"
#include "lua/lib.h"

namespace bramo::lua {

namespace {

// One number in, one number out: the shape of most maths functions.
template <double (*F)(double)>
int unary(lua_State* L) {
    push_double(L, F(arg_double(L, 1)));
    return 1;
}

// The seven calendar integers in the order scripts receive them.
using calendar_fn = void (*)(int*, int*, int*, int*, int*, int*, int*);
int push_calendar(lua_State* L, calendar_fn f) {
    int v[7] = {};
    f(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    for (int x : v) push_int(L, x);
    return 7;
}

}  // namespace

// --- Trigonometry in turns ---

// cos(x)
int _cos(lua_State* L) { return unary<math::cos>(L); }

// sin(x)
int _sin(lua_State* L) { return unary<math::sin>(L); }

// atan2(a, b): direction of the vector (a, b) in turns
int _atan2(lua_State* L) {
    push_double(L, math::atan2(arg_double(L, 1), arg_double(L, 2)));
    return 1;
}

// twv(x)
int _twv(lua_State* L) { return unary<math::twv>(L); }

// warp(a, b [, c = 1])
int _warp(lua_State* L) {
    const double c = lua_gettop(L) >= 3 ? arg_double(L, 3) : 1.0;
    push_double(L, math::warp(arg_double(L, 1), arg_double(L, 2), c));
    return 1;
}

// --- Distances and interpolation ---

// dist(dx, dy) or dist(x1, y1, x2, y2)
int _dist(lua_State* L) {
    if (lua_gettop(L) >= 4) {
        push_double(L, math::dist(arg_double(L, 1), arg_double(L, 2), arg_double(L, 3), arg_double(L, 4)));
    } else {
        push_double(L, math::dist(arg_double(L, 1), arg_double(L, 2)));
    }
    return 1;
}

// sqrdist(dx, dy) or sqrdist(x1, y1, x2, y2)
int _sqrdist(lua_State* L) {
    if (lua_gettop(L) >= 4) {
        push_double(L, math::sqrdist(arg_double(L, 1), arg_double(L, 2), arg_double(L, 3), arg_double(L, 4)));
    } else {
        push_double(L, math::sqrdist(arg_double(L, 1), arg_double(L, 2)));
    }
    return 1;
}

// lerp(a, b, t)
int _lerp(lua_State* L) {
    push_double(L, math::lerp(arg_double(L, 1), arg_double(L, 2), arg_double(L, 3)));
    return 1;
}

// --- Powers, rounding and signs ---

// sqr(x)
int _sqr(lua_State* L) { return unary<static_cast<double (*)(double)>(math::sqr)>(L); }

// cub(x)
int _cub(lua_State* L) { return unary<static_cast<double (*)(double)>(math::cub)>(L); }

// pow(x, y)
int _pow(lua_State* L) {
    push_double(L, math::pow(arg_double(L, 1), arg_double(L, 2)));
    return 1;
}

// sqrt(x)
int _sqrt(lua_State* L) { return unary<math::sqrt>(L); }

// flr(x)
int _flr(lua_State* L) { return unary<math::flr>(L); }

// round(x): halves away from zero
int _round(lua_State* L) { return unary<math::round>(L); }

// ceil(x)
int _ceil(lua_State* L) { return unary<math::ceil>(L); }

// abs(x)
int _abs(lua_State* L) { return unary<static_cast<double (*)(double)>(math::abs)>(L); }

// sgn(x): -1 below 0, else 1
int _sgn(lua_State* L) { return unary<static_cast<double (*)(double)>(math::sgn)>(L); }

// --- Comparisons (computed here: there is no engine operation behind them) ---

// min(a, b): b when b < a, else a
int _min(lua_State* L) {
    const double a = arg_double(L, 1), b = arg_double(L, 2);
    push_double(L, b < a ? b : a);
    return 1;
}

// max(a, b): b when b > a, else a
int _max(lua_State* L) {
    const double a = arg_double(L, 1), b = arg_double(L, 2);
    push_double(L, b > a ? b : a);
    return 1;
}

// mid(a, b, c): the middle value of the three
int _mid(lua_State* L) {
    const double a = arg_double(L, 1), b = arg_double(L, 2), c = arg_double(L, 3);
    const double lo = b < a ? b : a;
    const double hi = b > a ? b : a;
    push_double(L, c < lo ? lo : (c > hi ? hi : c));
    return 1;
}

// --- Random numbers ---

// srand() from the clock, or srand(seed)
int _srand(lua_State* L) {
    if (lua_gettop(L) == 0) {
        math::srand();
    } else {
        math::srand(arg_i32(L, 1));
    }
    return 0;
}

// rnd() -> raw signed output; rnd(t) -> a random element of t (nil when empty); rnd(x) -> 0 to x
int _rnd(lua_State* L) {
    if (lua_gettop(L) == 0) {
        push_int(L, math::rnd());
    } else if (lua_istable(L, 1)) {
        const size_t n = lua_objlen(L, 1);
        if (n == 0 || n > static_cast<size_t>(INT32_MAX)) {
            lua_pushnil(L);
        } else {
            push_int(L, static_cast<i64>(math::irnd(static_cast<int>(n))) + 1);
            lua_gettable(L, 1);  // ordinary access: metamethods apply
        }
    } else {
        push_double(L, math::rnd(arg_double(L, 1)));
    }
    return 1;
}

// irnd(x) -> an integer from 0 to x
int _irnd(lua_State* L) {
    push_int(L, math::irnd(arg_double(L, 1)));
    return 1;
}

// --- Clock and frame limiter ---

// t(), time(): seconds since the clock started or was last reset
int _t(lua_State* L) {
    push_double(L, time::t());
    return 1;
}

// dt(), delta(): the last frame's length in seconds
int _dt(lua_State* L) {
    push_double(L, time::dt());
    return 1;
}

// fps()
int _fps(lua_State* L) {
    push_double(L, time::fps());
    return 1;
}

// aft(): average work per frame in seconds, without the limiter's wait
int _aft(lua_State* L) {
    push_double(L, time::aft());
    return 1;
}

// fpslimit([n]): no argument, 0, a negative or a fractional n below 1 remove the limit
int _fpslimit(lua_State* L) {
    const i32 n = lua_gettop(L) == 0 ? 0 : arg_i32(L, 1);
    time::fpslimit(n < 0 ? 0u : static_cast<u32>(n));
    return 0;
}

// sleep(s): the wait counts into the frame
int _sleep(lua_State* L) {
    time::sleep(arg_double(L, 1));
    return 0;
}

// freeze(s): the wait is left out of the frame
int _freeze(lua_State* L) {
    time::freeze(arg_double(L, 1));
    return 0;
}

// --- Calendar ---

// ltime() -> sec, min, hour, day, month, year, weekday (local)
int _ltime(lua_State* L) { return push_calendar(L, time::ltime); }

// gtime() -> the same in UTC
int _gtime(lua_State* L) { return push_calendar(L, time::gtime); }

const luaL_Reg lib_math[] = {
    {"cos", _cos},         {"sin", _sin},       {"atan2", _atan2},
    {"twv", _twv},         {"warp", _warp},     {"dist", _dist},
    {"sqrdist", _sqrdist}, {"lerp", _lerp},     {"sqr", _sqr},
    {"cub", _cub},         {"pow", _pow},       {"sqrt", _sqrt},
    {"flr", _flr},         {"round", _round},   {"ceil", _ceil},
    {"abs", _abs},         {"sgn", _sgn},       {"min", _min},
    {"max", _max},         {"mid", _mid},       {"srand", _srand},
    {"rnd", _rnd},         {"irnd", _irnd},     {"fpslimit", _fpslimit},
    {"t", _t},             {"dt", _dt},         {"time", _t},
    {"delta", _dt},        {"sleep", _sleep},   {"freeze", _freeze},
    {"fps", _fps},         {"aft", _aft},       {"ltime", _ltime},
    {"gtime", _gtime},     {nullptr, nullptr},
};

}  // namespace bramo::lua

// Drawing state, primitives and sprites: the script functions that set the camera, clip,
// colours, fill patterns, colour maps, sprite tables and draw target, and that draw shapes and
// sprites. Each picks its form by its argument count alone (pal and target also look at the type
// of their first argument); missing arguments read as 0, false or the empty text.
#include <string>
#include <unordered_map>
#include <utility>

#include "gfx/drawing.h"
#include "gfx/drawstate.h"
#include "gfx/sprite.h"
#include "gfx/surface.h"
#include "lua/convert.h"
#include "lua/lib.h"

namespace bramo::lua {

// --- Drawing state ---

// camera([x, y])
int _camera(lua_State* L) {
    if (lua_gettop(L) == 0) {
        gfx::camera();
    } else {
        gfx::camera(arg_i32(L, 1), arg_i32(L, 2));
    }
    return 0;
}

// tcamera(dx, dy)
int _tcamera(lua_State* L) {
    gfx::tcamera(arg_i32(L, 1), arg_i32(L, 2));
    return 0;
}

// clip([x, y, w, h [, cam]])
int _clip(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0) {
        gfx::clip();
    } else {
        gfx::clip(arg_i32(L, 1), arg_i32(L, 2), arg_i32(L, 3), arg_i32(L, 4), n >= 5 && arg_bool(L, 5));
    }
    return 0;
}

// color([c]) or color(a, b)
int _color(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0) {
        gfx::color(u16{0});
    } else if (n == 1) {
        gfx::color(arg_u16(L, 1));
    } else {
        gfx::color(arg_u8(L, 1), arg_u8(L, 2));
    }
    return 0;
}

// pal(), pal(map [, screen]) or pal(c0, c1 [, screen])
int _pal(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0) {
        gfx::pal();
        return 0;
    }
    if (!lua_istable(L, 1)) {
        gfx::pal(arg_u8(L, 1), arg_u8(L, 2), n >= 3 && arg_bool(L, 3));
        return 0;
    }
    std::unordered_map<u8, u8> pairs;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        // Value at -1, key at -2; reading them as numbers leaves both in place for lua_next.
        const u8 value = checked::script_u8(lua_tonumber(L, -1));
        const u8 key = checked::script_u8(lua_tonumber(L, -2));
        pairs[key] = value;
        lua_pop(L, 1);
    }
    gfx::pal(std::move(pairs), n >= 2 && arg_bool(L, 2));
    return 0;
}

// target([name]): no argument or nil gives the current window's screen.
int _target(lua_State* L) {
    if (lua_gettop(L) == 0 || lua_isnil(L, 1)) {
        gfx::target();
    } else {
        gfx::target(_safestring(L, 1));
    }
    return 0;
}

// fillp([pattern [, transparent]])
int _fillp(lua_State* L) {
    const int n = lua_gettop(L);
    gfx::fillp(n >= 1 ? arg_u16(L, 1) : u16{0}, n >= 2 && arg_bool(L, 2));
    return 0;
}

// palt(c [, transparent])
int _palt(lua_State* L) {
    gfx::palt(arg_u8(L, 1), lua_gettop(L) >= 2 && arg_bool(L, 2));
    return 0;
}

// sfillp() or sfillp(c, pattern, pair)
int _sfillp(lua_State* L) {
    if (lua_gettop(L) == 0) {
        gfx::sfillp();
    } else {
        gfx::sfillp(arg_u8(L, 1), arg_u16(L, 2), arg_u16(L, 3));
    }
    return 0;
}

// sprgrid([w, h])
int _sprgrid(lua_State* L) {
    if (lua_gettop(L) == 0) {
        gfx::sprgrid(8, 8);
    } else {
        gfx::sprgrid(arg_u32(L, 1), arg_u32(L, 2));
    }
    return 0;
}

// spritesheet() -> name or nil; spritesheet(name)
int _spritesheet(lua_State* L) {
    if (lua_gettop(L) == 0) {
        const std::string name = gfx::spritesheet();
        push_string_or_nil(L, name.empty() ? nullptr : name.c_str());
        return 1;
    }
    gfx::spritesheet(_safestring(L, 1));
    return 0;
}

// --- Primitives (a colour argument stays the current colour) ---

// cls([c])
int _cls(lua_State* L) {
    gfx::cls(lua_gettop(L) >= 1 ? arg_u8(L, 1) : u8{0});
    return 0;
}

// pset(x, y [, col])
int _pset(lua_State* L) {
    if (lua_gettop(L) >= 3) {
        gfx::pset(arg_i32(L, 1), arg_i32(L, 2), arg_u16(L, 3));
    } else {
        gfx::pset(arg_i32(L, 1), arg_i32(L, 2));
    }
    return 0;
}

// pget(x, y) -> index
int _pget(lua_State* L) {
    push_int(L, gfx::pget(arg_i32(L, 1), arg_i32(L, 2)));
    return 1;
}

// line(x1, y1, x2, y2 [, col])
int _line(lua_State* L) {
    const i32 x0 = arg_i32(L, 1), y0 = arg_i32(L, 2), x1 = arg_i32(L, 3), y1 = arg_i32(L, 4);
    if (lua_gettop(L) >= 5) {
        gfx::line(x0, y0, x1, y1, arg_u16(L, 5));
    } else {
        gfx::line(x0, y0, x1, y1);
    }
    return 0;
}

// rect(x1, y1, x2, y2 [, col])
int _rect(lua_State* L) {
    const i32 x0 = arg_i32(L, 1), y0 = arg_i32(L, 2), x1 = arg_i32(L, 3), y1 = arg_i32(L, 4);
    if (lua_gettop(L) >= 5) {
        gfx::rect(x0, y0, x1, y1, arg_u16(L, 5));
    } else {
        gfx::rect(x0, y0, x1, y1);
    }
    return 0;
}

// rectfill(x1, y1, x2, y2 [, col])
int _rectfill(lua_State* L) {
    const i32 x0 = arg_i32(L, 1), y0 = arg_i32(L, 2), x1 = arg_i32(L, 3), y1 = arg_i32(L, 4);
    if (lua_gettop(L) >= 5) {
        gfx::rectfill(x0, y0, x1, y1, arg_u16(L, 5));
    } else {
        gfx::rectfill(x0, y0, x1, y1);
    }
    return 0;
}

// circ(x, y, r [, col])
int _circ(lua_State* L) {
    if (lua_gettop(L) >= 4) {
        gfx::circ(arg_i32(L, 1), arg_i32(L, 2), arg_double(L, 3), arg_u16(L, 4));
    } else {
        gfx::circ(arg_i32(L, 1), arg_i32(L, 2), arg_double(L, 3));
    }
    return 0;
}

// circfill(x, y, r [, col])
int _circfill(lua_State* L) {
    if (lua_gettop(L) >= 4) {
        gfx::circfill(arg_i32(L, 1), arg_i32(L, 2), arg_double(L, 3), arg_u16(L, 4));
    } else {
        gfx::circfill(arg_i32(L, 1), arg_i32(L, 2), arg_double(L, 3));
    }
    return 0;
}

// tri(x1, y1, x2, y2, x3, y3 [, col])
int _tri(lua_State* L) {
    const i32 x0 = arg_i32(L, 1), y0 = arg_i32(L, 2), x1 = arg_i32(L, 3), y1 = arg_i32(L, 4);
    const i32 x2 = arg_i32(L, 5), y2 = arg_i32(L, 6);
    if (lua_gettop(L) >= 7) {
        gfx::tri(x0, y0, x1, y1, x2, y2, arg_u16(L, 7));
    } else {
        gfx::tri(x0, y0, x1, y1, x2, y2);
    }
    return 0;
}

// trifill(x1, y1, x2, y2, x3, y3 [, col])
int _trifill(lua_State* L) {
    const i32 x0 = arg_i32(L, 1), y0 = arg_i32(L, 2), x1 = arg_i32(L, 3), y1 = arg_i32(L, 4);
    const i32 x2 = arg_i32(L, 5), y2 = arg_i32(L, 6);
    if (lua_gettop(L) >= 7) {
        gfx::trifill(x0, y0, x1, y1, x2, y2, arg_u16(L, 7));
    } else {
        gfx::trifill(x0, y0, x1, y1, x2, y2);
    }
    return 0;
}

// --- Sprites ---

// spr(n, x, y [, w, h [, flip_x, flip_y]])
int _spr(lua_State* L) {
    const int n = lua_gettop(L);
    const u32 cell = arg_u32(L, 1);
    const i32 x = arg_i32(L, 2), y = arg_i32(L, 3);
    if (n <= 3) {
        gfx::spr(cell, x, y);
    } else {
        gfx::spr(cell, x, y, arg_double(L, 4), arg_double(L, 5), n >= 6 && arg_bool(L, 6), n >= 7 && arg_bool(L, 7));
    }
    return 0;
}

// sspr(sx, sy, sw, sh, dx, dy [, dw, dh])
int _sspr(lua_State* L) {
    const i32 sx = arg_i32(L, 1), sy = arg_i32(L, 2), sw = arg_i32(L, 3), sh = arg_i32(L, 4);
    const i32 dx = arg_i32(L, 5), dy = arg_i32(L, 6);
    if (lua_gettop(L) <= 6) {
        gfx::sspr(sx, sy, sw, sh, dx, dy);
    } else {
        gfx::sspr(sx, sy, sw, sh, dx, dy, arg_i32(L, 7), arg_i32(L, 8));
    }
    return 0;
}

// aspr(n, x, y, angle [, w [, h [, scale_x [, scale_y [, anchor_x, anchor_y]]]]])
int _aspr(lua_State* L) {
    const int n = lua_gettop(L);
    // Each argument that is left out stands as 1; the anchor form needs both anchors.
    auto opt = [L, n](int i) { return n >= i ? arg_double(L, i) : 1.0; };
    const u32 cell = arg_u32(L, 1);
    const i32 x = arg_i32(L, 2), y = arg_i32(L, 3);
    if (n >= 9) {
        gfx::aspr(cell, x, y, arg_double(L, 4), opt(5), opt(6), opt(7), opt(8), arg_double(L, 9), arg_double(L, 10));
    } else {
        gfx::aspr(cell, x, y, arg_double(L, 4), opt(5), opt(6), opt(7), opt(8));
    }
    return 0;
}

// asspr(sx, sy, sw, sh, x, y, angle [, scale_x [, scale_y [, anchor_x, anchor_y]]])
int _asspr(lua_State* L) {
    const int n = lua_gettop(L);
    auto opt = [L, n](int i) { return n >= i ? arg_double(L, i) : 1.0; };
    const i32 sx = arg_i32(L, 1), sy = arg_i32(L, 2), sw = arg_i32(L, 3), sh = arg_i32(L, 4);
    const i32 x = arg_i32(L, 5), y = arg_i32(L, 6);
    if (n >= 10) {
        gfx::asspr(sx, sy, sw, sh, x, y, arg_double(L, 7), opt(8), opt(9), arg_double(L, 10), arg_double(L, 11));
    } else {
        gfx::asspr(sx, sy, sw, sh, x, y, arg_double(L, 7), opt(8), opt(9));
    }
    return 0;
}

// sset(x, y, c)
int _sset(lua_State* L) {
    gfx::sset(arg_u32(L, 1), arg_u32(L, 2), arg_u8(L, 3));
    return 0;
}

// sget(x, y) -> index
int _sget(lua_State* L) {
    push_int(L, gfx::sget(arg_u32(L, 1), arg_u32(L, 2)));
    return 1;
}

extern const luaL_Reg lib_draw[] = {
    {"camera", _camera},
    {"tcamera", _tcamera},
    {"clip", _clip},
    {"color", _color},
    {"pal", _pal},
    {"target", _target},
    {"fillp", _fillp},
    {"cls", _cls},
    {"rectfill", _rectfill},
    {"rect", _rect},
    {"circfill", _circfill},
    {"circ", _circ},
    {"trifill", _trifill},
    {"tri", _tri},
    {"line", _line},
    {"pset", _pset},
    {"pget", _pget},
    {"spritesheet", _spritesheet},
    {"sprgrid", _sprgrid},
    {"palt", _palt},
    {"sfillp", _sfillp},
    {"spr", _spr},
    {"aspr", _aspr},
    {"asspr", _asspr},
    {"sspr", _sspr},
    {"sset", _sset},
    {"sget", _sget},
    {nullptr, nullptr},
};

}  // namespace bramo::lua

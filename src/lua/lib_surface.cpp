// Surfaces and palettes: creating, deleting, inspecting and exporting surfaces, and reading or
// installing the palette. The form of newsrf is chosen by the Lua type of its first argument (and
// of the second or third) and the argument count.
#include <algorithm>
#include <vector>

#include "gfx/palette.h"
#include "gfx/screenshot.h"
#include "gfx/surface.h"
#include "lua/convert.h"
#include "lua/lib.h"

namespace bramo::lua {

namespace {

bool is_string(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }

}  // namespace

// --- Surfaces ---

// newsrf(w, h [, name | addr]), newsrf(w, h, name, addr), newsrf(data [, name | addr]),
// newsrf(data, name, addr) -> name, "" on failure
int _newsrf(lua_State* L) {
    const int n = lua_gettop(L);
    std::string made;
    if (is_string(L, 1)) {
        const std::string data = _safestring(L, 1);
        if (n == 1) {
            made = gfx::newsrf(data, -1);
        } else if (n == 2) {
            made = is_string(L, 2) ? gfx::newsrf(data, _safestring(L, 2), -1) : gfx::newsrf(data, arg_i32(L, 2));
        } else {
            made = gfx::newsrf(data, _safestring(L, 2), arg_i32(L, 3));
        }
    } else {
        const u32 w = arg_u32(L, 1), h = arg_u32(L, 2);
        if (n <= 2) {
            made = gfx::newsrf(w, h, -1);
        } else if (n == 3) {
            made = is_string(L, 3) ? gfx::newsrf(w, h, _safestring(L, 3), -1) : gfx::newsrf(w, h, arg_i32(L, 3));
        } else {
            made = gfx::newsrf(w, h, _safestring(L, 3), arg_i32(L, 4));
        }
    }
    push_string(L, made);
    return 1;
}

// delsrf(name)
int _delsrf(lua_State* L) {
    gfx::delsrf(_safestring(L, 1));
    return 0;
}

// expsrf() -> the draw target as text ("" without a target)
int _expsrf(lua_State* L) {
    push_string(L, gfx::expsrf());
    return 1;
}

// srfname() -> nil while drawing on the current window's screen, else the target's name
int _srfname(lua_State* L) {
    if (gfx::_is_target_window()) {
        lua_pushnil(L);
    } else {
        push_string(L, gfx::srfname());
    }
    return 1;
}

// srfsize([name]) -> w, h (0, 0 for an unknown name or no target)
int _srfsize(lua_State* L) {
    u32 w = 0, h = 0;
    if (lua_gettop(L) == 0) {
        gfx::srfsize(&w, &h);
    } else {
        gfx::srfsize(_safestring(L, 1), &w, &h);
    }
    push_int(L, w);
    push_int(L, h);
    return 2;
}

// srfmem([name]) -> address, size, chunk (0, 0, "" for an unknown name or no target)
int _srfmem(lua_State* L) {
    u32 addr = 0, size = 0;
    std::string chunk;
    if (lua_gettop(L) == 0) {
        gfx::srfmem(&addr, &size, &chunk);
    } else {
        gfx::srfmem(_safestring(L, 1), &addr, &size, &chunk);
    }
    push_int(L, addr);
    push_int(L, size);
    push_string(L, chunk);
    return 3;
}

// --- Palette and colours ---

// palette() -> {0xRRGGBB, ...}; palette(name) and palette(colours) -> new length, 0 on failure.
// Any other first argument changes nothing and returns nothing.
int _palette(lua_State* L) {
    if (lua_gettop(L) == 0) {
        const std::vector<u32> colours = gfx::palette();
        lua_createtable(L, static_cast<int>(colours.size()), 0);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            push_int(L, colours[i] & 0xFFFFFF);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    }
    if (is_string(L, 1)) {
        push_int(L, gfx::palette(_safestring(L, 1)));
        return 1;
    }
    if (!lua_istable(L, 1)) return 0;
    // Only the first 256 colours can be installed, so no more are read.
    const std::size_t n = std::min<std::size_t>(lua_objlen(L, 1), 256);
    std::vector<u32> colours(n);
    for (std::size_t i = 0; i < n; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
        lua_gettable(L, 1);
        colours[i] = arg_u32(L, -1);
        lua_pop(L, 1);
    }
    push_int(L, gfx::palette(colours));
    return 1;
}

// rgb(r, g, b) -> 0xFFRRGGBB as a signed 32-bit integer
int _rgb(lua_State* L) {
    push_int(L, static_cast<i32>(gfx::rgb(arg_u8(L, 1), arg_u8(L, 2), arg_u8(L, 3))));
    return 1;
}

// hsv(h, s, v) -> 0xFFRRGGBB as a signed 32-bit integer
int _hsv(lua_State* L) {
    push_int(L, static_cast<i32>(gfx::hsv(arg_u8(L, 1), arg_u8(L, 2), arg_u8(L, 3))));
    return 1;
}

// srfshot(path [, scale]), srfshot(path, w, h [, shader]), srfshot(path, scale, shader)
int _srfshot(lua_State* L) {
    const int n = lua_gettop(L);
    const std::string path = _safestring(L, 1);
    if (n < 3) {
        gfx::srfshot(path, arg_double(L, 2), false);
    } else if (lua_type(L, 3) == LUA_TNUMBER) {
        gfx::srfshot(path, arg_i32(L, 2), arg_i32(L, 3), arg_bool(L, 4));
    } else {
        gfx::srfshot(path, arg_double(L, 2), arg_bool(L, 3));
    }
    return 0;
}

extern const luaL_Reg lib_surface[] = {
    {"palette", _palette}, {"rgb", _rgb},         {"hsv", _hsv},         {"newsrf", _newsrf}, {"delsrf", _delsrf},
    {"expsrf", _expsrf},   {"srfname", _srfname}, {"srfmem", _srfmem}, {"srfsize", _srfsize},
    {"srfshot", _srfshot}, {nullptr, nullptr},
};

}  // namespace bramo::lua

// Script bindings: GIF recording. Each picks its form by its argument count; missing arguments
// read as 0 or the empty text.
#include "gfx/gif.h"
#include "lua/convert.h"
#include "lua/lib.h"

namespace bramo::lua {

namespace {
constexpr u32 DEFAULT_FRAMES = 240;
constexpr double DEFAULT_FRAME_TIME = 0.03;
}  // namespace

// newgif([w, h [, n [, t]]])
int _newgif(lua_State* L) {
    const int n = lua_gettop(L);
    const u32 frames = n >= 3 ? arg_u32(L, 3) : DEFAULT_FRAMES;
    const double frame_time = n >= 4 ? arg_double(L, 4) : DEFAULT_FRAME_TIME;
    push_bool(L, gfx::newgif(arg_u32(L, 1), arg_u32(L, 2), frames, frame_time));
    return 1;
}

// gifframe([x, y])
int _gifframe(lua_State* L) {
    gfx::gifframe(arg_i32(L, 1), arg_i32(L, 2));
    return 0;
}

// giflen()
int _giflen(lua_State* L) {
    push_int(L, gfx::giflen());
    return 1;
}

// gifstream(i, x, y [, w, h [, sx, sy, sw, sh]])
int _gifstream(lua_State* L) {
    const int n = lua_gettop(L);
    const i32 i = arg_i32(L, 1), x = arg_i32(L, 2), y = arg_i32(L, 3);
    if (n <= 3) {
        gfx::gifstream(i, x, y);
    } else if (n <= 5) {
        gfx::gifstream(i, x, y, arg_i32(L, 4), arg_i32(L, 5));
    } else {
        gfx::gifstream(i, x, y, arg_i32(L, 4), arg_i32(L, 5), arg_i32(L, 6), arg_i32(L, 7), arg_i32(L, 8),
                       arg_i32(L, 9));
    }
    return 0;
}

// endgif(path [, scale])
int _endgif(lua_State* L) {
    const u32 scale = lua_gettop(L) >= 2 ? arg_u32(L, 2) : 1;
    gfx::endgif(_safestring(L, 1), scale);
    return 0;
}

const luaL_Reg lib_gif[] = {
    {"newgif", _newgif},
    {"gifframe", _gifframe},
    {"giflen", _giflen},
    {"gifstream", _gifstream},
    {"endgif", _endgif},
    {nullptr, nullptr},
};

}  // namespace bramo::lua

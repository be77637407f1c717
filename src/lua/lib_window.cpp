// Window bindings: newwin, delwin, window, flip, and winspec with its specification words and
// the close callback into Lua; shader, the uniform setters and shdrsrf.
#include <string>
#include <vector>

#include "gfx/present.h"
#include "gfx/shader.h"
#include "gfx/window.h"
#include "lua/convert.h"
#include "lua/lib.h"
#include "lua/lua.h"
#include "core/debug.h"

namespace bramo::lua {

// The state in which the last close callback was installed: the main state, also when a
// coroutine installs it, since a coroutine may be gone when the window closes.
lua_State* __wclse_L = nullptr;

namespace {

std::string winclose_key(const std::string& window) { return "___winclose_" + window + "_foo"; }

}  // namespace

// The close handler a script installs: calls the function kept under the window's reserved global.
void _lua_winclose(const std::string& name) {
    _callback(__wclse_L, winclose_key(name).c_str(), [&name](lua_State* L) {
        lua_pushstring(L, name.c_str());
        return 1;
    });
}

// newwin(name, w, h [, scale [, wmode [, smode [, addr | code [, addr]]]]])
int _newwin(lua_State* L) {
    const int n = lua_gettop(L);
    const std::string name = _safestring(L, 1);
    const u32 w = arg_u32(L, 2);
    const u32 h = arg_u32(L, 3);
    // The scale is taken as a whole number: 2.9 gives 2, 0.5 gives 0.
    const double scale = n >= 4 ? static_cast<double>(arg_i32(L, 4)) : 2.0;
    const std::string wmode = n >= 5 ? _safestring(L, 5) : "resize";
    const std::string smode = n >= 6 ? _safestring(L, 6) : "intscale";
    bool ok = false;
    if (n >= 7 && lua_type(L, 7) == LUA_TSTRING) {
        const std::string code = _safestring(L, 7);
        ok = gfx::newwin(name, w, h, scale, wmode, smode, code, n >= 8 ? arg_i32(L, 8) : -1, false);
    } else {
        ok = gfx::newwin(name, w, h, scale, wmode, smode, n >= 7 ? arg_i32(L, 7) : -1, false);
    }
    push_bool(L, ok);
    return 1;
}

// delwin(name)
int _delwin(lua_State* L) {
    gfx::delwin(_safestring(L, 1));
    return 0;
}

// window(name)
int _window(lua_State* L) {
    gfx::window(_safestring(L, 1));
    return 0;
}

// flip([name])
int _flip(lua_State* L) {
    if (lua_gettop(L) >= 1) {
        gfx::flip(_safestring(L, 1));
    } else {
        gfx::flip();
    }
    return 0;
}

namespace {

// The getter of one specification word; the count of values pushed, or -1 for an unknown word.
// Without a window the numbers read as zeros.
int winspec_get(lua_State* L, const std::string& word) {
    if (word == "wmode") {
        push_string(L, gfx::winmode());
        return 1;
    }
    if (word == "smode") {
        double sx = 0;
        double sy = 0;
        push_string(L, gfx::scrmode(&sx, &sy));
        push_double(L, sx);
        push_double(L, sy);
        return 3;
    }
    if (word == "screen") {
        u32 w = 0;
        u32 h = 0;
        gfx::scrsize(&w, &h);
        push_int(L, w);
        push_int(L, h);
        return 2;
    }
    if (word == "title") {
        push_string(L, gfx::wintitle());
        return 1;
    }
    if (word == "overlay") {
        const std::string overlay = gfx::winoverlay();
        push_string_or_nil(L, overlay.empty() ? nullptr : overlay.c_str());
        return 1;
    }
    if (word == "name") {
        push_string(L, gfx::winname());
        return 1;
    }
    if (word == "top") {
        push_bool(L, gfx::wintop());
        return 1;
    }
    if (word == "trsp") {
        push_int(L, gfx::wintrsp());
        return 1;
    }
    if (word == "display" || word == "lay") {
        i32 v[4] = {0, 0, 0, 0};
        if (word == "display") {
            gfx::windisp(&v[0], &v[1], &v[2], &v[3]);
        } else {
            gfx::winlay(&v[0], &v[1], &v[2], &v[3]);
        }
        for (const i32 x : v) push_int(L, x);
        return 4;
    }
    if (word == "focus") {
        push_bool(L, gfx::winfocus());
        return 1;
    }
    return -1;
}

// The close callback: a function is kept under the window's reserved global and called on close;
// anything else removes it, so that closing only deletes the window.
void winspec_on_close(lua_State* L) {
    const std::string key = winclose_key(gfx::winname());
    if (lua_type(L, 2) == LUA_TFUNCTION) {
        lua_pushvalue(L, 2);
        lua_setglobal(L, key.c_str());
        __wclse_L = __l;
        gfx::winonclose(_lua_winclose);
    } else {
        lua_pushnil(L);
        lua_setglobal(L, key.c_str());
        gfx::winonclose(nullptr);
    }
}

// The setter of one specification word; false for an unknown word.
bool winspec_set(lua_State* L, int n, const std::string& word) {
    if (word == "wmode") {
        gfx::winmode(_safestring(L, 2));
    } else if (word == "smode") {
        const std::string mode = _safestring(L, 2);
        // The word and the mode alone ask for factors of 3; missing ones read as 0.
        const double sx = n == 2 ? 3.0 : arg_double(L, 3);
        const double sy = n == 2 ? 3.0 : arg_double(L, 4);
        gfx::scrmode(mode, sx, sy);
    } else if (word == "screen") {
        gfx::scrsize(arg_u32(L, 2), arg_u32(L, 3));
    } else if (word == "title") {
        gfx::wintitle(_safestring(L, 2));
    } else if (word == "overlay") {
        const std::string surface = _safestring(L, 2);
        gfx::winoverlay(surface, arg_u8(L, 3));
    } else if (word == "top") {
        gfx::wintop(arg_bool(L, 2));
    } else if (word == "trsp") {
        gfx::wintrsp(arg_i32(L, 2), arg_bool(L, 3));
    } else if (word == "lay") {
        gfx::winlay(arg_i32(L, 2), arg_i32(L, 3), arg_i32(L, 4), arg_i32(L, 5));
    } else if (word == "focus") {
        gfx::winfocus(arg_bool(L, 2));
    } else if (word == "on_close") {
        winspec_on_close(L);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// winspec(word) reads a window setting; winspec(word, ...) sets it.
int _winspec(lua_State* L) {
    const int n = lua_gettop(L);
    const std::string word = _safestring(L, 1);
    if (word.empty()) {
        debug::r_log("Please use a valid specification for winspec() call.");
        return 0;
    }
    if (n == 1) {
        const int pushed = winspec_get(L, word);
        if (pushed >= 0) return pushed;
        debug::r_log("'" + word + "' is not a valid specification to get.");
        return 0;
    }
    if (!winspec_set(L, n, word)) debug::r_log("'" + word + "' is not a valid specification to set.");
    return 0;
}

// --- Shaders ---

// shader() goes back to the renderer; shader(code) sets the fragment shader (its result is not
// handed back).
int _shader(lua_State* L) {
    if (lua_gettop(L) >= 1) {
        gfx::shader(_safestring(L, 1));
    } else {
        gfx::shader();
    }
    return 0;
}

// The numbers of the table at argument i, by ordinary indexing; non-numbers read as 0.
std::vector<float> _get_unif_farray(lua_State* L, int i) {
    std::vector<float> values(lua_objlen(L, i));
    for (std::size_t k = 0; k < values.size(); ++k) {
        lua_pushinteger(L, static_cast<lua_Integer>(k + 1));
        lua_gettable(L, i);
        values[k] = static_cast<float>(arg_double(L, -1));
        lua_pop(L, 1);
    }
    return values;
}

std::vector<i32> _get_unif_iarray(lua_State* L, int i) {
    std::vector<i32> values(lua_objlen(L, i));
    for (std::size_t k = 0; k < values.size(); ++k) {
        lua_pushinteger(L, static_cast<lua_Integer>(k + 1));
        lua_gettable(L, i);
        values[k] = arg_i32(L, -1);
        lua_pop(L, 1);
    }
    return values;
}

namespace {

// shdrfN(u, x, ...) or shdrfN(u, {values}): N floats per element.
template <int N>
int float_uniform(lua_State* L, void (*scalar)(const std::string&, float, float, float, float),
                  void (*array)(const std::string&, const float*, u32)) {
    if (lua_istable(L, 2)) {
        const std::vector<float> values = _get_unif_farray(L, 2);
        array(_safestring(L, 1), values.data(), static_cast<u32>(values.size() / N));
        return 0;
    }
    float v[4] = {};
    for (int k = 0; k < N; ++k) v[k] = static_cast<float>(arg_double(L, 2 + k));
    scalar(_safestring(L, 1), v[0], v[1], v[2], v[3]);
    return 0;
}

template <int N>
int int_uniform(lua_State* L, void (*scalar)(const std::string&, i32, i32, i32, i32),
                void (*array)(const std::string&, const i32*, u32)) {
    if (lua_istable(L, 2)) {
        const std::vector<i32> values = _get_unif_iarray(L, 2);
        array(_safestring(L, 1), values.data(), static_cast<u32>(values.size() / N));
        return 0;
    }
    i32 v[4] = {};
    for (int k = 0; k < N; ++k) v[k] = arg_i32(L, 2 + k);
    scalar(_safestring(L, 1), v[0], v[1], v[2], v[3]);
    return 0;
}

}  // namespace

// shdrf(u, x) ... shdrf4(u, x, y, z, w), or with a table of values
int _shdrf(lua_State* L) {
    return float_uniform<1>(
        L, [](const std::string& u, float x, float, float, float) { gfx::shdrf(u, x); },
        [](const std::string& u, const float* v, u32 n) { gfx::shdrf(u, v, n); });
}
int _shdrf2(lua_State* L) {
    return float_uniform<2>(
        L, [](const std::string& u, float x, float y, float, float) { gfx::shdrf2(u, x, y); },
        [](const std::string& u, const float* v, u32 n) { gfx::shdrf2(u, v, n); });
}
int _shdrf3(lua_State* L) {
    return float_uniform<3>(
        L, [](const std::string& u, float x, float y, float z, float) { gfx::shdrf3(u, x, y, z); },
        [](const std::string& u, const float* v, u32 n) { gfx::shdrf3(u, v, n); });
}
int _shdrf4(lua_State* L) {
    return float_uniform<4>(
        L, [](const std::string& u, float x, float y, float z, float w) { gfx::shdrf4(u, x, y, z, w); },
        [](const std::string& u, const float* v, u32 n) { gfx::shdrf4(u, v, n); });
}

// shdri(u, x) ... shdri4(u, x, y, z, w), or with a table of values
int _shdri(lua_State* L) {
    return int_uniform<1>(
        L, [](const std::string& u, i32 x, i32, i32, i32) { gfx::shdri(u, x); },
        [](const std::string& u, const i32* v, u32 n) { gfx::shdri(u, v, n); });
}
int _shdri2(lua_State* L) {
    return int_uniform<2>(
        L, [](const std::string& u, i32 x, i32 y, i32, i32) { gfx::shdri2(u, x, y); },
        [](const std::string& u, const i32* v, u32 n) { gfx::shdri2(u, v, n); });
}
int _shdri3(lua_State* L) {
    return int_uniform<3>(
        L, [](const std::string& u, i32 x, i32 y, i32 z, i32) { gfx::shdri3(u, x, y, z); },
        [](const std::string& u, const i32* v, u32 n) { gfx::shdri3(u, v, n); });
}
int _shdri4(lua_State* L) {
    return int_uniform<4>(
        L, [](const std::string& u, i32 x, i32 y, i32 z, i32 w) { gfx::shdri4(u, x, y, z, w); },
        [](const std::string& u, const i32* v, u32 n) { gfx::shdri4(u, v, n); });
}

// shdrsrf(sampler, surface)
int _shdrsrf(lua_State* L) {
    gfx::shdrsrf(_safestring(L, 1), _safestring(L, 2));
    return 0;
}

extern const luaL_Reg lib_window[] = {
    {"newwin", _newwin}, {"delwin", _delwin}, {"window", _window}, {"flip", _flip},       {"winspec", _winspec},
    {"shader", _shader}, {"shdrf", _shdrf},   {"shdrf2", _shdrf2}, {"shdrf3", _shdrf3},   {"shdrf4", _shdrf4},
    {"shdri", _shdri},   {"shdri2", _shdri2}, {"shdri3", _shdri3}, {"shdri4", _shdri4},   {"shdrsrf", _shdrsrf},
    {nullptr, nullptr},
};

}  // namespace bramo::lua

// Script bindings: players, buttons, input ids, text input, the mouse and controllers, the quit
// request, and the capture and text callbacks into Lua.
#include <string>

#include "core/debug.h"
#include "input/input.h"
#include "lua/convert.h"
#include "lua/lib.h"
#include "lua/lua.h"

namespace bramo::lua {

// The states in which the capture and the text functions were installed.
lua_State* __ginp_L = nullptr;
lua_State* __tinp_L = nullptr;

namespace {

constexpr const char* kGetinpKey = "___getinp_foo";
constexpr const char* kTxtinpKey = "___txtinp_foo";

// The player argument of btn and its kin: read only when given.
int player_arg(lua_State* L, int i) { return lua_gettop(L) >= i ? arg_i32(L, i) : 0; }

// Keeps a function under its reserved global, or removes it; true when one is installed.
bool keep_callback(lua_State* L, const char* key) {
    const bool installed = lua_type(L, 1) == LUA_TFUNCTION;
    if (installed) {
        lua_pushvalue(L, 1);
    } else {
        lua_pushnil(L);
    }
    lua_setglobal(L, key);
    return installed;
}

}  // namespace

// The capture forwarded to Lua: the id text, and the joystick instance for controller inputs.
void _lua_getinp(std::string id, int instance) {
    _callback(__ginp_L, kGetinpKey, [&](lua_State* L) {
        lua_pushstring(L, id.c_str());
        if (instance < 0) return 1;
        push_int(L, instance);
        return 2;
    });
}

// Typed text forwarded to Lua.
void _lua_txtinp(std::string text) {
    _callback(__tinp_L, kTxtinpKey, [&](lua_State* L) {
        lua_pushstring(L, text.c_str());
        return 1;
    });
}

// quit()
int _quit(lua_State*) {
    input::quit();
    return 0;
}

// quitting()
int _quitting(lua_State* L) {
    push_bool(L, input::quitting());
    return 1;
}

// btn(name [, n])
int _btn(lua_State* L) {
    push_bool(L, input::btn(_safestring(L, 1), player_arg(L, 2)));
    return 1;
}

// btnp(name [, n])
int _btnp(lua_State* L) {
    push_bool(L, input::btnp(_safestring(L, 1), player_arg(L, 2)));
    return 1;
}

// btnr(name [, n])
int _btnr(lua_State* L) {
    push_bool(L, input::btnr(_safestring(L, 1), player_arg(L, 2)));
    return 1;
}

// btnv(name [, n])
int _btnv(lua_State* L) {
    push_double(L, input::btnv(_safestring(L, 1), player_arg(L, 2)));
    return 1;
}

// btnclr([name [, n]])
int _btnclr(lua_State* L) {
    if (lua_gettop(L) == 0) {
        input::btnclr();
    } else {
        input::btnclr(_safestring(L, 1), player_arg(L, 2));
    }
    return 0;
}

// defbtn(name [, n [, inputs]])
int _defbtn(lua_State* L) {
    if (lua_gettop(L) >= 3) {
        input::defbtn(_safestring(L, 1), arg_i32(L, 2), _safestring(L, 3));
        return 0;
    }
    push_string(L, input::defbtn(_safestring(L, 1), player_arg(L, 2)));
    return 1;
}

// controls([n]) reads a player's text; controls(text [, n]) defines from one.
int _controls(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) {
        input::controls(_safestring(L, 1), player_arg(L, 2));
        return 0;
    }
    push_string(L, input::controls(player_arg(L, 1)));
    return 1;
}

// inpnum(id)
int _inpnum(lua_State* L) {
    push_int(L, input::inpnum(_safestring(L, 1)));
    return 1;
}

// getinp(f): a function installs the capture, anything else removes it.
int _getinp(lua_State* L) {
    if (keep_callback(L, kGetinpKey)) {
        __ginp_L = __l;
        input::getinp(_lua_getinp);
    } else {
        input::getinp(nullptr);
    }
    return 0;
}

// txtinp(f): a function installs the text delivery, anything else removes it.
int _txtinp(lua_State* L) {
    if (keep_callback(L, kTxtinpKey)) {
        __tinp_L = __l;
        input::txtinp(_lua_txtinp);
    } else {
        input::txtinp(nullptr);
    }
    return 0;
}

// mouse(spec [, a, b])
int _mouse(lua_State* L) {
    const int n = lua_gettop(L);
    const std::string spec = _safestring(L, 1);
    if (spec.empty()) {
        debug::r_log("Please use a valid specification for mouse() call.");
        return 0;
    }
    if (n == 1) {
        if (spec == "lock") {
            push_bool(L, input::mouse_lock());
        } else if (spec == "global") {
            push_bool(L, input::mouse_global());
        } else if (spec == "show") {
            push_bool(L, input::mouse_show());
        } else {
            debug::r_log("'" + spec + "' is not a valid specification to get.");
            return 0;
        }
        return 1;
    }
    if (spec == "lock") {
        input::mouse_lock(arg_bool(L, 2));
    } else if (spec == "global") {
        input::mouse_global(arg_bool(L, 2));
    } else if (spec == "show") {
        input::mouse_show(arg_bool(L, 2));
    } else if (spec == "setpos") {
        input::mouse_setpos(arg_i32(L, 2), arg_i32(L, 3));
    } else {
        debug::r_log("'" + spec + "' is not a valid specification to set.");
    }
    return 0;
}

// ctrlr(spec [, a, b])
int _ctrlr(lua_State* L) {
    const int n = lua_gettop(L);
    const std::string spec = _safestring(L, 1);
    if (spec.empty()) {
        debug::r_log("Please use a valid specification for ctrlr() call.");
        return 0;
    }
    if (n == 1) {
        if (spec == "count") {
            push_int(L, input::ctrlr_count());
            return 1;
        }
        if (spec == "list") {
            const std::vector<int> ids = input::ctrlr_list();
            lua_createtable(L, static_cast<int>(ids.size()), 0);
            for (std::size_t i = 0; i < ids.size(); ++i) {
                push_int(L, ids[i]);
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            return 1;
        }
        if (spec == "which") {
            debug::r_log("'which' specification needs a player id, its assigned controller will be returned.");
        } else {
            debug::r_log("'" + spec + "' is not a valid specification to get.");
        }
        return 0;
    }
    if (spec == "which") {
        push_int(L, input::ctrlr_which(arg_i32(L, 2)));
        return 1;
    }
    if (spec == "name") {
        push_string(L, input::ctrlr_name(arg_i32(L, 2)));
        return 1;
    }
    if (spec == "assign") {
        input::ctrlr_assign(arg_i32(L, 2), arg_i32(L, 3));
    } else {
        debug::r_log("'" + spec + "' is not a valid specification to set.");
    }
    return 0;
}

const luaL_Reg lib_input[] = {
    {"quit", _quit},     {"quitting", _quitting}, {"controls", _controls}, {"defbtn", _defbtn},
    {"inpnum", _inpnum}, {"btn", _btn},           {"btnp", _btnp},         {"btnr", _btnr},
    {"btnv", _btnv},     {"btnclr", _btnclr},     {"getinp", _getinp},     {"txtinp", _txtinp},
    {"mouse", _mouse},   {"ctrlr", _ctrlr},       {nullptr, nullptr},
};

}  // namespace bramo::lua

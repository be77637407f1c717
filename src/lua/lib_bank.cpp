// Script bindings: data banks. The bank functions check every bound and write every message;
// these only pick the form by the arguments given and convert.
#include "lua/convert.h"
#include "lua/lib.h"
#include "storage/bank.h"

namespace bramo::lua {

// newbnk(name, text [, addr]) or newbnk(name, w, h [, depth [, addr]]) -> made
int _newbnk(lua_State* L) {
    const int n = lua_gettop(L);
    const std::string name = _safestring(L, 1);
    if (n <= 2 || (n == 3 && lua_type(L, 2) == LUA_TSTRING)) {
        push_bool(L, bank::newbnk(name, _safestring(L, 2), n == 3 ? arg_i32(L, 3) : -1));
    } else {
        const u32 depth = n >= 4 ? arg_u32(L, 4) : 1;
        push_bool(L, bank::newbnk(name, arg_u32(L, 2), arg_u32(L, 3), depth, n >= 5 ? arg_i32(L, 5) : -1));
    }
    return 1;
}

// bank() -> the current bank's name; bank(name) selects
int _bank(lua_State* L) {
    if (lua_gettop(L) == 0) {
        push_string(L, bank::bank());
        return 1;
    }
    bank::bank(_safestring(L, 1));
    return 0;
}

// bnksize() -> w, h, depth of the current bank (0, 0, 0 without one)
int _bnksize(lua_State* L) {
    u32 w = 0, h = 0, depth = 0;
    bank::bnksize(&w, &h, &depth);
    push_int(L, w);
    push_int(L, h);
    push_int(L, depth);
    return 3;
}

// bset([name,] x, y, v [, byte = -1]): a string first names the bank
int _bset(lua_State* L) {
    const int n = lua_gettop(L);
    if (lua_type(L, 1) == LUA_TSTRING) {
        bank::bset(_safestring(L, 1), arg_u32(L, 2), arg_u32(L, 3), arg_u32(L, 4), n >= 5 ? arg_i32(L, 5) : -1);
    } else {
        bank::bset(arg_u32(L, 1), arg_u32(L, 2), arg_u32(L, 3), n >= 4 ? arg_i32(L, 4) : -1);
    }
    return 0;
}

// bget([name,] x, y [, byte = -1]) -> the element or one byte of it
int _bget(lua_State* L) {
    const int n = lua_gettop(L);
    if (lua_type(L, 1) == LUA_TSTRING) {
        push_int(L, bank::bget(_safestring(L, 1), arg_u32(L, 2), arg_u32(L, 3), n >= 4 ? arg_i32(L, 4) : -1));
    } else {
        push_int(L, bank::bget(arg_u32(L, 1), arg_u32(L, 2), n >= 3 ? arg_i32(L, 3) : -1));
    }
    return 1;
}

// expbnk([name]) -> bank text, empty when there is no such bank
int _expbnk(lua_State* L) {
    push_string(L, lua_gettop(L) == 0 ? bank::expbnk() : bank::expbnk(_safestring(L, 1)));
    return 1;
}

// delbnk([name])
int _delbnk(lua_State* L) {
    if (lua_gettop(L) == 0) {
        bank::delbnk();
    } else {
        bank::delbnk(_safestring(L, 1));
    }
    return 0;
}

const luaL_Reg lib_bank[] = {
    {"newbnk", _newbnk},
    {"bank", _bank},
    {"bnksize", _bnksize},
    {"bset", _bset},
    {"bget", _bget},
    {"expbnk", _expbnk},
    {"delbnk", _delbnk},
    {nullptr, nullptr},
};

}  // namespace bramo::lua

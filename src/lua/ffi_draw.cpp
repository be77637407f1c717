// The busiest drawing calls (pset, pget, spr) reached from compiled Lua code through the FFI:
// leaving a trace for every C call costs more than the call itself. Each global is a small Lua
// function that hands plain numbers to an entry point below and passes every other argument list
// to the C binding unchanged, so the argument rules, forms and warnings stay the binding's own.
// The entry points never raise a Lua error: a call that would warn returns 1 before drawing and
// is made again through the binding. No entry point is exported; Lua gets their addresses.
#include <lua.hpp>

#include <cstring>

#include "core/checked.h"
#include "core/state.h"
#include "gfx/drawing.h"
#include "gfx/sprite.h"
#include "lua/lib.h"

namespace bramo::lua {

namespace {

extern "C" {

// pset(x, y)
static void ffi_pset2(double x, double y) { gfx::pset(checked::script_i32(x), checked::script_i32(y)); }

// pset(x, y, col)
static void ffi_pset3(double x, double y, double c) {
    gfx::pset(checked::script_i32(x), checked::script_i32(y), checked::script_u16(c));
}

// pget(x, y)
static i32 ffi_pget(double x, double y) { return gfx::pget(checked::script_i32(x), checked::script_i32(y)); }

// Without a sheet spr warns: the binding does that.
static bool no_sheet() { return __state != nullptr && __state->spritesheet == nullptr; }

// spr(n, x, y)
static i32 ffi_spr3(double n, double x, double y) {
    if (no_sheet()) return 1;
    gfx::spr(checked::script_u32(n), checked::script_i32(x), checked::script_i32(y));
    return 0;
}

// spr(n, x, y, w [, h [, flip_x [, flip_y]]])
static i32 ffi_spr7(double n, double x, double y, double w, double h, bool fx, bool fy) {
    if (no_sheet()) return 1;
    gfx::spr(checked::script_u32(n), checked::script_i32(x), checked::script_i32(y), w, h, fx, fy);
    return 0;
}

}  // extern "C"

// Builds the wrappers from ffi, select, type, the entry points' addresses and the C bindings;
// returns them in a table. A missing argument reads as 0 in the bindings, so spr's h does too.
constexpr const char* wrappers = R"lua(
local ffi, select, type, p_pset2, p_pset3, p_pget, p_spr3, p_spr7, c_pset, c_pget, c_spr = ...
local pset2 = ffi.cast("void (*)(double, double)", p_pset2)
local pset3 = ffi.cast("void (*)(double, double, double)", p_pset3)
local pget = ffi.cast("int32_t (*)(double, double)", p_pget)
local spr3 = ffi.cast("int32_t (*)(double, double, double)", p_spr3)
local spr7 = ffi.cast("int32_t (*)(double, double, double, double, double, bool, bool)", p_spr7)
local t = {}
function t.pset(...)
  local x, y, c = ...
  if type(x) == "number" and type(y) == "number" then
    if select("#", ...) < 3 then pset2(x, y) return end
    if type(c) == "number" then pset3(x, y, c) return end
  end
  return c_pset(...)
end
function t.pget(...)
  local x, y = ...
  if type(x) == "number" and type(y) == "number" then return pget(x, y) end
  return c_pget(...)
end
function t.spr(...)
  local n, x, y, w, h, fx, fy = ...
  if type(n) == "number" and type(x) == "number" and type(y) == "number" then
    local k = select("#", ...)
    if k <= 3 then
      if spr3(n, x, y) == 0 then return end
    elseif type(w) == "number" and (k == 4 or type(h) == "number") then
      if k == 4 then h = 0 end
      if spr7(n, x, y, w, h, fx ~= nil and fx ~= false, fy ~= nil and fy ~= false) == 0 then return end
    end
  end
  return c_spr(...)
end
return t
)lua";

constexpr const char* kRegistryKey = "bramo.ffi_draw";
constexpr const char* kNames[] = {"pset", "pget", "spr"};

lua_CFunction binding(const char* name) {
    for (const luaL_Reg* r = lib_draw; r->name != nullptr; ++r)
        if (std::strcmp(r->name, name) == 0) return r->func;
    return nullptr;
}

template <typename F>
void push_address(lua_State* L, F* f) {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(f));
}

}  // namespace

void _ffi_prepare(lua_State* L) {
    const int top = lua_gettop(L);
    // The library is only preloaded by the standard set: opened here, it stays out of package.loaded.
    lua_pushcfunction(L, luaopen_ffi);
    const bool have_ffi = lua_pcall(L, 0, 1, 0) == 0 && lua_istable(L, -1);
    const int ffi = lua_gettop(L);
    lua_getglobal(L, "select");
    lua_getglobal(L, "type");
    if (!have_ffi || !lua_isfunction(L, -1) || !lua_isfunction(L, -2) ||
        luaL_loadbuffer(L, wrappers, std::strlen(wrappers), "=draw") != 0) {
        lua_settop(L, top);  // without the FFI the C bindings stay
        return;
    }
    lua_insert(L, ffi);  // the chunk, then ffi, select and type
    push_address(L, &ffi_pset2);
    push_address(L, &ffi_pset3);
    push_address(L, &ffi_pget);
    push_address(L, &ffi_spr3);
    push_address(L, &ffi_spr7);
    for (const char* name : kNames) lua_pushcfunction(L, binding(name));
    if (lua_pcall(L, lua_gettop(L) - ffi, 1, 0) == 0 && lua_istable(L, -1))
        lua_setfield(L, LUA_REGISTRYINDEX, kRegistryKey);
    lua_settop(L, top);
}

void _ffi_install(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kRegistryKey);
    if (lua_istable(L, -1)) {
        for (const char* name : kNames) {
            lua_getfield(L, -1, name);
            lua_setglobal(L, name);
        }
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegistryKey);
}

}  // namespace bramo::lua

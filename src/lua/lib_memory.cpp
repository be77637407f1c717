// Memory: named chunks, peeks and pokes, block copies, fills and substitutions, and hex text, all on
// the current chunk. The engine checks every bound; these functions only convert.
#include <string>
#include <vector>

#include "core/memory.h"
#include "lua/convert.h"
#include "lua/lib.h"

namespace bramo::lua {

// --- Chunks ---

// newchk(size, name) -> made
int _newchk(lua_State* L) {
    const u32 size = arg_u32(L, 1);
    push_bool(L, memory::newchk(size, _safestring(L, 2)));
    return 1;
}

// delchk(name)
int _delchk(lua_State* L) {
    memory::delchk(_safestring(L, 1));
    return 0;
}

// chunk(name)
int _chunk(lua_State* L) {
    memory::chunk(_safestring(L, 1));
    return 0;
}

// modchk(size) -> resized
int _modchk(lua_State* L) {
    push_bool(L, memory::modchk(arg_u32(L, 1)));
    return 1;
}

// chkinfo() -> name, size, used, free
int _chkinfo(lua_State* L) {
    i32 size = 0, used = 0, free = 0;
    push_string(L, memory::chkinfo(&size, &used, &free));
    push_int(L, size);
    push_int(L, used);
    push_int(L, free);
    return 4;
}

// --- Values ---

// peek(addr) -> 0 to 255
int _peek(lua_State* L) {
    push_int(L, memory::peek(arg_u32(L, 1)));
    return 1;
}

// peek2(addr) -> 0 to 65535
int _peek2(lua_State* L) {
    push_int(L, memory::peek2(arg_u32(L, 1)));
    return 1;
}

// peek4(addr) -> the 32-bit value as a signed integer
int _peek4(lua_State* L) {
    push_int(L, static_cast<i32>(memory::peek4(arg_u32(L, 1))));
    return 1;
}

// poke(addr, v): the low byte of v
int _poke(lua_State* L) {
    memory::poke(arg_u32(L, 1), arg_u8(L, 2));
    return 0;
}

// poke2(addr, v): the low 16 bits of v
int _poke2(lua_State* L) {
    memory::poke2(arg_u32(L, 1), arg_u16(L, 2));
    return 0;
}

// poke4(addr, v): v as an unsigned 32-bit value, so -1 writes FF FF FF FF
int _poke4(lua_State* L) {
    memory::poke4(arg_u32(L, 1), arg_u32(L, 2));
    return 0;
}

// --- Hex text ---

// read(addr, len [, half]) -> hex text
int _read(lua_State* L) {
    const bool half = lua_gettop(L) >= 3 && arg_bool(L, 3);
    push_string(L, memory::read(arg_u32(L, 1), arg_u32(L, 2), half));
    return 1;
}

// write(addr, hex [, half])
int _write(lua_State* L) {
    const bool half = lua_gettop(L) >= 3 && arg_bool(L, 3);
    memory::write(arg_u32(L, 1), _safestring(L, 2), half);
    return 0;
}

// wipe([v = 0])
int _wipe(lua_State* L) {
    memory::wipe(lua_gettop(L) == 0 ? u8{0} : arg_u8(L, 1));
    return 0;
}

// --- Ranges ---

// memcpy(dst, src, len)
int _memcpy(lua_State* L) {
    memory::memcpy(arg_u32(L, 1), arg_u32(L, 2), arg_u32(L, 3));
    return 0;
}

// memset(addr, len, v)
int _memset(lua_State* L) {
    memory::memset(arg_u32(L, 1), arg_u32(L, 2), arg_u8(L, 3));
    return 0;
}

// memsbs(addr, len, from, to) or memsbs(addr, len, {[from] = to, ...})
int _memsbs(lua_State* L) {
    const u32 addr = arg_u32(L, 1);
    const u32 len = arg_u32(L, 2);
    if (!lua_istable(L, 3)) {
        memory::memsbs(addr, len, arg_u8(L, 3), arg_u8(L, 4));
        return 0;
    }
    // Pairs in traversal order; the first pair whose key matches a byte wins.
    std::vector<u8> froms, tos;
    lua_pushnil(L);
    while (lua_next(L, 3) != 0) {
        froms.push_back(arg_u8(L, -2));
        tos.push_back(arg_u8(L, -1));
        lua_pop(L, 1);
    }
    memory::memsbs(addr, len, froms.data(), tos.data(), static_cast<u32>(froms.size()));
    return 0;
}

// transfer(dst, name, src, len): from chunk name into the current chunk
int _transfer(lua_State* L) {
    const u32 dst = arg_u32(L, 1);
    const std::string name = _safestring(L, 2);
    memory::transfer(dst, name, arg_u32(L, 3), arg_u32(L, 4));
    return 0;
}

// --- Requests (part of the family but not registered: no script reaches them) ---

// _reqchk(size, name [, grow = true]) -> made, addr; _reqchk(addr, size, name [, grow = true]) -> made
int _reqchk(lua_State* L) {
    const int n = lua_gettop(L);
    if (lua_type(L, 2) == LUA_TSTRING) {
        const bool grow = n < 3 || arg_bool(L, 3);
        u32 addr = 0;
        const bool made = memory::reqchk(arg_u32(L, 1), _safestring(L, 2), &addr, grow) != nullptr;
        push_bool(L, made);
        push_int(L, addr);
        return 2;
    }
    const bool grow = n < 4 || arg_bool(L, 4);
    push_bool(L, memory::reqchk(arg_u32(L, 1), arg_u32(L, 2), _safestring(L, 3), grow) != nullptr);
    return 1;
}

// _unreq(name)
int _unreq(lua_State* L) {
    memory::unreq(_safestring(L, 1));
    return 0;
}

// _lsreqs() -> one {name, start, size} table per request, in start order
int _lsreqs(lua_State* L) {
    std::vector<std::string> names;
    std::vector<i32> starts, sizes;
    memory::lsreqs(names, starts, sizes);
    // More results than the Lua stack can take give none (the size test keeps the cast exact).
    if (names.size() > 100000 || !lua_checkstack(L, static_cast<int>(names.size()) + 2)) return 0;
    for (size_t i = 0; i < names.size(); ++i) {
        lua_createtable(L, 3, 0);
        push_string(L, names[i]);
        lua_rawseti(L, -2, 1);
        push_int(L, starts[i]);
        lua_rawseti(L, -2, 2);
        push_int(L, sizes[i]);
        lua_rawseti(L, -2, 3);
    }
    return static_cast<int>(names.size());
}

const luaL_Reg lib_memory[] = {
    {"newchk", _newchk},     {"delchk", _delchk}, {"modchk", _modchk}, {"chunk", _chunk},
    {"chkinfo", _chkinfo},   {"wipe", _wipe},     {"write", _write},   {"read", _read},
    {"transfer", _transfer}, {"memcpy", _memcpy}, {"memset", _memset}, {"memsbs", _memsbs},
    {"peek", _peek},         {"peek2", _peek2},   {"peek4", _peek4},   {"poke", _poke},
    {"poke2", _poke2},       {"poke4", _poke4},   {nullptr, nullptr},
};

}  // namespace bramo::lua

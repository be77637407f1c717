// The script environment of a fresh state: a trimmed standard library under short names, the
// prelude's own functions, IN_EXPORT and the library families.
#include <lua.hpp>

#include "lua/lib.h"
#include "lua/lua.h"

namespace bramo::lua {

namespace {

// Runs once in each fresh state. It keeps a few standard values under short names, captures what
// its own functions need, clears every global and defines add, del, all, foreach and ord.
constexpr const char* prelude = R"lua(-- bramo prelude
local kept = {
  _G = _G, ipairs = ipairs, pairs = pairs, type = type, unpack = unpack, error = error,
  getfenv = getfenv, setfenv = setfenv, getmetatable = getmetatable,
  setmetatable = setmetatable, rawset = rawset, rawget = rawget,
  traceback = debug.traceback, add = table.insert, deli = table.remove,
  chr = string.char, sub = string.sub, tostr = tostring, tonum = tonumber,
  find = string.find, match = string.match, sbs = string.gsub, format = string.format,
  bnot = bit.bnot, band = bit.band, bor = bit.bor, bxor = bit.bxor,
  shl = bit.lshift, shr = bit.arshift, lshr = bit.rshift, rotl = bit.rol, rotr = bit.ror,
}
local byte, insert, is_tbl = string.byte, table.insert, is_table
local tonumber, tostring, type, raise = tonumber, tostring, type, error
local pairs = pairs
local g = getfenv(0)
for k in pairs(g) do g[k] = nil end
for k, v in pairs(kept) do g[k] = v end

-- The insert takes its position as a 32-bit integer and moves every element from the end down
-- to it: a position below 1, or one that wraps round, would walk across billions of indices.
function add(ar, v, i)
  if not i then insert(ar, v) return end
  local n = tonumber(i)
  if not (n and n >= 1 and n <= 2147483647) then
    local kind = type(i)
    local shown = (kind == "number" or kind == "string" or kind == "boolean") and tostring(i) or "[" .. kind .. "]"
    raise("add() failed: position " .. shown .. " is not a number from 1 to 2147483647", 2)
  end
  insert(ar, i, v)
end

function del(ar, v)
  for i, x in ipairs(ar) do
    if x == v then deli(ar, i) return end
  end
end

function all(ar)
  if not is_tbl(ar) then error("Wrong value type, all() expects a table.") end
  local i, sav = 1, nil
  return function()
    -- NaN equals nothing, itself included: one still at its index is the value returned last.
    local cur = ar[i]
    if sav == cur or (sav ~= sav and cur ~= cur) then i = i + 1 end
    sav = ar[i]
    return sav
  end
end

function foreach(tbl, f)
  for v in all(tbl) do f(v) end
end

function ord(str, i)
  return byte(str, i or 1)
end
)lua";

// The kept standard values (add among them, replaced by the prelude's own) and the prelude's
// other four functions.
constexpr const char* prelude_names[] = {
    "_G",           "ipairs", "pairs",  "type",      "unpack", "error", "getfenv", "setfenv", "getmetatable",
    "setmetatable", "rawset", "rawget", "traceback", "add",    "deli",  "chr",     "sub",     "tostr",
    "tonum",        "find",   "match",  "sbs",       "format", "bnot",  "band",    "bor",     "bxor",
    "shl",          "shr",    "lshr",   "rotl",      "rotr",   "del",   "all",     "foreach", "ord",
};

}  // namespace

int _is_table(lua_State* L) {
    lua_pushboolean(L, lua_istable(L, 1));
    return 1;
}

void _set_utilities(lua_State* L) {
    luaL_openlibs(L);
    _ffi_prepare(L);
    lua_register(L, "is_table", _is_table);
    do_lua(prelude);
    do_lua("IN_EXPORT = true");
}

void llibs(lua_State* L) {
    _set_utilities(L);
    for (const luaL_Reg* const* family = __families; *family != nullptr; ++family) {
        for (const luaL_Reg* r = *family; r->name != nullptr; ++r) {
            lua_pushcfunction(L, r->func);
            lua_setglobal(L, r->name);
        }
    }
    _ffi_install(L);
}

std::vector<std::string> _library_names() {
    std::vector<std::string> names;
    for (const luaL_Reg* const* family = __families; *family != nullptr; ++family) {
        for (const luaL_Reg* r = *family; r->name != nullptr; ++r) names.emplace_back(r->name);
    }
    return names;
}

std::vector<std::string> _prelude_names() { return {std::begin(prelude_names), std::end(prelude_names)}; }

}  // namespace bramo::lua

#pragma once
// The script library's conventions: reading arguments by position (argument 1 is the first),
// pushing results, and turning UTF-8 text to draw or measure into 16-bit characters.
#include <lua.hpp>
#include <string>
#include <string_view>

#include "core/checked.h"
#include "core/types.h"

namespace bramo::lua {

// --- Arguments ---
// A number: itself, or a text Lua reads as a number ("12", "0x10"); anything else reads as 0.
inline double arg_double(lua_State* L, int i) { return lua_tonumber(L, i); }
// Integers: truncation toward zero; out of range and NaN as the checked script rules say.
inline i32 arg_i32(lua_State* L, int i) { return checked::script_i32(lua_tonumber(L, i)); }
inline u32 arg_u32(lua_State* L, int i) { return checked::script_u32(lua_tonumber(L, i)); }
// Colours, bytes and flags: the signed rule, then the low 8 or 16 bits.
inline u8 arg_u8(lua_State* L, int i) { return checked::script_u8(lua_tonumber(L, i)); }
inline u16 arg_u16(lua_State* L, int i) { return checked::script_u16(lua_tonumber(L, i)); }
// A boolean: false for nil, false and a missing argument; true for anything else (0 too).
inline bool arg_bool(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
// The text rule: a string up to its first zero byte, a number's text (the argument itself stays
// a number), anything else the empty text. Always a copy owned by the caller.
std::string _safestring(lua_State* L, int i);
// The printing rule: "true"/"false", a number's or string's text, "[nil]" for a missing
// argument, else "[" + Lua's type name + "]".
std::string _string_or_type(lua_State* L, int i);

// --- Results ---
inline void push_int(lua_State* L, i64 v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
inline void push_double(lua_State* L, double v) { lua_pushnumber(L, v); }
inline void push_bool(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
// A text up to its first zero byte.
inline void push_string(lua_State* L, const std::string& s) { lua_pushstring(L, s.c_str()); }
// A text, or nil for an absent one.
inline void push_string_or_nil(lua_State* L, const char* s) {
    if (s != nullptr) {
        lua_pushstring(L, s);
    } else {
        lua_pushnil(L);
    }
}

// --- Text to draw or measure ---
// UTF-8 to 16-bit characters, one per code point up to U+FFFF. Malformed bytes and code points
// above U+FFFF become U+FFFD each (a missing glyph), so bad text is drawn, never fatal.
struct utf8_conv_t {
    std::u16string from_bytes(std::string_view bytes) const;
};
extern const utf8_conv_t utf_conv;

}  // namespace bramo::lua

/*
 * Reads Lua arguments as text under the library's text and printing rules, and decodes UTF-8 bytes
 * into 16-bit characters for drawing or measuring. `_string_or_type` builds on `_safestring`, and
 * the decoder keeps no state between calls.
 */
#include "lua/convert.h"

namespace bramo::lua {

const utf8_conv_t utf_conv{};

// A string is copied only up to its first zero byte, because the copy is built from a C string.
std::string _safestring(lua_State* L, int i) {
    switch (lua_type(L, i)) {
        case LUA_TSTRING:
            return std::string(lua_tostring(L, i));
        case LUA_TNUMBER: {
            // Converted on a copy: lua_tostring would turn the argument itself into a string.
            lua_pushvalue(L, i);
            std::string text = lua_tostring(L, -1);
            lua_pop(L, 1);
            return text;
        }
        default:
            return {};
    }
}

std::string _string_or_type(lua_State* L, int i) {
    const int t = lua_type(L, i);
    switch (t) {
        // Only a position past the top is `LUA_TNONE`; an explicit nil falls to the default and
        // still prints "[nil]" from Lua's type name.
        case LUA_TNONE:
            return "[nil]";
        case LUA_TBOOLEAN:
            return lua_toboolean(L, i) ? "true" : "false";
        case LUA_TSTRING:
        case LUA_TNUMBER:
            return _safestring(L, i);
        default:
            return std::string("[") + lua_typename(L, t) + "]";
    }
}

std::u16string utf8_conv_t::from_bytes(std::string_view bytes) const {
    constexpr char16_t bad = 0xFFFD;
    std::u16string out;
    // Each byte gives at most one 16-bit unit, so the input size is an upper bound.
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            ++i;
            continue;
        }
        // Sequence length and the smallest code point it may carry (longer forms are overlong).
        size_t len;
        u32 cp;
        u32 min;
        // `0xC0`, `0xC1`, `0xF5` and above, and a stray continuation byte each give one U+FFFD and
        // advance a single byte.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            out += bad;
            ++i;
            continue;
        }
        size_t k = 1;
        while (k < len && i + k < n && (p[i + k] & 0xC0) == 0x80) {
            // For "é", bytes C3 A9: `cp` = 3 << 6 | 0x29 = 0xE9.
            cp = (cp << 6) | (p[i + k] & 0x3F);
            ++k;
        }
        if (k < len) {
            // A cut sequence: one replacement, decoding resumes at the byte that broke it.
            out += bad;
            // E2 41 stops at k = 1: one U+FFFD, then 'A' decodes normally.
            i += k;
            continue;
        }
        i += len;
        // E0 80 80 yields 0 below 0x800 (overlong); any complete four-byte sequence is at least
        // 0x10000, so it always becomes one U+FFFD.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0xFFFF) {
            out += bad;
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

}  // namespace bramo::lua

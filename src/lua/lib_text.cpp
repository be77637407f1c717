// Fonts and text: loading, selecting, deleting and exporting fonts, their settings through
// fntspec, and printing and measuring text. Text to draw or measure, and the characters of a PNG
// strip, arrive as UTF-8 and are converted to 16-bit characters; names, spec strings and paths
// are used as bytes.
#include <string>

#include "core/debug.h"
#include "gfx/font.h"
#include "gfx/text.h"
#include "lua/convert.h"
#include "lua/lib.h"
#include "tool/console.h"

namespace bramo::lua {

namespace {

// Longer than its extension and ending in it.
bool has_ext(const std::string& s, const char* ext) { return s.size() > 4 && s.compare(s.size() - 4, 4, ext) == 0; }

}  // namespace

// newfnt(spec [, name] [, addr]), newfnt(file.ttf|.otf, size [, name [, addr]]),
// newfnt(file.png, chars [, name] [, addr]) -> name, or "" on failure
int _newfnt(lua_State* L) {
    const int n = lua_gettop(L);
    const std::string src = _safestring(L, 1);
    std::string name;
    if (has_ext(src, ".png")) {
        const std::u16string chars = utf_conv.from_bytes(_safestring(L, 2));
        if (lua_type(L, 3) == LUA_TSTRING) {
            name = gfx::newfnt_png(src, chars, _safestring(L, 3), n >= 4 ? arg_i32(L, 4) : -1);
        } else {
            name = gfx::newfnt_png(src, chars, n >= 3 ? arg_i32(L, 3) : -1);
        }
    } else if (has_ext(src, ".ttf") || has_ext(src, ".otf")) {
        name = gfx::newfnt_ttf(src, arg_i32(L, 2), _safestring(L, 3), n >= 4 ? arg_i32(L, 4) : -1);
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        name = gfx::newfnt(src, _safestring(L, 2), n >= 3 ? arg_i32(L, 3) : -1);
    } else {
        name = gfx::newfnt(src, n >= 2 ? arg_i32(L, 2) : -1);
    }
    push_string(L, name);
    return 1;
}

// delfnt(name)
int _delfnt(lua_State* L) {
    gfx::delfnt(_safestring(L, 1));
    return 0;
}

// font([name]): without a name, the default font.
int _font(lua_State* L) {
    if (lua_gettop(L) == 0) {
        gfx::font();
    } else {
        gfx::font(_safestring(L, 1));
    }
    return 0;
}

// expfnt() -> the current font as a spec string
int _expfnt(lua_State* L) {
    push_string(L, gfx::expfnt());
    return 1;
}

// fntspec(word) -> value; fntspec(word, v)
int _fntspec(lua_State* L) {
    const int n = lua_gettop(L);
    const std::string word = _safestring(L, 1);
    if (word.empty()) {
        debug::r_log("Please use a valid specification for fntspec() call.");
        return 0;
    }
    if (n == 1) {
        if (word == "name") {
            push_string(L, gfx::fnt_name());
        } else if (word == "charcount") {
            push_int(L, gfx::fnt_charcount());
        } else if (word == "dy") {
            push_int(L, gfx::fnt_dy());
        } else if (word == "h") {
            push_int(L, gfx::fnt_h());
        } else if (word == "space") {
            push_int(L, gfx::fnt_space());
        } else {
            return 0;
        }
        return 1;
    }
    const i32 v = arg_i32(L, 2);
    if (word == "dy") {
        gfx::fnt_dy(v);
    } else if (word == "h") {
        gfx::fnt_h(v);
    } else if (word == "space") {
        gfx::fnt_space(v);
    }
    return 0;
}

// print(v): to the console; print(v, x [, y [, col]]) -> the x after the text
int _print(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0) return 0;
    const std::string text = _string_or_type(L, 1);
    if (n == 1) {
        tool::console_print(text, nullptr);
        return 0;
    }
    const std::u16string wide = utf_conv.from_bytes(text);
    const i32 x = arg_i32(L, 2), y = arg_i32(L, 3);
    push_int(L, n >= 4 ? gfx::print(wide, x, y, arg_u16(L, 4)) : gfx::print(wide, x, y));
    return 1;
}

// bprint(s, x, y, w [, col]) -> the y below the last line
int _bprint(lua_State* L) {
    const int n = lua_gettop(L);
    const std::u16string wide = utf_conv.from_bytes(_safestring(L, 1));
    const i32 x = arg_i32(L, 2), y = arg_i32(L, 3), w = arg_i32(L, 4);
    push_int(L, n >= 5 ? gfx::bprint(wide, x, y, w, arg_u16(L, 5)) : gfx::bprint(wide, x, y, w));
    return 1;
}

// strwidth(s) -> width in pixels in the current font
int _strwidth(lua_State* L) {
    push_int(L, gfx::strwidth(utf_conv.from_bytes(_safestring(L, 1))));
    return 1;
}

extern const luaL_Reg lib_text[] = {
    {"newfnt", _newfnt},
    {"delfnt", _delfnt},
    {"font", _font},
    {"expfnt", _expfnt},
    {"fntspec", _fntspec},
    {"print", _print},
    {"bprint", _bprint},
    {"strwidth", _strwidth},
    {nullptr, nullptr},
};

}  // namespace bramo::lua

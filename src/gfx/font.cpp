#include "gfx/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "core/debug.h"
#include "core/state.h"

namespace bramo::gfx {

std::unordered_map<std::string, font_t*> __fonts;
font_t* __default_font = nullptr;
FT_Library __fft = nullptr;

namespace {

// True between init_text and shutdown_text; only then is a lost default font built again.
bool __text_on = false;
// True while freefonts sweeps the registry, or while the default font is being built: a lost
// default is then not built again from inside.
bool __sweeping = false;
bool __building = false;

const char HEX[] = "0123456789ABCDEF";

// The hex number at the start of s read as the standard string-to-integer conversion in base 16
// reads it (leading blanks, a sign, a 0x prefix, up to the first non-digit); nothing when there is
// no digit or the value leaves the 32-bit signed range.
std::optional<i32> parse_hex(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && digit(s[i + 2]) >= 0) i += 2;
    if (i >= s.size() || digit(s[i]) < 0) return std::nullopt;
    i64 v = 0;
    for (; i < s.size() && digit(s[i]) >= 0; ++i) {
        v = v * 16 + digit(s[i]);
        if (v > static_cast<i64>(INT_MAX) + 1) return std::nullopt;
    }
    if (neg) v = -v;
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<i32>(v);
}

// Unsigned hex with the fewest digits (0 is "0").
std::string hex_min(u32 v) {
    std::string out;
    do {
        out.insert(out.begin(), HEX[v & 15]);
        v >>= 4;
    } while (v != 0);
    return out;
}

void hex_byte(std::string& out, u8 v) {
    out += HEX[v >> 4];
    out += HEX[v & 15];
}

// Raises a flag for the span of a scope, also when a report unwinds it.
class flag_scope {
public:
    explicit flag_scope(bool& flag) : flag_(flag) { flag_ = true; }
    ~flag_scope() { flag_ = false; }
    flag_scope(const flag_scope&) = delete;
    flag_scope& operator=(const flag_scope&) = delete;

private:
    bool& flag_;
};

memory::chunk_t* find_chunk(const std::string& name) {
    const auto it = memory::__chunks.find(name);
    return it == memory::__chunks.end() ? nullptr : it->second.get();
}

font_t* current() { return __state ? __state->font : nullptr; }

// Builds the default font again when it was lost while the font system runs.
void ensure_default() {
    if (__default_font == nullptr && __text_on && !__sweeping && !__building) set_default_font();
}

// A glyph entry of a spec string, read but not yet placed.
struct entry_t {
    u16 code = 0;
    glyph_t g;
};

// Reads the glyph entries and data of a spec string; false (after the report) when it cannot.
bool parse_spec(const std::string& spec, const std::string& name, u8& space, std::vector<entry_t>& entries,
                std::string_view& data) {
    const std::size_t bar = spec.find('|');
    if (bar == std::string::npos) {
        debug::r_log("Could not create font '" + name + "' with newfnt(): data format is wrong.");
        return false;
    }
    const auto s = parse_hex(std::string_view(spec).substr(0, bar));
    if (!s) {
        debug::r_log("Could not create font '" + name + "': bad space field '" + spec.substr(0, bar) + "'.");
        return false;
    }
    space = static_cast<u8>(static_cast<u32>(*s) + 1);
    std::size_t at = bar + 1;
    for (std::size_t end; (end = spec.find('|', at)) != std::string::npos; at = end + 1) {
        const std::string_view e = std::string_view(spec).substr(at, end - at);
        const std::size_t eq = e.find('=');
        std::optional<i32> k, w, h, y, o;
        // K, "=", then WW HH YY of two characters each and the offset (at least one character).
        if (eq != std::string_view::npos && e.size() >= eq + 8) {
            k = parse_hex(e.substr(0, eq));
            w = parse_hex(e.substr(eq + 1, 2));
            h = parse_hex(e.substr(eq + 3, 2));
            y = parse_hex(e.substr(eq + 5, 2));
            o = parse_hex(e.substr(eq + 7));
        }
        if (!k || !w || !h || !y || !o) {
            debug::r_log("Could not create font '" + name + "': bad glyph entry '" + std::string(e) + "'.");
            return false;
        }
        entry_t en;
        en.code = static_cast<u16>(*k);
        en.g.w = static_cast<u8>(*w);
        en.g.h = static_cast<u8>(*h);
        en.g.y_offset = static_cast<i8>(static_cast<u8>(*y));
        en.g.x_offset = 0;
        en.g.advance = static_cast<i8>(static_cast<u8>(en.g.w + 1));
        en.g.offset = static_cast<u32>(*o);
        entries.push_back(en);
    }
    data = std::string_view(spec).substr(at);
    return true;
}

}  // namespace

// --- Life cycle ---

void init_text() {
    freefonts(true);
    __text_on = true;
    const FT_Error err = FT_Init_FreeType(&__fft);
    if (err == 0) {
        debug::log("FreeType library was initialized.");
        FT_Int major = 0, minor = 0, patch = 0;
        FT_Library_Version(__fft, &major, &minor, &patch);
        debug::log("Using FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." +
                   std::to_string(patch));
    } else {
        // Spec-string fonts work without FreeType; only font files are refused.
        __fft = nullptr;
        debug::r_log(_ft_error_text(err));
    }
    set_default_font();
}

void shutdown_text() {
    __text_on = false;
    freefonts(true);
    if (__fft != nullptr) {
        const FT_Error err = FT_Done_FreeType(__fft);
        __fft = nullptr;
        if (err != 0) debug::r_log(_ft_error_text(err));
    }
}

void freefonts(bool final) {
    {
        flag_scope sweeping(__sweeping);
        while (!__fonts.empty()) delfnt(__fonts.begin()->first);
    }
    __default_font = nullptr;
    if (!final) set_default_font();
}

void set_default_font() {
    font_t* kept = __default_font;
    __default_font = nullptr;
    {
        // Always in the reserved chunk, so that nothing a game does to its own chunks can pull the
        // default font's bitmaps away.
        memory::chunk_guard in("_bramo_");
        flag_scope building(__building);
        newfnt(std::string(_default_font_spec()), "default", 1);
    }
    if (__default_font != nullptr) state::replace_font(kept, __default_font);
}

// --- Spec strings ---

std::string _newfntname() {
    for (u32 n = 1;; ++n) {
        std::string s = std::to_string(n);
        if (__fonts.count(s) == 0) return s;
    }
}

std::string newfnt(const std::string& spec, int addr) { return newfnt(spec, _newfntname(), addr); }

std::string newfnt(const std::string& spec, const std::string& name, int addr) {
    u8 space = 0;
    std::vector<entry_t> entries;
    std::string_view data;
    // Read the whole string first: a damaged one leaves an existing font of that name alone.
    if (!parse_spec(spec, name, space, entries, data)) return "";
    const u32 size = static_cast<u32>(std::min<std::size_t>(data.size() / 2, UINT32_MAX));

    if (const auto it = __fonts.find(name); it != __fonts.end()) {
        debug::w_log("Font '" + name + "' already exists, deleting it.");
        font_t* old = it->second;
        __fonts.erase(it);
        _delfnt_t(old);
    }

    auto f = std::make_unique<font_t>();
    f->name = name;
    f->space = space;
    i32 widest = 0, bottom = 0;
    for (const entry_t& e : entries) {
        const u64 end = static_cast<u64>(e.g.offset) + _glyph_bytes(e.g);
        if (end > size) {
            debug::w_log("Glyph " + std::to_string(e.code) + " of font '" + name +
                         "' lies outside its data, ignoring it.");
            continue;
        }
        _fnt_add_glyph(f.get(), e.code, e.g);
        // Repeated codes keep their first glyph but still count for the metrics.
        widest = std::max<i32>(widest, e.g.w);
        bottom = std::max<i32>(bottom, e.g.y_offset + e.g.h);
    }
    f->max_advance = widest + 1;
    f->top = 0;
    f->bottom = bottom;
    f->dy = 0;
    f->h = bottom + 2;
    if (!_fnt_request(f.get(), size, addr)) return "";
    memory::write(static_cast<u32>(f->addr), std::string(data.substr(0, static_cast<std::size_t>(size) * 2)), false);
    _fnt_register(f.release(), "was created.");
    return name;
}

std::string expfnt() {
    font_t* f = current();
    if (f == nullptr) {
        debug::r_log("No font is set.");
        return "";
    }
    std::string out = hex_min(static_cast<u8>(f->space - 1));
    out += '|';
    u64 len = 0;
    for (const auto& [code, g] : f->wide) {
        out += hex_min(code);
        out += '=';
        hex_byte(out, g.w);
        hex_byte(out, g.h);
        hex_byte(out, static_cast<u8>(g.y_offset));
        out += hex_min(g.offset);
        out += '|';
        len = std::max<u64>(len, static_cast<u64>(g.offset) + _glyph_bytes(g));
    }
    if (len == 0) return out;
    if (find_chunk(f->chunk) == nullptr) return out;
    memory::chunk_guard in(f->chunk);
    out += memory::read(static_cast<u32>(f->addr), static_cast<u32>(len), false);
    return out;
}

// --- Shared by the loaders ---

bool _fnt_request(font_t* f, u32 size, int addr) {
    u32 at = 0;
    const memory::handle_t h = memory::reqchk_at(addr, size, f->name + "_font", &at);
    if (h == nullptr) {
        // The font this one replaces may have been the default: build it again before the report,
        // which inside a script call does not return.
        ensure_default();
        debug::r_log("Could not create font '" + f->name + "': memory req failed.");
        return false;
    }
    f->data = h;
    f->size = size;
    f->addr = static_cast<i32>(at);
    f->chunk = memory::chkinfo(nullptr, nullptr, nullptr);
    return true;
}

void _fnt_register(font_t* f, const std::string& how) {
    __fonts[f->name] = f;
    if (__default_font == nullptr) {
        __default_font = f;
        // Records left without a font (their default was deleted) take the new default.
        state::replace_font(nullptr, f);
    }
    if (__state != nullptr && __state->font == nullptr) __state->font = f;
    debug::log("The " + std::to_string(f->wide.size()) + " glyphs font '" + f->name + "' " + how);
}

bool _fnt_add_glyph(font_t* f, u32 code, const glyph_t& g) {
    const u16 key = static_cast<u16>(code);
    if (!f->wide.emplace(key, g).second) return false;
    if (key < 256) f->low[key] = &f->narrow.emplace(static_cast<char>(key), g).first->second;
    return true;
}

// --- Selection and deletion ---

void font(const std::string& name) {
    const auto it = __fonts.find(name);
    if (it == __fonts.end()) {
        debug::r_log("Cannot use inexistant font '" + name + "'.");
        return;
    }
    if (__state) __state->font = it->second;
}

void font() {
    if (__state) __state->font = __default_font;
}

void delfnt(const std::string& name) {
    const auto it = __fonts.find(name);
    if (it == __fonts.end()) {
        debug::r_log("Could not delete inexistant font '" + name + "'.");
        return;
    }
    font_t* f = it->second;
    const std::string kept = name;  // name may belong to the record being destroyed
    __fonts.erase(it);
    _delfnt_t(f);
    debug::log("Deleted font '" + kept + "'.");
    ensure_default();
}

void _delfnt_t(font_t* f) {
    // This font's own request, by its handle: request names need not be unique.
    memory::unreq(f->data);
    if (f == __default_font) __default_font = nullptr;
    state::replace_font(f, __default_font);
    delete f;
}

bool _check_font() {
    if (current() != nullptr) return false;
    debug::r_log("No font is set.");
    return true;
}

// --- Settings of the current font ---

std::string fnt_name() { return _check_font() ? "" : current()->name; }
int fnt_charcount() { return _check_font() ? 0 : static_cast<int>(current()->wide.size()); }
int fnt_dy() { return _check_font() ? 0 : current()->dy; }
int fnt_h() { return _check_font() ? 0 : current()->h; }
int fnt_space() { return _check_font() ? 0 : current()->space; }

void fnt_dy(int v) {
    if (!_check_font()) current()->dy = v;
}
void fnt_h(int v) {
    if (!_check_font()) current()->h = v;
}
void fnt_space(int v) {
    if (!_check_font()) current()->space = static_cast<u8>(v);
}

}  // namespace bramo::gfx

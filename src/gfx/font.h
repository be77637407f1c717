#pragma once
// Fonts: bitmap fonts of one bit per pixel whose glyph bitmaps live in a memory request named
// after the font followed by "_font". The registry, the font spec string, the built-in font
// "default", the font settings and the loaders from TrueType/OpenType files and PNG glyph strips.
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/memory.h"
#include "core/types.h"

// FreeType's library handle, declared as FreeType itself declares it.
struct FT_LibraryRec_;
typedef struct FT_LibraryRec_* FT_Library;

namespace bramo::gfx {

// One glyph: a bitmap of w x h bits, row by row from the top, each row left to right, rows
// without gaps, bit i being bit (i mod 8) of byte (i div 8); it starts on a byte boundary at
// `offset` in the font's glyph request and takes ceil(w * h / 8) bytes.
struct glyph_t {
    u8 w = 0;
    u8 h = 0;
    i8 x_offset = 0;  // added to the pen x to get the bitmap's left column
    i8 y_offset = 0;  // added to the pen y to get the bitmap's top row
    i8 advance = 0;   // added to the pen x after the glyph
    u32 offset = 0;
};

// Bytes a glyph's bitmap takes.
inline u32 _glyph_bytes(const glyph_t& g) { return (static_cast<u32>(g.w) * g.h + 7) / 8; }

// One font, owned by the registry. Every glyph of its maps lies inside its request of `size`
// bytes (checked when the font is made), so drawing never reads outside it.
struct font_t {
    font_t() = default;
    font_t(const font_t&) = delete;  // `low` points into this font's own map
    font_t& operator=(const font_t&) = delete;

    std::string name;
    u8 space = 0;         // pen advance for a character that has no glyph
    i32 max_advance = 0;  // bounds the width of a string when culling
    i32 top = 0;          // highest row of any glyph relative to the pen y
    i32 bottom = 0;       // the row below the lowest row of any glyph
    i32 dy = 0;           // added to y by every print with this font
    i32 h = 0;            // line height of word-wrapped printing
    std::string chunk;    // chunk that holds the glyph request
    i32 addr = 0;         // start of the glyph request in that chunk
    u32 size = 0;         // bytes of the glyph request
    memory::handle_t data = nullptr;
    std::unordered_map<u16, glyph_t> wide;    // every glyph, by 16-bit code
    std::unordered_map<char, glyph_t> narrow;  // the glyphs of codes below 256, by 8-bit code
    // The entries of `narrow` by code, null where there is none: codes below 256 are looked up
    // here without hashing. (References into a hash map survive its rehashing.)
    std::array<const glyph_t*, 256> low{};
};

// Registry by name (the only owner of fonts), the default font and the FreeType library.
extern std::unordered_map<std::string, font_t*> __fonts;
extern font_t* __default_font;
extern FT_Library __fft;

// --- Life cycle ---
// Start of the font system: FreeType and the built-in font.
void init_text();
// End of the font system: every font deleted, FreeType closed.
void shutdown_text();
// Deletes every font; unless final, builds the default font again.
void freefonts(bool final);
// (Re)creates the built-in font "default" in the reserved chunk and makes it the default font.
void set_default_font();
// The built-in font's spec string (program constant data).
std::string_view _default_font_spec();

// --- Spec strings ---
// Font `name` from a spec string, its glyph request at addr of the current chunk (negative:
// first fit); name, or empty on failure.
std::string newfnt(const std::string& spec, const std::string& name, int addr);
// The same under the name that _newfntname gives.
std::string newfnt(const std::string& spec, int addr);
// The smallest decimal number from 1 up that names no font.
std::string _newfntname();
// The current font as a spec string; empty without a font.
std::string expfnt();

// --- TrueType/OpenType files and PNG glyph strips ---
// Font `name` from a font file rendered at `size` pixels; name, or empty on failure.
std::string newfnt_ttf(const std::string& path, int size, const std::string& name, int addr);
// Font `name` from a PNG strip whose glyphs are the characters of `chars`; name or empty.
std::string newfnt_png(const std::string& path, const std::u16string& chars, const std::string& name, int addr);
// The same under the name that _newfntname gives.
std::string newfnt_png(const std::string& path, const std::u16string& chars, int addr);
// Packs the w x h block at (x, y) of an RGBA image `width` pixels wide into glyph bits at out;
// ink is every pixel that differs from the image's first pixel.
void _png_glyph(const u32* pixels, u32 width, u8* out, u32 x, u32 y, u32 w, u32 h);
// FreeType's description of an error code (FreeType's own table; never null).
std::string _ft_error_text(int code);

// --- Selection and deletion ---
// Makes the named font the current record's font.
void font(const std::string& name);
// Makes the default font the current record's font.
void font();
// Deletes a font; the default font is built again at once when it was the one deleted.
void delfnt(const std::string& name);
// Destroys one font record and its glyph request; the caller removes its registry entry.
void _delfnt_t(font_t* f);
// True, after reporting "No font is set.", when the current record has no font.
bool _check_font();

// --- Settings of the current font ---
std::string fnt_name();
int fnt_charcount();
int fnt_dy();
void fnt_dy(int v);
int fnt_h();
void fnt_h(int v);
int fnt_space();
void fnt_space(int v);  // stores v mod 256

// --- Shared by the loaders ---
// Requests the glyph data of a new font (name + "_font", size bytes, at addr or first fit) in the
// current chunk and fills in f's chunk, addr, size and data; false after the report.
bool _fnt_request(font_t* f, u32 size, int addr);
// Registers a built font: it becomes the default when there is none, and the font of records
// that have none; logs its glyph count with `how` ("was created." or "was loaded from " + path).
void _fnt_register(font_t* f, const std::string& how);
// Adds a glyph under code (mod 65536) to both maps unless the code is present; false if it was.
bool _fnt_add_glyph(font_t* f, u32 code, const glyph_t& g);

}  // namespace bramo::gfx

// Fonts from TrueType/OpenType files rendered through FreeType, and fonts cut from PNG glyph
// strips.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <lodepng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/debug.h"
#include "core/state.h"
#include "gfx/font.h"
#include "gfx/png.h"
#include "storage/file.h"
#include "storage/project.h"

namespace bramo::gfx {

namespace {

// FreeType's own table of error texts, read from its error header (its FT_Error_String may be
// built without them).
struct ft_error_t {
    int code;
    const char* text;
};
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST constexpr ft_error_t FT_ERRORS[] = {
#define FT_ERROR_END_LIST };
#include FT_ERRORS_H

i8 clamp_i8(long v) { return static_cast<i8>(std::clamp<long>(v, -128, 127)); }

// Closes a FreeType face when the loader leaves, however it leaves.
class face_guard {
public:
    FT_Face face = nullptr;
    face_guard() = default;
    ~face_guard() { close(); }
    void close() {
        if (face != nullptr) FT_Done_Face(face);
        face = nullptr;
    }
    face_guard(const face_guard&) = delete;
    face_guard& operator=(const face_guard&) = delete;
};

// Releases lodepng's decoded image when the loader leaves.
class image_guard {
public:
    unsigned char* pixels = nullptr;
    image_guard() = default;
    ~image_guard() { std::free(pixels); }
    image_guard(const image_guard&) = delete;
    image_guard& operator=(const image_guard&) = delete;
};

// Whether pixel (x, y) of a rendered bitmap is ink, whatever its pixel depth.
bool ink(const FT_Bitmap& bm, u32 x, u32 y) {
    const i64 pitch = bm.pitch;
    // A negative pitch means the rows run upward from the end of the buffer.
    const u8* row = bm.buffer + (pitch < 0 ? static_cast<i64>(bm.rows - 1) * -pitch : 0) + static_cast<i64>(y) * pitch;
    switch (bm.pixel_mode) {
        case FT_PIXEL_MODE_MONO: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case FT_PIXEL_MODE_GRAY2: return ((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) >= 2;
        case FT_PIXEL_MODE_GRAY4: return ((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) >= 8;
        case FT_PIXEL_MODE_GRAY: return 2u * row[x] >= static_cast<u32>(std::max<int>(bm.num_grays, 2) - 1);
        case FT_PIXEL_MODE_BGRA: return row[4 * x + 3] >= 128;
        default: return false;
    }
}

// Writes the top-left w x h pixels of a rendered bitmap as glyph bits at out (cleared bytes):
// least significant bit first, rows without gaps.
void pack(const FT_Bitmap& bm, u32 w, u32 h, u8* out) {
    u32 bit = 0;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO && bm.pitch > 0) {
        // FreeType's mono rows: most significant bit first, `pitch` bytes apart.
        for (u32 y = 0; y < h; ++y) {
            const u8* row = bm.buffer + static_cast<std::size_t>(y) * static_cast<u32>(bm.pitch);
            for (u32 x = 0; x < w; ++x, ++bit)
                if ((row[x >> 3] << (x & 7)) & 0x80) out[bit >> 3] |= static_cast<u8>(1u << (bit & 7));
        }
        return;
    }
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x, ++bit)
            if (ink(bm, x, y)) out[bit >> 3] |= static_cast<u8>(1u << (bit & 7));
}

// Pixel modes whose bitmaps ink() reads; others give an empty glyph.
bool readable(const FT_Bitmap& bm) {
    switch (bm.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
        case FT_PIXEL_MODE_GRAY2:
        case FT_PIXEL_MODE_GRAY4:
        case FT_PIXEL_MODE_GRAY:
        case FT_PIXEL_MODE_BGRA: return bm.buffer != nullptr;
        default: return false;
    }
}

// Loads glyph gi into the face's slot and renders it in mono; false (after the warning) when
// FreeType cannot.
bool render(FT_Face face, FT_UInt gi, FT_ULong code, const std::string& path) {
    FT_Error err = FT_Load_Glyph(face, gi, 0);
    if (err != 0) {
        debug::w_log("Failed to load char " + std::to_string(code) + " from " + path + " font: " + _ft_error_text(err));
        return false;
    }
    if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
        err = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
        if (err != 0) {
            debug::w_log("Failed to render char " + std::to_string(code) + " from " + path +
                         " font: " + _ft_error_text(err));
            return false;
        }
    }
    return true;
}

// The glyph of the rendered slot; its bitmap is cut to the 255 x 255 pixels a glyph can hold.
glyph_t slot_glyph(FT_GlyphSlot slot) {
    glyph_t g;
    const FT_Bitmap& bm = slot->bitmap;
    if (readable(bm)) {
        g.w = static_cast<u8>(std::min<u32>(bm.width, 255));
        g.h = static_cast<u8>(std::min<u32>(bm.rows, 255));
    }
    g.x_offset = clamp_i8(slot->bitmap_left);
    g.y_offset = clamp_i8(-static_cast<long>(slot->bitmap_top));
    g.advance = clamp_i8(slot->advance.x >> 6);
    return g;
}

// Deletes a font registered under name, warning, so that a new one can take the name.
void replace_name(const std::string& name) {
    const auto it = __fonts.find(name);
    if (it == __fonts.end()) return;
    debug::w_log("Font '" + name + "' already exists, deleting it.");
    font_t* old = it->second;
    __fonts.erase(it);
    _delfnt_t(old);
}

}  // namespace

std::string _ft_error_text(int code) {
    for (const ft_error_t& e : FT_ERRORS)
        if (e.code == (code & 0xFF)) return e.text;
    return "unknown FreeType error " + std::to_string(code) + ".";
}

std::string newfnt_ttf(const std::string& path, int size, const std::string& name, int addr) {
    const std::string packed = file::getprj(path);
    std::string shown = path;
    face_guard face;
    FT_Error err = 0;
    if (!packed.empty()) {
        FT_Open_Args args{};
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = reinterpret_cast<const FT_Byte*>(packed.data());
        args.memory_size = static_cast<FT_Long>(packed.size());
        err = FT_Open_Face(__fft, &args, 0, &face.face);
    } else {
        shown = file::get_path(path, ".ttf", false, false);
        if (shown.empty()) return "";
        err = FT_New_Face(__fft, shown.c_str(), 0, &face.face);
    }
    if (err == 0) {
        // FreeType takes sizes as unsigned numbers; a size below 1 would read as a huge one.
        err = size >= 1 && size <= 0xFFFF ? FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(size))
                                          : static_cast<FT_Error>(FT_Err_Invalid_Pixel_Size);
    }
    if (err != 0) {
        debug::r_log("Could not open " + shown + " font: " + _ft_error_text(err));
        return "";
    }

    // One walk over the face renders every character once and packs its bits into a scratch
    // buffer; the glyph request is then made once, at its exact size, and filled from it.
    struct item_t {
        FT_ULong code;
        glyph_t g;
    };
    std::vector<item_t> items;
    std::vector<u8> bits;
    std::size_t low = 0;
    // The maps keep the first glyph of each 16-bit code, so a character whose code is taken is
    // not rendered, and the walk ends once every code is taken. A damaged character map may
    // announce billions of characters: the walk also ends after as many as Unicode has.
    std::vector<bool> taken(0x10000, false);
    // Characters that map to the same glyph of the face share one rendering and one bitmap: a
    // face may map thousands of codes to a single large glyph.
    std::unordered_map<FT_UInt, glyph_t> rendered;
    u32 filled = 0, walked = 0;
    FT_UInt gi = 0;
    for (FT_ULong code = FT_Get_First_Char(face.face, &gi); gi != 0 && filled < 0x10000 && walked < 0x110000;
         code = FT_Get_Next_Char(face.face, code, &gi), ++walked) {
        if (taken[code & 0xFFFF]) continue;
        glyph_t g;
        if (const auto seen = rendered.find(gi); seen != rendered.end()) {
            g = seen->second;
        } else {
            if (!render(face.face, gi, code, shown)) continue;
            const FT_GlyphSlot slot = face.face->glyph;
            g = slot_glyph(slot);
            g.offset = static_cast<u32>(std::min<std::size_t>(bits.size(), 0xFFFFFFFFu));
            bits.resize(bits.size() + _glyph_bytes(g), 0);
            pack(slot->bitmap, g.w, g.h, bits.data() + g.offset);
            rendered.emplace(gi, g);
        }
        taken[code & 0xFFFF] = true;
        ++filled;
        if (code < 256) ++low;
        items.push_back({code, g});
    }
    face.close();
    if (bits.size() > 0xFFFFFFFFu) {
        debug::r_log("Could not create font '" + name + "': memory req failed.");
        return "";
    }

    replace_name(name);
    auto f = std::make_unique<font_t>();
    f->name = name;
    f->wide.reserve(items.size());
    f->narrow.reserve(low);
    if (!_fnt_request(f.get(), static_cast<u32>(bits.size()), addr)) return "";
    if (!bits.empty()) std::memcpy(*f->data, bits.data(), bits.size());
    for (const item_t& it : items) {
        const glyph_t& g = it.g;
        _fnt_add_glyph(f.get(), static_cast<u32>(it.code), g);
        f->max_advance = std::max<i32>(f->max_advance, g.advance);
        f->top = std::min<i32>(f->top, g.y_offset);
        f->bottom = std::max<i32>(f->bottom, g.y_offset + g.h);
        if (it.code == 0x20) f->space = static_cast<u8>(g.advance);
    }
    f->h = size;
    f->dy = 0;
    _fnt_register(f.release(), "was loaded from " + shown);
    return name;
}

void _png_glyph(const u32* pixels, u32 width, u8* out, u32 x, u32 y, u32 w, u32 h) {
    const u32 bg = pixels[0];
    u64 bit = 0;
    for (u32 r = 0; r < h; ++r) {
        const u32* row = pixels + static_cast<u64>(y + r) * width + x;
        for (u32 c = 0; c < w; ++c, ++bit) {
            u8& byte = out[bit >> 3];
            if ((bit & 7) == 0) byte = 0;
            if (row[c] != bg) byte |= static_cast<u8>(1u << (bit & 7));
        }
    }
}

std::string newfnt_png(const std::string& path, const std::u16string& chars, int addr) {
    return newfnt_png(path, chars, _newfntname(), addr);
}

std::string newfnt_png(const std::string& path, const std::u16string& chars, const std::string& name, int addr) {
    if (__fonts.count(name) != 0) {
        debug::r_log("Could not create font '" + name + "': name is already taken.");
        return "";
    }
    const std::string packed = file::getprj(path);
    std::string shown = path;
    image_guard img;
    unsigned iw = 0, ih = 0, err = 0;
    if (!packed.empty()) {
        err = _decode_png(reinterpret_cast<const u8*>(packed.data()), packed.size(), 4, &img.pixels, &iw, &ih);
    } else {
        shown = file::get_path(path, ".png", false, false);
        if (shown.empty()) return "";
        err = _decode_png_file(shown, 4, &img.pixels, &iw, &ih);
    }
    if (err != 0) {
        debug::r_log("Can't load " + shown + ": " + lodepng_error_text(err));
        return "";
    }
    // lodepng hands out RGBA bytes; a pixel is compared as one 32-bit value.
    std::vector<u32> px(static_cast<std::size_t>(iw) * ih);
    if (!px.empty()) std::memcpy(px.data(), img.pixels, px.size() * 4);
    const u32 bg = px.empty() ? 0 : px[0];

    // Runs of ink columns, each ended by a background column, given the characters in order.
    struct run_t {
        u16 code;
        u32 col;
        glyph_t g;
    };
    std::vector<run_t> runs;
    u64 total = 0;
    u32 start = 0, lowest = 0;
    std::size_t next = 0;
    for (u32 col = 0; col < iw && next < chars.size(); ++col) {
        u32 deep = 0;  // one more than the lowest ink row of this column, 0 for none
        for (u32 row = ih; row-- > 0;)
            if (px[static_cast<std::size_t>(row) * iw + col] != bg) {
                deep = row + 1;
                break;
            }
        if (deep != 0) {
            lowest = std::max(lowest, deep);
            continue;
        }
        if (start == col) {
            start = col + 1;
            continue;
        }
        // Glyph fields are 8 bits: a wider or taller run keeps its top-left 255 x 255 pixels.
        glyph_t g;
        g.w = static_cast<u8>(std::min<u32>(col - start, 255));
        g.h = static_cast<u8>(std::min<u32>(lowest, 255));
        g.advance = clamp_i8(static_cast<long>(col - start) + 1);
        g.offset = static_cast<u32>(std::min<u64>(total, 0xFFFFFFFFu));
        total += _glyph_bytes(g);
        runs.push_back({static_cast<u16>(chars[next++]), start, g});
        lowest = 0;
        start = col + 1;
    }
    if (total > 0xFFFFFFFFu) {
        debug::r_log("Could not create font '" + name + "': memory req failed.");
        return "";
    }

    auto f = std::make_unique<font_t>();
    f->name = name;
    std::vector<const run_t*> kept;
    i32 widest = 0, bottom = 0;
    for (const run_t& r : runs) {
        if (_fnt_add_glyph(f.get(), r.code, r.g)) kept.push_back(&r);
        widest = std::max<i32>(widest, r.g.w);
        bottom = std::max<i32>(bottom, r.g.h);
    }
    f->space = runs.empty() ? 0 : static_cast<u8>(runs.front().g.advance);
    f->max_advance = widest + 1;
    f->top = 0;
    f->bottom = bottom;
    f->h = bottom + 2;
    f->dy = 0;
    if (!_fnt_request(f.get(), static_cast<u32>(total), addr)) return "";
    u8* data = *f->data;
    std::memset(data, 0, static_cast<std::size_t>(total));
    for (const run_t* r : kept) _png_glyph(px.data(), iw, data + r->g.offset, r->col, 0, r->g.w, r->g.h);
    _fnt_register(f.release(), "was loaded from " + shown);
    return name;
}

}  // namespace bramo::gfx

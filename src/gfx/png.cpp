#include "gfx/png.h"

#include <lodepng.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/debug.h"
#include "core/memory.h"
#include "gfx/palette.h"
#include "gfx/surface.h"
#include "storage/file.h"
#include "storage/project.h"

namespace bramo::gfx {

namespace {

u32 be32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]}; }

// Bytes of the IDAT chunks that lie inside the file.
u64 idat_bytes(const u8* png, std::size_t size) {
    u64 total = 0;
    for (u64 at = 8; at + 8 <= size;) {
        const u64 len = be32(png + at);
        if (std::memcmp(png + at + 4, "IDAT", 4) == 0) total += std::min<u64>(len, size - at - 8);
        at += 12 + len;
    }
    return total;
}

// Lower bound of the bytes lodepng expects the image data to inflate to: filter byte and packed
// pixels of every row of every pass, 0 when the product leaves 64 bits (never smaller than true).
u64 announced_bytes(u64 w, u64 h, u64 bpp, bool interlaced, u64 limit) {
    static constexpr u64 ix[] = {0, 4, 0, 2, 0, 1, 0}, iy[] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr u64 dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    u64 total = 0;
    for (int p = interlaced ? 0 : 6; p < 7; ++p) {
        const u64 pw = interlaced ? (w + dx[p] - ix[p] - 1) / dx[p] : w;
        const u64 ph = interlaced ? (h + dy[p] - iy[p] - 1) / dy[p] : h;
        if (pw == 0 || ph == 0) continue;
        const u64 row = 1 + (pw * bpp + 7) / 8;  // w < 2^32 and bpp <= 64: no wrap
        if (ph > (limit - total) / row) return limit + 1;
        total += ph * row;
    }
    return total;
}

}  // namespace

unsigned _decode_png(const u8* png, std::size_t size, unsigned channels, unsigned char** out, unsigned* w,
                     unsigned* h) {
    *out = nullptr;
    LodePNGState st;
    lodepng_state_init(&st);
    unsigned iw = 0, ih = 0;
    unsigned code = lodepng_inspect(&iw, &ih, &st, png, size);
    if (code == 0) {
        // No deflate stream yields more than 1032 bytes per byte it holds.
        const u64 limit = idat_bytes(png, size) * 1032 + 64;
        const u64 bpp = lodepng_get_bpp(&st.info_png.color);
        if (announced_bytes(iw, ih, bpp, st.info_png.interlace_method != 0, limit) > limit) code = 91;
    }
    // No image a game draws with needs more pixels than the largest screen, 16384 x 16384; a
    // larger one would take gigabytes to decode from a few kilobytes of file.
    if (code == 0 && u64{iw} * ih > _png_max_pixels) code = 92;
    lodepng_state_cleanup(&st);
    if (code != 0) return code;
    return channels == 4 ? lodepng_decode32(out, w, h, png, size) : lodepng_decode24(out, w, h, png, size);
}

unsigned _decode_png_file(const std::string& path, unsigned channels, unsigned char** out, unsigned* w,
                          unsigned* h) {
    *out = nullptr;
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    unsigned code = lodepng_load_file(&bytes, &size, path.c_str());
    if (code == 0) code = _decode_png(bytes, size, channels, out, w, h);
    std::free(bytes);
    return code;
}

_png_result _load_png24(const std::string& path, const char* ext, _rgb_image& image, std::string& name,
                        std::string& error) {
    unsigned char* out = nullptr;
    unsigned w = 0, h = 0, code = 0;
    const std::string packed = file::getprj(path);
    if (!packed.empty()) {
        name = path;
        code = _decode_png(reinterpret_cast<const u8*>(packed.data()), packed.size(), 3, &out, &w, &h);
    } else {
        const std::string resolved = ext ? file::get_path(path, ext, false, false) : file::get_path(path, false, false);
        if (resolved.empty()) return _png_result::not_found;
        name = resolved;
        code = _decode_png_file(resolved, 3, &out, &w, &h);
    }
    image.pixels.reset(out);
    if (code != 0) {
        image.pixels.reset();
        error = lodepng_error_text(code);
        return _png_result::bad;
    }
    image.w = w;
    image.h = h;
    return _png_result::ok;
}

namespace {

// The palette sorted by green, for a nearest-colour search that walks outward from the pixel's
// green and stops once the green difference alone exceeds the best distance found. It gives
// exactly what a full search over the palette gives, the lowest index among equal distances
// included. Built once per image.
class palette_search {
public:
    palette_search() : n_(__pltlen) {
        for (u32 i = 0; i < n_; ++i)
            e_[i] = {static_cast<i32>((__plt[i] >> 8) & 0xFF), static_cast<i32>((__plt[i] >> 16) & 0xFF),
                     static_cast<i32>(__plt[i] & 0xFF), static_cast<u8>(i)};
        std::sort(e_, e_ + n_, [](const entry& a, const entry& b) { return a.g != b.g ? a.g < b.g : a.index < b.index; });
        // from_[g]: the first sorted entry whose green is g or more.
        u32 k = 0;
        for (i32 g = 0; g < 256; ++g) {
            while (k < n_ && e_[k].g < g) ++k;
            from_[g] = k;
        }
    }

    u8 nearest(i32 r, i32 g, i32 b) const {
        i32 best = 0x7FFFFFFF;
        u8 index = 0;
        const auto visit = [&](const entry& e) {
            const i32 dr = r - e.r, dg = g - e.g, db = b - e.b;
            const i32 d = dr * dr + dg * dg + db * db;
            if (d < best || (d == best && e.index < index)) best = d, index = e.index;
        };
        const u32 start = from_[g];
        u32 up = start, down = start;
        // Alternate both ways; a side ends when its green difference squared passes the best.
        while (true) {
            bool more = false;
            if (up < n_ && (e_[up].g - g) * (e_[up].g - g) <= best) visit(e_[up++]), more = true;
            if (down > 0 && (g - e_[down - 1].g) * (g - e_[down - 1].g) <= best) visit(e_[--down]), more = true;
            if (!more) break;
        }
        return index;
    }

private:
    struct entry {
        i32 g, r, b;
        u8 index;
    };
    entry e_[256];
    u32 from_[256];
    u32 n_;
};

}  // namespace

void _map_to_palette(const u8* rgb, u64 n, u8* out) {
    if (__pltlen == 0) {
        std::fill(out, out + n, u8{0});
        return;
    }
    const palette_search plt;
    // Images repeat their colours: a direct-mapped cache of colours already matched spares most
    // searches. A slot holds the colour with bit 24 set (so an empty slot never matches) and its index.
    constexpr u32 bits = 14;
    std::vector<u32> keys(1u << bits, 0);
    std::vector<u8> values(1u << bits, 0);
    for (u64 i = 0; i < n; ++i, rgb += 3) {
        const u32 c = static_cast<u32>(rgb[0]) << 16 | static_cast<u32>(rgb[1]) << 8 | rgb[2];
        const u32 key = c | 0x01000000u;
        const u32 slot = (c * 2654435761u) >> (32 - bits);
        if (keys[slot] != key) {
            keys[slot] = key;
            values[slot] = plt.nearest(rgb[0], rgb[1], rgb[2]);
        }
        out[i] = values[slot];
    }
}

bool _pngsrf(const std::string& path, const std::string& name, i32* addr, bool replace) {
    _rgb_image image;
    std::string shown, error;
    const _png_result r = _load_png24(path, ".png", image, shown, error);
    if (r == _png_result::not_found) return false;
    if (r == _png_result::bad) {
        debug::r_log("Can't load " + shown + ": " + error);
        return false;
    }
    if (replace && !_replace_srf(name)) return false;
    if (!_newsrf(image.w, image.h, name, addr)) return false;
    // Nothing between the creation and the writing requests memory, so the handle holds still.
    const surface_t* s = __surfaces.at(name);
    _map_to_palette(image.pixels.get(), static_cast<u64>(image.w) * image.h, _srfpixels(s));
    image.pixels.reset();
    debug::log("Correctly loaded '" + shown + "' into '" + name + "' surface.");
    return true;
}

}  // namespace bramo::gfx

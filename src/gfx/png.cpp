#include "gfx/png.h"

#include <lodepng.h>

#include <algorithm>
#include <vector>

#include "core/debug.h"
#include "core/memory.h"
#include "gfx/palette.h"
#include "gfx/surface.h"
#include "storage/file.h"
#include "storage/project.h"

namespace bramo::gfx {

_png_result _load_png24(const std::string& path, const char* ext, _rgb_image& image, std::string& name,
                        std::string& error) {
    unsigned char* out = nullptr;
    unsigned w = 0, h = 0, code = 0;
    const std::string packed = file::getprj(path);
    if (!packed.empty()) {
        name = path;
        code = lodepng_decode24(&out, &w, &h, reinterpret_cast<const unsigned char*>(packed.data()), packed.size());
    } else {
        const std::string resolved = ext ? file::get_path(path, ext, false, false) : file::get_path(path, false, false);
        if (resolved.empty()) return _png_result::not_found;
        name = resolved;
        code = lodepng_decode24_file(&out, &w, &h, resolved.c_str());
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

bool _pngsrf(const std::string& path, const std::string& name, i32* addr) {
    _rgb_image image;
    std::string shown, error;
    const _png_result r = _load_png24(path, ".png", image, shown, error);
    if (r == _png_result::not_found) return false;
    if (r == _png_result::bad) {
        debug::r_log("Can't load " + shown + ": " + error);
        return false;
    }
    if (!_newsrf(image.w, image.h, name, addr)) return false;
    // Nothing between the creation and the writing requests memory, so the handle holds still.
    const surface_t* s = __surfaces.at(name);
    _map_to_palette(image.pixels.get(), static_cast<u64>(image.w) * image.h, _srfpixels(s));
    image.pixels.reset();
    debug::log("Correctly loaded '" + shown + "' into '" + name + "' surface.");
    return true;
}

}  // namespace bramo::gfx

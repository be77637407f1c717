/*
 * Installs the 256-slot global palette from a colour array, a list, a preset name or the distinct
 * colours of a PNG image, and supplies the rgb and hsv colour helpers used by scripts. The string
 * overload picks either a preset or a PNG image. It then falls through to the list overload and
 * finally to the array overload, which does all the work. That overload fills every slot, records
 * the count, finds the darkest and brightest given colours by OKLab lightness and only then tells
 * the shaders.
 */
#include "gfx/palette.h"

#include <algorithm>
#include <unordered_set>

#include "core/debug.h"
#include "core/math.h"
#include "gfx/png.h"
#include "gfx/shader.h"

namespace bramo::gfx {

u32 __plt[256] = {};
u16 __pltlen = 0;
u8 __darkest = 0;
u8 __brightest = 0;

const std::vector<u32> __default_palette = {
    0x000000, 0x4C006B, 0x1600FF, 0x0000E2, 0x002429, 0x002000, 0x2D0400, 0x830000, 0x8D0000,
    0xEA0BFF, 0x004BFF, 0x00B7FF, 0x00EB52, 0x2CAE00, 0xFF3A00, 0xFF0000, 0xFF009E, 0xEDC2FF,
    0x07FFFF, 0x00FFFF, 0x1FFF6B, 0xFFFF00, 0xFFAA01, 0xFF7690, 0xFF84FF, 0xCCFCFF, 0x84FFFF,
    0x83FFFF, 0xCDFFA3, 0xFFFA80, 0xFFD8A1, 0xFFCDFC, 0xFFDBFF, 0xFFFFFF};

u16 palette(const u32* colours, u16 n) {
    if (n == 0 || colours == nullptr) {
        debug::r_log("Cannot use an empty palette.");
        return 0;
    }
    __pltlen = std::min<u16>(n, 256);
    // Slots past n repeat the given colours cyclically, so any index reads a valid colour; with n
    // = 3, slot 5 holds colour 5 % 3 = 2.
    for (u32 i = 0; i < 256; ++i) __plt[i] = colours[i % __pltlen] | 0xFF000000u;

    // Strict comparisons: among equal lightnesses the lowest index wins.
    double lowest = 10.0, highest = -10.0;
    // Only the given colours are scanned, so __darkest and __brightest are always below __pltlen.
    // The starting bounds lie outside any lightness, so the first colour sets both.
    for (u32 i = 0; i < __pltlen; ++i) {
        const u32 c = __plt[i];
        const double l = _oklab_L(static_cast<u8>(c >> 16), static_cast<u8>(c >> 8), static_cast<u8>(c));
        if (l > highest) {
            highest = l;
            __brightest = static_cast<u8>(i);
        }
        if (l < lowest) {
            lowest = l;
            __darkest = static_cast<u8>(i);
        }
    }
    // Runs only after the table, the length and both extremes are final.
    _update_shaders_palette();
    return __pltlen;
}

u16 palette(const std::vector<u32>& colours) {
    // Only the first 256 colours can be used; limiting before narrowing keeps a long list from
    // wrapping into a short or empty one.
    return palette(colours.data(), static_cast<u16>(std::min<std::size_t>(colours.size(), 256)));
}

u16 palette(const std::string& name) {
    // The name must be longer than ".png" itself and the match is case-sensitive; a bare ".png" is
    // looked up as a preset.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) return _pngpalette(name);
    const auto it = __pltpresets.find(name);
    if (it == __pltpresets.end()) {
        debug::r_log("'" + name + "' isn't a preset palette.");
        return 0;
    }
    const std::vector<u32> colours = it->second;
    return palette(colours);
}

u16 _pngpalette(const std::string& path) {
    _rgb_image image;
    std::string name, error;
    const _png_result r = _load_png24(path, nullptr, image, name, error);
    // No message here: the path resolver reports a missing file.
    if (r == _png_result::not_found) return 0;
    if (r == _png_result::bad) {
        debug::r_log("Can't load " + name + " for palette generation: " + error);
        return 0;
    }
    // Distinct colours in order of first appearance, at most 256.
    std::vector<u32> list;
    std::unordered_set<u32> seen;
    const u64 n = static_cast<u64>(image.w) * image.h;
    const u8* p = image.pixels.get();
    // Scanning stops at 256 distinct colours, so a busy image is not read to its end. Each pixel
    // is three bytes.
    for (u64 i = 0; i < n && list.size() < 256; ++i, p += 3) {
        const u32 c = static_cast<u32>(p[0]) << 16 | static_cast<u32>(p[1]) << 8 | p[2];
        if (seen.insert(c).second) list.push_back(c);
    }
    image.pixels.reset();
    // An image with no pixels gives an empty list, which the array overload refuses with an error
    // and 0.
    return palette(list);
}

std::vector<u32> palette() { return std::vector<u32>(__plt, __plt + __pltlen); }

void darkestbrightest(u8* darkest, u8* brightest) {
    if (darkest) *darkest = __darkest;
    if (brightest) *brightest = __brightest;
}

u32 rgb(u8 r, u8 g, u8 b) { return 0xFF000000u | static_cast<u32>(r) << 16 | static_cast<u32>(g) << 8 | b; }

u32 hsv(u8 h, u8 s, u8 v) {
    const double H = h * 0.0234375;  // 6 / 256
    const double chroma = (s * 1.5378700499807765e-05) * v;  // s * v / 255^2
    const double V = v * 0.00392156862745098;
    const double m = V - chroma;
    const double X = chroma * (1 - math::abs(math::mod(H, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    // Picks the sextant floor(h * 6 / 256); h = 100 gives 300 >> 7 = 2 and h = 255 gives 5.
    switch ((3 * h) >> 7) {
        case 0: r = V, g = X + m, b = m; break;
        case 1: r = X + m, g = V, b = m; break;
        case 2: r = m, g = V, b = X + m; break;
        case 3: r = m, g = X + m, b = V; break;
        case 4: r = X + m, g = m, b = V; break;
        default: r = V, g = m, b = X + m; break;
    }
    // Truncates toward zero. With s = v = 255 and h = 0, chroma is 1 and m is 0, giving
    // 0xFFFF0000.
    const auto byte = [](double c) { return static_cast<u32>(static_cast<i32>(c * 255)) & 0xFFu; };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

double _oklab_L(u8 r, u8 g, u8 b) {
    // With no gamma decoding, white yields a lightness of about 1 and black yields 0.
    const double R = r * 0.00392156862745098, G = g * 0.00392156862745098, B = b * 0.00392156862745098;
    const double l = 0.412165612 * R + 0.536275208 * G + 0.0514575653 * B;
    const double m = 0.211859107 * R + 0.6807189584 * G + 0.107406579 * B;
    const double s = 0.0883097947 * R + 0.2818474174 * G + 0.6302613616 * B;
    return 0.2104542553 * math::pow(l, 0.33333333) + 0.793617785 * math::pow(m, 0.33333333) -
           0.0040720468 * math::pow(s, 0.33333333);
}

}  // namespace bramo::gfx

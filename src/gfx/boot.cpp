// The start-up animation played on the first window: "made with" above the engine's logo, five
// letters flying in one after another, the emblem wobbling in last, the letters' outlines revealed
// behind them and a dithered black wipe at the end. Four seconds, cut short by a quit request.
#include "gfx/boot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/checked.h"
#include "core/core.h"
#include "core/math.h"
#include "core/state.h"
#include "core/time.h"
#include "gfx/gfx.h"
#include "input/input.h"

namespace bramo {

bool __skip_boot = false;

namespace {

// The logo sheet: six glyphs of 16 x 17 pixels side by side, "b", "r", "a", "m", "o" and the
// emblem. '.' is empty, 'o' the dark outline, '#' the body and '+' its accent.
constexpr std::string_view LOGO[] = {
    "..oooo.......... ................ ................ ................ ................ ................",
    ".oo++o.......... ................ ................ ................ ................ ................",
    ".o+##o.......... ................ ................ ................ ................ .......ooo......",
    ".o###o.......... ................ ................ ................ ................ ......oo+oo.....",
    ".o###ooooooooo.. ..ooooooooooo... ...ooooooooooo.. .ooooooooooooo.. ..oooooooooooo.. .....oo+#+oo....",
    ".o###++++++++oo. .oo+++++++++oo.. ..oo+++++++++oo. oo+++++++++++oo. .oo++++++++++oo. ....oo+###+oo...",
    ".o###########+o. .o+#########+o.. ..o+#########+o. o+###########+o. .o+##########+o. ...oo+##+##+oo..",
    ".o############o. .o###########o.. ..o###########o. o#############o. .o############o. ..oo+##+++##+oo.",
    ".o###oooooo###o. .o###ooooo###o.. ..ooooooooo###o. o###oo###oo###o. .o###oooooo###o. ..o+##+++++##+o.",
    ".o###o....o###o. .o###o...o##oo.. .oo++++++++###o. o###oo###oo###o. .o###o....o###o. ..oo###+++###oo.",
    ".o###o....o###o. .o###o...oooo... .o+###########o. o###oo###oo###o. .o###o....o###o. ...oo###+###oo..",
    ".o###o....o###o. .o###o.......... .o###oooooo###o. o###oo###oo###o. .o###o....o###o. ....oo#####oo...",
    ".o###oooooo###o. .o###o.......... .o###o....o###o. o###oo###oo###o. .o###oooooo###o. .....oo###oo....",
    ".o###++++++###o. .o###o.......... .o###oooooo###o. o###oo###oo###o. .o###++++++###o. ......oo#oo.....",
    ".o############o. .o###o.......... .o###++++++###o. o###oo###oo###o. .o############o. .......ooo......",
    ".o###########oo. .o###o.......... .oo###########o. o###oo###oo###o. .oo##########oo. ................",
    ".ooooooooooooo.. .ooooo.......... ..ooooooooooooo. ooooooooooooooo. ..oooooooooooo.. ................",
};
constexpr u32 SHEET_W = 96, SHEET_H = 24, GLYPH_ROWS = 17;

constexpr char digit(char c) { return c == 'o' ? '1' : c == '+' ? '2' : c == '#' ? '3' : '0'; }

// "h96:" and one hex digit per pixel; the rows below the glyphs are empty.
constexpr std::array<char, 4 + SHEET_W * SHEET_H> make_sheet() {
    std::array<char, 4 + SHEET_W * SHEET_H> out{};
    out[0] = 'h';
    out[1] = '9';
    out[2] = '6';
    out[3] = ':';
    std::size_t k = 4;
    for (u32 r = 0; r < SHEET_H; ++r) {
        if (r < GLYPH_ROWS) {
            for (const char c : LOGO[r])
                if (c != ' ') out[k++] = digit(c);
        } else {
            for (u32 c = 0; c < SHEET_W; ++c) out[k++] = '0';
        }
    }
    return out;
}

constexpr auto SHEET = make_sheet();

constexpr bool sheet_rows_whole() {
    if (std::size(LOGO) != GLYPH_ROWS) return false;
    for (const std::string_view row : LOGO) {
        u32 n = 0;
        for (const char c : row)
            if (c != ' ') {
                if (c != '.' && c != 'o' && c != '+' && c != '#') return false;
                ++n;
            }
        if (n != SHEET_W) return false;
    }
    return true;
}
static_assert(sheet_rows_whole(), "every logo row holds 96 pixels of . o + #");

const std::string SHEET_NAME = "__boot_sheet__";

constexpr double END = 4.0;

i32 trunc_i32(double v) { return checked::to_i32(v); }

// Resting column of glyph m's centre column.
i32 rest_x(i32 cx, u32 m) { return m < 5 ? cx - 33 + 14 * static_cast<i32>(m) : cx + 41; }

// Undoes what the animation changed, also when a window's close handler unwinds out of a frame.
struct restore_t {
    std::vector<u32> palette;
    ~restore_t() {
        // Never empty after graphics start-up; an empty list would be reported as an error here.
        if (!palette.empty()) gfx::palette(palette);
        gfx::delsrf(SHEET_NAME);
        time::reset_time();
    }
};

void frame(i32 cx, i32 cy) {
    gfx::cls(0);
    const double t = time::t();

    // Outlines: the sheet's outline colour in white, bodies in black, one pixel off each way.
    gfx::pal(1, 33, false);
    gfx::pal(2, 0, false);
    gfx::pal(3, 0, false);
    for (u32 m = 0; m < 6; ++m) {
        const i32 x = rest_x(cx, m);
        gfx::spr(2 * m, x - 9, cy - 8, 2, 3, false, false);
        gfx::spr(2 * m, x - 7, cy - 8, 2, 3, false, false);
        gfx::spr(2 * m, x - 8, cy - 9, 2, 3, false, false);
        gfx::spr(2 * m, x - 8, cy - 7, 2, 3, false, false);
    }
    gfx::pal(1, 1, false);
    gfx::pal(2, 2, false);
    gfx::pal(3, 3, false);

    const std::string_view caption = "made with";
    const int w = gfx::strwidth(caption);
    gfx::print(caption, cx - (w >> 1), cy - 24, static_cast<u16>(trunc_i32(std::clamp((t - 2) * 160, 0.0, 33.0))));

    // Hides the outlines, then uncovers them from the left.
    gfx::rectfill(trunc_i32(cx - 45 + (t - 1.7) * 192), cy - 10, cx + 96, cy + 10, 0);

    for (u32 m = 0; m < 6; ++m) {
        const double tau = m < 5 ? t - 0.5 - 0.1 * m : t - 1.1;
        if (tau < 0) continue;
        double e = 0;
        if (tau < 1) {
            const double a = 1.831 * math::sin(0.25 * tau);
            e = 1.5 * a * a * a - 5.8 * a * a + 7 * a - 2.58;
        }
        double theta = 0.125 + 0.05 * m;
        if (m % 2 == 0) theta = -theta;
        const double px = rest_x(cx, m) + math::cos(theta) * 64 * e;
        const double py = cy - math::sin(theta) * 64 * e;
        const double size = tau < 0.6 ? 1 + 4 * std::max(-e, 0.0) : 1.0;
        _spr(static_cast<i32>(m), px, py, size, m == 5);
    }

    // The wipe: eight layers, each denser than the last and 16 pixels behind it.
    if (t > 3) {
        static constexpr u16 P[8] = {0xEFFF, 0xEFBF, 0xAFAF, 0xA5A5, 0x0505, 0x0104, 0x0004, 0x0000};
        const double d = (t - 3) * 256;
        for (i32 k = 0; k < 8; ++k) {
            gfx::fillp(P[k], true);
            gfx::rectfill(cx - 48, cy - 26, trunc_i32(cx - 48 + std::clamp(d - 16 * k, 0.0, 96.0)), cy + 26, 0);
        }
    }
}

}  // namespace

void _spr(i32 m, double x, double y, double size, bool wobble) {
    gfx::fillp(0x5050, false);
    const double t = time::t();
    // The wobble scales rows about row 7 by -S: upside down, squeezed flat, then rising.
    const double s_wobble = math::sin(1 - std::pow((1.5 - t) * 0.75 + 1, 2));
    const bool wobbling = wobble && t < 2;
    const double u0 = std::min(std::pow(t - 0.6, 2), 1.0);
    for (i32 r = 0; r < static_cast<i32>(GLYPH_ROWS); ++r) {
        for (i32 j = -8; j < 8; ++j) {
            const u8 s = gfx::sget(static_cast<u32>(16 * m + 8 + j), static_cast<u32>(r));
            if (s == 0) continue;
            const double bx = x + j * size;
            const double by = wobbling ? (y - 1) - (r - 7) * size * s_wobble : y + (r - 8) * size;
            u16 colour = 0;
            if (s != 1) {
                const double q = (2 * bx + by) / 64 + 4 * t;
                const i64 hi0 = checked::to_i64(q) % 8;
                const i64 lo0 = checked::to_i64(q - 0.5) % 8;
                double u = 0;
                if (t >= 0.6) u = 3 * std::max(0.0, std::min(1.0, u0 + math::twv((2 * bx + by) / 128 - t)));
                i64 base = checked::to_i64(8 * math::flr(u) + 16) + 1;
                if (s == 2) base -= 16;
                const i64 second = std::clamp<i64>(hi0 + base, 0, 33);
                const i64 main = std::clamp<i64>(lo0 + base, 0, 33);
                colour = static_cast<u16>(second * 256 + main);
            }
            gfx::rectfill(trunc_i32(bx), trunc_i32(by), trunc_i32(bx + size - 1), trunc_i32(by + size - 1), colour);
        }
    }
}

void boot_anim() {
    if (__skip_boot) return;
    // Its frames update input, whose callbacks may open a window again.
    const step_scope scope;
    if (!scope.entered()) return;
    // Made, deleted and made again, so that a leftover sheet of an earlier run is replaced cleanly.
    gfx::newsrf(std::string(SHEET.data(), SHEET.size()), SHEET_NAME, -1);
    gfx::delsrf(SHEET_NAME);
    // Without its sheet (no room in the current memory chunk, reported by newsrf) the animation
    // would only repeat the spritesheet warning every frame.
    if (gfx::newsrf(std::string(SHEET.data(), SHEET.size()), SHEET_NAME, -1).empty()) return;
    gfx::target();
    gfx::spritesheet(SHEET_NAME);
    u32 w = 0, h = 0;
    gfx::srfsize(&w, &h);
    const i32 cx = static_cast<i32>(w / 2), cy = static_cast<i32>(h / 2);
    restore_t restore{gfx::palette()};
    gfx::palette(gfx::__default_palette);
    gfx::clip();
    gfx::font();
    time::reset_time();

    while (time::t() < END) {
        frame(cx, cy);
        gfx::flip_all();
        time::update_time();
        input::update_input();
        if (input::quitting()) break;
    }
}

}  // namespace bramo

#include "gfx/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/checked.h"
#include "core/debug.h"
#include "core/math.h"
#include "gfx/drawing.h"
#include "gfx/surface.h"
#include "gfx/types.h"

namespace bramo::gfx {

namespace {

// What every sheet colour becomes under the current record's sprite fill patterns, transparency
// table and draw map: for pattern bit b, px[b][s] is the index written, or kKeep when the pixel
// is left as it is (transparent). Rebuilt only when the record's table stamp differs from the one
// it was built for, so a run of sprite calls pays one comparison each; an unstamped record is
// never trusted.
constexpr u16 kKeep = 0x100;

struct sprite_lut_t {
    u64 stamp = 0;
    const u16* pattern = nullptr;  // the record's sprite fill patterns
    bool patterned = false;        // some colour has a pattern
    bool keyed = false;            // every colour is itself but 0, which is transparent
    u16 px[2][256];
};
sprite_lut_t __lut;

const sprite_lut_t& current_lut(const state::state_t& s) {
    sprite_lut_t& t = __lut;
    t.pattern = s.sfillp_pattern;
    if (s.tables_stamp != 0 && t.stamp == s.tables_stamp) return t;
    t.patterned = false;
    t.keyed = true;
    for (int c = 0; c < 256; ++c) {
        if (s.sfillp_pattern[c] != 0) t.patterned = true;
        for (int b = 0; b < 2; ++b) {
            const u8 resolved = static_cast<u8>(b == 0 ? s.sfillp_colors[c] & 0xFF : s.sfillp_colors[c] >> 8);
            t.px[b][c] = s.palt[resolved] ? kKeep : s.draw_map[resolved];
        }
        if (t.px[0][c] != (c == 0 ? kKeep : c)) t.keyed = false;
    }
    t.keyed = t.keyed && !t.patterned;
    t.stamp = s.tables_stamp;
    return t;
}

// Eight sheet bytes over eight target bytes, the zero bytes of the sheet leaving theirs.
inline u64 keyed8(u64 d, u64 s) {
    constexpr u64 lo7 = 0x7F7F7F7F7F7F7F7FULL, hi = 0x8080808080808080ULL;
    const u64 nonzero = (((s & lo7) + lo7) | s) & hi;  // the top bit of every nonzero byte
    const u64 mask = (nonzero >> 7) * 0xFF;
    return (d & ~mask) | s;
}

// The sprite pixel rule on one target byte: v is an index, or kKeep to leave the byte.
inline u8 apply(u8 d, u32 v) { return static_cast<u8>((d & (0u - (v >> 8))) | v); }

constexpr const char* kNoSheet = "Attempt to draw from inexistent spritesheet.";
constexpr const char* kNoSheetBlock = "Attempting to draw from inexistant spritesheet.";

// One sprite drawing call: target, clip, sheet and colour tables, settled once.
struct blit_t {
    _canvas_t cv;
    const u8* sheet = nullptr;
    i64 sheet_w = 0, sheet_h = 0;
    const sprite_lut_t* lut = nullptr;
    bool wide = false;

    // Checks for a sheet (warning without one) and a drawable target; false draws nothing.
    bool open(const char* no_sheet) {
        const state::state_t* s = __state;
        if (s == nullptr) return false;
        if (s->spritesheet == nullptr) {
            debug::w_log(no_sheet);
            return false;
        }
        if (!_canvas(&cv)) return false;
        u8* px = _srfpixels(s->spritesheet);
        if (px == nullptr) return false;
        sheet = px;
        sheet_w = s->spritesheet->w;
        sheet_h = s->spritesheet->h;
        lut = &current_lut(*s);
        // Rows read eight sheet bytes before writing eight only when no write can land in the
        // sheet: surfaces placed at chosen addresses may share memory, not only be the same one.
        wide = lut->keyed && apart();
        __targ = cv.pixels;
        __targw = static_cast<u32>(cv.stride);
        __sprs = px;
        __sprsw = static_cast<u32>(sheet_w);
        return true;
    }

    // Whether the sheet's bytes and the bytes the clip lets this call write lie apart.
    bool apart() const {
        const auto sheet_from = reinterpret_cast<std::uintptr_t>(sheet);
        const auto sheet_to = sheet_from + static_cast<std::uintptr_t>(sheet_w * sheet_h);
        const auto target_from = reinterpret_cast<std::uintptr_t>(cv.pixels + cv.y0 * cv.stride + cv.x0);
        const auto target_to = reinterpret_cast<std::uintptr_t>(cv.pixels + cv.y1 * cv.stride + cv.x1 + 1);
        return sheet_to <= target_from || target_to <= sheet_from;
    }

    const u8* sheet_row(i64 sy) const { return sheet + sy * sheet_w; }
    u8* target_row(i64 ty) const { return cv.pixels + ty * cv.stride; }

    // The sprite pixel rule for sheet index s at target pixel (tx, ty).
    void pixel(u8* d, i64 tx, i64 ty, u8 s) const {
        const unsigned b =
            lut->patterned ? (lut->pattern[s] >> (((ty & 3) << 2) | (tx & 3))) & 1u : 0u;
        *d = apply(*d, lut->px[b][s]);
    }

    // n sheet pixels from src (read backwards when mirrored) to target row ty from column tx.
    void row(i64 tx, i64 ty, const u8* src, i64 n, bool mirrored) const {
        u8* d = target_row(ty) + tx;
        if (wide) {
            i64 i = 0;
            for (; i + 8 <= n; i += 8) {
                u64 w, t;
                if (!mirrored) {
                    std::memcpy(&w, src + i, 8);
                } else {
                    std::memcpy(&w, src - i - 7, 8);
                    w = __builtin_bswap64(w);
                }
                std::memcpy(&t, d + i, 8);
                t = keyed8(t, w);
                std::memcpy(d + i, &t, 8);
            }
            for (; i < n; ++i) {
                const u8 v = mirrored ? *(src - i) : src[i];
                if (v != 0) d[i] = v;
            }
            return;
        }
        if (!lut->patterned) {
            const u16* px = lut->px[0];
            if (!mirrored) {
                for (i64 i = 0; i < n; ++i) d[i] = apply(d[i], px[src[i]]);
            } else {
                for (i64 i = 0; i < n; ++i) d[i] = apply(d[i], px[*(src - i)]);
            }
            return;
        }
        for (i64 i = 0; i < n; ++i) pixel(d + i, tx + i, ty, mirrored ? *(src - i) : src[i]);
    }
};

i64 cam_x(i32 x) { return static_cast<i64>(x) - __state->camera_x; }
i64 cam_y(i32 y) { return static_cast<i64>(y) - __state->camera_y; }

// Offsets i in [0, n) whose target t + i lies in [c0, c1] and whose sheet position lies in
// [0, limit): the position is s + i, or s + n - 1 - i when mirrored. Gives [lo, hi).
void visible(i64 t, i64 n, i64 c0, i64 c1, i64 s, i64 limit, bool mirrored, i64* lo, i64* hi) {
    *lo = std::max<i64>(0, c0 - t);
    *hi = std::min<i64>(n, c1 - t + 1);
    if (!mirrored) {
        *lo = std::max(*lo, -s);
        *hi = std::min(*hi, limit - s);
    } else {
        // s + n - 1 - i in [0, limit)  <=>  i in [s + n - limit, s + n - 1]
        *lo = std::max(*lo, s + n - limit);
        *hi = std::min(*hi, s + n);
    }
}

// The W x H sheet block at (sx, sy) to target (tx, ty), mirrored as asked; every visible pixel
// shows what the unclipped drawing shows there, and sheet positions outside the sheet are skipped.
void block(const blit_t& b, i64 sx, i64 sy, i64 W, i64 H, i64 tx, i64 ty, bool fx, bool fy) {
    if (W < 1 || H < 1) return;
    i64 i0, i1, j0, j1;
    visible(tx, W, b.cv.x0, b.cv.x1, sx, b.sheet_w, fx, &i0, &i1);
    visible(ty, H, b.cv.y0, b.cv.y1, sy, b.sheet_h, fy, &j0, &j1);
    if (i0 >= i1 || j0 >= j1) return;
    const i64 col0 = fx ? sx + W - 1 - i0 : sx + i0;
    for (i64 j = j0; j < j1; ++j) {
        const i64 srow = fy ? sy + H - 1 - j : sy + j;
        b.row(tx + i0, ty + j, b.sheet_row(srow) + col0, i1 - i0, fx);
    }
}

// Nearest-pixel scaling of the sheet rectangle, camera already taken off dx and dy.
void scaled(const blit_t& b, i64 sx, i64 sy, i64 sw, i64 sh, i64 dx, i64 dy, i64 dw, i64 dh) {
    if (sw <= 0 || sh <= 0 || dw == 0 || dh == 0 || sx > b.sheet_w || sy > b.sheet_h || sx + sw <= 0 || sy + sh <= 0)
        return;
    double fx = static_cast<double>(sx), fy = static_cast<double>(sy);
    // Trim the source to the sheet, keeping the scale (integer divisions truncate toward zero;
    // every product stays below 2^63 since each factor is at most 2^32).
    const i64 ex = sx + sw, ey = sy + sh;
    if (sx < 0) {
        const i64 cut = sx * dw / sw;
        dx -= cut;
        dw += cut;
        sw = sx + sw;
        fx = 0.0;
    }
    if (sy < 0) {
        const i64 cut = sy * dh / sh;
        dy -= cut;
        dh += cut;
        sh = sy + sh;
        fy = 0.0;
    }
    if (ex > b.sheet_w) {
        dw -= dw * (ex - b.sheet_w) / sw;
        sw -= ex - b.sheet_w;
    }
    if (ey > b.sheet_h) {
        dh -= dh * (ey - b.sheet_h) / sh;
        sh -= ey - b.sheet_h;
    }
    if (sw <= 0 || sh <= 0 || dw == 0 || dh == 0) return;
    i64 W = dw < 0 ? -dw : dw, H = dh < 0 ? -dh : dh;
    i64 i0, j0;
    if (dw > 0) {
        i0 = std::max<i64>(0, b.cv.x0 - dx);
        W = std::min(W, b.cv.x1 - dx + 1);
    } else {
        i0 = std::max<i64>(0, dx - b.cv.x1);
        W = std::min(W, dx - b.cv.x0 + 1);
    }
    if (dh > 0) {
        j0 = std::max<i64>(0, b.cv.y0 - dy);
        H = std::min(H, b.cv.y1 - dy + 1);
    } else {
        j0 = std::max<i64>(0, dy - b.cv.y1);
        H = std::min(H, dy - b.cv.y0 + 1);
    }
    if (i0 >= W || j0 >= H) return;
    const double stepx = std::fabs(static_cast<double>(sw) / static_cast<double>(dw));
    const double stepy = std::fabs(static_cast<double>(sh) / static_cast<double>(dh));
    const i64 ix = dw > 0 ? 1 : -1, iy = dh > 0 ? 1 : -1;
    const double ux0 = fx + static_cast<double>(i0) * stepx;
    double uy = fy + static_cast<double>(j0) * stepy;
    for (i64 j = j0; j < H; ++j, uy += stepy) {
        // The steps never carry a position past the trimmed rectangle; the test only guards
        // against rounding at its edge.
        if (!(uy >= 0.0 && uy < static_cast<double>(b.sheet_h))) continue;
        const u8* src = b.sheet_row(static_cast<i64>(uy));
        const i64 ty = dy + j * iy;
        u8* d = b.target_row(ty);
        double ux = ux0;
        for (i64 i = i0; i < W; ++i, ux += stepx) {
            if (!(ux >= 0.0 && ux < static_cast<double>(b.sheet_w))) continue;
            const i64 tx = dx + i * ix;
            b.pixel(d + tx, tx, ty, src[static_cast<i64>(ux)]);
        }
    }
}

i32 trunc32(double v) { return checked::to_i32(v); }

// The rotated drawing: sheet origin (sx, sy), real size W x H, whole size Wi x Hi, anchor
// (ax, ay), scales (kx, ky), angle in turns, anchor placed at (x, y).
void rotated(const blit_t& b, i64 sx, i64 sy, double W, double H, i64 Wi, i64 Hi, double ax, double ay,
             double kx, double ky, double angle, i32 x, i32 y) {
    Wi = std::min(Wi, b.sheet_w - sx);
    Hi = std::min(Hi, b.sheet_h - sy);
    if (sx < 0 || sy < 0 || Wi < 1 || Hi < 1) return;
    const double X = static_cast<double>(cam_x(x)), Y = static_cast<double>(cam_y(y));
    const double co = math::cos(angle), si = math::sin(angle);
    struct pt {
        double x, y;
    };
    auto corner = [&](double u, double v) {
        const double p = (u - ax) * kx, q = (v - ay) * ky;
        return pt{X - 0.5 + p * co - q * si, Y - 0.5 + p * si + q * co};
    };
    pt E1 = corner(0.5, H), E2 = corner(W, H), E3 = corner(W, 0.5), E4 = corner(0.5, 0.5);
    if (E2.y < E1.y) std::swap(E1, E2);
    if (E4.y < E3.y) std::swap(E3, E4);
    if (E3.y < E2.y) {
        if (E3.y < E1.y) std::swap(E1, E3);
        if (E4.y < E2.y) std::swap(E2, E4);
        if (E3.y <= E2.y) std::swap(E2, E3);
    }
    if (E2.x == E3.x && E1.y == E2.y) std::swap(E3, E4);
    const pt P1 = E1, P2 = E2, P3 = E3, P4 = E4;
    const bool a_left = P2.x < P3.x;

    const double ikx = 1.0 / kx, iky = 1.0 / ky;
    const double au = ax + 0.25, av = ay + 0.25;
    const double wi = static_cast<double>(Wi), hi = static_cast<double>(Hi);
    auto edge = [](const pt& a, const pt& c, double r) {
        const double s = (1.0 / (c.y - a.y)) * (c.x - a.x);
        return a.x + (r - a.y) * s;
    };
    auto band = [&](double from, double to, const pt& a0, const pt& a1, const pt& b0, const pt& b1) {
        const i64 r0 = std::max(b.cv.y0, checked::to_i64(from));
        const i64 r1 = std::min(b.cv.y1, checked::to_i64(to));
        for (i64 r = r0; r <= r1; ++r) {
            const double rd = static_cast<double>(r);
            const double ea = edge(a0, a1, rd), eb = edge(b0, b1, rd);
            const double left = a_left ? ea : eb, right = a_left ? eb : ea;
            const i64 c0 = std::max(b.cv.x0, checked::to_i64(left + 0.5));
            const i64 c1 = std::min(b.cv.x1, checked::to_i64(right + 0.25));
            if (c0 > c1) continue;
            u8* d = b.target_row(r);
            const double dyv = rd + 0.5 - Y;
            for (i64 px = c0; px <= c1; ++px) {
                const double dxv = static_cast<double>(px) + 0.5 - X;
                const double u = (dxv * co + dyv * si) * ikx + au;
                const double v = (-dxv * si + dyv * co) * iky + av;
                // trunc(u) lies in [0, Wi) exactly when -1 < u < Wi; NaN fails both.
                if (!(u > -1.0 && u < wi && v > -1.0 && v < hi)) continue;
                const u8 s = b.sheet_row(sy + static_cast<i64>(v))[sx + static_cast<i64>(u)];
                b.pixel(d + px, px, r, s);
            }
        }
    };
    band(P1.y + 0.5, P2.y - 0.5, P1, P2, P1, P3);
    band(P2.y + 0.5, P3.y, P2, P4, P1, P3);
    band(P3.y, P4.y, P2, P4, P3, P4);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sheet and grid

void _regrid(state::state_t& s) {
    if (s.spritesheet == nullptr || s.cell_w == 0 || s.cell_h == 0) {
        s.grid_cols = s.grid_rows = s.grid_count = 0;
        return;
    }
    s.grid_cols = s.spritesheet->w / s.cell_w;
    s.grid_rows = s.spritesheet->h / s.cell_h;
    // cols * rows <= w * h, which fits a surface's 32-bit size.
    s.grid_count = s.grid_cols * s.grid_rows;
}

std::string spritesheet() {
    if (__state == nullptr || __state->spritesheet == nullptr) return "";
    return __state->spritesheet->name;
}

void spritesheet(const std::string& name) {
    if (__state == nullptr) return;
    const auto it = __surfaces.find(name);
    if (it == __surfaces.end()) {
        debug::r_log("Cannot set inexistent surface '" + name + "' as spritesheet.");
        return;
    }
    __state->spritesheet = it->second;
    _regrid(*__state);
}

void sprgrid(u32 w, u32 h) {
    if (__state == nullptr) return;
    if (w == 0 || h == 0) {
        debug::w_log("sprgrid(w,h) arguments cannot be 0.");
        return;
    }
    __state->cell_w = w;
    __state->cell_h = h;
    _regrid(*__state);
}

// ---------------------------------------------------------------------------------------------
// Per-colour tables

void palt(u8 c, bool transparent) {
    if (__state == nullptr) return;
    __state->palt[c] = transparent;
    state::stamp_tables(*__state);
}

void sfillp() {
    if (__state == nullptr) return;
    for (u32 c = 0; c < 256; ++c) {
        __state->sfillp_pattern[c] = 0;
        __state->sfillp_colors[c] = static_cast<u16>(c);
    }
    state::stamp_tables(*__state);
}

void sfillp(u8 c, u16 pattern, u16 colors) {
    if (__state == nullptr) return;
    __state->sfillp_pattern[c] = pattern;
    __state->sfillp_colors[c] = colors;
    state::stamp_tables(*__state);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void spr(u32 n, i32 x, i32 y) {
    blit_t b;
    if (!b.open(kNoSheet)) return;
    const state::state_t& s = *__state;
    if (n >= s.grid_count) return;
    const i64 sx = static_cast<i64>(n % s.grid_cols) * s.cell_w;
    const i64 sy = static_cast<i64>(n / s.grid_cols) * s.cell_h;
    block(b, sx, sy, s.cell_w, s.cell_h, cam_x(x), cam_y(y), false, false);
}

void spr(u32 n, i32 x, i32 y, double w, double h, bool flip_x, bool flip_y) {
    blit_t b;
    if (!b.open(kNoSheetBlock)) return;
    const state::state_t& s = *__state;
    // Not-a-number sizes fail these tests too.
    if (!(w > 0) || !(h > 0) || n >= s.grid_count) return;
    const i64 tx = cam_x(x), ty = cam_y(y);
    if (tx > b.cv.x1 || ty > b.cv.y1) return;
    const i64 sx = static_cast<i64>(n % s.grid_cols) * s.cell_w;
    const i64 sy = static_cast<i64>(n / s.grid_cols) * s.cell_h;
    // Cut to the sheet (not to the grid) before mirroring: the mirrored block is what remains.
    const i64 W = std::min(checked::to_i64(static_cast<double>(s.cell_w) * w), b.sheet_w - sx);
    const i64 H = std::min(checked::to_i64(static_cast<double>(s.cell_h) * h), b.sheet_h - sy);
    block(b, sx, sy, W, H, tx, ty, flip_x, flip_y);
}

void sspr(i32 sx, i32 sy, i32 sw, i32 sh, i32 dx, i32 dy) {
    blit_t b;
    if (!b.open(kNoSheet)) return;
    block(b, sx, sy, sw, sh, cam_x(dx), cam_y(dy), false, false);
}

void sspr(i32 sx, i32 sy, i32 sw, i32 sh, i32 dx, i32 dy, i32 dw, i32 dh) {
    blit_t b;
    if (!b.open(kNoSheet)) return;
    scaled(b, sx, sy, sw, sh, cam_x(dx), cam_y(dy), dw, dh);
}

void aspr(u32 n, i32 x, i32 y, double angle, double w, double h, double scale_x, double scale_y, double anchor_x,
          double anchor_y) {
    blit_t b;
    if (!b.open(kNoSheet)) return;
    const state::state_t& s = *__state;
    if (n >= s.grid_count || scale_x == 0 || scale_y == 0 || !(w > 0) || !(h > 0)) return;
    if (std::isnan(angle) || std::isnan(scale_x) || std::isnan(scale_y) || std::isnan(anchor_x) ||
        std::isnan(anchor_y))
        return;
    const u32 c = n % s.grid_cols, r = n / s.grid_cols;
    w = std::min(w, static_cast<double>(s.grid_cols - c));
    h = std::min(h, static_cast<double>(s.grid_rows - r));
    const i64 sx = static_cast<i64>(c) * s.cell_w, sy = static_cast<i64>(r) * s.cell_h;
    const double W = w * s.cell_w, H = h * s.cell_h;
    const i64 Wi = checked::to_i64(W), Hi = checked::to_i64(H);
    if (angle == 0) {
        scaled(b, sx, sy, Wi, Hi, cam_x(trunc32(x - anchor_x * scale_x)), cam_y(trunc32(y - anchor_y * scale_y)),
               trunc32(W * scale_x), trunc32(H * scale_y));
        return;
    }
    rotated(b, sx, sy, W, H, Wi, Hi, anchor_x, anchor_y, scale_x, scale_y, angle, x, y);
}

void aspr(u32 n, i32 x, i32 y, double angle, double w, double h, double scale_x, double scale_y) {
    if (__state == nullptr) return;
    aspr(n, x, y, angle, w, h, scale_x, scale_y, __state->cell_w * 0.5 * w, __state->cell_h * 0.5 * h);
}

void asspr(i32 sx, i32 sy, i32 sw, i32 sh, i32 x, i32 y, double angle, double scale_x, double scale_y,
           double anchor_x, double anchor_y) {
    blit_t b;
    if (!b.open(kNoSheet)) return;
    i64 X0 = sx, Y0 = sy, SW = sw, SH = sh;
    if (SW <= 0 || SH <= 0 || X0 > b.sheet_w || Y0 > b.sheet_h || X0 + SW <= 0 || Y0 + SH <= 0) return;
    // A zero scale draws nothing, as in aspr (it would divide by zero when mapping back).
    if (scale_x == 0 || scale_y == 0) return;
    if (std::isnan(angle) || std::isnan(scale_x) || std::isnan(scale_y) || std::isnan(anchor_x) ||
        std::isnan(anchor_y))
        return;
    if (angle == 0) {
        scaled(b, X0, Y0, SW, SH, cam_x(trunc32(x - anchor_x * scale_x)), cam_y(trunc32(y - anchor_y * scale_y)),
               trunc32(static_cast<double>(SW) * scale_x), trunc32(static_cast<double>(SH) * scale_y));
        return;
    }
    if (X0 < 0) {
        anchor_x += static_cast<double>(X0);
        SW += X0;
        X0 = 0;
    }
    if (Y0 < 0) {
        anchor_y += static_cast<double>(Y0);
        SH += Y0;
        Y0 = 0;
    }
    SW = std::min(SW, b.sheet_w - X0);
    SH = std::min(SH, b.sheet_h - Y0);
    rotated(b, X0, Y0, static_cast<double>(SW), static_cast<double>(SH), SW, SH, anchor_x, anchor_y, scale_x,
            scale_y, angle, x, y);
}

void asspr(i32 sx, i32 sy, i32 sw, i32 sh, i32 x, i32 y, double angle, double scale_x, double scale_y) {
    asspr(sx, sy, sw, sh, x, y, angle, scale_x, scale_y, sw * 0.5, sh * 0.5);
}

// ---------------------------------------------------------------------------------------------
// Sheet pixels

void sset(u32 x, u32 y, u8 c) {
    if (__state == nullptr || __state->spritesheet == nullptr) return;
    const surface_t* s = __state->spritesheet;
    if (x >= s->w || y >= s->h) return;
    u8* px = _srfpixels(s);
    if (px != nullptr) px[static_cast<u64>(y) * s->w + x] = c;
}

u8 sget(u32 x, u32 y) {
    if (__state == nullptr || __state->spritesheet == nullptr) return 0;
    const surface_t* s = __state->spritesheet;
    if (x >= s->w || y >= s->h) return 0;
    const u8* px = _srfpixels(s);
    return px == nullptr ? 0 : px[static_cast<u64>(y) * s->w + x];
}

// ---------------------------------------------------------------------------------------------
// Row loops

void _spr_line(i32 x, u32 count, i32 y, i32 sx, i32 sy) {
    blit_t b;
    if (!b.open(kNoSheet)) return;
    block(b, sx, sy, count, 1, x, y, false, false);
}

void _spr_line_left(i32 x, u32 count, i32 y, i32 sx, i32 sy) {
    blit_t b;
    if (!b.open(kNoSheet)) return;
    // Sheet pixels sx, sx - 1, ... : the mirrored block that ends at sx.
    block(b, static_cast<i64>(sx) - count + 1, sy, count, 1, x, y, true, false);
}

}  // namespace bramo::gfx

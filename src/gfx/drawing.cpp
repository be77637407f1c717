#include "gfx/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/checked.h"
#include "core/state.h"
#include "gfx/drawstate.h"
#include "gfx/surface.h"
#include "gfx/types.h"

namespace bramo::gfx {

bool _canvas(_canvas_t* c) {
    const state::state_t* s = __state;
    if (s == nullptr || s->target == nullptr) return false;
    const surface_t* t = s->target;
    c->pixels = _srfpixels(t);
    if (c->pixels == nullptr) return false;
    c->stride = t->w;
    // The setters keep the clip inside the target; limiting it here again costs four comparisons
    // and keeps a stale clip from ever writing outside the pixels.
    c->x0 = std::max<i64>(s->clip_x0, 0);
    c->y0 = std::max<i64>(s->clip_y0, 0);
    c->x1 = std::min<i64>(s->clip_x1, static_cast<i64>(t->w) - 1);
    c->y1 = std::min<i64>(s->clip_y1, static_cast<i64>(t->h) - 1);
    return c->x0 <= c->x1 && c->y0 <= c->y1;
}

namespace {

// Whole-target bounds for the support functions that make no clip test: they still never write
// outside the pixels.
bool whole_target(_canvas_t* c) {
    const state::state_t* s = __state;
    if (s == nullptr || s->target == nullptr) return false;
    c->pixels = _srfpixels(s->target);
    if (c->pixels == nullptr) return false;
    c->stride = s->target->w;
    c->x0 = 0;
    c->y0 = 0;
    c->x1 = static_cast<i64>(s->target->w) - 1;
    c->y1 = static_cast<i64>(s->target->h) - 1;
    return c->x1 >= 0 && c->y1 >= 0;
}

// The pixel rule of one drawing call: pattern, mode and the two mapped colours, settled once.
struct pen_t {
    _canvas_t cv;
    u16 pattern = 0;
    bool two = false;
    u8 ca = 0, cb = 0;
    bool solid = true;  // every pixel gets ca
    // Span words per row phase (y & 3): byte j holds what phase j & 3 writes (col) and keeps
    // (keep, 0xFF where the old pixel stays), so the 8 bytes from (x & 3) on serve a span at x.
    // Left unset until build_tables fills both whole: most calls never need them.
    u8 col[4][12];
    u8 keep[4][12];
    bool tables = false;

    // Takes the current record's state; false when nothing would be drawn.
    bool open(bool clipped = true) {
        if (!(clipped ? _canvas(&cv) : whole_target(&cv))) return false;
        const state::state_t& s = *__state;
        pattern = s.fillp_pattern;
        two = s.fillp_two_color;
        ca = s.draw_map[s.color_a];
        cb = s.draw_map[s.color_b];
        solid = pattern == 0 || (two && ca == cb);
        // A full pattern in the transparent mode leaves every pixel as it is.
        return !(pattern == 0xFFFF && !two);
    }

    bool inside(i64 x, i64 y) const { return x >= cv.x0 && x <= cv.x1 && y >= cv.y0 && y <= cv.y1; }

    void pixel(i64 x, i64 y) const {
        u8* d = cv.pixels + y * cv.stride + x;
        if (solid) {
            *d = ca;
            return;
        }
        const unsigned bit = (pattern >> (((y & 3) << 2) | (x & 3))) & 1u;
        if (bit == 0) {
            *d = ca;
        } else if (two) {
            *d = cb;
        }
    }

    void build_tables() {
        for (int p = 0; p < 4; ++p) {
            for (int j = 0; j < 12; ++j) {
                const unsigned bit = (pattern >> ((p << 2) | (j & 3))) & 1u;
                col[p][j] = bit == 0 ? ca : (two ? cb : 0);
                keep[p][j] = (bit != 0 && !two) ? 0xFF : 0;
            }
        }
        tables = true;
    }

    // The pixel rule for x = xa ... xb of row y; the caller has cut the span to the clip.
    void span(i64 y, i64 xa, i64 xb) {
        if (xb < xa) return;
        u8* d = cv.pixels + y * cv.stride + xa;
        i64 n = xb - xa + 1;
        if (solid) {
            std::memset(d, ca, static_cast<std::size_t>(n));
            return;
        }
        if (!tables) build_tables();
        const u8* c = col[y & 3] + (xa & 3);
        const u8* k = keep[y & 3] + (xa & 3);
        u64 cw, kw;
        std::memcpy(&cw, c, 8);
        std::memcpy(&kw, k, 8);
        if (kw == 0) {
            for (; n >= 8; n -= 8, d += 8) std::memcpy(d, &cw, 8);
            for (i64 i = 0; i < n; ++i) d[i] = c[i];
        } else {
            for (; n >= 8; n -= 8, d += 8) {
                u64 w;
                std::memcpy(&w, d, 8);
                w = (w & kw) | cw;
                std::memcpy(d, &w, 8);
            }
            for (i64 i = 0; i < n; ++i) d[i] = static_cast<u8>((d[i] & k[i]) | c[i]);
        }
    }

    // A row span cut to the clip; nothing when the row lies outside it.
    void clipped_span(i64 y, i64 xa, i64 xb) {
        if (y < cv.y0 || y > cv.y1) return;
        span(y, std::max(xa, cv.x0), std::min(xb, cv.x1));
    }

    // The pixel rule for y = ya ... yb of column x; the caller has cut it to the clip.
    void column(i64 x, i64 ya, i64 yb) const {
        for (i64 y = ya; y <= yb; ++y) pixel(x, y);
    }
};

struct point_t {
    i64 x, y;
};

i64 cam_x(i32 x) { return static_cast<i64>(x) - __state->camera_x; }
i64 cam_y(i32 y) { return static_cast<i64>(y) - __state->camera_y; }

// True when the bounding box of the points misses the clip rectangle.
bool misses(const pen_t& p, std::initializer_list<point_t> pts) {
    i64 xmin = pts.begin()->x, xmax = xmin, ymin = pts.begin()->y, ymax = ymin;
    for (const point_t& q : pts) {
        xmin = std::min(xmin, q.x);
        xmax = std::max(xmax, q.x);
        ymin = std::min(ymin, q.y);
        ymax = std::max(ymax, q.y);
    }
    return xmin > p.cv.x1 || xmax < p.cv.x0 || ymin > p.cv.y1 || ymax < p.cv.y0;
}

// ---------------------------------------------------------------------------------------------
// Lines

// A line longer than this many steps is walked only along the stretch that can meet the clip.
// Shorter lines are walked whole by repeated addition, point for point as described; the cut-down
// walk of a longer line starts its sums at the first useful step instead.
constexpr i64 kWholeWalk = i64{1} << 18;

// Narrows [lo, hi] to the steps i whose position start + i * step truncates into [a, b].
void narrow(double* lo, double* hi, double start, double step, i64 a, i64 b) {
    const double pa = static_cast<double>(a) - 1.0, pb = static_cast<double>(b) + 1.0;
    if (step == 0.0) {
        if (!(start > pa && start < pb)) *lo = *hi + 1.0;
        return;
    }
    double ia = (pa - start) / step, ib = (pb - start) / step;
    if (ia > ib) std::swap(ia, ib);
    *lo = std::max(*lo, ia);
    *hi = std::min(*hi, ib);
}

void walk_line(const pen_t& p, i64 x0, i64 y0, i64 x1, i64 y1) {
    const i64 dx = x1 - x0, dy = y1 - y0;
    const i64 n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    if (n == 0) {
        if (p.inside(x0, y0)) p.pixel(x0, y0);
        return;
    }
    const double sx = static_cast<double>(dx) / static_cast<double>(n);
    const double sy = static_cast<double>(dy) / static_cast<double>(n);
    double px = static_cast<double>(x0) + 0.5, py = static_cast<double>(y0) + 0.5;
    i64 first = 0, last = n;
    if (n > kWholeWalk) {
        double lo = 0.0, hi = static_cast<double>(n);
        narrow(&lo, &hi, px, sx, p.cv.x0, p.cv.x1);
        narrow(&lo, &hi, py, sy, p.cv.y0, p.cv.y1);
        if (!(lo <= hi)) return;
        // Both bounds lie within 0 ... n here, so the conversions are exact and in range.
        first = std::max<i64>(0, static_cast<i64>(std::floor(lo)) - 2);
        last = std::min<i64>(n, static_cast<i64>(std::ceil(hi)) + 2);
        px += static_cast<double>(first) * sx;
        py += static_cast<double>(first) * sy;
    }
    // Positions stay within a few times 2^32 of the origin, so truncating them is defined.
    for (i64 i = first; i <= last; ++i) {
        const i64 ix = static_cast<i64>(px), iy = static_cast<i64>(py);
        if (p.inside(ix, iy)) {
            p.pixel(ix, iy);
        } else if ((sx > 0 && ix > p.cv.x1) || (sx < 0 && ix < p.cv.x0) || (sy > 0 && iy > p.cv.y1) ||
                   (sy < 0 && iy < p.cv.y0)) {
            break;  // the walk only moves further away
        }
        px += sx;
        py += sy;
    }
}

void line_camera_done(pen_t& p, i64 x0, i64 y0, i64 x1, i64 y1) {
    if (misses(p, {{x0, y0}, {x1, y1}})) return;
    walk_line(p, x0, y0, x1, y1);
}

// ---------------------------------------------------------------------------------------------
// Circles
//
// The walk: X from 0 up, Y from R down, err = X^2 + Y^2 - (R + 1)^2 throughout. For R >= 1, every
// pass the walk reaches has Y = isqrt((R + 1)^2 - 3 - X^2), and it reaches pass X exactly when
// that Y is at least X. This lets a huge circle jump over passes that draw nothing inside the
// clip, so the work stays bounded by the clip's size whatever the radius.

// Radii are limited to 2^31 so that every square of the walk fits in 64 bits.
constexpr i64 kMaxDiameter = i64{1} << 32;

i64 isqrt(i64 v) {
    if (v < 0) return -1;
    i64 r = static_cast<i64>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Offsets t >= 0 at which a circle's lines c + t and c - t - k fall inside [a, b].
struct reach_t {
    i64 lo[2], hi[2];
    reach_t(i64 c, i64 k, i64 a, i64 b) {
        lo[0] = std::max<i64>(a - c, 0);
        hi[0] = b - c;
        lo[1] = std::max<i64>(c - k - b, 0);
        hi[1] = c - k - a;
    }
    bool has(i64 t) const { return (t >= lo[0] && t <= hi[0]) || (t >= lo[1] && t <= hi[1]); }
    // Smallest offset above t, or -1.
    i64 next(i64 t) const {
        i64 best = -1;
        for (int r = 0; r < 2; ++r) {
            const i64 cand = std::max(lo[r], t + 1);
            if (cand <= hi[r] && (best < 0 || cand < best)) best = cand;
        }
        return best;
    }
    // Largest offset below t, or -1.
    i64 prev(i64 t) const {
        i64 best = -1;
        for (int r = 0; r < 2; ++r) {
            const i64 cand = std::min(hi[r], t - 1);
            if (cand >= lo[r] && cand > best) best = cand;
        }
        return best;
    }
};

struct walk_t {
    i64 R, X = 0, Y, err;
    i64 R1sq, K;  // (R + 1)^2 and (R + 1)^2 - 3
    explicit walk_t(i64 r) : R(r), Y(r), err(-2 * r - 1), R1sq((r + 1) * (r + 1)), K(R1sq - 3) {}
    // Whether step 4 of this pass lowers Y.
    bool drops() const { return err + 2 * X + 1 >= -2; }
    // Steps 3 to 5; false when the walk ends.
    bool step() {
        err += 2 * X + 1;
        ++X;
        if (err >= -2) {
            --Y;
            err -= 2 * Y + 1;
        }
        return Y >= X;
    }
    // Moves to pass x (beyond the current one) as the walk itself would reach it; false when the
    // walk ends before it.
    bool jump(i64 x) {
        if (x <= X || x > R) return false;
        const i64 y = isqrt(K - x * x);
        if (y < x) return false;
        X = x;
        Y = y;
        err = (x * x - R1sq) + y * y;
        return true;
    }
};

void disc(pen_t& p, i64 x, i64 y, i64 R, i64 k) {
    if (R < 0) return;
    const reach_t rows(y, k, p.cv.y0, p.cv.y1);
    walk_t w(R);
    for (;;) {
        const bool drop = w.drops();
        if (R >= 1 && !rows.has(w.X) && !(drop && rows.has(w.Y))) {
            // Nothing of this pass shows: go to the next pass whose rows can.
            i64 to = rows.next(w.X);
            i64 yrow = -1;
            if (rows.has(w.Y)) {
                yrow = isqrt(w.K - w.Y * w.Y);  // the pass where this Y drops
            } else {
                const i64 m = rows.prev(w.Y);
                if (m >= 0) yrow = isqrt(w.K - (m + 1) * (m + 1)) + 1;  // first pass with Y = m
            }
            if (yrow > w.X && (to < 0 || yrow < to)) to = yrow;
            if (to < 0 || !w.jump(to)) return;
            continue;
        }
        p.clipped_span(y + w.X, x - w.Y - k, x + w.Y);
        p.clipped_span(y - w.X - k, x - w.Y - k, x + w.Y);
        if (drop) {
            p.clipped_span(y + w.Y, x - w.X - k, x + w.X);
            p.clipped_span(y - w.Y - k, x - w.X - k, x + w.X);
        }
        if (!w.step()) return;
    }
}

void ring(const pen_t& p, i64 x, i64 y, i64 R, i64 k) {
    if (R < 0) return;
    const reach_t rows(y, k, p.cv.y0, p.cv.y1);
    const reach_t cols(x, k, p.cv.x0, p.cv.x1);
    walk_t w(R);
    auto dot = [&p](i64 px, i64 py) {
        if (p.inside(px, py)) p.pixel(px, py);
    };
    for (;;) {
        // A pass shows a point only when its X reaches a visible row or column.
        if (R >= 1 && !rows.has(w.X) && !cols.has(w.X)) {
            const i64 a = rows.next(w.X), b = cols.next(w.X);
            const i64 to = a < 0 ? b : (b < 0 ? a : std::min(a, b));
            if (to < 0 || !w.jump(to)) return;
            continue;
        }
        const i64 X = w.X, Y = w.Y;
        dot(x + Y, y + X);
        dot(x - Y - k, y + X);
        dot(x + Y, y - X - k);
        dot(x - Y - k, y - X - k);
        dot(x + X, y + Y);
        dot(x - X - k, y + Y);
        dot(x + X, y - Y - k);
        dot(x - X - k, y - Y - k);
        if (!w.step()) return;
    }
}

// The size rule: R and whether the shape is an even number of pixels across. False for a radius
// that is not a number.
bool circle_size(double r, i64* R, i64* k) {
    if (std::isnan(r)) return false;
    const double d2 = 2.0 * r;
    const double lim = static_cast<double>(kMaxDiameter);
    const i64 d = d2 >= lim ? kMaxDiameter : (d2 <= -lim ? -kMaxDiameter : static_cast<i64>(d2));
    *R = d >> 1;  // floor of d / 2
    *k = d & 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Triangles

// Truncation of an edge position, saturating for the far-off and infinite ones.
i64 trunc64(double v) { return checked::to_i64(v); }

void tri_span(pen_t& p, i64 r, double left, double right) {
    if (r < p.cv.y0 || r > p.cv.y1) return;
    p.span(r, std::max(p.cv.x0, trunc64(left)), std::min(p.cv.x1, trunc64(right)));
}

double slope(const point_t& a, const point_t& b) {
    return static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
}

// Edge position on row r, computed directly from its start vertex.
double at_row(const point_t& a, double s, i64 r) {
    return static_cast<double>(a.x) + 0.5 + static_cast<double>(r - a.y) * s;
}

void fill_triangle(pen_t& p, point_t v0, point_t v1, point_t v2) {
    if (misses(p, {v0, v1, v2})) return;
    const point_t U = v1.y < v0.y ? v1 : v0;
    const point_t D = v1.y < v0.y ? v0 : v1;
    point_t top, mid, bot;
    if (v2.y < U.y) {
        top = v2, mid = U, bot = D;
    } else if (v2.y < D.y) {
        top = U, mid = v2, bot = D;
    } else {
        top = U, mid = D, bot = v2;
    }
    const i64 cy0 = p.cv.y0, cy1 = p.cv.y1;

    if (top.y == bot.y) {
        // All three on one row: one span over all of them, as the outline would cover it.
        const i64 a = std::min({v0.x, v1.x, v2.x}), b = std::max({v0.x, v1.x, v2.x});
        p.clipped_span(top.y, a, b);
        return;
    }

    if (top.y < mid.y) {
        const double sl_long = slope(top, bot), sl_short = slope(top, mid);
        const bool long_left = sl_long <= sl_short;
        const double sl = std::min(sl_long, sl_short), sr = std::max(sl_long, sl_short);
        i64 r = top.y;
        double L = static_cast<double>(top.x) + 0.5, R = L;
        if (top.y < cy0) {
            r = cy0;
            L = at_row(top, sl, r);
            R = at_row(top, sr, r);
        }
        for (const i64 end = std::min(mid.y, cy1 + 1); r < end; ++r) {
            tri_span(p, r, L, R);
            L += sl;
            R += sr;
        }
        if (mid.y == bot.y) {
            tri_span(p, bot.y, L, R);
            return;
        }
        const double s2 = slope(mid, bot);
        double& other = long_left ? R : L;
        double& longpos = long_left ? L : R;
        const double s_left = long_left ? sl_long : s2, s_right = long_left ? s2 : sl_long;
        r = mid.y;
        if (mid.y < cy0) {
            r = cy0;
            longpos = at_row(top, sl_long, r);
            other = at_row(mid, s2, r);
        }
        for (const i64 end = std::min(bot.y, cy1); r <= end; ++r) {
            tri_span(p, r, L, R);
            L += s_left;
            R += s_right;
        }
        return;
    }

    // Flat top: top.y == mid.y < bot.y.
    const bool top_left = top.x < mid.x;
    const point_t& lv = top_left ? top : mid;
    const point_t& rv = top_left ? mid : top;
    const double s_left = slope(lv, bot), s_right = slope(rv, bot);
    i64 r = mid.y;
    double L = static_cast<double>(lv.x) + 0.5, R = static_cast<double>(rv.x) + 0.5;
    if (mid.y < cy0) {
        r = cy0;
        L = at_row(lv, s_left, r);
        R = at_row(rv, s_right, r);
    }
    for (const i64 end = std::min(bot.y, cy1); r <= end; ++r) {
        tri_span(p, r, L, R);
        L += s_left;
        R += s_right;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public operations

void fillp(u16 pattern, bool transparent) {
    if (__state == nullptr) return;
    __state->fillp_pattern = pattern;
    __state->fillp_two_color = !transparent;
}

void cls(u8 c) {
    const state::state_t* s = __state;
    if (s == nullptr || s->target == nullptr) return;
    u8* px = _srfpixels(s->target);
    if (px == nullptr) return;
    std::memset(px, c, static_cast<std::size_t>(static_cast<u64>(s->target->w) * s->target->h));
}

void pset(i32 x, i32 y) {
    pen_t p;
    if (!p.open()) return;
    const i64 X = cam_x(x), Y = cam_y(y);
    if (p.inside(X, Y)) p.pixel(X, Y);
}

void pset(i32 x, i32 y, u16 c) {
    color(c);
    pset(x, y);
}

u8 pget(i32 x, i32 y) {
    _canvas_t cv;
    if (!_canvas(&cv)) return 0;
    const i64 X = cam_x(x), Y = cam_y(y);
    if (X < cv.x0 || X > cv.x1 || Y < cv.y0 || Y > cv.y1) return 0;
    return cv.pixels[Y * cv.stride + X];
}

void line(i32 x0, i32 y0, i32 x1, i32 y1) {
    pen_t p;
    if (!p.open()) return;
    line_camera_done(p, cam_x(x0), cam_y(y0), cam_x(x1), cam_y(y1));
}

void line(i32 x0, i32 y0, i32 x1, i32 y1, u16 c) {
    color(c);
    line(x0, y0, x1, y1);
}

void rectfill(i32 x0, i32 y0, i32 x1, i32 y1) {
    pen_t p;
    if (!p.open()) return;
    i64 ax = cam_x(x0), bx = cam_x(x1), ay = cam_y(y0), by = cam_y(y1);
    if (bx < ax) std::swap(ax, bx);
    if (by < ay) std::swap(ay, by);
    ax = std::max(ax, p.cv.x0);
    bx = std::min(bx, p.cv.x1);
    ay = std::max(ay, p.cv.y0);
    by = std::min(by, p.cv.y1);
    if (ax > bx || ay > by) return;
    if (p.solid && ax == 0 && bx == p.cv.stride - 1) {
        // Whole rows: one block.
        std::memset(p.cv.pixels + ay * p.cv.stride, p.ca, static_cast<std::size_t>((by - ay + 1) * p.cv.stride));
        return;
    }
    for (i64 y = ay; y <= by; ++y) p.span(y, ax, bx);
}

void rectfill(i32 x0, i32 y0, i32 x1, i32 y1, u16 c) {
    color(c);
    rectfill(x0, y0, x1, y1);
}

void rect(i32 x0, i32 y0, i32 x1, i32 y1) {
    pen_t p;
    if (!p.open()) return;
    i64 ax = cam_x(x0), bx = cam_x(x1), ay = cam_y(y0), by = cam_y(y1);
    if (bx < ax) std::swap(ax, bx);
    if (by < ay) std::swap(ay, by);
    const _canvas_t& c = p.cv;
    if (ax > c.x1 || ay > c.y1 || bx < c.x0 || by < c.y0) return;
    const i64 xa = std::max(c.x0, ax), xb = std::min(c.x1, bx);
    if (ay >= c.y0) p.span(ay, xa, xb);
    if (by <= c.y1) p.span(by, xa, xb);
    const i64 ya = std::max(c.y0, ay), yb = std::min(c.y1, by);
    if (ax >= c.x0) p.column(ax, ya, yb);
    if (bx <= c.x1) p.column(bx, ya, yb);
}

void rect(i32 x0, i32 y0, i32 x1, i32 y1, u16 c) {
    color(c);
    rect(x0, y0, x1, y1);
}

void circ(i32 x, i32 y, double r) {
    i64 R, k;
    if (!circle_size(r, &R, &k)) return;
    pen_t p;
    if (!p.open()) return;
    ring(p, cam_x(x), cam_y(y), R, k);
}

void circ(i32 x, i32 y, double r, u16 c) {
    color(c);
    circ(x, y, r);
}

void circfill(i32 x, i32 y, double r) {
    i64 R, k;
    if (!circle_size(r, &R, &k)) return;
    pen_t p;
    if (!p.open()) return;
    disc(p, cam_x(x), cam_y(y), R, k);
}

void circfill(i32 x, i32 y, double r, u16 c) {
    color(c);
    circfill(x, y, r);
}

void tri(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2) {
    pen_t p;
    if (!p.open()) return;
    const point_t a{cam_x(x0), cam_y(y0)}, b{cam_x(x1), cam_y(y1)}, c{cam_x(x2), cam_y(y2)};
    if (misses(p, {a, b, c})) return;
    walk_line(p, a.x, a.y, b.x, b.y);
    walk_line(p, a.x, a.y, c.x, c.y);
    walk_line(p, b.x, b.y, c.x, c.y);
}

void tri(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2, u16 c) {
    color(c);
    tri(x0, y0, x1, y1, x2, y2);
}

void trifill(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2) {
    pen_t p;
    if (!p.open()) return;
    fill_triangle(p, {cam_x(x0), cam_y(y0)}, {cam_x(x1), cam_y(y1)}, {cam_x(x2), cam_y(y2)});
}

void trifill(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2, u16 c) {
    color(c);
    trifill(x0, y0, x1, y1, x2, y2);
}

// ---------------------------------------------------------------------------------------------
// Support operations

void _set_pixel(i32 x, i32 y) {
    pen_t p;
    if (p.open(false) && p.inside(x, y)) p.pixel(x, y);
}

void _fill_line_h(i32 y, i32 x0, i32 x1) {
    pen_t p;
    if (p.open(false)) p.clipped_span(y, x0, x1);
}

void _fill_line_v(i32 x, i32 y0, i32 y1) {
    pen_t p;
    if (!p.open(false) || x < p.cv.x0 || x > p.cv.x1) return;
    p.column(x, std::max<i64>(y0, p.cv.y0), std::min<i64>(y1, p.cv.y1));
}

void _safe_line(i32 x0, i32 y0, i32 x1, i32 y1) {
    pen_t p;
    if (p.open()) walk_line(p, x0, y0, x1, y1);
}

void _circ_odd(i32 x, i32 y, i32 r) {
    pen_t p;
    if (p.open()) ring(p, cam_x(x), cam_y(y), r, 0);
}

void _circ_even(i32 x, i32 y, i32 r) {
    pen_t p;
    if (p.open()) ring(p, cam_x(x), cam_y(y), r, 1);
}

void _circfill_odd(i32 x, i32 y, i32 r) {
    pen_t p;
    if (p.open()) disc(p, cam_x(x), cam_y(y), r, 0);
}

void _circfill_even(i32 x, i32 y, i32 r) {
    pen_t p;
    if (p.open()) disc(p, cam_x(x), cam_y(y), r, 1);
}

void _safe_set_pixel(i32 x, i32 y) {
    pen_t p;
    if (p.open() && p.inside(x, y)) p.pixel(x, y);
}

void _safe_fill_line_h(i32 y, i32 x0, i32 x1) {
    pen_t p;
    if (p.open()) p.clipped_span(y, x0, x1);
}

void _safe_fill_line_v(i32 x, i32 y0, i32 y1) {
    pen_t p;
    if (!p.open() || x < p.cv.x0 || x > p.cv.x1) return;
    p.column(x, std::max<i64>(y0, p.cv.y0), std::min<i64>(y1, p.cv.y1));
}

void _make_safe(i32* x0, i32* x1, i32* y0, i32* y1) {
    if (__state == nullptr) return;
    if (*x1 < *x0) std::swap(*x0, *x1);
    if (*y1 < *y0) std::swap(*y0, *y1);
    *x0 = std::max(__state->clip_x0, *x0);
    *x1 = std::min(__state->clip_x1, *x1);
    *y0 = std::max(__state->clip_y0, *y0);
    *y1 = std::min(__state->clip_y1, *y1);
}

}  // namespace bramo::gfx

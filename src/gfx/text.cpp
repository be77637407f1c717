#include "gfx/text.h"

#include <algorithm>
#include <cstring>

#include "core/debug.h"
#include "core/state.h"
#include "gfx/drawstate.h"
#include "gfx/surface.h"
#include "gfx/types.h"

namespace bramo::gfx {

namespace {

// Results go back to the caller as 32-bit values, wrapping as a 32-bit register would.
int wrap(i64 v) { return static_cast<int>(static_cast<i32>(static_cast<u32>(v))); }

inline const glyph_t* find(const font_t* f, char c) { return f->low[static_cast<u8>(c)]; }

inline const glyph_t* find(const font_t* f, char16_t c) {
    if (c < 256) return f->low[c];
    const auto it = f->wide.find(static_cast<u16>(c));
    return it == f->wide.end() ? nullptr : &it->second;
}

template <typename Ch>
inline i64 advance_of(const font_t* f, Ch c) {
    const glyph_t* g = find(f, c);
    return g ? g->advance : f->space;
}

// Up to 57 bits of a glyph bitmap from bit position pos, never reading past its nbytes.
inline u64 fetch_bits(const u8* bits, u32 nbytes, u64 pos, u32 k) {
    const u64 first = pos >> 3;
    const u32 shift = static_cast<u32>(pos & 7);
    const u32 need = (shift + k + 7) >> 3;
    u64 v = 0;
    for (u32 j = 0; j < need && first + j < nbytes; ++j) v |= static_cast<u64>(bits[first + j]) << (8 * j);
    return (v >> shift) & ((u64{1} << k) - 1);
}

// The per-call drawing state, read once from the current record: target pixels and width, clip,
// the mapped main colour and the font's glyph bytes. Nothing here can move the chunks while it
// is in use.
struct painter_t {
    u8* pixels = nullptr;
    i64 tw = 0;
    i64 cx0 = 0, cx1 = -1, cy0 = 0, cy1 = -1;
    u8 colour = 0;
    const u8* font = nullptr;

    painter_t(const state::state_t& st, const font_t* f) {
        pixels = f->data != nullptr ? _srfpixels(st.target) : nullptr;
        if (pixels != nullptr) {
            tw = st.target->w;
            cx0 = st.clip_x0;
            cx1 = st.clip_x1;
            cy0 = st.clip_y0;
            cy1 = st.clip_y1;
            font = *f->data;
        }
        colour = st.draw_map[st.color_a];
    }

    void draw(const glyph_t& g, i64 x, i64 y) const {
        if (pixels == nullptr || g.w == 0 || g.h == 0) return;
        const i64 l = x + g.x_offset, t = y + g.y_offset;
        const i64 r = l + g.w - 1, b = t + g.h - 1;
        if (l > cx1 || t > cy1 || r < cx0 || b < cy0) return;
        const u8* bits = font + g.offset;
        const u32 nbytes = _glyph_bytes(g);
        const u32 w = g.w;
        if (l >= cx0 && t >= cy0 && r <= cx1 && b <= cy1 && nbytes <= 8) {
            // Wholly inside and small: the whole bitmap in one word, rows cut from it.
            u64 v = 0;
            for (u32 j = 0; j < nbytes; ++j) v |= static_cast<u64>(bits[j]) << (8 * j);
            const u64 mask = w >= 64 ? ~u64{0} : (u64{1} << w) - 1;
            u8* row = pixels + t * tw + l;
            for (u32 ry = 0; ry < g.h; ++ry, row += tw, v = w >= 64 ? 0 : v >> w) {
                for (u64 rb = v & mask; rb != 0; rb &= rb - 1) row[__builtin_ctzll(rb)] = colour;
            }
            return;
        }
        // Only the rows and columns inside the clip; rows above it are passed over whole.
        const i64 y0 = std::max(t, cy0), y1 = std::min(b, cy1);
        const i64 x0 = std::max(l, cx0), x1 = std::min(r, cx1);
        for (i64 yy = y0; yy <= y1; ++yy) {
            u8* row = pixels + yy * tw;
            const u64 base = static_cast<u64>(yy - t) * w;
            for (i64 xx = x0; xx <= x1; xx += 32) {
                const u32 k = static_cast<u32>(std::min<i64>(32, x1 - xx + 1));
                u64 rb = fetch_bits(bits, nbytes, base + static_cast<u64>(xx - l), k);
                for (; rb != 0; rb &= rb - 1) row[xx + __builtin_ctzll(rb)] = colour;
            }
        }
    }
};

template <typename Ch>
i64 width_of(const font_t* f, std::basic_string_view<Ch> s) {
    i64 sum = 0;
    for (const Ch c : s) sum += advance_of(f, c);
    return sum;
}

template <typename Ch>
int print_text(std::basic_string_view<Ch> s, int x, int y) {
    const font_t* f = __state ? __state->font : nullptr;
    if (f == nullptr) {
        debug::r_log("Attempt to draw text but no font is set.");
        return x;
    }
    if (s.empty()) return x;
    const state::state_t& st = *__state;
    i64 p = static_cast<i64>(x) - st.camera_x;
    const i64 q = static_cast<i64>(y) + f->dy - st.camera_y;
    // A line wholly outside the clip is only measured; its width is bounded by its length times
    // the largest advance, or the space advance when a script made that larger.
    const i64 widest = std::max<i64>(f->max_advance, f->space);
    if (st.clip_y1 < q + f->top || q + f->bottom < st.clip_y0 || st.clip_x1 < p ||
        p + static_cast<i64>(s.size()) * widest < st.clip_x0)
        return wrap(static_cast<i64>(x) + width_of(f, s));
    const painter_t paint(st, f);
    const i64 right = st.clip_x1;
    for (const Ch c : s) {
        if (const glyph_t* g = find(f, c)) {
            paint.draw(*g, p, q);
            p += g->advance;
        } else {
            p += f->space;
        }
        if (p > right) break;
    }
    return wrap(p + st.camera_x);
}

template <typename Ch>
int print_char(Ch c, int x, int y) {
    const font_t* f = __state ? __state->font : nullptr;
    if (f == nullptr) {
        debug::r_log("Attempt to draw text but no font is set.");
        return x;
    }
    const glyph_t* g = find(f, c);
    if (g == nullptr) return wrap(static_cast<i64>(x) + f->space);
    const state::state_t& st = *__state;
    painter_t(st, f).draw(*g, static_cast<i64>(x) - st.camera_x, static_cast<i64>(y) + f->dy - st.camera_y);
    return wrap(static_cast<i64>(x) + g->advance);
}

// One line of a word-wrapped box: the characters [begin, end) are drawn, the next line starts at
// next. Line feeds and the spaces at which a line was broken lie outside [begin, end).
struct line_t {
    std::size_t begin, end, next;
};

// Breaks a text into the lines of a box w pixels wide. Lines that are drawn and lines that are
// only counted both come from here, so measuring a box gives what drawing it gives.
//
// A line holds as many whole words as fit, a word fitting when its last column is at most the
// box's last. A word that does not fit after the words already on the line starts the next line,
// and the spaces before it are dropped. Spaces that begin a line (at the start of the text or
// after a line feed) stay as an indent unless the first word no longer fits after them; then they
// are dropped too, so wrapping never leaves a line of spaces alone. A word wider than the box is
// cut after the character that reaches the right edge and the rest starts the next line. A space
// moves the pen by the font's space advance, as when drawn.
template <typename Ch>
class line_breaker {
public:
    line_breaker(const font_t* f, std::basic_string_view<Ch> s, i64 w) : f_(f), s_(s), w_(w) {}

    bool done() const { return at_ == s_.size(); }

    // The next line; it uses up at least one character.
    line_t next() {
        const std::size_t n = s_.size();
        line_t line{at_, at_, n};
        std::size_t i = at_;
        i64 pen = 0;         // from the box's left edge
        bool holds = false;  // a word is on the line
        while (i < n) {
            const Ch c = s_[i];
            if (c == Ch('\n')) {
                line.next = i + 1;
                break;
            }
            if (c == Ch(' ')) {
                pen += f_->space;
                ++i;
                continue;
            }
            const word_t word = word_at(i);
            if (pen + word.w > w_) {
                if (holds) {
                    line.next = i;
                    break;
                }
                line.begin = i;  // the spaces before the first word are dropped
                pen = 0;
                if (word.w > w_) {
                    std::size_t k = i;
                    i64 p = 0;
                    do {
                        p += advance_of(f_, s_[k++]);
                    } while (k < word.end && p < w_);
                    if (k < word.end) {
                        word_ = {k, word.end, word.w - p};
                        line.end = line.next = k;
                        break;
                    }
                }
            }
            pen += word.w;
            i = line.end = word.end;
            holds = true;
        }
        at_ = line.next;
        return line;
    }

private:
    struct word_t {
        std::size_t start, end;
        i64 w;
    };

    // The word that starts at i. A word moved to the next line or cut is measured only once.
    word_t word_at(std::size_t i) {
        if (word_.start == i && word_.end > i) return word_;
        std::size_t j = i;
        i64 w = 0;
        for (; j < s_.size() && s_[j] != Ch(' ') && s_[j] != Ch('\n'); ++j) w += advance_of(f_, s_[j]);
        word_ = {i, j, w};
        return word_;
    }

    const font_t* f_;
    std::basic_string_view<Ch> s_;
    i64 w_;
    std::size_t at_ = 0;
    word_t word_{0, 0, 0};
};

template <typename Ch>
int bprint_text(std::basic_string_view<Ch> s, int x, int y, int w) {
    const font_t* f = __state ? __state->font : nullptr;
    if (f == nullptr) {
        debug::r_log("Attempt to draw text but no font is set.");
        return y;
    }
    if (s.empty()) return y;
    const state::state_t& st = *__state;
    i64 ly = static_cast<i64>(y) + f->dy - st.camera_y;
    const i64 b = static_cast<i64>(x) - st.camera_x;
    if (st.clip_y1 < ly + f->top || st.clip_x1 < b || b + w < st.clip_x0) return y;

    const painter_t paint(st, f);
    line_breaker<Ch> lines(f, s, w);
    // Lines follow each other until one's top reaches the clip's last row; a line above the clip
    // is only counted. Every line uses up at least one character, so the loop ends however narrow
    // the box or small the line height.
    while (!lines.done() && ly + f->top < st.clip_y1) {
        const line_t line = lines.next();
        if (ly + f->bottom >= st.clip_y0) {
            i64 pen = b;
            for (std::size_t k = line.begin; k < line.end; ++k) {
                const glyph_t* g = s[k] == Ch(' ') ? nullptr : find(f, s[k]);
                if (g != nullptr) {
                    paint.draw(*g, pen, ly);
                    pen += g->advance;
                } else {
                    pen += f->space;
                }
            }
        }
        ly += f->h;
    }
    return wrap(ly - f->dy + st.camera_y);
}

template <typename Ch>
int strwidth_text(std::basic_string_view<Ch> s) {
    if (s.empty()) return 0;
    if (_check_font()) return 0;
    return wrap(width_of(__state->font, s));
}

}  // namespace

int print(std::u16string_view s, int x, int y) { return print_text(s, x, y); }
int print(std::string_view s, int x, int y) { return print_text(s, x, y); }
int print(std::u16string_view s, int x, int y, u16 colour) {
    color(colour);
    return print_text(s, x, y);
}
int print(std::string_view s, int x, int y, u16 colour) {
    color(colour);
    return print_text(s, x, y);
}

int print(char16_t c, int x, int y) { return print_char(c, x, y); }
int print(char c, int x, int y) { return print_char(c, x, y); }
int print(char16_t c, int x, int y, u16 colour) {
    color(colour);
    return print_char(c, x, y);
}
int print(char c, int x, int y, u16 colour) {
    color(colour);
    return print_char(c, x, y);
}

int bprint(std::u16string_view s, int x, int y, int w) { return bprint_text(s, x, y, w); }
int bprint(std::string_view s, int x, int y, int w) { return bprint_text(s, x, y, w); }
int bprint(std::u16string_view s, int x, int y, int w, u16 colour) {
    color(colour);
    return bprint_text(s, x, y, w);
}
int bprint(std::string_view s, int x, int y, int w, u16 colour) {
    color(colour);
    return bprint_text(s, x, y, w);
}

int strwidth(std::u16string_view s) { return strwidth_text(s); }
int strwidth(std::string_view s) { return strwidth_text(s); }

void _draw_glyph(const glyph_t& g, int x, int y) {
    const font_t* f = __state ? __state->font : nullptr;
    if (f == nullptr) return;
    // The glyph value comes from the caller: only a bitmap inside this font's data is read.
    if (static_cast<u64>(g.offset) + _glyph_bytes(g) > f->size) return;
    painter_t(*__state, f).draw(g, x, y);
}

}  // namespace bramo::gfx

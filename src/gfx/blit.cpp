/*
 * Turns rows of palette indices into 32-bit window pixels in one pass. _blit_axes reduces
 * per-column and per-row maps to a row table and runs of window columns. _blit then walks the
 * window rows and, for each, does one of three things: copies the previous output row when both
 * source rows repeat, composes screen and overlay per picture pixel when their columns match, or
 * writes the screen row and paints the overlay over it. When the runs are consecutive and of equal
 * width, colours are looked up once into a line buffer and then widened K times.
 */
#include "gfx/blit.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bramo::gfx {

namespace {

// A row of colours, one per picture column, each written K times: the common case of a
// whole-number scale. With SSE2, four colours become K stores of four, each lane taking the
// colour (4m + l) / K of the four.
template <int K, int M>
inline void store_group([[maybe_unused]] u32* d, [[maybe_unused]] const u32* c) {
#if defined(__SSE2__)
    // The recursion over M emits K stores of four colours, covering 4K outputs. For K = 2, M = 0
    // takes lanes (0, 0, 1, 1) and M = 1 takes (2, 2, 3, 3).
    if constexpr (M < K) {
        constexpr int l0 = (4 * M + 0) / K, l1 = (4 * M + 1) / K, l2 = (4 * M + 2) / K, l3 = (4 * M + 3) / K;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * M), _mm_shuffle_epi32(v, _MM_SHUFFLE(l3, l2, l1, l0)));
        store_group<K, M + 1>(d, c);
    }
#endif
}

template <int K>
void expand_line(u32* d, const u32* line, u32 n) {
    u32 i = 0;
#if defined(__SSE2__)
    // Each iteration turns four colours into 4K outputs. The scalar loop finishes the last zero to
    // three colours, or does all of them without SSE2.
    for (; i + 4 <= n; i += 4, d += 4 * K) store_group<K, 0>(d, line + i);
#endif
    for (; i < n; ++i, d += K)
        for (int k = 0; k < K; ++k) d[k] = line[i];
}

// Writes n colours K times each from d on, for any K.
void expand_line_any(u32* d, const u32* line, u32 n, i32 k) {
    // Widths 1 to 6 use a dedicated path, with 1 as a plain copy. Wider runs use the generic loop.
    switch (k) {
        case 1:
            std::memcpy(d, line, n * sizeof(u32));
            return;
        case 2:
            expand_line<2>(d, line, n);
            return;
        case 3:
            expand_line<3>(d, line, n);
            return;
        case 4:
            expand_line<4>(d, line, n);
            return;
        case 5:
            expand_line<5>(d, line, n);
            return;
        case 6:
            expand_line<6>(d, line, n);
            return;
        default:
            for (u32 i = 0; i < n; ++i)
                for (i32 j = 0; j < k; ++j) *d++ = line[i];
            return;
    }
}

// Looks up each run's colour once and fills its n columns. This serves rows whose runs differ in
// width or skip picture columns.
void expand_runs(u32* row, const u8* s, const std::vector<blit_axes_t::run_t>& runs, const u32* table) {
    for (const auto& r : runs) {
        const u32 v = table[s[r.src]];
        u32* d = row + r.x;
        for (i32 k = 0; k < r.n; ++k) d[k] = v;
    }
}

// Runs of one width over consecutive picture columns starting at the first run's column, if
// the axes are made of such runs only; 0 otherwise.
i32 uniform_width(const blit_axes_t& a) {
    // No runs also gives 0, which sends the writers to the per-run path. Runs (x 0, n 3, src 5),
    // (3, 3, 6), (6, 3, 7) give 3; if the last had src 9, the result is 0.
    if (a.runs.empty()) return 0;
    const i32 n = a.runs.front().n;
    for (std::size_t i = 1; i < a.runs.size(); ++i)
        if (a.runs[i].n != n || a.runs[i].src != a.runs[i - 1].src + 1 || a.runs[i].x != a.runs[i - 1].x + n)
            return 0;
    return n;
}

void write_screen_row(u32* row, const u8* s, const blit_axes_t& a, i32 uniform, const u32* table, u32* line) {
    if (a.runs.empty()) return;
    if (uniform == 0) {
        expand_runs(row, s, a.runs, table);
        return;
    }
    // On the uniform path the picture columns run consecutively from the first run's src, so the
    // row is read as a plain array into line, one entry per run.
    const u8* first = s + a.runs.front().src;
    const u32 n = static_cast<u32>(a.runs.size());
    u32 i = 0;
    for (; i + 4 <= n; i += 4) {
        line[i + 0] = table[first[i + 0]];
        line[i + 1] = table[first[i + 1]];
        line[i + 2] = table[first[i + 2]];
        line[i + 3] = table[first[i + 3]];
    }
    for (; i < n; ++i) line[i] = table[first[i]];
    expand_line_any(row + a.runs.front().x, line, n, uniform);
}

// An overlay placed exactly as the screen (the same size) is composed once per picture pixel,
// before the row is scaled.
void write_composed_row(u32* row, const u8* s, const u8* o, const blit_axes_t& a, i32 uniform, const u32* table,
                        const u8* see_through, u32* line) {
    if (a.runs.empty()) return;
    const u32 first = a.runs.front().src;
    const u32 n = static_cast<u32>(a.runs.size());
    // For uneven runs, each run picks its index from the overlay or the screen and fills its
    // columns directly.
    if (uniform == 0) {
        for (const auto& r : a.runs) {
            const u8 p = see_through[o[r.src]] ? s[r.src] : o[r.src];
            const u32 v = table[p];
            u32* d = row + r.x;
            for (i32 k = 0; k < r.n; ++k) d[k] = v;
        }
        return;
    }
    for (u32 i = 0; i < n; ++i) {
        // A see-through overlay index lets the screen index show. Either index goes through the
        // single table that _blit requires both layers to share.
        const u8 op = o[first + i];
        line[i] = table[see_through[op] ? s[first + i] : op];
    }
    expand_line_any(row + a.runs.front().x, line, n, uniform);
}

// Equal runs mean the same window columns show the same picture columns in both layers.
bool same_runs(const blit_axes_t& a, const blit_axes_t& b) {
    if (a.runs.size() != b.runs.size()) return false;
    for (std::size_t i = 0; i < a.runs.size(); ++i)
        if (a.runs[i].x != b.runs[i].x || a.runs[i].n != b.runs[i].n || a.runs[i].src != b.runs[i].src) return false;
    return true;
}

// Runs after the screen row, so the overlay lands on top. See-through indices leave the screen's
// pixels or the window's old ones.
void write_overlay_row(u32* row, const u8* s, const blit_axes_t& a, const u32* table, const u8* see_through) {
    for (const auto& r : a.runs) {
        const u8 p = s[r.src];
        if (see_through[p]) continue;
        const u32 v = table[p];
        u32* d = row + r.x;
        for (i32 k = 0; k < r.n; ++k) d[k] = v;
    }
}

}  // namespace

// Row entries outside [0, src_h) become -1, and out-of-range columns are dropped. For example,
// cols {-1, 4, 4, 5, 5} with src_w 8 give runs (1, 2, 4) and (3, 2, 5), with x0 1 and x1 5.
blit_axes_t _blit_axes(const std::vector<i32>& cols, const std::vector<i32>& rows, u32 src_w, u32 src_h) {
    blit_axes_t a;
    a.rows.resize(rows.size());
    for (std::size_t y = 0; y < rows.size(); ++y)
        a.rows[y] = rows[y] >= 0 && static_cast<u32>(rows[y]) < src_h ? rows[y] : -1;
    for (std::size_t x = 0; x < cols.size(); ++x) {
        const i32 c = cols[x];
        if (c < 0 || static_cast<u32>(c) >= src_w) continue;
        const i32 xi = static_cast<i32>(x);
        // A column extends the last run only if it shows the same picture column and sits right
        // after it. A repeat after a gap starts a new run.
        if (!a.runs.empty() && a.runs.back().src == static_cast<u32>(c) && a.runs.back().x + a.runs.back().n == xi)
            ++a.runs.back().n;
        else
            a.runs.push_back({xi, 1, static_cast<u32>(c)});
    }
    if (!a.runs.empty()) {
        a.x0 = a.runs.front().x;
        a.x1 = a.runs.back().x + a.runs.back().n;
    }
    return a;
}

void _blit(const blit_layer_t& screen, const blit_layer_t& overlay, void* out, i32 pitch, i32 out_h) {
    const blit_axes_t& sa = *screen.axes;
    const blit_axes_t* oa = overlay.pixels != nullptr ? overlay.axes : nullptr;
    const i32 uniform = uniform_width(sa);
    // When the overlay takes the same columns as the screen (pictures of one size), the two are
    // composed once per picture pixel before scaling.
    const bool composed = oa != nullptr && overlay.table == screen.table && same_runs(sa, *oa);
    std::vector<u32> line(sa.runs.size());
    // Window rows that show the same picture rows as the row above are copies of it.
    i32 x0 = sa.x0;
    i32 x1 = sa.x1;
    // The copied span covers both layers, so overlay pixels outside the screen's columns are
    // carried over too.
    if (oa != nullptr && !oa->runs.empty()) {
        x0 = sa.runs.empty() ? oa->x0 : std::min(x0, oa->x0);
        x1 = sa.runs.empty() ? oa->x1 : std::max(x1, oa->x1);
    }
    const std::size_t span = static_cast<std::size_t>(std::max(x1 - x0, 0)) * sizeof(u32);
    // Only window rows within the screen's row map are drawn. An overlay row map that is shorter
    // counts as -1 for the rows it lacks.
    const i32 rows = std::min<i32>(out_h, static_cast<i32>(sa.rows.size()));
    const u32* prev = nullptr;
    i32 prev_sy = -1;
    i32 prev_oy = -1;
    for (i32 y = 0; y < rows; ++y) {
        const i32 sy = sa.rows[static_cast<std::size_t>(y)];
        const i32 oy = oa != nullptr && static_cast<std::size_t>(y) < oa->rows.size()
                           ? oa->rows[static_cast<std::size_t>(y)]
                           : -1;
        // A row neither layer covers is not written. Clearing prev keeps the next row from copying
        // it.
        if (sy < 0 && oy < 0) {
            prev = nullptr;
            continue;
        }
        u32* row = reinterpret_cast<u32*>(static_cast<u8*>(out) + static_cast<std::ptrdiff_t>(y) * pitch);
        // With a vertical scale of 3, rows mapping {0, 0, 0, 1, ...} make window rows 1 and 2
        // copies of row 0, so each picture row is looked up once.
        if (prev != nullptr && sy == prev_sy && oy == prev_oy) {
            std::memcpy(row + x0, prev + x0, span);
        } else {
            // Composing needs both layers on the same picture row. Otherwise the screen is written
            // first and the overlay painted over it.
            if (composed && sy >= 0 && sy == oy) {
                write_composed_row(row, screen.pixels + static_cast<std::size_t>(sy) * screen.stride,
                                   overlay.pixels + static_cast<std::size_t>(oy) * overlay.stride, sa, uniform,
                                   screen.table, overlay.see_through, line.data());
            } else {
                if (sy >= 0)
                    write_screen_row(row, screen.pixels + static_cast<std::size_t>(sy) * screen.stride, sa, uniform,
                                     screen.table, line.data());
                if (oy >= 0)
                    write_overlay_row(row, overlay.pixels + static_cast<std::size_t>(oy) * overlay.stride, *oa,
                                      overlay.table, overlay.see_through);
            }
        }
        prev = row;
        prev_sy = sy;
        prev_oy = oy;
    }
}

}  // namespace bramo::gfx

#include "gfx/blit.h"

#include <algorithm>
#include <cstring>

namespace bramo::gfx {

namespace {

// The whole row as runs of exactly K window pixels over consecutive picture columns: the common
// case of a whole-number scale, unrolled by the compiler.
template <int K>
void expand_uniform(u32* d, const u8* s, u32 n, const u32* table) {
    for (u32 i = 0; i < n; ++i) {
        const u32 v = table[s[i]];
        for (int k = 0; k < K; ++k) d[k] = v;
        d += K;
    }
}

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
    if (a.runs.empty()) return 0;
    const i32 n = a.runs.front().n;
    for (std::size_t i = 1; i < a.runs.size(); ++i)
        if (a.runs[i].n != n || a.runs[i].src != a.runs[i - 1].src + 1 || a.runs[i].x != a.runs[i - 1].x + n)
            return 0;
    return n;
}

void write_screen_row(u32* row, const u8* s, const blit_axes_t& a, i32 uniform, const u32* table) {
    if (a.runs.empty()) return;
    u32* d = row + a.runs.front().x;
    const u8* first = s + a.runs.front().src;
    const u32 n = static_cast<u32>(a.runs.size());
    switch (uniform) {
        case 1:
            expand_uniform<1>(d, first, n, table);
            return;
        case 2:
            expand_uniform<2>(d, first, n, table);
            return;
        case 3:
            expand_uniform<3>(d, first, n, table);
            return;
        case 4:
            expand_uniform<4>(d, first, n, table);
            return;
        case 5:
            expand_uniform<5>(d, first, n, table);
            return;
        case 6:
            expand_uniform<6>(d, first, n, table);
            return;
        default:
            expand_runs(row, s, a.runs, table);
            return;
    }
}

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

blit_axes_t _blit_axes(const std::vector<i32>& cols, const std::vector<i32>& rows, u32 src_w, u32 src_h) {
    blit_axes_t a;
    a.rows.resize(rows.size());
    for (std::size_t y = 0; y < rows.size(); ++y)
        a.rows[y] = rows[y] >= 0 && static_cast<u32>(rows[y]) < src_h ? rows[y] : -1;
    for (std::size_t x = 0; x < cols.size(); ++x) {
        const i32 c = cols[x];
        if (c < 0 || static_cast<u32>(c) >= src_w) continue;
        const i32 xi = static_cast<i32>(x);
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
    // Window rows that show the same picture rows as the row above are copies of it.
    i32 x0 = sa.x0;
    i32 x1 = sa.x1;
    if (oa != nullptr && !oa->runs.empty()) {
        x0 = sa.runs.empty() ? oa->x0 : std::min(x0, oa->x0);
        x1 = sa.runs.empty() ? oa->x1 : std::max(x1, oa->x1);
    }
    const std::size_t span = static_cast<std::size_t>(std::max(x1 - x0, 0)) * sizeof(u32);
    const i32 rows = std::min<i32>(out_h, static_cast<i32>(sa.rows.size()));
    const u32* prev = nullptr;
    i32 prev_sy = -1;
    i32 prev_oy = -1;
    for (i32 y = 0; y < rows; ++y) {
        const i32 sy = sa.rows[static_cast<std::size_t>(y)];
        const i32 oy = oa != nullptr && static_cast<std::size_t>(y) < oa->rows.size()
                           ? oa->rows[static_cast<std::size_t>(y)]
                           : -1;
        if (sy < 0 && oy < 0) {
            prev = nullptr;
            continue;
        }
        u32* row = reinterpret_cast<u32*>(static_cast<u8*>(out) + static_cast<std::ptrdiff_t>(y) * pitch);
        if (prev != nullptr && sy == prev_sy && oy == prev_oy) {
            std::memcpy(row + x0, prev + x0, span);
        } else {
            if (sy >= 0)
                write_screen_row(row, screen.pixels + static_cast<std::size_t>(sy) * screen.stride, sa, uniform,
                                 screen.table);
            if (oy >= 0)
                write_overlay_row(row, overlay.pixels + static_cast<std::size_t>(oy) * overlay.stride, *oa,
                                  overlay.table, overlay.see_through);
        }
        prev = row;
        prev_sy = sy;
        prev_oy = oy;
    }
}

}  // namespace bramo::gfx

#pragma once
// One pass from palette indices to a window's pixels: each shown screen pixel is looked up once
// through a colour table, the overlay is composed over it, and the scaled result is written
// straight into 32-bit pixels. Where each window pixel comes from is given by one map per axis,
// so that any placement and nearest-neighbour scaling is served by the same pass.
#include <vector>

#include "core/types.h"

namespace bramo::gfx {

// Where a picture of src_w x src_h lands in a window of out_w x out_h: for every window column
// the picture column it shows, and for every window row the picture row, or -1 where it shows
// nothing. Consecutive window columns that show the same picture column are kept as runs.
struct blit_axes_t {
    struct run_t {
        i32 x;    // first window column
        i32 n;    // window columns in the run
        u32 src;  // picture column they show
    };
    std::vector<i32> rows;  // one per window row
    std::vector<run_t> runs;
    i32 x0 = 0, x1 = 0;     // window columns [x0, x1) hold every run
};

// Builds the axes from per-column and per-row maps (-1 for nothing). Entries at or past
// src_w / src_h are taken as nothing, so a map can never lead a read outside the picture.
blit_axes_t _blit_axes(const std::vector<i32>& cols, const std::vector<i32>& rows, u32 src_w, u32 src_h);

// One picture to compose: indices with their stride, its axes and its colour table. A non-null
// `see_through` marks the indices (before any colour mapping, 256 entries) that leave what lies
// beneath showing.
struct blit_layer_t {
    const u8* pixels = nullptr;
    u32 stride = 0;
    const blit_axes_t* axes = nullptr;
    const u32* table = nullptr;
    const u8* see_through = nullptr;
};

// Writes the screen, with the overlay over it when overlay.pixels is set, into 32-bit pixels
// rows `pitch` bytes apart. Only the window pixels that the screen covers are written; the rest
// keeps what it holds. out_h is the number of window rows.
void _blit(const blit_layer_t& screen, const blit_layer_t& overlay, void* out, i32 pitch, i32 out_h);

}  // namespace bramo::gfx

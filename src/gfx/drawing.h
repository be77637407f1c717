#pragma once
// Drawing primitives: pixels, lines, rectangles, circles and triangles with palette indices in the
// current record's draw target, and the 4x4 fill pattern they use. Every primitive subtracts the
// camera, writes only inside the clip rectangle, picks a colour through the fill pattern and
// translates it through the draw colour map.
#include "core/types.h"

namespace bramo::gfx {

// Fill pattern
// Bit (y & 3) * 4 + (x & 3) of the target pixel set draws the second colour, or nothing when
// transparent; clear bits draw the main colour.
void fillp(u16 pattern, bool transparent);

// Whole target
// Every pixel of the target = raw index c: no camera, clip, pattern or map.
void cls(u8 c);

// Pixels
void pset(i32 x, i32 y);
void pset(i32 x, i32 y, u16 c);
// Raw index at (x, y) minus the camera; 0 outside the clip rectangle.
u8 pget(i32 x, i32 y);

// Shapes (the colour forms set the current colours first, which stay set)
// Line including both end points.
void line(i32 x0, i32 y0, i32 x1, i32 y1);
void line(i32 x0, i32 y0, i32 x1, i32 y1, u16 c);
// One-pixel outline of a rectangle, corners inclusive and in any order.
void rect(i32 x0, i32 y0, i32 x1, i32 y1);
void rect(i32 x0, i32 y0, i32 x1, i32 y1, u16 c);
// Filled rectangle, corners inclusive and in any order.
void rectfill(i32 x0, i32 y0, i32 x1, i32 y1);
void rectfill(i32 x0, i32 y0, i32 x1, i32 y1, u16 c);
// Circle outline and filled disc: trunc(2r) + 1 pixels across; an even width is centred on the
// corner above-left of (x, y).
void circ(i32 x, i32 y, double r);
void circ(i32 x, i32 y, double r, u16 c);
void circfill(i32 x, i32 y, double r);
void circfill(i32 x, i32 y, double r, u16 c);
// Triangle outline (three lines) and filled triangle, vertices in any order.
void tri(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2);
void tri(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2, u16 c);
void trifill(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2);
void trifill(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2, u16 c);

// Support (target coordinates: none of these subtracts the camera unless it says so)
// The pixel rule at (x, y) without a clip test (still nothing outside the target).
void _set_pixel(i32 x, i32 y);
// The pixel rule for x = x0 ... x1 (nothing when x1 < x0), cut to the target but not the clip.
void _fill_line_h(i32 y, i32 x0, i32 x1);
// The pixel rule for y = y0 ... y1 (nothing when y1 < y0), cut to the target but not the clip.
void _fill_line_v(i32 x, i32 y0, i32 y1);
// The line walk, with a clip test per point.
void _safe_line(i32 x0, i32 y0, i32 x1, i32 y1);
// Circle outlines and discs 2r + 1 (odd) or 2r + 2 (even) pixels across; these subtract the camera.
void _circ_odd(i32 x, i32 y, i32 r);
void _circ_even(i32 x, i32 y, i32 r);
void _circfill_odd(i32 x, i32 y, i32 r);
void _circfill_even(i32 x, i32 y, i32 r);
// Clipped forms of the pixel and span writers.
void _safe_set_pixel(i32 x, i32 y);
void _safe_fill_line_h(i32 y, i32 x0, i32 x1);
void _safe_fill_line_v(i32 x, i32 y0, i32 y1);
// Orders the corners of a rectangle and cuts it to the clip rectangle.
void _make_safe(i32* x0, i32* x1, i32* y0, i32* y1);

// The current record's target and clip as one drawing call uses them
struct _canvas_t {
    u8* pixels = nullptr;  // pixel (0, 0) of the target, read anew through its handle
    i64 stride = 0;        // target width
    // Inclusive clip rectangle, also limited to the target's size.
    i64 x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};
// Fills c for the current record; false when nothing can be drawn (no target, no pixels, or an
// empty clip rectangle).
bool _canvas(_canvas_t* c);

}  // namespace bramo::gfx

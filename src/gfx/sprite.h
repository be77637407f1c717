#pragma once
// Sprites: blocks of the spritesheet (a registered surface divided into a grid of numbered cells)
// drawn plain, mirrored, scaled or rotated into the current record's draw target. Every sprite
// pixel goes through its colour's sprite fill pattern, the transparency table and the draw
// colour map; the primitives' fill pattern and colours play no part.
#include <string>

#include "core/state.h"
#include "core/types.h"

namespace bramo::gfx {

// Sheet and grid
// Name of the current sheet; "" when none is set.
std::string spritesheet();
// The registered surface name becomes the sheet, and the grid is recomputed.
void spritesheet(const std::string& name);
// Cell size in pixels (neither may be 0); the grid is recomputed.
void sprgrid(u32 w, u32 h);
// grid_cols, grid_rows and grid_count of a record from its sheet and cell size.
void _regrid(state::state_t& record);

// Per-colour tables
// Sprite pixels of colour c are skipped while transparent.
void palt(u8 c, bool transparent);
// Every sheet colour c gets pattern 0 and the pair c: sprites draw their own colours.
void sfillp();
// Sheet colour c: where the pattern bit is set colors >> 8 is drawn, elsewhere colors & 255.
void sfillp(u8 c, u16 pattern, u16 colors);

// Drawing (positions minus the camera, clipped; nothing without a sheet but a warning)
// Cell n at (x, y).
void spr(u32 n, i32 x, i32 y);
// w x h cells (fractions allowed) from cell n, cut to the sheet, mirrored as asked.
void spr(u32 n, i32 x, i32 y, double w, double h, bool flip_x, bool flip_y);
// The sheet rectangle at (dx, dy), unscaled.
void sspr(i32 sx, i32 sy, i32 sw, i32 sh, i32 dx, i32 dy);
// The sheet rectangle scaled to dw x dh by nearest pixel; a negative size mirrors the block,
// which then extends left from dx (or up from dy).
void sspr(i32 sx, i32 sy, i32 sw, i32 sh, i32 dx, i32 dy, i32 dw, i32 dh);
// w x h cells from cell n, rotated by angle (turns) and scaled about the anchor (sheet pixels
// from the block's top-left corner), which lands on (x, y).
void aspr(u32 n, i32 x, i32 y, double angle, double w, double h, double scale_x, double scale_y,
          double anchor_x, double anchor_y);
// The same about the block's centre.
void aspr(u32 n, i32 x, i32 y, double angle, double w, double h, double scale_x, double scale_y);
// The sheet rectangle, rotated and scaled about the anchor.
void asspr(i32 sx, i32 sy, i32 sw, i32 sh, i32 x, i32 y, double angle, double scale_x, double scale_y,
           double anchor_x, double anchor_y);
// The same about the rectangle's centre.
void asspr(i32 sx, i32 sy, i32 sw, i32 sh, i32 x, i32 y, double angle, double scale_x, double scale_y);

// Sheet pixels (sheet coordinates: no camera, clip or map; nothing outside the sheet)
void sset(u32 x, u32 y, u8 c);
// The raw index at (x, y) of the sheet; 0 outside it or without a sheet.
u8 sget(u32 x, u32 y);

// Row loops: one sprite row through the sprite caches (__targ, __sprs and their widths), in
// target coordinates (no camera); the row is cut to the clip rectangle and the sheet.
// Sheet pixels (sx + i, sy) to target pixels (x + i, y), i = 0 ... count - 1.
void _spr_line(i32 x, u32 count, i32 y, i32 sx, i32 sy);
// The same row mirrored: sheet pixel (sx - i, sy) goes to (x + i, y).
void _spr_line_left(i32 x, u32 count, i32 y, i32 sx, i32 sy);

}  // namespace bramo::gfx

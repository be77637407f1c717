#pragma once
// Draw-state setters of the current drawing-state record: camera, clip rectangle, the two
// current colours and the draw and screen colour maps.
#include <unordered_map>

#include "core/state.h"
#include "core/types.h"

namespace bramo::gfx {

// Camera: subtracted from the coordinates of every drawing call
void camera(i32 x, i32 y);
// Back to 0, 0.
void camera();
// Moves the camera by dx, dy (32-bit wrapping).
void tcamera(i32 dx, i32 dy);

// Clip rectangle (inclusive, in target coordinates; always inside the target)
// From a rectangle; with use_camera x and y are taken in drawing coordinates.
void clip(i32 x, i32 y, i32 w, i32 h, bool use_camera);
// The whole current target.
void clip();
// The whole current target, or an empty clip when the record has no target.
void _whole_clip();

// Colours
// Main colour = low byte, second colour (two-colour fill patterns) = high byte.
void color(u16 c);
void color(u8 a, u8 b);

// Colour maps
// screen false: drawing colour c0 writes c1; screen true: index c0 is shown as colour c1.
void pal(u8 c0, u8 c1, bool screen);
// The same for every pair of the map.
void pal(std::unordered_map<u8, u8> pairs, bool screen);
// Both maps to identity, and only colour 0 transparent in sprites.
void pal();
// The identity maps and sprite transparency of pal() on one record.
void _reset_maps(state::state_t& record);

}  // namespace bramo::gfx

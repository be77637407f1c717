#pragma once
// The start-up animation played on the first window.
#include "core/types.h"

namespace bramo {

// Plays the animation on the current window; returns when it has ended or quitting was asked for.
// It leaves the palette, the draw maps' entries 1 to 3, the clip and the font as it found them
// (clip whole, default font), no spritesheet, and the clock reset.
void boot_anim();
// Draws glyph m of the logo sheet as blocks of size x size pixels, its centre column at x and its
// row 8 at y, in its moving colour ramps; wobble squeezes and flips it vertically while t < 2.
void _spr(i32 m, double x, double y, double size, bool wobble);

// Test seam: while set, boot_anim returns at once, for tests that open windows by the dozen.
extern bool __skip_boot;

}  // namespace bramo

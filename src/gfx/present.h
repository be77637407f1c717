#pragma once
// Presentation of windows: every screen pixel becomes the palette colour of its index after the
// current record's screen colour map, and the overlay is drawn over it with one mapped index
// see-through. Renderer-path windows get it in one pass, scaled straight into the window's own
// pixels exactly where SDL's renderer would put it (see present_ref.h); shader windows are
// handed to the shader presentation.
#include <string>

#include "core/types.h"
#include "gfx/types.h"

namespace bramo::gfx {

// Presenting
// Presents one window.
void _flip(window_t* win);
// Presents the current window; nothing without one.
void flip();
// Presents the named window.
void flip(const std::string& name);
// Presents every registered window, in registry order.
void flip_all();

// Conversion into textures for SDL's renderer, kept free of SDL so that it can be checked and
// measured on its own
// The texel of every index: the palette colour of screen_map[i].
void _screen_colours(const u8* screen_map, const u32* palette, u32* table);
// The same for the overlay, where a mapped index equal to key keeps its colour with alpha 0.
void _overlay_colours(const u8* screen_map, const u32* palette, u8 key, u32* table);
// Converts w x h indices (rows src_stride bytes apart) into texels, rows dst_pitch bytes apart.
void _convert(const u8* src, u32 w, u32 h, u32 src_stride, const u32* table, void* dst, i32 dst_pitch);

// Test seam: called with a renderer-path window after its frame is written into the window's
// pixels and before it is shown, so that a test can read them. Null by default.
extern void (*__before_present)(window_t* win);

}  // namespace bramo::gfx

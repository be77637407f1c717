#pragma once
// Screenshots of the draw target: an 8-bit palette PNG laid out as the current window's screen
// mode shows it (screenshot.cpp), or an RGBA PNG rendered through the window's shader
// (shader_present.cpp).
#include <string>
#include <vector>

#include "core/types.h"

namespace bramo::gfx {

// Largest picture a screenshot makes, in pixels: larger ones are refused before any buffer is
// taken (16384 x 16384, the largest native window).
constexpr u64 MAX_SHOT_PIXELS = u64{1} << 28;

// Writes a w x h picture of the current target to name in the current folder (".png" added when
// missing); through the current window's shader when use_shader and it has one.
void srfshot(const std::string& name, i32 w, i32 h, bool use_shader);
// The same at the target's size times scale, truncated; nothing when scale is 0 or less.
void srfshot(const std::string& name, double scale, bool use_shader);
// The same at the current window's size, through its shader when it has one.
void srfshot(const std::string& name);

// Where an sw x sh target lands in a w x h picture under screen mode scrmode (sx, sy: the
// "fixed" and "resize" factors): drawn size dw x dh at offset ox, oy.
struct shot_layout_t {
    i64 dw, dh, ox, oy;
};
shot_layout_t _shot_layout(i32 scrmode, double sx, double sy, i64 sw, i64 sh, i64 w, i64 h);
// Fills w x h indices of out from the sw x sh target src by the layout, each through screen_map
// and taken modulo pltlen; pixels outside the drawn picture are index 0.
void _shot_sample(const u8* src, u32 sw, u32 sh, const shot_layout_t& lay, const u8* screen_map, u32 pltlen,
                  u8* out, u32 w, u32 h);
// Resolves name with ".png" and writes the encoded bytes, logging the outcome.
void _save_shot(const std::string& name, const std::vector<unsigned char>& png);

}  // namespace bramo::gfx

/*
 * Setters for the current drawing-state record's camera, clip rectangle, colours and colour maps;
 * each does nothing when there is no current record. clip turns a rectangle into inclusive target
 * coordinates cut to the target, and _whole_clip covers the whole target or leaves an empty clip.
 * Only draw-map changes are followed by stamp_tables; screen-map changes are not.
 */
#include "gfx/drawstate.h"

#include <algorithm>
#include <limits>

#include "core/state.h"
#include "gfx/types.h"

namespace bramo::gfx {

namespace {

// Clamps a 64-bit clip edge into the int range, so an edge far past the target stays an extreme
// value instead of wrapping.
i32 limit(i64 v) {
    return static_cast<i32>(std::clamp<i64>(v, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

}  // namespace

void camera(i32 x, i32 y) {
    if (__state == nullptr) return;
    __state->camera_x = x;
    __state->camera_y = y;
}

void camera() { camera(0, 0); }

void tcamera(i32 dx, i32 dy) {
    if (__state == nullptr) return;
    // The sum is taken in unsigned arithmetic, so overflow wraps instead of being undefined for
    // signed ints.
    __state->camera_x = static_cast<i32>(static_cast<u32>(__state->camera_x) + static_cast<u32>(dx));
    __state->camera_y = static_cast<i32>(static_cast<u32>(__state->camera_y) + static_cast<u32>(dy));
}

void clip(i32 x, i32 y, i32 w, i32 h, bool use_camera) {
    state::state_t* s = __state;
    if (s == nullptr) return;
    if (s->target == nullptr) {
        _whole_clip();
        return;
    }
    // In 64 bits: sums past the int range limit the rectangle instead of wrapping around.
    i64 x0 = x, y0 = y;
    if (use_camera) {
        x0 -= s->camera_x;
        y0 -= s->camera_y;
    }
    // Example: x = -5, w = 10 on an 8-wide target gives clip_x0 = 0 and clip_x1 = min(5, 8) - 1 =
    // 4; w = 0 gives x1 = x0 - 1, an empty clip.
    const i64 x1 = std::min<i64>(x0 + w, s->target->w) - 1;
    const i64 y1 = std::min<i64>(y0 + h, s->target->h) - 1;
    s->clip_x0 = limit(std::max<i64>(0, x0));
    s->clip_y0 = limit(std::max<i64>(0, y0));
    s->clip_x1 = limit(x1);
    s->clip_y1 = limit(y1);
}

void clip() { _whole_clip(); }

void _whole_clip() {
    state::state_t* s = __state;
    if (s == nullptr) return;
    s->clip_x0 = 0;
    s->clip_y0 = 0;
    // Sides fit in an int: checked when the surface was made.
    s->clip_x1 = s->target ? static_cast<i32>(s->target->w) - 1 : -1;
    s->clip_y1 = s->target ? static_cast<i32>(s->target->h) - 1 : -1;
}

void color(u16 c) {
    if (__state == nullptr) return;
    __state->color_a = static_cast<u8>(c);
    __state->color_b = static_cast<u8>(c >> 8);
}

void color(u8 a, u8 b) {
    if (__state == nullptr) return;
    __state->color_a = a;
    __state->color_b = b;
}

void pal(u8 c0, u8 c1, bool screen) {
    if (__state == nullptr) return;
    if (screen) {
        __state->screen_map[c0] = c1;
    } else {
        __state->draw_map[c0] = c1;
        state::stamp_tables(*__state);
    }
}

void pal(std::unordered_map<u8, u8> pairs, bool screen) {
    // Keys are unique, so iteration order cannot change the result; with screen false,
    // stamp_tables runs once per pair.
    for (const auto& [c0, c1] : pairs) pal(c0, c1, screen);
}

void pal() {
    if (__state) _reset_maps(*__state);
}

void _reset_maps(state::state_t& record) {
    for (u32 i = 0; i < 256; ++i) {
        record.draw_map[i] = static_cast<u8>(i);
        record.screen_map[i] = static_cast<u8>(i);
        record.palt[i] = i == 0;
    }
    state::stamp_tables(record);
}

}  // namespace bramo::gfx

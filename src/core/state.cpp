/*
 * Holds the eight drawing-state records, the flags marking which are in use, and the pointer to
 * the current one. newstate hands out the lowest free slot as a copy of the current record. state
 * switches only among taken slots, and delstate just clears the flag. The replace and reset
 * functions walk every slot, taken or not, so freed records are repointed as well.
 */
#include "core/state.h"

#include <algorithm>
#include <cstring>

#include "core/debug.h"
#include "gfx/types.h"

namespace bramo {
state::state_t* __state = nullptr;
}

namespace bramo::state {

state_t __states[STATES];
bool __taken[STATES] = {};

u8 newstate() {
    const auto free = std::find(std::begin(__taken), std::end(__taken), false);
    if (free == std::end(__taken)) {
        debug::w_log("All 8 available concurrent states are already in use.");
        // The current record stays as it was. The returned 0 is also the index of the first slot.
        return 0;
    }
    const auto index = static_cast<u8>(free - std::begin(__taken));
    // The new record starts as a byte-for-byte duplicate of the current one.
    if (__state != nullptr && __state != &__states[index]) std::memcpy(&__states[index], __state, sizeof(state_t));
    __taken[index] = true;
    __state = &__states[index];
    return index;
}

void state(u8 index) {
    if (index < STATES && __taken[index]) __state = &__states[index];
}

void delstate(u8 index) {
    if (index < STATES) __taken[index] = false;
}

void stamp_tables(state_t& record) {
    // One counter serves every record and is incremented before use, so the first stamp is 1 and 0
    // is never handed out.
    static u64 last = 0;
    record.tables_stamp = ++last;
}

void replace_chk(memory::chunk_t* old, memory::chunk_t* replacement) {
    for (state_t& s : __states)
        if (s.chunk == old) s.chunk = replacement;
}

void replace_win(gfx::window_t* old, gfx::window_t* replacement) {
    for (state_t& s : __states)
        if (s.window == old) s.window = replacement;
}

void replace_font(gfx::font_t* old, gfx::font_t* replacement) {
    for (state_t& s : __states)
        if (s.font == old) s.font = replacement;
}

void reset_target(gfx::surface_t* surface) {
    // Without this return, every record whose target is still null would match and be repointed.
    if (surface == nullptr) return;
    for (state_t& s : __states) {
        if (s.target != surface) continue;
        gfx::surface_t* t = s.window != nullptr ? s.window->screen : gfx::__placeholder;
        s.target = t;
        if (t == nullptr) {
            // Nothing to draw on yet: an empty clip keeps every primitive out.
            s.clip_x0 = 0;
            s.clip_x1 = -1;
            s.clip_y0 = 0;
            s.clip_y1 = -1;
            continue;
        }
        // Limit the clip the way the clip setter does; one wholly outside ends up empty.
        const i64 right = static_cast<i64>(t->w) - 1;
        const i64 bottom = static_cast<i64>(t->h) - 1;
        s.clip_x0 = std::max(s.clip_x0, 0);
        s.clip_y0 = std::max(s.clip_y0, 0);
        // The bounds are computed in i64 so a zero-sized target gives -1 rather than a wrapped
        // unsigned value. For example, clip 10..300 on a 128-wide target becomes 10..127.
        s.clip_x1 = static_cast<i32>(std::min<i64>(s.clip_x1, right));
        s.clip_y1 = static_cast<i32>(std::min<i64>(s.clip_y1, bottom));
    }
}

void reset_spritesheet(gfx::surface_t* surface) {
    for (state_t& s : __states)
        if (s.spritesheet == surface) s.spritesheet = nullptr;
}

}  // namespace bramo::state

#include "gfx/sprite.h"

#include "core/state.h"

namespace bramo::gfx {

void sfillp() {
    if (__state == nullptr) return;
    for (u32 c = 0; c < 256; ++c) {
        __state->sfillp_pattern[c] = 0;
        __state->sfillp_colors[c] = static_cast<u16>(c);
    }
}

void sfillp(u8 c, u16 pattern, u16 colors) {
    if (__state == nullptr) return;
    __state->sfillp_pattern[c] = pattern;
    __state->sfillp_colors[c] = colors;
}

}  // namespace bramo::gfx

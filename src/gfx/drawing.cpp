#include "gfx/drawing.h"

#include "core/state.h"

namespace bramo::gfx {

void fillp(u16 pattern, bool transparent) {
    if (__state == nullptr) return;
    __state->fillp_pattern = pattern;
    __state->fillp_two_color = !transparent;
}

}  // namespace bramo::gfx

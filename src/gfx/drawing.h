#pragma once
// Drawing primitives and the fill pattern they use.
#include "core/types.h"

namespace bramo::gfx {

// Fill pattern of the current record: bit (y & 3) * 4 + (x & 3) of the target pixel set draws
// the second colour, or nothing when transparent; clear bits draw the main colour.
void fillp(u16 pattern, bool transparent);

}  // namespace bramo::gfx

#pragma once
// Sprites and the per-colour sprite fill patterns.
#include "core/types.h"

namespace bramo::gfx {

// Every sheet colour c gets pattern 0 and the pair c: sprites draw their own colours.
void sfillp();
// Sheet colour c: where the pattern bit is set colors >> 8 is drawn, elsewhere colors & 255.
void sfillp(u8 c, u16 pattern, u16 colors);

}  // namespace bramo::gfx

#include "gfx/boot.h"

namespace bramo {

// The animation itself comes later; until then the first window opens without it.
void boot_anim() {}

}  // namespace bramo

#include "gfx/gfx.h"

namespace bramo::gfx {

void init_gfx() {}
void reset_gfx() {}
void shutdown_gfx() {}
void flip_all() {}

}  // namespace bramo::gfx

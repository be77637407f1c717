#include "gfx/font.h"

namespace bramo::gfx {

// No fonts exist yet, so there is nothing to build or free.
void init_text() {}
void freefonts(bool) {}
void shutdown_text() {}

}  // namespace bramo::gfx

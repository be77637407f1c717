#include "gfx/window.h"

namespace bramo::gfx {

void _window_close_react(u32) {}
void _window_size_react(u32, int, int) {}
void freewindows(bool) {}

}  // namespace bramo::gfx

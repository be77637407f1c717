#include "gfx/shader.h"

namespace bramo::gfx {

// No window has a shader yet: there are no attributes to ask for and no palette to send.
void _init_shader() {}
void _update_shaders_palette() {}

}  // namespace bramo::gfx

#include "gfx/types.h"

namespace bramo::gfx {

surface_t* __placeholder = nullptr;

}  // namespace bramo::gfx

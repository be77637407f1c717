// Script bindings: GIF recording.
#include "lua/lib.h"

namespace bramo::lua {

const luaL_Reg lib_gif[] = {
    {nullptr, nullptr},
};

}  // namespace bramo::lua

// Script bindings: sounds, music, channels and volumes.
#include "lua/lib.h"

namespace bramo::lua {

const luaL_Reg lib_audio[] = {
    {nullptr, nullptr},
};

}  // namespace bramo::lua

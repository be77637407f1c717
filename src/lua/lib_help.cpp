// Script bindings: manual and help.
#include "lua/lib.h"

namespace bramo::lua {

const luaL_Reg lib_help[] = {
    {nullptr, nullptr},
};

}  // namespace bramo::lua

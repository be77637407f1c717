// Script bindings: Steam and Discord.
#include "lua/lib.h"

namespace bramo::lua {

const luaL_Reg lib_services[] = {
    {nullptr, nullptr},
};

}  // namespace bramo::lua

// Script bindings: data banks.
#include "lua/lib.h"

namespace bramo::lua {

const luaL_Reg lib_bank[] = {
    {nullptr, nullptr},
};

}  // namespace bramo::lua

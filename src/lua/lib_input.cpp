// Script bindings: players, buttons, input ids, text input, the mouse and controllers.
#include "lua/lib.h"

namespace bramo::lua {

const luaL_Reg lib_input[] = {
    {nullptr, nullptr},
};

}  // namespace bramo::lua

// Script bindings: the manual and help queries, also run by the console's commands.
#include "lua/convert.h"
#include "lua/lib.h"
#include "tool/manual.h"

namespace bramo::lua {

// help()
int _help(lua_State* /*L*/) {
    tool::help();
    return 0;
}

// man([name])
int _man(lua_State* L) {
    push_string(L, lua_gettop(L) == 0 ? tool::man(true) : tool::man(_safestring(L, 1), true));
    return 1;
}

// changelog([version])
int _changelog(lua_State* L) {
    push_string(L, lua_gettop(L) == 0 ? tool::changelog() : tool::changelog(_safestring(L, 1)));
    return 1;
}

// mantxt()
int _mantxt(lua_State* /*L*/) {
    tool::mantxt();
    return 0;
}

const luaL_Reg lib_help[] = {
    {"help", _help},
    {"man", _man},
    {"changelog", _changelog},
    {"mantxt", _mantxt},
    {nullptr, nullptr},
};

}  // namespace bramo::lua

// Files: the current folder, listings, folders, whole-file reads and writes, removal and free
// names. Storage resolves every name and writes every report; these functions only convert.
#include <algorithm>
#include <cstdint>
#include <list>
#include <string>

#include "lua/convert.h"
#include "lua/lib.h"
#include "storage/file.h"

namespace bramo::lua {

// cd() or cd(path) -> the current folder afterwards, relative to the working directory
int _cd(lua_State* L) {
    push_string(L, lua_gettop(L) == 0 ? file::cd() : file::cd(_safestring(L, 1)));
    return 1;
}

// ls([path [, quiet]]) -> table of entry names in the system's order
int _ls(lua_State* L) {
    const int n = lua_gettop(L);
    const std::list<std::string> names = n == 0 ? file::ls() : file::ls(_safestring(L, 1), n >= 2 && arg_bool(L, 2));
    lua_createtable(L, static_cast<int>(std::min<size_t>(names.size(), INT32_MAX)), 0);
    int i = 0;
    for (const std::string& name : names) {
        push_string(L, name);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

// mkdir(path): never wipes an existing folder
int _mkdir(lua_State* L) {
    file::mkdir(_safestring(L, 1), false);
    return 0;
}

// folder()
int _folder(lua_State*) {
    file::folder();
    return 0;
}

// desktop_path() -> the desktop folder, or the empty text
int _desktop_path(lua_State* L) {
    push_string(L, file::desktop_path());
    return 1;
}

// namefind(prefix, suffix [, digits = 3]) -> the first free name
int _namefind(lua_State* L) {
    const std::string prefix = _safestring(L, 1);
    const std::string suffix = _safestring(L, 2);
    const int digits = lua_gettop(L) >= 3 ? arg_i32(L, 3) : 3;
    push_string(L, file::namefind(prefix, suffix, digits));
    return 1;
}

// file(name) -> content up to its first zero byte, or nil when empty or unreadable;
// file(name, content) writes
int _file(lua_State* L) {
    const std::string name = _safestring(L, 1);
    if (lua_gettop(L) >= 2) {
        file::file(name, _safestring(L, 2));
        return 0;
    }
    const std::string content = file::prjfile(name);
    if (content.empty()) {
        lua_pushnil(L);
    } else {
        push_string(L, content);
    }
    return 1;
}

// rm(path)
int _rm(lua_State* L) {
    file::rm(_safestring(L, 1));
    return 0;
}

const luaL_Reg lib_file[] = {
    {"cd", _cd},
    {"ls", _ls},
    {"mkdir", _mkdir},
    {"folder", _folder},
    {"desktop_path", _desktop_path},
    {"namefind", _namefind},
    {"file", _file},
    {"rm", _rm},
    {nullptr, nullptr},
};

}  // namespace bramo::lua

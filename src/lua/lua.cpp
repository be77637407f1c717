#include "lua/lua.h"

#include <luajit.h>

#include <string_view>

#include "core/core.h"
#include "core/debug.h"
#include "input/input.h"

namespace bramo::lua {

namespace {
int __argc = 0;
char** __argv = nullptr;
std::string __main_script;
}  // namespace

void exe_args_lua(int argc, char** argv) {
    __argc = argc;
    __argv = argv;
}

void init_lua() {}

void load(const std::string& name) { __main_script = name; }

void run() {
    if (__main_script.empty()) {
        debug::r_log("Can't run: nothing is loaded.");
        input::quit();
        return;
    }
    bramo::reset();
    debug::log("Running...");
    debug::r_log("Could not load '" + __main_script + "': no script runtime.");
}

void update_lua() {}

void reset_lua() { init_lua(); }

void shutdown_lua() {}

bool error(const std::string&) { return false; }

void stop(bool) {}

std::string luajit_version() {
    std::string_view v = LUAJIT_VERSION;
    constexpr std::string_view name = "LuaJIT ";
    if (v.substr(0, name.size()) == name) v.remove_prefix(name.size());
    return std::string(v);
}

}  // namespace bramo::lua

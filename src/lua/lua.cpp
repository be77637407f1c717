#include "lua/lua.h"

#include <lua.hpp>

#include <cstring>
#include <string_view>
#include <utility>

#include "audio/audio.h"
#include "core/core.h"
#include "core/debug.h"
#include "gfx/window.h"
#include "input/input.h"
#include "lua/lib.h"
#include "storage/file.h"
#include "storage/project.h"
#include "tool/console.h"

namespace bramo::lua {

lua_State* __l = nullptr;
bool __init = false;
bool __running = false;
bool __queued_run = false;
bool __queued_reset = false;
bool __in_lua = false;
int __lua_depth = 0;
std::string __loaded;

namespace {

int __exe_argn = 0;
char** __exe_args = nullptr;
bool __read_done = false;
// _shutdown is being called: a fatal exit inside it must not call it again.
bool __in_shutdown_cb = false;

constexpr std::string_view stop_sentinel = "STOP_5709_STOP";

// The report of a nested protected call on its way out through the Lua code around it: it has
// its traceback already, so the handlers it meets pass it on unchanged and the outermost call
// writes it once, however deep it was raised.
std::string __passing;

// One Lua frame for the duration of a scope: counts the depth and sets the in-Lua flag, both
// restored when the scope ends, also when a Lua error unwinds through it. Guards like this one
// touch engine state only: a Lua error in flight keeps its value on top of the Lua stack, so no
// guard may change a Lua stack.
class lua_frame {
public:
    explicit lua_frame(bool in_lua) : in_lua_(__in_lua) {
        __in_lua = in_lua;
        ++__lua_depth;
    }
    ~lua_frame() {
        --__lua_depth;
        __in_lua = in_lua_;
    }
    lua_frame(const lua_frame&) = delete;
    lua_frame& operator=(const lua_frame&) = delete;

private:
    bool in_lua_;
};

// Pushes the global `name` of L. Read raw: a metatable that a script put on the globals table
// must not run outside a protected call, where its error would end the program.
void get_global(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Calls the global `name` of L under the protected call when it is a function.
void call_global(lua_State* L, const char* name) {
    get_global(L, name);
    if (lua_isfunction(L, -1)) {
        _pcall(L, 0, 0);
    } else {
        lua_pop(L, 1);
    }
}

// Calls a running game's _shutdown (once: not again from a fatal exit inside it), then closes
// the state. A state with Lua frames still active below is only forgotten: that happens only on
// the way to the process exit, and closing it would free what those frames use.
void close_state() {
    if (!__init) return;
    if (__running && !__in_shutdown_cb) {
        __in_shutdown_cb = true;
        call_global(__l, "_shutdown");
        __in_shutdown_cb = false;
    }
    if (__lua_depth == 0) lua_close(__l);
    __l = nullptr;
    __ovrl_L = nullptr;
    __init = false;
}

// The stop sequence shared by stop and error: no game runs, the console comes to the front with
// "Stopped.", sound stops, quitting is asked for.
void halt(bool crash) {
    __running = false;
    tool::console_raise();
    tool::console_print("Stopped.", nullptr);
    audio::stop_audio();
    if (crash) debug::logdupe("crash_log");
    input::quit();
}

}  // namespace

// --- Life cycle ---

void exe_args_lua(int argc, char** argv) {
    __exe_argn = argc > 0 && argv != nullptr ? argc : 0;
    __exe_args = argv;
}

void init_lua() {
    __l = luaL_newstate();
    if (__l == nullptr) {
        // Without a state the engine goes on without scripts: every entry point checks __init.
        debug::r_log("Could not create new lua state.");
        return;
    }
    llibs(__l);
    if (__exe_argn > 0) {
        lua_createtable(__l, __exe_argn, 0);
        for (int i = 0; i < __exe_argn; ++i) {
            lua_pushstring(__l, __exe_args[i] != nullptr ? __exe_args[i] : "");
            lua_rawseti(__l, -2, i);
        }
        lua_setglobal(__l, "EXE_ARGS");
    }
    __init = true;
}

void reset_lua() {
    if (__lua_depth > 0) {
        // Never replace the state under running Lua code: the whole reset happens next frame.
        __queued_reset = true;
        return;
    }
    close_state();
    init_lua();
}

void shutdown_lua() {
    // The program ends here, also when a script's abort or failed assert leads here from inside
    // Lua code: no report may raise into that code any more (it would unwind the shutdown back
    // into the script), neither from _shutdown nor later, and the state goes away or is forgotten.
    __in_lua = false;
    close_state();
}

void update_lua() {
    if (__lua_depth == 0) {
        if (__queued_run) {
            __queued_reset = false;
            run();
        } else if (__queued_reset) {
            __queued_reset = false;
            bramo::reset();
            // Without a window or the console nothing is left to show the game or to start
            // another: the program ends instead of idling unseen.
            if (!input::quitting() && gfx::__windows.empty() && !tool::console_open()) input::quit();
        }
    }
    if (__running) step();
}

// --- Running the game ---

void load(const std::string& name) { __loaded = name; }

void run() {
    __queued_run = __lua_depth > 0;
    if (__queued_run) return;
    __running = false;
    if (__loaded.empty()) {
        debug::r_log("Can't run: nothing is loaded.");
        input::quit();
        return;
    }
    bramo::reset();
    debug::log("Running...");
    tool::console_print("Running...", nullptr);
    if (!__init) return;
    lua_State* L = __l;
    const int top = lua_gettop(L);
    if (_load_file(L, __loaded) != 0) {
        const std::string message = _error_text(L, -1);
        lua_pop(L, 1);
        debug::r_log(message);
        // Without the console to show the message and take a new command, nothing could happen
        // any more: the program ends instead of idling without a window.
        if (!tool::console_open()) input::quit();
        return;
    }
    file::newprj(__loaded);
    __running = true;
    _pcall(L, 0, LUA_MULTRET);
    lua_settop(L, top);  // the main chunk's results are not used
    if (__running) call_global(L, "_init");
}

void step() {
    if (!__init) return;
    lua_State* L = __l;
    if (__running) {
        call_global(L, "_update");
        if (__running) call_global(L, "_draw");
    }
    if (lua_gc(L, LUA_GCSTEP, 16) != 0) lua_gc(L, LUA_GCRESTART, 0);
}

void stop(bool crash) {
    if (!__running) return;
    halt(crash);
    if (!crash && __in_lua && __init) {
        lua_pushlstring(__l, stop_sentinel.data(), stop_sentinel.size());
        lua_error(__l);
    }
}

void resume() { __running = true; }

void queue_reset() { __queued_reset = true; }

// --- Errors ---

bool error(const std::string& message) {
    if (__running) {
        halt(true);
        // The game ends with this report: a reset it asked for must not withdraw the quit request.
        __queued_reset = false;
    }
    if (__in_lua && __init) {
        lua_pushlstring(__l, message.data(), message.size());
        lua_error(__l);
    }
    return false;
}

// --- Running code ---

void require(lua_State* L, const std::string& name) {
    if (_load_file(L, name) == 0) {
        _pcall(L, 0, LUA_MULTRET);
        return;
    }
    const std::string message = _error_text(L, -1);
    lua_pop(L, 1);
    debug::r_log("require failed: " + message);
}

int do_lua(const std::string& code) {
    if (__l == nullptr) return LUA_ERRRUN;
    lua_State* L = __l;
    const int top = lua_gettop(L);
    const int status = luaL_loadstring(L, code.c_str());
    if (status != 0) {
        const std::string message = _error_text(L, -1);
        lua_pop(L, 1);
        debug::r_log(message);
        return status;
    }
    const int result = _pcall(L, 0, LUA_MULTRET);
    lua_settop(L, top);  // its results are not used
    return result;
}

int call_lua(const std::string& name) { return call_lua(name, {}); }

int call_lua(const std::string& name, const std::vector<std::string>& args) {
    if (!__init) return LUA_TNIL;
    lua_State* L = __l;
    get_global(L, name.c_str());
    if (!lua_isfunction(L, -1)) {
        const int type = lua_type(L, -1);
        lua_pop(L, 1);
        return type;
    }
    for (const auto& a : args) lua_pushlstring(L, a.data(), a.size());
    return _pcall(L, static_cast<int>(args.size()), 0);
}

std::string file_to_chunk(const std::string& path) {
    if (!__init) return {};
    lua_State* L = __l;
    if (luaL_loadfile(L, path.c_str()) != 0) {
        const std::string message = _error_text(L, -1);
        lua_pop(L, 1);
        debug::r_log("Couldn't generate chunk for '" + path + "': " + message);
        return {};
    }
    std::string out;
    lua_dump(L, _chunk_writer, &out);
    lua_pop(L, 1);
    return out;
}

// --- Support ---

int _pcall(lua_State* L, int nargs, int nresults) {
    const int base = lua_gettop(L) - nargs;
    lua_pushcfunction(L, _error_handler);
    lua_insert(L, base);
    int status;
    {
        lua_frame frame(true);
        status = lua_pcall(L, nargs, nresults, base);
    }
    lua_remove(L, base);
    if (status == 0) return 0;
    const std::string message = _error_text(L, -1);
    lua_pop(L, 1);
    if (message == "STOP") return status;
    // A nested call (require, execute) reports into the Lua code around it, which unwinds too.
    if (__in_lua && __init) __passing = message;
    debug::r_log(message);
    __passing.clear();
    return status;
}

int _error_handler(lua_State* L) {
    size_t len = 0;
    const char* s = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &len) : nullptr;
    if (s != nullptr && std::string_view(s, len) == stop_sentinel) {
        lua_pushliteral(L, "STOP");
        return 1;
    }
    if (s != nullptr && !__passing.empty() && std::string_view(s, len) == __passing) {
        __passing.clear();
        lua_settop(L, 1);
        return 1;
    }
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) {
        const std::string text = _error_text(L, 1);
        lua_pushlstring(L, text.data(), text.size());
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    lua_pushliteral(L, "\n\n");

    // The traceback, whatever the script made of the global: no text gives no frames.
    std::string t;
    get_global(L, "traceback");
    if (lua_isfunction(L, -1) && lua_pcall(L, 0, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING) {
        lua_tolstring(L, -1, &len);
        t.assign(lua_tostring(L, -1), len);
    }
    lua_settop(L, 2);

    // Frames outermost first, without native ones; the header line before the first newline is
    // never taken.
    std::string r = "Stack traceback: \n";
    size_t end = t.size();
    size_t nl = t.rfind('\n');
    while (nl != std::string::npos) {
        const std::string_view line(t.data() + nl + 1, end - nl - 1);
        if (line.substr(0, 4) != "\t[C]") {
            r.append(line);
            r += '\n';
        }
        if (nl == 0) break;
        end = nl;
        nl = t.rfind('\n', nl - 1);
    }
    lua_pushlstring(L, r.data(), r.size());
    lua_concat(L, 3);
    return 1;
}

int _load_file(lua_State* L, const std::string& name) {
    const std::string content = file::getprj(name);
    if (!content.empty()) {
        __read_done = false;
        return luaL_loadstring(L, content.c_str());
    }
    const std::string path = file::get_path(name, ".lua", false, false);
    if (path.empty()) {
        // The path resolver has reported the missing name.
        lua_pushstring(L, ("cannot open " + name).c_str());
        return LUA_ERRFILE;
    }
    return luaL_loadfile(L, path.c_str());
}

int _chunk_writer(lua_State*, const void* p, size_t size, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 0;
}

const char* _chunk_reader(lua_State*, void* ud, size_t* size) {
    if (__read_done) return nullptr;
    __read_done = true;
    const auto* src = static_cast<const std::pair<const char*, size_t>*>(ud);
    *size = src->second;
    return src->first;
}

void _callback(lua_State* saved, const char* name, const std::function<int(lua_State*)>& push) {
    // A state saved before a reset is gone: only the current one is called.
    if (!__init || saved != __l) return;
    lua_State* L = __l;
    const int top = lua_gettop(L);
    get_global(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return;
    }
    // Outside the in-Lua flag a report made inside the callback is written and the callback goes
    // on; the frame still keeps run and reset from replacing the state under it.
    lua_frame frame(false);
    const int nargs = push(L);
    if (lua_pcall(L, nargs, 0, 0) != 0) {
        const std::string message = _error_text(L, -1);
        lua_pop(L, 1);
        debug::r_log(message);
    }
    lua_settop(L, top);
}

std::string _error_text(lua_State* L, int i) {
    switch (lua_type(L, i)) {
        case LUA_TSTRING:
        case LUA_TNUMBER: {
            lua_pushvalue(L, i);
            std::string text = lua_tostring(L, -1);
            lua_pop(L, 1);
            return text;
        }
        default:
            return std::string("[") + lua_typename(L, lua_type(L, i)) + "]";
    }
}

std::vector<std::string> _global_names() {
    std::vector<std::string> names;
    if (!__init) return names;
    lua_State* L = __l;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING) names.emplace_back(lua_tostring(L, -1));
    }
    lua_pop(L, 1);
    return names;
}

std::string luajit_version() {
    std::string_view v = LUAJIT_VERSION;
    constexpr std::string_view name = "LuaJIT ";
    if (v.substr(0, name.size()) == name) v.remove_prefix(name.size());
    return std::string(v);
}

}  // namespace bramo::lua

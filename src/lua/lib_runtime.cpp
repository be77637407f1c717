// Runtime control, system, log and debug: the script functions that run, stop and step the game,
// load further scripts, ask the system, and write to the log.
#include "core/core.h"
#include "core/debug.h"
#include "core/system.h"
#include "lua/convert.h"
#include "lua/lib.h"
#include "lua/lua.h"

namespace bramo::lua {

// --- Runtime control ---

// run(): the run happens at the start of the next frame.
int _run(lua_State*) {
    run();
    return 0;
}

// stop(): ends the calling script while a game runs; otherwise returns.
int _stop(lua_State*) {
    stop(false);
    return 0;
}

// step(): the game's _update and _draw inside the calling script, then a collector step.
int _step(lua_State*) {
    step();
    return 0;
}

// resume()
int _resume(lua_State*) {
    resume();
    return 0;
}

// load(name)
int _load(lua_State* L) {
    load(_safestring(L, 1));
    return 0;
}

// require(name) -> whatever the script returned
int _require(lua_State* L) {
    const int n = lua_gettop(L);
    require(L, _safestring(L, 1));
    return lua_gettop(L) - n;
}

// execute(code)
int _execute(lua_State* L) {
    do_lua(_safestring(L, 1));
    return 0;
}

// reset(): the engine reset replaces this very state, so it happens at the start of next frame.
int _reset(lua_State*) {
    queue_reset();
    return 0;
}

// bramo_step(): one whole frame step from inside the script.
int _bramo_step(lua_State*) {
    bramo::bramo_step();
    return 0;
}

// export(name)
int _export(lua_State* L) {
    bramo::export_bin(_safestring(L, 1));
    return 0;
}

// --- System ---

// sysbat() -> percent, on battery, seconds left
int _sysbat(lua_State* L) {
    bool on_battery = false;
    int seconds = -1;
    const int percent = bramo::sysbat(&on_battery, &seconds);
    push_int(L, percent);
    push_bool(L, on_battery);
    push_int(L, seconds);
    return 3;
}

// syslang() -> language, country (nil when not known)
int _syslang(lua_State* L) {
    const char* language = nullptr;
    const char* country = nullptr;
    bramo::syslang(&language, &country);
    push_string_or_nil(L, language);
    push_string_or_nil(L, country);
    return 2;
}

// url(text)
int _url(lua_State* L) {
    bramo::url(_safestring(L, 1));
    return 0;
}

// clipboard() -> text; clipboard(text)
int _clipboard(lua_State* L) {
    if (lua_gettop(L) == 0) {
        push_string(L, debug::clipboard());
        return 1;
    }
    debug::clipboard(_safestring(L, 1));
    return 0;
}

// --- Log and debug ---

// log(value)
int _log(lua_State* L) {
    debug::log(_string_or_type(L, 1));
    return 0;
}

// wlog(value)
int _wlog(lua_State* L) {
    debug::w_log(_string_or_type(L, 1));
    return 0;
}

// rlog(value): an error report with all its effects.
int _rlog(lua_State* L) {
    debug::r_log(_string_or_type(L, 1));
    return 0;
}

// logdupe([base])
int _logdupe(lua_State* L) {
    debug::logdupe(lua_gettop(L) == 0 ? std::string("log_dupe") : _safestring(L, 1));
    return 0;
}

// hex(n [, bytes [, prefix]]) -> text
int _hex(lua_State* L) {
    const int n = lua_gettop(L);
    const bool bytes = n < 2 || arg_bool(L, 2);
    const bool prefix = n < 3 || arg_bool(L, 3);
    push_string(L, debug::hex(arg_i32(L, 1), bytes, prefix));
    return 1;
}

// assert(condition, message): a failure ends the whole program.
int _assert(lua_State* L) {
    const bool condition = arg_bool(L, 1);
    if (!condition) debug::assert(false, _safestring(L, 2));
    return 0;
}

// abort([message])
int _abort(lua_State* L) {
    if (lua_gettop(L) == 0) debug::abort();
    debug::abort(_safestring(L, 1));
}

// abort_brutal()
int _abort_brutal(lua_State*) { debug::abort_brutal(); }

extern const luaL_Reg lib_runtime[] = {
    {"require", _require},
    {"log", _log},
    {"wlog", _wlog},
    {"rlog", _rlog},
    {"logdupe", _logdupe},
    {"hex", _hex},
    {"assert", _assert},
    {"abort", _abort},
    {"abort_brutal", _abort_brutal},
    {"clipboard", _clipboard},
    {"bramo_step", _bramo_step},
    {"export", _export},
    {"reset", _reset},
    {"sysbat", _sysbat},
    {"syslang", _syslang},
    {"url", _url},
    {"load", _load},
    {"run", _run},
    {"stop", _stop},
    {"step", _step},
    {"resume", _resume},
    {"execute", _execute},
    {nullptr, nullptr},
};

}  // namespace bramo::lua

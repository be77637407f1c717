// Script bindings: Steam and Discord, each a dispatcher on an action word, and the bridge that
// would hand Steam's overlay event to a script function.
#include <cfloat>
#include <cmath>
#include <string>

#include "core/debug.h"
#include "lua/convert.h"
#include "lua/lib.h"
#include "lua/lua.h"
#include "services/discord.h"
#include "services/steam.h"

namespace bramo::lua {

// The state in which the overlay callback was installed: the main state, also when a coroutine
// installs it, since a coroutine may be gone when the event comes. A reset forgets it.
lua_State* __ovrl_L = nullptr;

namespace {

constexpr const char* OVERLAY_KEY = "___steamoverlay_foo";

// Single precision as IEEE narrowing gives it: values beyond the float range become infinite.
float narrow(double v) {
    if (std::isfinite(v) && std::fabs(v) > static_cast<double>(FLT_MAX)) return v > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(v);
}

// An application id: leading white space, an optional sign, then decimal digits up to the first
// other character. No digit, or a value outside 64 bits, is reported and gives false.
bool app_id(const std::string& text, i64* id) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Accumulated as a negative number, whose range holds the most negative id too.
    i64 value = 0;
    bool digits = false;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        const int d = text[i] - '0';
        if (value < (INT64_MIN + d) / 10) overflow = true;
        if (!overflow) value = value * 10 - d;
    }
    if (!digits || overflow || (!negative && value == INT64_MIN)) {
        debug::w_log("Discord application id '" + text + "' is not a whole number within 64 bits.");
        return false;
    }
    *id = negative ? value : -value;
    return true;
}

// discord("activity", t): one send after every pair, whatever its key.
void discord_activity(lua_State* L) {
    if (!lua_istable(L, 2)) {
        debug::w_log("discord activity modifier should be a table.");
        return;
    }
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        const std::string key = _safestring(L, -2);
        const std::string value = _safestring(L, -1);
        lua_pop(L, 1);
        i64 id = 0;
        if (key == "appid") {
            if (app_id(value, &id)) discord::activity_appid(id);
        } else if (key == "type") {
            discord::activity_type(value);
        } else if (key == "name") {
            discord::activity_name(value);
        } else if (key == "details") {
            discord::activity_details(value);
        } else if (key == "state") {
            discord::activity_state(value);
        } else if (key == "largeimg") {
            discord::activity_largeimg(value);
        } else if (key == "largetxt") {
            discord::activity_largetxt(value);
        } else if (key == "smallimg") {
            discord::activity_smallimg(value);
        } else if (key == "smalltxt") {
            discord::activity_smalltxt(value);
        } else if (key == "start") {
            discord::activity_start();
        } else {
            debug::w_log("'" + key + "' is not a known parameter for Discord activity.");
        }
        discord::activity_send();
    }
}

// steam("detect_overlay", f): a function is kept under the reserved global; anything else removes it.
void steam_overlay(lua_State* L) {
    if (lua_type(L, 2) == LUA_TFUNCTION) {
        lua_pushvalue(L, 2);
        lua_setglobal(L, OVERLAY_KEY);
        __ovrl_L = __l;
        steam::steam_detect_overlay(_lua_steamoverlay);
    } else {
        lua_pushnil(L);
        lua_setglobal(L, OVERLAY_KEY);
        steam::steam_detect_overlay(nullptr);
        __ovrl_L = nullptr;
    }
}

}  // namespace

void _lua_steamoverlay(bool active) {
    _callback(__ovrl_L, OVERLAY_KEY, [active](lua_State* L) {
        push_bool(L, active);
        return 1;
    });
}

// steam() | steam(action [, name [, value]])
int _steam(lua_State* L) {
    if (lua_gettop(L) == 0) {
        push_bool(L, steam::steam());
        return 1;
    }
    const std::string action = _safestring(L, 1);
    const std::string name = _safestring(L, 2);
    if (action == "init") {
        push_bool(L, steam::init_steam());
        return 1;
    }
    if (action == "set_achievement") {
        steam::steam_set_achievement(name.c_str());
    } else if (action == "clear_achievement") {
        steam::steam_clear_achievement(name.c_str());
    } else if (action == "get_achievement") {
        push_bool(L, steam::steam_get_achievement(name.c_str()));
        return 1;
    } else if (action == "set_stat_int") {
        steam::steam_set_stat(name.c_str(), arg_i32(L, 3));
    } else if (action == "set_stat_float") {
        steam::steam_set_stat(name.c_str(), narrow(arg_double(L, 3)));
    } else if (action == "get_stat_int") {
        push_int(L, steam::steam_get_stat_int(name.c_str()));
        return 1;
    } else if (action == "get_stat_float") {
        push_double(L, steam::steam_get_stat_float(name.c_str()));
        return 1;
    } else if (action == "detect_overlay") {
        steam_overlay(L);
    } else {
        debug::w_log("'" + action + "' is not a known steam API action.");
    }
    return 0;
}

// discord() | discord("init", id [, require]) | discord("activity", t)
int _discord(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 0) {
        push_bool(L, discord::discord());
        return 1;
    }
    const std::string action = _safestring(L, 1);
    if (action == "init") {
        i64 id = 0;
        push_bool(L, app_id(_safestring(L, 2), &id) && discord::init_discord(id, n >= 3 && arg_bool(L, 3)));
        return 1;
    }
    if (action == "activity") {
        discord_activity(L);
    } else {
        debug::w_log("'" + action + "' is not a known discord API action.");
    }
    return 0;
}

const luaL_Reg lib_services[] = {
    {"steam", _steam},
    {"discord", _discord},
    {nullptr, nullptr},
};

}  // namespace bramo::lua

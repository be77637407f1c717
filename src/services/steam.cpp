/*
 * Wraps the Steam user-stats API behind a single flag, __init, which init_steam sets on success
 * and shutdown_steam clears. Every achievement and stat function gets the interface through
 * stats(), so while the flag is false they return at once with false or 0. Each change is stored
 * right after it is made, and failures are logged with the name involved. update_steam has to be
 * called regularly for Steam's callbacks to run.
 */
#include "services/steam.h"

#include <cstdio>

#include "core/debug.h"
#include "platform/steam_api.h"

namespace bramo::steam {

bool __init = false;
void (*__overlay_detect)(bool active) = nullptr;

namespace {

// Null names become empty text in log lines.
std::string text(const char* name) { return name != nullptr ? name : ""; }

// Float statistics are written as printf's %f writes them: six decimals.
std::string decimals(float value) {
    char buf[512];
    // A value of 1.5 becomes "1.500000", the text the log shows.
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
    return buf;
}

// The user-stats interface, fetched anew for every call; null when Steam is not initialised.
ISteamUserStats* stats() { return __init ? SteamUserStats() : nullptr; }

// Setting and clearing an achievement differ only in the call and the words they log.
void change_achievement(const char* name, bool unlock) {
    ISteamUserStats* s = stats();
    if (s == nullptr) return;
    if (!(unlock ? s->SetAchievement(name) : s->ClearAchievement(name))) {
        debug::w_log(std::string("Could not ") + (unlock ? "set" : "clear") + " Steam achievement '" + text(name) + "'.");
        return;
    }
    // Stats are stored only after the set or clear succeeded; a refused change logs a warning and
    // stores nothing.
    s->StoreStats();
    debug::log(std::string(unlock ? "Setting" : "Clearing") + " Steam achievement: " + text(name));
}

// A failed set is reported, yet the store and its log line follow, as for a successful one.
template <typename T>
void set_stat(const char* name, T value, const char* kind, const std::string& value_text) {
    ISteamUserStats* s = stats();
    if (s == nullptr) return;
    if (!s->SetStat(name, value)) {
        debug::w_log("Could not set stat '" + text(name) + "' to " + kind + " " + value_text);
    }
    s->StoreStats();
    debug::log("Setting Steam stat " + text(name) + " to " + value_text);
}

template <typename T>
T get_stat(const char* name) {
    ISteamUserStats* s = stats();
    if (s == nullptr) return T{};
    T value{};
    if (!s->GetStat(name, &value)) {
        debug::w_log("Could not get stat '" + text(name) + "'.");
        // Failure gives 0, the same as a stat whose value really is 0; only the warning tells them
        // apart.
        return T{};
    }
    return value;
}

}  // namespace

void __steam_callback_t::overlay_event(GameOverlayActivated_t* event) {
    // Steam's nonzero active flag becomes true.
    if (__overlay_detect != nullptr && event != nullptr) __overlay_detect(event->active != 0);
}

// --- Life cycle ---

bool init_steam() {
    // Both are cleared first, so a failed re-init leaves Steam off and drops any overlay callback
    // set earlier.
    __init = false;
    __overlay_detect = nullptr;
    if (!SteamAPI_Init()) {
        debug::w_log("Could not initialize Steam API.");
        return false;
    }
    // The request's answer is not awaited here; it arrives through the callbacks that update_steam
    // runs.
    if (ISteamUserStats* s = SteamUserStats()) s->RequestCurrentStats();
    __init = true;
    debug::log("Steam API initialized.");
    return true;
}

void update_steam() {
    if (!__init) return;
    SteamAPI_RunCallbacks();
}

void shutdown_steam() {
    if (!__init) return;
    // The flag drops before the shutdown call, so nothing here reaches Steam during or after it.
    __init = false;
    SteamAPI_Shutdown();
    debug::log("Steam API shut down.");
}

bool steam() { return __init; }

// --- Achievements ---

void steam_set_achievement(const char* name) { change_achievement(name, true); }

void steam_clear_achievement(const char* name) { change_achievement(name, false); }

bool steam_get_achievement(const char* name) {
    ISteamUserStats* s = stats();
    if (s == nullptr) return false;
    bool achieved = false;
    if (!s->GetAchievement(name, &achieved)) {
        debug::w_log("Could not get Steam achievement '" + text(name) + "'.");
        return false;
    }
    return achieved;
}

// --- Statistics ---

void steam_set_stat(const char* name, i32 value) { set_stat(name, value, "int", std::to_string(value)); }

void steam_set_stat(const char* name, float value) { set_stat(name, value, "double", decimals(value)); }

i32 steam_get_stat_int(const char* name) { return get_stat<i32>(name); }

float steam_get_stat_float(const char* name) { return get_stat<float>(name); }

// --- Overlay ---

void steam_detect_overlay(void (*callback)(bool active)) { __overlay_detect = callback; }

}  // namespace bramo::steam

// This build's Steam: no Steam client is ever found, unless a test has switched in the in-memory
// service, which answers from its defined achievements and statistics.
#include "platform/steam_api.h"

#include <cstdio>

namespace bramo::platform {

namespace {

// Null stands for a machine without Steam. forced_to_fail and record dereference it unchecked, so
// every entry point tests it first or is reachable only through SteamUserStats.
steam_memory_t* __memory = nullptr;
// Set by a successful SteamAPI_Init and cleared by SteamAPI_Shutdown or steam_use_memory.
// SteamUserStats hands out the interface only while it is true.
bool __started = false;

// Failures are keyed by bare call name, so "GetStat" fails both the int and float overloads, and
// "SetStat" likewise.
bool forced_to_fail(const char* call) { return __memory->failing.count(call) != 0; }

void record(std::string call) { __memory->calls.push_back(std::move(call)); }

// A null name is recorded and looked up as the empty name.
std::string text(const char* name) { return name != nullptr ? name : ""; }

// %g keeps records short: 1.5f gives "1.5" and 100000000.0f gives "1e+08".
std::string number(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
    return buf;
}

// A value of a defined name, or null when the name is not defined.
template <typename Map>
typename Map::mapped_type* find(Map& map, const char* name) {
    // Returns a pointer to the stored value, so callers read or change it in place.
    const auto it = map.find(text(name));
    return it == map.end() ? nullptr : &it->second;
}

class memory_user_stats_t final : public ISteamUserStats {
public:
    bool RequestCurrentStats() override {
        record("RequestCurrentStats");
        return !forced_to_fail("RequestCurrentStats");
    }
    bool GetAchievement(const char* name, bool* achieved) override {
        // The call is recorded before any check, so failed calls show up in the log too. On
        // failure *achieved is left untouched.
        record("GetAchievement " + text(name));
        bool* unlocked = find(__memory->achievements, name);
        if (unlocked == nullptr || forced_to_fail("GetAchievement")) return false;
        if (achieved != nullptr) *achieved = *unlocked;
        return true;
    }
    bool SetAchievement(const char* name) override {
        record("SetAchievement " + text(name));
        return mark(name, true, "SetAchievement");
    }
    bool ClearAchievement(const char* name) override {
        record("ClearAchievement " + text(name));
        return mark(name, false, "ClearAchievement");
    }
    // The two GetStat overloads search separate maps, so a name defined only as an integer fails a
    // float read.
    bool GetStat(const char* name, i32* value) override {
        record("GetStat " + text(name) + " int");
        return read(__memory->int_stats, name, value);
    }
    bool GetStat(const char* name, float* value) override {
        record("GetStat " + text(name) + " float");
        return read(__memory->float_stats, name, value);
    }
    bool SetStat(const char* name, i32 value) override {
        record("SetStat " + text(name) + " int " + std::to_string(value));
        return write(__memory->int_stats, name, value);
    }
    bool SetStat(const char* name, float value) override {
        record("SetStat " + text(name) + " float " + number(value));
        return write(__memory->float_stats, name, value);
    }
    bool StoreStats() override {
        record("StoreStats");
        return !forced_to_fail("StoreStats");
    }

private:
    // Only achievements that are defined can change; an unknown name fails rather than being
    // added.
    static bool mark(const char* name, bool unlocked, const char* call) {
        bool* slot = find(__memory->achievements, name);
        if (slot == nullptr || forced_to_fail(call)) return false;
        *slot = unlocked;
        return true;
    }
    template <typename T>
    static bool read(std::map<std::string, T>& stats, const char* name, T* value) {
        T* slot = find(stats, name);
        if (slot == nullptr || forced_to_fail("GetStat")) return false;
        if (value != nullptr) *value = *slot;
        return true;
    }
    template <typename T>
    static bool write(std::map<std::string, T>& stats, const char* name, T value) {
        T* slot = find(stats, name);
        if (slot == nullptr || forced_to_fail("SetStat")) return false;
        *slot = value;
        return true;
    }
};

// The one interface object; it holds no state, and everything it answers lives in *__memory.
memory_user_stats_t __user_stats;

}  // namespace

void steam_use_memory(steam_memory_t* service) {
    __memory = service;
    // After a switch, SteamAPI_Init must succeed again before SteamUserStats answers.
    __started = false;
}

}  // namespace bramo::platform

using namespace bramo::platform;

bool SteamAPI_Init() {
    if (__memory == nullptr) return false;
    record("SteamAPI_Init");
    // With "SteamAPI_Init" in the failing set, the call is still recorded but the API stays
    // unstarted.
    __started = !forced_to_fail("SteamAPI_Init");
    return __started;
}

void SteamAPI_RunCallbacks() {
    if (__memory == nullptr) return;
    // Only recorded: this layer queues no callbacks.
    record("SteamAPI_RunCallbacks");
}

void SteamAPI_Shutdown() {
    if (__memory == nullptr) return;
    record("SteamAPI_Shutdown");
    __started = false;
}

// Example: a service is set but SteamAPI_Init has not run, so this returns null.
ISteamUserStats* SteamUserStats() { return __memory != nullptr && __started ? &__user_stats : nullptr; }

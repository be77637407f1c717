#pragma once
// The Steamworks calls the engine makes, and nothing more: start-up, the callback pump, shutdown
// and the user-stats interface. The engine includes only this header, so the real library can be
// linked in place of this build's own layer.
//
// This build runs as a machine without Steam: SteamAPI_Init fails and nothing else answers. Tests
// switch the layer to an in-memory service with defined achievements and statistics, forced
// failures and a record of every call.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/types.h"

// The user-stats interface version the engine asks for.
#define STEAMUSERSTATS_INTERFACE_VERSION "STEAMUSERSTATS_INTERFACE_VERSION012"

// The overlay event: its first byte is non-zero while the overlay is open.
struct GameOverlayActivated_t {
    bramo::u8 active;
};

// The current user's achievements and statistics.
class ISteamUserStats {
public:
    // Asks for the stored values; nothing waits for them.
    virtual bool RequestCurrentStats() = 0;
    // Achievements: true when the call succeeded (GetAchievement writes the flag then).
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    // Statistics, signed 32-bit or single precision: true when the call succeeded.
    virtual bool GetStat(const char* name, bramo::i32* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    virtual bool SetStat(const char* name, bramo::i32 value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    // Sends the changed values to Steam.
    virtual bool StoreStats() = 0;

protected:
    ~ISteamUserStats() = default;
};

// --- Life cycle ---
// True when the API is ready for use.
bool SteamAPI_Init();
// Runs the pending callbacks.
void SteamAPI_RunCallbacks();
// Releases the API.
void SteamAPI_Shutdown();
// The user-stats interface of the current user; null while the API is not ready.
ISteamUserStats* SteamUserStats();

namespace bramo::platform {

// --- In-memory Steam for tests ---
struct steam_memory_t {
    std::map<std::string, bool> achievements;  // defined achievements: unlocked
    std::map<std::string, i32> int_stats;      // defined integer statistics
    std::map<std::string, float> float_stats;  // defined float statistics
    std::set<std::string> failing;             // calls forced to fail, by name ("SteamAPI_Init")
    std::vector<std::string> calls;            // every call in order, with its arguments
};

// Switches the layer to `service` (null: back to a machine without Steam). The service must
// outlive its use; switching also forgets whether the API was started.
void steam_use_memory(steam_memory_t* service);

}  // namespace bramo::platform

#pragma once
// Steam achievements and statistics, started at a script's request. Until a successful
// init_steam every operation calls nothing, writes nothing and returns false or 0.
#include <string>

#include "core/types.h"

struct GameOverlayActivated_t;

namespace bramo::steam {

// --- Module state ---
extern bool __init;                        // SteamAPI_Init succeeded
extern void (*__overlay_detect)(bool active);  // overlay callback slot; nothing fills it from Steam

// Receiver of Steam's overlay event. Nothing creates one or registers it with Steam, so the slot
// is never called.
struct __steam_callback_t {
    void overlay_event(GameOverlayActivated_t* event);
};

// --- Life cycle ---
// Starts the API (again, when already started) and asks for the stored values; true on success.
bool init_steam();
// Runs Steam's callbacks when a script has initialised Steam.
void update_steam();
// Shuts Steam down when it was initialised.
void shutdown_steam();
// Whether the API is initialised.
bool steam();

// --- Achievements (each change is stored at once) ---
void steam_set_achievement(const char* name);
void steam_clear_achievement(const char* name);
// True when the achievement is unlocked.
bool steam_get_achievement(const char* name);

// --- Statistics (each change is stored at once) ---
void steam_set_stat(const char* name, i32 value);
void steam_set_stat(const char* name, float value);
// The statistic's value, 0 on failure.
i32 steam_get_stat_int(const char* name);
float steam_get_stat_float(const char* name);

// --- Overlay ---
// Stores the overlay callback (null empties the slot); no call to Steam.
void steam_detect_overlay(void (*callback)(bool active));

}  // namespace bramo::steam

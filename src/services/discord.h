#pragma once
// Discord rich presence, started at a script's request: one connection and one pending activity
// whose fields stay set from send to send. While not connected every operation does nothing.
#include <string>

#include "core/types.h"

namespace discord {
class Core;
class Activity;
enum class LogLevel : int;
}  // namespace discord

namespace bramo::discord {

// --- Module state ---
extern ::discord::Core* __core;          // the connection, or null
extern ::discord::Activity* __activity;  // the pending activity, made by the first connection
// Seconds since 1970 for the activity's start time (the system clock, 64-bit).
extern i64 (*__clock)();

// --- Life cycle ---
// Connects with the application id (without requiring a running client unless asked); true when
// the connection was made now, false when one already exists or Discord refuses.
bool init_discord(i64 app_id, bool require_client);
// Runs the Discord core's callbacks when a core exists.
void update_discord();
// Destroys the Discord core when one exists.
void shutdown_discord();
// Whether a connection exists.
bool discord();

// --- The pending activity ---
void activity_appid(i64 id);
// "Playing", "Streaming", "Listening" or "Watching", exactly; other words change nothing.
void activity_type(const std::string& type);
// Texts are cut after 127 bytes.
void activity_name(const std::string& text);
void activity_details(const std::string& text);
void activity_state(const std::string& text);
void activity_largeimg(const std::string& key);
void activity_largetxt(const std::string& text);
void activity_smallimg(const std::string& key);
void activity_smalltxt(const std::string& text);
// The start time becomes now.
void activity_start();
// Publishes the pending activity with every field set so far.
void activity_send();

// The log hook: every Discord message becomes the warning "Discord: " + message.
void __discord_logger(::discord::LogLevel level, const std::string& message);

}  // namespace bramo::discord

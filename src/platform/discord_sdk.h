#pragma once
// The Discord library's calls that the engine makes, in the shape of its class wrapper: the core
// with its log hook and callback pump, the activity record and the activity manager. The engine
// includes only this header, so the real library can be linked in place of this build's own layer.
//
// This build runs as a machine without Discord: creating a core fails. Tests switch the layer to
// an in-memory service with forced failures, log messages to hand to the hook, and a record of
// every call and every published activity.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/types.h"

namespace discord {

using ClientId = bramo::i64;
using Timestamp = bramo::i64;

enum class Result : int { Ok = 0, NotRunning = 1, InternalError = 2 };
// From most to least severe; a hook installed at a level receives that level and all above it.
enum class LogLevel : int { Error = 1, Warn = 2, Info = 3, Debug = 4 };
enum class ActivityType : int { Playing = 0, Streaming = 1, Listening = 2, Watching = 3 };

// Creation flags: the default needs a running Discord client, the other does not.
namespace CreateFlags {
constexpr bramo::u64 Default = 0;
constexpr bramo::u64 NoRequireDiscord = 1;
}  // namespace CreateFlags

// Text fields are 128 bytes, zero-terminated: a text is cut after 127 bytes.
constexpr std::size_t TEXT_FIELD = 128;
inline void set_text(char (&field)[TEXT_FIELD], const char* text) {
    const std::size_t n = text != nullptr ? strnlen(text, TEXT_FIELD - 1) : 0;
    if (n > 0) std::memcpy(field, text, n);
    field[n] = '\0';
}

class ActivityTimestamps {
public:
    void SetStart(Timestamp start) { start_ = start; }
    Timestamp GetStart() const { return start_; }
    void SetEnd(Timestamp end) { end_ = end; }
    Timestamp GetEnd() const { return end_; }

private:
    Timestamp start_ = 0;
    Timestamp end_ = 0;
};

class ActivityAssets {
public:
    void SetLargeImage(const char* key) { set_text(large_image_, key); }
    const char* GetLargeImage() const { return large_image_; }
    void SetLargeText(const char* text) { set_text(large_text_, text); }
    const char* GetLargeText() const { return large_text_; }
    void SetSmallImage(const char* key) { set_text(small_image_, key); }
    const char* GetSmallImage() const { return small_image_; }
    void SetSmallText(const char* text) { set_text(small_text_, text); }
    const char* GetSmallText() const { return small_text_; }

private:
    char large_image_[TEXT_FIELD] = {};
    char large_text_[TEXT_FIELD] = {};
    char small_image_[TEXT_FIELD] = {};
    char small_text_[TEXT_FIELD] = {};
};

// One rich-presence activity; a new record is all zero.
class Activity {
public:
    void SetType(ActivityType type) { type_ = type; }
    ActivityType GetType() const { return type_; }
    void SetApplicationId(ClientId id) { application_id_ = id; }
    ClientId GetApplicationId() const { return application_id_; }
    void SetName(const char* name) { set_text(name_, name); }
    const char* GetName() const { return name_; }
    void SetState(const char* state) { set_text(state_, state); }
    const char* GetState() const { return state_; }
    void SetDetails(const char* details) { set_text(details_, details); }
    const char* GetDetails() const { return details_; }
    ActivityTimestamps& GetTimestamps() { return timestamps_; }
    const ActivityTimestamps& GetTimestamps() const { return timestamps_; }
    ActivityAssets& GetAssets() { return assets_; }
    const ActivityAssets& GetAssets() const { return assets_; }

private:
    ActivityType type_ = ActivityType::Playing;
    ClientId application_id_ = 0;
    char name_[TEXT_FIELD] = {};
    char state_[TEXT_FIELD] = {};
    char details_[TEXT_FIELD] = {};
    ActivityTimestamps timestamps_;
    ActivityAssets assets_;
};

class ActivityManager {
public:
    // Publishes the activity; `done` hears the outcome later, from the callback pump.
    void UpdateActivity(const Activity& activity, std::function<void(Result)> done);
};

class Core {
public:
    // A new core for the application in *instance; Result::Ok on success. A failure may still
    // leave a core there, which the caller destroys.
    static Result Create(ClientId client_id, bramo::u64 flags, Core** instance);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Runs the pending work and callbacks, the log hook's among them.
    Result RunCallbacks();
    // Hands every log message of `min_level` or more severe to `hook`.
    void SetLogHook(LogLevel min_level, std::function<void(LogLevel, const char*)> hook);
    discord::ActivityManager& ActivityManager();

private:
    Core() = default;
    std::function<void(LogLevel, const char*)> hook_;
    LogLevel hook_level_ = LogLevel::Error;
    discord::ActivityManager activities_;
};

}  // namespace discord

namespace bramo::platform {

// --- In-memory Discord for tests ---
struct discord_memory_t {
    ::discord::Result create_result = ::discord::Result::Ok;  // what Core::Create answers
    bool failed_create_leaves_core = false;               // a failed Create still hands out a core
    // Log messages that the next RunCallbacks hands to the hook (when their level passes).
    std::vector<std::pair<::discord::LogLevel, std::string>> messages;
    std::vector<std::string> calls;         // every call in order, with its arguments
    std::vector<::discord::Activity> sent;    // every published activity, as it was sent
    int cores = 0;                          // cores alive
};

// Switches the layer to `service` (null: back to a machine without Discord). The service must
// outlive every core made while it is in use.
void discord_use_memory(discord_memory_t* service);

}  // namespace bramo::platform

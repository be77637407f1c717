/*
 * Keeps one Discord core and one pending activity as module state that every function here shares.
 * init_discord makes the core and a fresh activity. The activity_* setters change fields on that
 * activity only while a core exists, and activity_send publishes it. update_discord has to be
 * called regularly so the core runs its callbacks. shutdown_discord deletes the core, and from
 * then on every setter and send does nothing until the next successful init.
 */
#include "services/discord.h"

#include <memory>
#include <vector>

#include "core/debug.h"
#include "core/time.h"
#include "platform/discord_sdk.h"

namespace bramo::discord {

::discord::Core* __core = nullptr;
::discord::Activity* __activity = nullptr;
i64 (*__clock)() = time::__time;

namespace {
// Every activity ever made stays until the process ends, as a core may still refer to it.
std::vector<std::unique_ptr<::discord::Activity>> __activities;
}  // namespace

// --- Life cycle ---

bool init_discord(i64 app_id, bool require_client) {
    // A second init while connected keeps the existing core and its activity untouched.
    if (__core != nullptr) return false;
    const u64 flags = require_client ? ::discord::CreateFlags::Default : ::discord::CreateFlags::NoRequireDiscord;
    const ::discord::Result result = ::discord::Core::Create(app_id, flags, &__core);
    if (result != ::discord::Result::Ok) {
        debug::w_log("Could not initialize Discord API.");
        // Whatever Create stored in __core is deleted and the pointer cleared, so discord() stays
        // false and a later init can try again.
        delete __core;
        __core = nullptr;
        return false;
    }
    debug::log("OK");
    __core->SetLogHook(::discord::LogLevel::Debug, [](::discord::LogLevel level, const char* message) {
        // A null message is passed on as an empty text.
        __discord_logger(level, message != nullptr ? message : "");
    });
    // Each successful init adds a new activity, so fields set during an earlier connection are not
    // carried over to the next one.
    __activities.push_back(std::make_unique<::discord::Activity>());
    __activity = __activities.back().get();
    return true;
}

void update_discord() {
    if (__core == nullptr) return;
    __core->RunCallbacks();
}

void shutdown_discord() {
    delete __core;
    __core = nullptr;
}

bool discord() { return __core != nullptr; }

// --- The pending activity ---

namespace {

// The pending activity while connected, else null.
::discord::Activity* pending() { return __core != nullptr ? __activity : nullptr; }

}  // namespace

void activity_appid(i64 id) {
    if (auto* a = pending()) a->SetApplicationId(id);
}

void activity_type(const std::string& type) {
    static const char* const words[] = {"Playing", "Streaming", "Listening", "Watching"};
    auto* a = pending();
    if (a == nullptr) return;
    for (int i = 0; i < 4; ++i) {
        if (type == words[i]) {
            // The word's position in the table is the enum value given: "Listening" becomes 2.
            a->SetType(static_cast<::discord::ActivityType>(i));
            return;
        }
    }
}

void activity_name(const std::string& text) {
    if (auto* a = pending()) a->SetName(text.c_str());
}

void activity_details(const std::string& text) {
    if (auto* a = pending()) a->SetDetails(text.c_str());
}

void activity_state(const std::string& text) {
    if (auto* a = pending()) a->SetState(text.c_str());
}

void activity_largeimg(const std::string& key) {
    if (auto* a = pending()) a->GetAssets().SetLargeImage(key.c_str());
}

void activity_largetxt(const std::string& text) {
    if (auto* a = pending()) a->GetAssets().SetLargeText(text.c_str());
}

void activity_smallimg(const std::string& key) {
    if (auto* a = pending()) a->GetAssets().SetSmallImage(key.c_str());
}

void activity_smalltxt(const std::string& text) {
    if (auto* a = pending()) a->GetAssets().SetSmallText(text.c_str());
}

void activity_start() {
    if (auto* a = pending()) a->GetTimestamps().SetStart(__clock());
}

void activity_send() {
    // The result is ignored, so a refused update is not reported anywhere.
    if (auto* a = pending()) __core->ActivityManager().UpdateActivity(*a, [](::discord::Result) {});
}

void __discord_logger(::discord::LogLevel /*level*/, const std::string& message) {
    debug::w_log("Discord: " + message);
}

}  // namespace bramo::discord

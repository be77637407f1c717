// This build's Discord: no client is ever found, unless a test has switched in the in-memory
// service, which makes cores, hands its queued log messages to the hook and keeps every activity.
#include "platform/discord_sdk.h"

namespace bramo::platform {

namespace {
discord_memory_t* __memory = nullptr;
}

void discord_use_memory(discord_memory_t* service) { __memory = service; }

// Records a call when the in-memory service is in use.
static void record(std::string call) {
    if (__memory != nullptr) __memory->calls.push_back(std::move(call));
}

static discord_memory_t* memory() { return __memory; }

}  // namespace bramo::platform

namespace discord {

using bramo::platform::memory;
using bramo::platform::record;

Result Core::Create(ClientId client_id, bramo::u64 flags, Core** instance) {
    if (instance == nullptr) return Result::InternalError;
    *instance = nullptr;
    auto* service = memory();
    if (service == nullptr) return Result::NotRunning;
    record("Create " + std::to_string(client_id) + " flags " + std::to_string(flags));
    if (service->create_result == Result::Ok || service->failed_create_leaves_core) {
        *instance = new Core();
        ++service->cores;
    }
    return service->create_result;
}

Core::~Core() {
    record("~Core");
    if (auto* service = memory()) --service->cores;
}

Result Core::RunCallbacks() {
    record("RunCallbacks");
    auto* service = memory();
    if (service == nullptr) return Result::NotRunning;
    auto messages = std::move(service->messages);
    service->messages.clear();
    for (const auto& [level, text] : messages) {
        if (hook_ && static_cast<int>(level) <= static_cast<int>(hook_level_)) hook_(level, text.c_str());
    }
    return Result::Ok;
}

void Core::SetLogHook(LogLevel min_level, std::function<void(LogLevel, const char*)> hook) {
    record("SetLogHook " + std::to_string(static_cast<int>(min_level)));
    hook_level_ = min_level;
    hook_ = std::move(hook);
}

discord::ActivityManager& Core::ActivityManager() { return activities_; }

void ActivityManager::UpdateActivity(const Activity& activity, std::function<void(Result)> done) {
    record("UpdateActivity");
    if (auto* service = memory()) service->sent.push_back(activity);
    // Nothing here reports back; the outcome of a real publish arrives later, if at all.
    (void)done;
}

}  // namespace discord

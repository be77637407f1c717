// The Steam and Discord layers of this build: a machine without either, and the in-memory
// services' own rules that the service tests rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/discord_sdk.h"
#include "platform/steam_api.h"

namespace bramo {
namespace {

using strings = std::vector<std::string>;

// Without either service, init fails, stats are null, and running callbacks or shutting down is
// harmless.
TEST(ServicesLayer, WithoutSteamOrDiscordNothingStarts) {
    EXPECT_FALSE(SteamAPI_Init());
    EXPECT_EQ(SteamUserStats(), nullptr);
    SteamAPI_RunCallbacks();
    SteamAPI_Shutdown();

    // A failed creation hands out no core, whatever the pointer held before.
    ::discord::Core* core = reinterpret_cast<::discord::Core*>(&core);
    EXPECT_NE(::discord::Core::Create(1, ::discord::CreateFlags::NoRequireDiscord, &core), ::discord::Result::Ok);
    EXPECT_EQ(core, nullptr);
}

TEST(ServicesLayer, InMemorySteamServesDefinedNamesOfTheirOwnTypeWhileStarted) {
    platform::steam_memory_t mem;
    mem.int_stats = {{"kills", 1}};
    mem.float_stats = {{"dist", 0.5f}};
    // Installing the memory is not enough; SteamUserStats stays null until SteamAPI_Init succeeds.
    platform::steam_use_memory(&mem);
    EXPECT_EQ(SteamUserStats(), nullptr);
    ASSERT_TRUE(SteamAPI_Init());
    ISteamUserStats* s = SteamUserStats();
    ASSERT_NE(s, nullptr);
    float f = 9;
    i32 i = 9;
    // Types must match: reading an int stat as a float fails, and so does setting a float stat
    // from an int.
    EXPECT_FALSE(s->GetStat("kills", &f));
    EXPECT_FALSE(s->SetStat("dist", i32{2}));
    EXPECT_TRUE(s->GetStat("kills", &i));
    EXPECT_EQ(i, 1);
    // A failed read leaves its output untouched, so f keeps 9.
    EXPECT_EQ(f, 9.0f);
    bool achieved = true;
    EXPECT_FALSE(s->GetAchievement("none", &achieved));
    // An undefined achievement fails and leaves the out value as it was.
    EXPECT_TRUE(achieved);
    SteamAPI_Shutdown();
    EXPECT_EQ(SteamUserStats(), nullptr);
    // Removing the memory means later tests see no Steam again.
    platform::steam_use_memory(nullptr);
}

TEST(ServicesLayer, TheLogHookHearsItsLevelAndMoreSevereOnes) {
    platform::discord_memory_t mem;
    platform::discord_use_memory(&mem);
    ::discord::Core* core = nullptr;
    ASSERT_EQ(::discord::Core::Create(3, ::discord::CreateFlags::Default, &core), ::discord::Result::Ok);
    strings heard;
    // A Warn hook hears Warn and Error but not Debug or Info, keeping their order.
    core->SetLogHook(::discord::LogLevel::Warn, [&](::discord::LogLevel, const char* m) { heard.push_back(m); });
    mem.messages = {{::discord::LogLevel::Debug, "d"}, {::discord::LogLevel::Warn, "w"},
                    {::discord::LogLevel::Info, "i"},  {::discord::LogLevel::Error, "e"}};
    core->RunCallbacks();
    // The second run adds nothing, so queued messages are delivered once.
    core->RunCallbacks();
    EXPECT_EQ(heard, (strings{"w", "e"}));
    delete core;
    // cores counts live cores, and deleting the only one brings it back to 0.
    EXPECT_EQ(mem.cores, 0);
    platform::discord_use_memory(nullptr);
}

}  // namespace
}  // namespace bramo

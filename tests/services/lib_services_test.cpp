// The steam and discord script functions run as Lua code against the in-memory Steam and Discord:
// every action word, argument conversions, the overlay callback global, and activity tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fresh.h"
#include "lua/lib.h"
#include "lua/lua.h"
#include "platform/discord_sdk.h"
#include "platform/steam_api.h"
#include "services/discord.h"
#include "services/steam.h"


namespace bramo {
namespace {

using test::logged;
using strings = std::vector<std::string>;

// Each test gets fresh fakes, Steam marked as not started with no overlay callback, and a newly
// started Lua state. TearDown closes Lua first, then Discord, then clears Steam's flags and
// detaches both fakes.
class LibServices : public ::testing::Test {
protected:
    platform::steam_memory_t steam_mem;
    platform::discord_memory_t discord_mem;

    void SetUp() override {
        // ACH_OLD starts unlocked so that clearing it shows a change. The int stat under the empty
        // name answers get_stat_int called with no name or with nil.
        steam_mem.achievements = {{"ACH_WIN", false}, {"ACH_OLD", true}};
        steam_mem.int_stats = {{"kills", 3}, {"", 11}};
        steam_mem.float_stats = {{"dist", 1.25f}};
        platform::steam_use_memory(&steam_mem);
        platform::discord_use_memory(&discord_mem);
        // Cleared here and in TearDown so a Steam start in one test does not carry into the next.
        steam::__init = false;
        steam::__overlay_detect = nullptr;
        lua::exe_args_lua(0, nullptr);
        lua::__running = false;
        // The start's log lines are discarded; a failed start stops the test at the assertion
        // below.
        logged([] { lua::init_lua(); });
        ASSERT_TRUE(lua::__init);
    }
    void TearDown() override {
        logged([] { lua::shutdown_lua(); });
        discord::shutdown_discord();
        steam::__init = false;
        steam::__overlay_detect = nullptr;
        platform::steam_use_memory(nullptr);
        platform::discord_use_memory(nullptr);
    }

    // Runs code and returns its log lines; the code must not raise.
    static strings run(const std::string& code) {
        int status = -1;
        strings out = logged([&] { status = lua::do_lua(code); });
        // Status 0 means the chunk ran without raising; a failure names the code.
        EXPECT_EQ(status, 0) << code;
        return out;
    }
    // Whether a Lua expression holds.
    static bool holds(const std::string& expr) {
        int status = -1;
        // The expression is wrapped so a false value raises and makes the status non-zero. The log
        // is discarded.
        logged([&] { status = lua::do_lua("if not (" + expr + ") then error('no') end"); });
        return status == 0;
    }
    void start_steam() {
        run("steam('init')");
        steam_mem.calls.clear();
    }
    void start_discord() {
        // The id goes in as text so it reaches Discord exactly.
        ASSERT_TRUE(holds("discord('init', '42') == true"));
        discord_mem.calls.clear();
    }
};

TEST_F(LibServices, SteamStartsOnRequestAndAnswersWhetherItRuns) {
    EXPECT_TRUE(holds("steam() == false"));
    // Before a start: neutral reads without a message or a call, an empty name for a missing one.
    EXPECT_TRUE(run("x = steam('get_stat_int') y = steam('get_achievement', 'ACH_OLD')").empty());
    EXPECT_TRUE(holds("x == 0 and y == false"));
    EXPECT_TRUE(steam_mem.calls.empty());

    // Without a fake the start fails with a warning and returns false; once the fake is back, the
    // start succeeds.
    platform::steam_use_memory(nullptr);
    EXPECT_EQ(run("ok = steam('init')"), strings{" !! Could not initialize Steam API."});
    EXPECT_TRUE(holds("ok == false and steam() == false"));
    platform::steam_use_memory(&steam_mem);
    EXPECT_EQ(run("ok = steam('init')"), strings{"  . Steam API initialized."});
    EXPECT_TRUE(holds("ok == true and steam() == true"));
}

TEST_F(LibServices, SteamActionWords) {
    start_steam();
    struct Case {
        const char* code;
        strings calls;
        strings lines;
    };
    // Each case pairs a Lua line with the fake's calls and the log lines it must produce. Sets and
    // clears are followed by StoreStats, and reads log nothing. A missing name queries the empty
    // name, hence the two spaces in "GetStat  int". 1e300 overflows single precision to inf.
    // Action words are case-sensitive, and a non-string word is named by its text, with nil shown
    // as ''.
    const Case cases[] = {
        {"steam('set_achievement', 'ACH_WIN')", {"SetAchievement ACH_WIN", "StoreStats"},
         {"  . Setting Steam achievement: ACH_WIN"}},
        {"steam('clear_achievement', 'ACH_OLD')", {"ClearAchievement ACH_OLD", "StoreStats"},
         {"  . Clearing Steam achievement: ACH_OLD"}},
        {"r = steam('get_achievement', 'ACH_WIN')", {"GetAchievement ACH_WIN"}, {}},
        {"r = steam('get_stat_int', 'kills')", {"GetStat kills int"}, {}},
        {"r = steam('get_stat_int')", {"GetStat  int"}, {}},
        {"r = steam('get_stat_float', 'dist')", {"GetStat dist float"}, {}},
        {"steam('set_stat_float', 'dist', 2.5)", {"SetStat dist float 2.5", "StoreStats"},
         {"  . Setting Steam stat dist to 2.500000"}},
        {"steam('set_stat_float', 'dist', 1e300)", {"SetStat dist float inf", "StoreStats"},
         {"  . Setting Steam stat dist to inf"}},
        {"steam('Init')", {}, {" !! 'Init' is not a known steam API action."}},
        {"steam('set_stat')", {}, {" !! 'set_stat' is not a known steam API action."}},
        {"steam(nil, 'kills')", {}, {" !! '' is not a known steam API action."}},
        {"steam(5)", {}, {" !! '5' is not a known steam API action."}},
    };
    for (const auto& c : cases) {
        steam_mem.calls.clear();
        EXPECT_EQ(run(c.code), c.lines) << c.code;
        EXPECT_EQ(steam_mem.calls, c.calls) << c.code;
    }
    // The set and clear cases changed the fake's achievements.
    EXPECT_TRUE(steam_mem.achievements["ACH_WIN"]);
    EXPECT_FALSE(steam_mem.achievements["ACH_OLD"]);
    EXPECT_TRUE(holds("steam('get_achievement', 'ACH_WIN') == true"));
    EXPECT_TRUE(holds("steam('get_stat_int', 'kills') == 3 and steam('get_stat_int', nil) == 11"));
    // The earlier set of 1e300 left dist at infinity, which Lua writes as 1 / 0.
    EXPECT_TRUE(holds("steam('get_stat_float', 'dist') == 1 / 0"));
    run("steam('set_stat_float', 'dist', 0.1)");
    // The value comes back in single precision.
    run("v = steam('get_stat_float', 'dist')");
    // 0.1 rounded to single precision is about 0.1000000015, off by roughly 1.5e-9. The value is
    // therefore close to the double 0.1 but not equal to it.
    EXPECT_TRUE(holds("v ~= 0.1 and v - 0.1 < 1e-7 and v - 0.1 > -1e-7"));
}

TEST_F(LibServices, SetStatIntTruncatesTowardZeroTo32Bits) {
    start_steam();
    struct Case {
        const char* value;
        i32 stored;
    };
    // Each case gives the value passed from Lua and the int stored. Fractions drop toward zero,
    // and a numeric string or a hex literal converts. nil and a table give 0, and 2147483647.5
    // stays at INT32_MAX. 1e10, which is past 32 bits, and NaN (0/0) both give INT32_MIN.
    const Case cases[] = {
        {"2.9", 2},   {"-2.9", -2},          {"'7'", 7},     {"nil", 0},         {"{}", 0},
        {"0x10", 16}, {"2147483647.5", 2147483647}, {"1e10", INT32_MIN}, {"0/0", INT32_MIN},
    };
    for (const auto& c : cases) {
        run(std::string("steam('set_stat_int', 'kills', ") + c.value + ")");
        EXPECT_EQ(steam_mem.int_stats["kills"], c.stored) << c.value;
    }
}

TEST_F(LibServices, TheOverlayCallbackIsKeptInItsGlobalAndForgottenByAReset) {
    // The function goes into the Lua global and the Steam slot gets the bridge. The bridge keeps
    // the current Lua state.
    run("steam('detect_overlay', function(active) seen = active end)");
    EXPECT_TRUE(holds("type(___steamoverlay_foo) == 'function'"));
    EXPECT_EQ(steam::__overlay_detect, lua::_lua_steamoverlay);
    EXPECT_EQ(lua::__ovrl_L, lua::__l);
    // Nothing in the engine calls it; the bridge itself reaches the function.
    EXPECT_TRUE(holds("seen == nil"));
    // Calling the bridge with true runs the stored function with active set to true.
    lua::_lua_steamoverlay(true);
    EXPECT_TRUE(holds("seen == true"));

    // Each round first stores print as the callback. It then shows that passing no argument, a
    // number or a table clears the global, the slot and the kept state.
    for (const char* other : {"steam('detect_overlay')", "steam('detect_overlay', 5)", "steam('detect_overlay', {})"}) {
        run("steam('detect_overlay', print)");
        run(other);
        EXPECT_TRUE(holds("___steamoverlay_foo == nil")) << other;
        EXPECT_EQ(steam::__overlay_detect, nullptr) << other;
        EXPECT_EQ(lua::__ovrl_L, nullptr) << other;
    }

    // A reset replaces the state: the state held for the callback goes with it, while the Steam
    // services keep their slot.
    run("steam('detect_overlay', function(active) seen = active end)");
    // After the reset the bridge has no state. Calling it logs nothing, and the new state never
    // sees the old callback.
    logged([] { lua::reset_lua(); });
    EXPECT_EQ(lua::__ovrl_L, nullptr);
    EXPECT_EQ(steam::__overlay_detect, lua::_lua_steamoverlay);
    EXPECT_TRUE(logged([] { lua::_lua_steamoverlay(true); }).empty());
    EXPECT_TRUE(holds("seen == nil and ___steamoverlay_foo == nil"));
}

TEST_F(LibServices, DiscordStartsOnceAndAnIdGivenAsTextArrivesExactly) {
    EXPECT_TRUE(holds("discord() == false"));
    // The 18-digit id given as text arrives whole. The second start is refused without a call and
    // answers false.
    EXPECT_TRUE(holds("discord('init', '123456789012345678') == true and discord() == true"));
    EXPECT_TRUE(holds("discord('init', '5') == false"));
    EXPECT_EQ(discord_mem.calls, (strings{"Create 123456789012345678 flags 1", "SetLogHook 4"}));
    discord::shutdown_discord();

    // A number keeps 14 significant digits on its way to text.
    discord_mem.calls.clear();
    run("discord('init', 123456789012345678)");
    ASSERT_FALSE(discord_mem.calls.empty());
    // 123456789012345678 has 18 digits, more than the 14 kept, so its Create text must differ.
    EXPECT_NE(discord_mem.calls[0], "Create 123456789012345678 flags 1");
    discord::shutdown_discord();

    platform::discord_use_memory(nullptr);
    EXPECT_EQ(run("ok = discord('init', '1')"), strings{" !! Could not initialize Discord API."});
    EXPECT_TRUE(holds("ok == false and discord() == false"));
}

TEST_F(LibServices, DiscordApplicationIdsAndTheRequireFlag) {
    struct Case {
        const char* args;
        const char* create;  // the Create call, or null when the id is refused with a warning
    };
    // Each case gives the arguments after 'init' and the expected Create call. Text ids skip
    // leading whitespace, ignore characters after the digits, take one sign and accept the full
    // signed 64-bit range. One past either end is refused, as are no digits, a space after the
    // sign, two signs, an empty string, a missing id and a table. The second argument follows Lua
    // truth: true and 0 give flags 0, nil and false give flags 1.
    const Case cases[] = {
        {"'42'", "Create 42 flags 1"},
        {"'  \\t\\n42abc'", "Create 42 flags 1"},
        {"'+7'", "Create 7 flags 1"},
        {"'-12'", "Create -12 flags 1"},
        {"'9223372036854775807'", "Create 9223372036854775807 flags 1"},
        {"'-9223372036854775808'", "Create -9223372036854775808 flags 1"},
        {"'42', true", "Create 42 flags 0"},
        {"'42', 0", "Create 42 flags 0"},
        {"'42', nil", "Create 42 flags 1"},
        {"'42', false", "Create 42 flags 1"},
        {"17", "Create 17 flags 1"},
        {"'9223372036854775808'", nullptr},
        {"'-9223372036854775809'", nullptr},
        {"'99999999999999999999999'", nullptr},
        {"'abc'", nullptr},
        {"'- 5'", nullptr},
        {"'+-5'", nullptr},
        {"''", nullptr},
        {"", nullptr},
        {"{}", nullptr},
    };
    for (const auto& c : cases) {
        discord_mem.calls.clear();
        // With no arguments the code is just discord('init').
        const std::string code = std::string("ok = discord('init'") + (*c.args ? ", " : "") + c.args + ")";
        const strings lines = run(code);
        if (c.create != nullptr) {
            EXPECT_EQ(lines, strings{"  . OK"}) << code;
            EXPECT_TRUE(holds("ok == true")) << code;
            ASSERT_FALSE(discord_mem.calls.empty()) << code;
            EXPECT_EQ(discord_mem.calls[0], c.create) << code;
        } else {
            ASSERT_EQ(lines.size(), 1u) << code;
            EXPECT_NE(lines[0].find(" !! Discord application id '"), std::string::npos) << lines[0];
            EXPECT_TRUE(holds("ok == false")) << code;
            EXPECT_TRUE(discord_mem.calls.empty()) << code;
        }
        // Shut down after each case so the next start is not refused as a second one.
        discord::shutdown_discord();
    }
    // As with steam, action words are case-sensitive and nil is named as ''.
    EXPECT_EQ(run("discord('Init', '1')"), strings{" !! 'Init' is not a known discord API action."});
    EXPECT_EQ(run("discord(nil)"), strings{" !! '' is not a known discord API action."});
}

TEST_F(LibServices, AnActivityTableSendsOncePerPair) {
    start_discord();
    // Three known keys: three sends, the last one carrying all three fields.
    EXPECT_TRUE(run("discord('activity', {name = 'Quest', details = 'Level 3', type = 'Watching'})").empty());
    // Each pair in the table sends once, so three keys give three sends.
    ASSERT_EQ(discord_mem.sent.size(), 3u);
    const auto& last = discord_mem.sent.back();
    EXPECT_STREQ(last.GetName(), "Quest");
    EXPECT_STREQ(last.GetDetails(), "Level 3");
    EXPECT_EQ(last.GetType(), ::discord::ActivityType::Watching);

    struct Case {
        const char* table;
        size_t sends;
        strings lines;
    };
    // Each case gives a table, its send count and its log lines. An unknown key warns but still
    // sends. A number key is named by its text and a boolean key as ''. A bad application id warns
    // and still sends. An inexact type word sends without a warning.
    const Case cases[] = {
        {"{}", 0, {}},
        {"{colour = 'red'}", 1, {" !! 'colour' is not a known parameter for Discord activity."}},
        {"{[5] = 'x'}", 1, {" !! '5' is not a known parameter for Discord activity."}},
        {"{[true] = 'x'}", 1, {" !! '' is not a known parameter for Discord activity."}},
        {"{appid = 'none'}", 1, {" !! Discord application id 'none' is not a whole number within 64 bits."}},
        {"{type = 'playing'}", 1, {}},
    };
    for (const auto& c : cases) {
        discord_mem.sent.clear();
        EXPECT_EQ(run(std::string("discord('activity', ") + c.table + ")"), c.lines) << c.table;
        EXPECT_EQ(discord_mem.sent.size(), c.sends) << c.table;
    }
    // Text and a missing argument both give the same warning.
    EXPECT_EQ(run("discord('activity', 'name')"), strings{" !! discord activity modifier should be a table."});
    EXPECT_EQ(run("discord('activity')"), strings{" !! discord activity modifier should be a table."});

    discord_mem.sent.clear();
    run("t = {appid = '-123456789012345678', state = 12, largeimg = 'big', largetxt = 'Big', smallimg = 's', "
        "smalltxt = 'S', start = 'whenever'} discord('activity', t)");
    // Seven pairs give seven sends. The number 12 arrives as the text "12", and start set to
    // 'whenever' still gets a positive time from the clock.
    ASSERT_EQ(discord_mem.sent.size(), 7u);
    const auto& a = discord_mem.sent.back();
    EXPECT_EQ(a.GetApplicationId(), -123456789012345678);
    EXPECT_STREQ(a.GetState(), "12");
    EXPECT_STREQ(a.GetAssets().GetLargeImage(), "big");
    EXPECT_STREQ(a.GetAssets().GetLargeText(), "Big");
    EXPECT_STREQ(a.GetAssets().GetSmallImage(), "s");
    EXPECT_STREQ(a.GetAssets().GetSmallText(), "S");
    EXPECT_GT(a.GetTimestamps().GetStart(), 0);
    // The type set by the first table is still held, because the activity keeps its fields between
    // calls.
    EXPECT_TRUE(a.GetType() == ::discord::ActivityType::Watching);
    // Reading the values as text leaves the table as it was.
    EXPECT_TRUE(holds("type(t.state) == 'number'"));
}

TEST_F(LibServices, BeforeDiscordStartsActivitiesSendNothingButStillWarn) {
    // Before a start the table is still walked, so the unknown key warns, but no send and no call
    // reaches the fake.
    EXPECT_EQ(run("discord('activity', {name = 'x', bogus = 1})"),
              strings{" !! 'bogus' is not a known parameter for Discord activity."});
    EXPECT_TRUE(discord_mem.sent.empty());
    EXPECT_TRUE(discord_mem.calls.empty());
}

}  // namespace
}  // namespace bramo

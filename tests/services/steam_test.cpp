// Steam services against the in-memory Steam: nothing before a successful start, what each
// operation calls, stores and logs, and the overlay slot that nothing fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fresh.h"
#include "platform/steam_api.h"
#include "services/steam.h"


namespace bramo {
namespace {

using test::logged;
using strings = std::vector<std::string>;

// Counts calls to count_overlay. SetUp sets it to 0, so the overlay test can tell that
// registering, starting, updating and shutting down never reached the callback, and that the one
// direct receiver call did.
int __overlay_calls = 0;
void count_overlay(bool /*active*/) { ++__overlay_calls; }

// Each test gets its own in-memory Steam with ACH_WIN unset, ACH_OLD set, kills at 3 and dist at
// 1.25. The service's start flag and overlay slot are reset on both sides, so no state from one
// test reaches the next.
class Steam : public ::testing::Test {
protected:
    platform::steam_memory_t mem;

    void SetUp() override {
        mem.achievements = {{"ACH_WIN", false}, {"ACH_OLD", true}};
        mem.int_stats = {{"kills", 3}};
        mem.float_stats = {{"dist", 1.25f}};
        platform::steam_use_memory(&mem);
        steam::__init = false;
        steam::__overlay_detect = nullptr;
        __overlay_calls = 0;
    }
    void TearDown() override {
        // mem is destroyed with the fixture, so the platform layer is pointed away from it before
        // the next test builds a new one.
        platform::steam_use_memory(nullptr);
        steam::__init = false;
        steam::__overlay_detect = nullptr;
    }

    // Starts Steam and forgets the calls and lines of the start.
    void start() {
        logged([] { ASSERT_TRUE(steam::init_steam()); });
        // Clearing after the start lets each test compare mem.calls against its own operations
        // only, without the SteamAPI_Init and RequestCurrentStats of the start.
        mem.calls.clear();
    }
};

// Every operation once; reads must be neutral.
void every_operation() {
    // The reads below expect false, 0 and 0.0f although the store holds ACH_OLD set, kills 3 and
    // dist 1.25, so a neutral result shows the store was never consulted.
    steam::steam_set_achievement("ACH_WIN");
    steam::steam_clear_achievement("ACH_OLD");
    EXPECT_FALSE(steam::steam_get_achievement("ACH_OLD"));
    steam::steam_set_stat("kills", 9);
    steam::steam_set_stat("dist", 2.5f);
    EXPECT_EQ(steam::steam_get_stat_int("kills"), 0);
    EXPECT_EQ(steam::steam_get_stat_float("dist"), 0.0f);
    EXPECT_FALSE(steam::steam());
    steam::update_steam();
    steam::shutdown_steam();
}

TEST_F(Steam, BeforeAnyStartNothingIsCalledOrLogged) {
    // SetUp leaves the service unstarted, so every operation must return before reaching the
    // store: no lines, no calls, and ACH_WIN and kills keep their SetUp values.
    EXPECT_TRUE(logged(every_operation).empty());
    EXPECT_TRUE(mem.calls.empty());
    EXPECT_FALSE(mem.achievements["ACH_WIN"]);
    EXPECT_EQ(mem.int_stats["kills"], 3);
}

TEST_F(Steam, AfterAFailedStartOnlyTheWarningAndNothingElse) {
    // Naming SteamAPI_Init in failing makes the store fail that call, yet it is still recorded,
    // which is why the calls list holds it once.
    mem.failing = {"SteamAPI_Init"};
    bool ok = true;
    EXPECT_EQ(logged([&] { ok = steam::init_steam(); }), strings{" !! Could not initialize Steam API."});
    EXPECT_FALSE(ok);
    EXPECT_EQ(mem.calls, strings{"SteamAPI_Init"});
    mem.calls.clear();
    // After the failed start the service behaves as if it was never started: no operation logs or
    // calls anything.
    EXPECT_TRUE(logged(every_operation).empty());
    EXPECT_TRUE(mem.calls.empty());
}

TEST_F(Steam, AStartAsksForStoredValuesAndASecondStartDoesItAgain) {
    EXPECT_EQ(logged([] { EXPECT_TRUE(steam::init_steam()); }), strings{"  . Steam API initialized."});
    EXPECT_TRUE(steam::steam());
    EXPECT_EQ(logged([] { EXPECT_TRUE(steam::init_steam()); }), strings{"  . Steam API initialized."});
    // A second start is not skipped: both starts run SteamAPI_Init and then RequestCurrentStats,
    // in that order.
    EXPECT_EQ(mem.calls, (strings{"SteamAPI_Init", "RequestCurrentStats", "SteamAPI_Init", "RequestCurrentStats"}));
}

TEST_F(Steam, AFailedSecondStartLeavesSteamNotInitialised) {
    start();
    mem.failing = {"SteamAPI_Init"};
    logged([] { EXPECT_FALSE(steam::init_steam()); });
    // The failed second start clears what the first left behind, so neither update nor shutdown
    // issues any call, not even SteamAPI_Shutdown for the earlier successful start.
    EXPECT_FALSE(steam::steam());
    mem.calls.clear();
    EXPECT_TRUE(logged([] {
                    steam::update_steam();
                    steam::shutdown_steam();
                }).empty());
    EXPECT_TRUE(mem.calls.empty());
}

TEST_F(Steam, CallbacksArePumpedOncePerUpdateAndShutdownLogsOnce) {
    start();
    steam::update_steam();
    steam::update_steam();
    EXPECT_EQ(logged([] { steam::shutdown_steam(); }), strings{"  . Steam API shut down."});
    // Each update adds one SteamAPI_RunCallbacks. The first shutdown clears the started state, so
    // the second logs nothing and adds no call.
    EXPECT_TRUE(logged([] { steam::shutdown_steam(); }).empty());
    EXPECT_EQ(mem.calls, (strings{"SteamAPI_RunCallbacks", "SteamAPI_RunCallbacks", "SteamAPI_Shutdown"}));
    EXPECT_FALSE(steam::steam());
}

TEST_F(Steam, AchievementsAreStoredOnSuccessOnly) {
    start();
    EXPECT_EQ(logged([] { steam::steam_set_achievement("ACH_WIN"); }), strings{"  . Setting Steam achievement: ACH_WIN"});
    EXPECT_EQ(logged([] { steam::steam_clear_achievement("ACH_OLD"); }),
              strings{"  . Clearing Steam achievement: ACH_OLD"});
    // Each successful change is followed by StoreStats, and the store's flags really change:
    // ACH_WIN becomes set and ACH_OLD cleared.
    EXPECT_EQ(mem.calls, (strings{"SetAchievement ACH_WIN", "StoreStats", "ClearAchievement ACH_OLD", "StoreStats"}));
    EXPECT_TRUE(mem.achievements["ACH_WIN"]);
    EXPECT_FALSE(mem.achievements["ACH_OLD"]);

    mem.calls.clear();
    // NOPE is not among the stored achievements and is expected to fail. The failed set is
    // recorded, but no StoreStats follows it.
    EXPECT_EQ(logged([] { steam::steam_set_achievement("NOPE"); }),
              strings{" !! Could not set Steam achievement 'NOPE'."});
    mem.failing = {"ClearAchievement"};
    EXPECT_EQ(logged([] { steam::steam_clear_achievement("ACH_WIN"); }),
              strings{" !! Could not clear Steam achievement 'ACH_WIN'."});
    EXPECT_EQ(mem.calls, (strings{"SetAchievement NOPE", "ClearAchievement ACH_WIN"}));
    // The failed clear leaves ACH_WIN as the earlier successful set left it.
    EXPECT_TRUE(mem.achievements["ACH_WIN"]);
}

TEST_F(Steam, ReadingAnAchievement) {
    start();
    EXPECT_TRUE(steam::steam_get_achievement("ACH_OLD"));
    EXPECT_FALSE(steam::steam_get_achievement("ACH_WIN"));
    bool got = true;
    // The empty name is not stored, so the read logs a warning with the name in quotes and returns
    // false; got starts true, so the false proves the returned value.
    EXPECT_EQ(logged([&] { got = steam::steam_get_achievement(""); }), strings{" !! Could not get Steam achievement ''."});
    EXPECT_FALSE(got);
}

TEST_F(Steam, AFailedSetStatIsReportedAndStillStoredAndLogged) {
    start();
    struct Case {
        void (*set)();
        strings lines;
        std::string call;
    };
    // Each case holds the setter, its expected log lines and its one recorded call. A failed
    // SetStat logs its warning first and still logs the setting line and calls StoreStats. Floats
    // print with six decimals, 2.5 as 2.500000. An unknown name ("none") fails, and so does a
    // float set on the int stat kills, which the warning names as a double.
    const Case cases[] = {
        {[] { steam::steam_set_stat("kills", -7); }, {"  . Setting Steam stat kills to -7"}, "SetStat kills int -7"},
        {[] { steam::steam_set_stat("dist", 2.5f); }, {"  . Setting Steam stat dist to 2.500000"}, "SetStat dist float 2.5"},
        {[] { steam::steam_set_stat("none", 5); },
         {" !! Could not set stat 'none' to int 5", "  . Setting Steam stat none to 5"},
         "SetStat none int 5"},
        {[] { steam::steam_set_stat("kills", 0.1f); },
         {" !! Could not set stat 'kills' to double 0.100000", "  . Setting Steam stat kills to 0.100000"},
         "SetStat kills float 0.1"},
    };
    for (const auto& c : cases) {
        mem.calls.clear();
        EXPECT_EQ(logged(c.set), c.lines) << c.call;
        // Clearing per case makes each case compare exactly its own SetStat followed by
        // StoreStats.
        EXPECT_EQ(mem.calls, (strings{c.call, "StoreStats"}));
    }
    // kills is -7 from the first case: the failed float set in the last case left it unchanged.
    EXPECT_EQ(mem.int_stats["kills"], -7);
    EXPECT_EQ(mem.float_stats["dist"], 2.5f);
}

TEST_F(Steam, ReadingStatisticsGivesZeroOnFailure) {
    start();
    EXPECT_EQ(steam::steam_get_stat_int("kills"), 3);
    EXPECT_EQ(steam::steam_get_stat_float("dist"), 1.25f);
    i32 i = 1;
    float f = 1;
    // Reading a stat through the other type, dist as int or kills as float, fails. i and f start
    // at 1, so the zeros show that the failure result was returned.
    EXPECT_EQ(logged([&] { i = steam::steam_get_stat_int("dist"); }), strings{" !! Could not get stat 'dist'."});
    EXPECT_EQ(logged([&] { f = steam::steam_get_stat_float("kills"); }), strings{" !! Could not get stat 'kills'."});
    EXPECT_EQ(i, 0);
    EXPECT_EQ(f, 0.0f);
}

TEST_F(Steam, TheOverlaySlotIsNeverCalledAndAStartEmptiesIt) {
    // The registration only stores the pointer in __overlay_detect, and the start then resets it
    // to null.
    steam::steam_detect_overlay(count_overlay);
    EXPECT_EQ(steam::__overlay_detect, count_overlay);
    start();
    EXPECT_EQ(steam::__overlay_detect, nullptr);
    steam::steam_detect_overlay(count_overlay);
    steam::update_steam();
    logged([] { steam::shutdown_steam(); });
    EXPECT_EQ(__overlay_calls, 0);
    // The calls list is not empty, which proves update and shutdown really ran while the callback
    // stayed uncalled.
    EXPECT_FALSE(mem.calls.empty());

    // The receiver itself forwards the event's first byte, had anything registered it.
    GameOverlayActivated_t event{2};
    steam::__steam_callback_t receiver;
    // The slot still holds count_overlay from the registration made after the start, which the
    // shutdown left in place, so the direct call reaches the counter once.
    receiver.overlay_event(&event);
    EXPECT_EQ(__overlay_calls, 1);
}

}  // namespace
}  // namespace bramo

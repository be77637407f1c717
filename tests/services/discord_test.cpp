// Discord services against the in-memory Discord: connecting once, a refused connection, the log
// hook, and the fields of the pending activity as each send carries them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fresh.h"
#include "core/time.h"
#include "platform/discord_sdk.h"
#include "services/discord.h"


namespace bramo {
namespace {

using test::logged;
using strings = std::vector<std::string>;

// The fake clock's reading in seconds. SetUp sets it to 1700000000, and a test may move it before
// activity_start to get a known start time.
i64 __now = 0;
// SetUp installs this as discord::__clock, so activity_start reads __now and not the system clock.
i64 fake_now() { return __now; }

// Each test points the Discord platform layer at the in-memory mem and points the services at the
// fake clock. TearDown shuts Discord down before it detaches mem, so any core still held is
// destroyed while mem is in place. It then restores the system clock for later tests.
class Discord : public ::testing::Test {
protected:
    platform::discord_memory_t mem;

    void SetUp() override {
        platform::discord_use_memory(&mem);
        discord::__clock = fake_now;
        __now = 1700000000;
    }
    void TearDown() override {
        discord::shutdown_discord();
        discord::__clock = time::__time;
        platform::discord_use_memory(nullptr);
    }

    void connect() {
        // The start's log line is swallowed and the calls it made are cleared, so a test's
        // expected calls begin after connecting.
        logged([] { ASSERT_TRUE(discord::init_discord(42, false)); });
        mem.calls.clear();
    }
    // The newest activity the fake received. The expectation flags a test that sent nothing.
    const ::discord::Activity& last_sent() {
        EXPECT_FALSE(mem.sent.empty());
        return mem.sent.back();
    }
};

TEST_F(Discord, ConnectsOnceWithTheFlagsForTheClientAndTheHookAtDebugLevel) {
    EXPECT_FALSE(discord::discord());
    // A negative id is still passed on. With the require flag false, the Create call below carries
    // flags 1.
    EXPECT_EQ(logged([] { EXPECT_TRUE(discord::init_discord(-5, false)); }), strings{"  . OK"});
    EXPECT_TRUE(discord::discord());
    ::discord::Activity* first = discord::__activity;
    // Set so the test can show that the refused second start keeps the same activity and its name.
    discord::activity_name("kept");

    // A second start is refused without a call, also with another id.
    EXPECT_TRUE(logged([] { EXPECT_FALSE(discord::init_discord(7, true)); }).empty());
    // Only the first start's two calls are present: Create, then the log hook at level 4.
    EXPECT_EQ(mem.calls, (strings{"Create -5 flags 1", "SetLogHook 4"}));
    EXPECT_EQ(discord::__activity, first);
    EXPECT_STREQ(first->GetName(), "kept");
    EXPECT_EQ(mem.cores, 1);

    // Shutdown destroys the one core, so cores is back to 0, and a start after it is accepted.
    discord::shutdown_discord();
    EXPECT_FALSE(discord::discord());
    EXPECT_EQ(mem.cores, 0);
    EXPECT_TRUE(logged([] { EXPECT_TRUE(discord::init_discord(9, true)); }) == strings{"  . OK"});
    // The first start's two calls and the shutdown's call come before this one. The require flag
    // true gives flags 0.
    EXPECT_EQ(mem.calls.at(3), "Create 9 flags 0");
    // The restart begins with a fresh activity, so the name "kept" is gone.
    EXPECT_EQ(discord::__activity->GetName(), std::string());
}

TEST_F(Discord, ARefusedConnectionDestroysACoreLeftBehindAndLeavesEverythingInert) {
    // A failed Create may or may not leave a core in the fake. Both cases must end the same way:
    // no core held and none alive.
    for (const bool leaves_core : {false, true}) {
        // Resets the whole fake between the two rounds, including its core count.
        mem = {};
        mem.create_result = ::discord::Result::InternalError;
        mem.failed_create_leaves_core = leaves_core;
        EXPECT_EQ(logged([] { EXPECT_FALSE(discord::init_discord(42, false)); }),
                  strings{" !! Could not initialize Discord API."});
        EXPECT_EQ(discord::__core, nullptr);
        EXPECT_EQ(mem.cores, 0) << leaves_core;

        mem.calls.clear();
        // After a refused start, every activity setter, the send, the pump and the shutdown do
        // nothing: no log line, no call and no activity sent.
        EXPECT_TRUE(logged([] {
                        discord::activity_name("x");
                        discord::activity_type("Watching");
                        discord::activity_start();
                        discord::activity_send();
                        discord::update_discord();
                        discord::shutdown_discord();
                    }).empty());
        EXPECT_TRUE(mem.calls.empty());
        EXPECT_TRUE(mem.sent.empty());
        EXPECT_FALSE(discord::discord());
    }
}

TEST_F(Discord, WithoutDiscordTheConnectionIsRefused) {
    // With no fake installed there is no Discord to create, so the start fails with the warning.
    platform::discord_use_memory(nullptr);
    EXPECT_EQ(logged([] { EXPECT_FALSE(discord::init_discord(42, true)); }),
              strings{" !! Could not initialize Discord API."});
    EXPECT_FALSE(discord::discord());
}

TEST_F(Discord, CallbacksPassEveryLogMessageToTheLogAsWarnings) {
    connect();
    // Queued messages reach the log hook during the pump. The error level and the debug level both
    // come out as warnings.
    mem.messages = {{::discord::LogLevel::Error, "bad"}, {::discord::LogLevel::Debug, "chatty"}};
    EXPECT_EQ(logged([] { discord::update_discord(); }), (strings{" !! Discord: bad", " !! Discord: chatty"}));
    discord::update_discord();
    // Each update is exactly one RunCallbacks call, whether or not messages are queued.
    EXPECT_EQ(mem.calls, (strings{"RunCallbacks", "RunCallbacks"}));
}

TEST_F(Discord, TextFieldsAreCutAfter127Bytes) {
    connect();
    const std::string long_text(200, 'n');
    const std::string cut(127, 'n');
    // A UTF-8 sequence across the cut is cut too.
    const std::string utf = std::string(126, 'u') + "\xC3\xA9";
    discord::activity_name(long_text);
    discord::activity_details(utf);
    discord::activity_state("short");
    discord::activity_largeimg(long_text);
    discord::activity_largetxt(long_text);
    discord::activity_smallimg(long_text);
    // The field ends at the embedded NUL, so only "ab" arrives.
    discord::activity_smalltxt(std::string("ab\0cd", 5));
    discord::activity_send();
    const auto& a = last_sent();
    EXPECT_EQ(a.GetName(), cut);
    // 126 'u' bytes plus the two-byte é make 128 bytes. The cut at 127 keeps only the é's first
    // byte, 0xC3.
    EXPECT_EQ(a.GetDetails(), std::string(126, 'u') + "\xC3");
    EXPECT_STREQ(a.GetState(), "short");
    EXPECT_EQ(a.GetAssets().GetLargeImage(), cut);
    EXPECT_EQ(a.GetAssets().GetLargeText(), cut);
    EXPECT_EQ(a.GetAssets().GetSmallImage(), cut);
    EXPECT_STREQ(a.GetAssets().GetSmallText(), "ab");
}

TEST_F(Discord, TypeWordsAreExactAndOthersChangeNothing) {
    connect();
    struct Case {
        const char* word;
        ::discord::ActivityType type;
    };
    // Each word is paired with the type expected after it, applied in order. A word that is not
    // exact ("playing", "LISTENING", "Playing ", "") leaves the type the previous case set.
    const Case cases[] = {
        {"Watching", ::discord::ActivityType::Watching}, {"playing", ::discord::ActivityType::Watching},
        {"Listening", ::discord::ActivityType::Listening}, {"LISTENING", ::discord::ActivityType::Listening},
        {"Streaming", ::discord::ActivityType::Streaming}, {"Playing ", ::discord::ActivityType::Streaming},
        {"Playing", ::discord::ActivityType::Playing},     {"", ::discord::ActivityType::Playing},
    };
    for (const auto& c : cases) {
        // An unknown word changes nothing and logs no warning.
        EXPECT_TRUE(logged([&] { discord::activity_type(c.word); }).empty());
        EXPECT_EQ(discord::__activity->GetType(), c.type) << c.word;
    }
}

TEST_F(Discord, EverySendCarriesTheFieldsSetSoFar) {
    connect();
    // A send before any setter carries zero for both the start time and the application id.
    discord::activity_send();
    EXPECT_EQ(last_sent().GetTimestamps().GetStart(), 0);
    EXPECT_EQ(last_sent().GetApplicationId(), 0);

    discord::activity_appid(-123456789012345678);
    discord::activity_start();
    discord::activity_send();
    // Past 2038: the start time keeps all 64 bits.
    __now = 4102444800;
    // 4102444800 is above 2147483647, so a 32-bit signed start time could not hold it.
    discord::activity_start();
    discord::activity_state("in menu");
    discord::activity_send();

    ASSERT_EQ(mem.sent.size(), 3u);
    EXPECT_EQ(mem.sent[1].GetApplicationId(), -123456789012345678);
    EXPECT_EQ(mem.sent[1].GetTimestamps().GetStart(), 1700000000);
    // The state is set only after this send, so it is still empty here.
    EXPECT_STREQ(mem.sent[1].GetState(), "");
    EXPECT_EQ(mem.sent[2].GetApplicationId(), -123456789012345678);
    EXPECT_EQ(mem.sent[2].GetTimestamps().GetStart(), 4102444800);
    EXPECT_STREQ(mem.sent[2].GetState(), "in menu");
    // Each send is exactly one UpdateActivity call; the setters make none.
    EXPECT_EQ(mem.calls, (strings{"UpdateActivity", "UpdateActivity", "UpdateActivity"}));
}

TEST_F(Discord, TheStartTimeComesFromTheSystemClock) {
    // Only this test uses the system clock, so the start time is checked to lie between two
    // readings taken around activity_start.
    discord::__clock = time::__time;
    connect();
    const i64 before = time::__time();
    discord::activity_start();
    const i64 start = discord::__activity->GetTimestamps().GetStart();
    EXPECT_GE(start, before);
    EXPECT_LE(start, time::__time());
}

}  // namespace
}  // namespace bramo

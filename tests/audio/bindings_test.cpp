// The audio script functions in a script state: forms by argument count, channel narrowing,
// chnlfx lists and words, and what each one hands back.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "audio/audio_fixture.h"
#include "core/fresh.h"
#include "lua/lua.h"

using namespace bramo;
using test::logged;
using test::s16;
using test::wav_bytes;

namespace {

// Builds on the device-free audio fixture with a started script state and a global WAV that holds
// the path of a 0.1 s stereo sound, which every test can load by name.
class AudioBindings : public test::AudioEnv {
protected:
    void SetUp() override {
        test::AudioEnv::SetUp();
        lua::exe_args_lua(0, nullptr);
        lua::__running = false;
        // logged captures the messages that init prints and returns them as lines; the same
        // wrapper is used around every script run below.
        logged([] { lua::init_lua(); });
        ASSERT_TRUE(lua::__init);
        std::vector<int> v;
        // Makes 4410 frames of (1000, -1000). At 44100 Hz that is 0.1 s, which sfxlen and muslen
        // read back as "0.1", and 2205 of them are the 0.05 s that chnlprog reports.
        for (int i = 0; i < 4410; ++i) v.insert(v.end(), {1000, -1000});
        wav_ = put("beep.wav", wav_bytes(2, 44100, 16, s16(v)));
        set("WAV", wav_);
    }
    // The script state is shut down first; unlockaudio then clears any lock a test left set, and
    // only after that does the base fixture reset channels and registries.
    void TearDown() override {
        logged([] { lua::shutdown_lua(); });
        audio::unlockaudio();
        test::AudioEnv::TearDown();
    }
    static void set(const char* global, const std::string& text) {
        lua_pushstring(lua::__l, text.c_str());
        lua_setglobal(lua::__l, global);
    }
    // Runs code quietly; the status.
    static int run(const std::string& code) {
        int status = 0;
        logged([&] { status = lua::do_lua(code); });
        return status;
    }
    // The value of a global as text (numbers in Lua's own form, nil as "nil").
    static std::string global(const char* name) {
        lua_getglobal(lua::__l, name);
        // lua_tostring turns a number on the stack into its text, which gives Lua's own spelling
        // such as "0.5". Booleans and tables give null and come out as "?".
        std::string s = lua_isnil(lua::__l, -1) ? "nil" : lua_tostring(lua::__l, -1) ? lua_tostring(lua::__l, -1) : "?";
        lua_pop(lua::__l, 1);
        return s;
    }
    // The value of a Lua expression as text.
    static std::string eval(const std::string& expr) {
        // Only the first value a call returns lands in R. Tests that wrap a call as "#{...}" read
        // how many values it returned.
        EXPECT_EQ(run("R = " + expr), 0) << expr;
        return global("R");
    }
    std::string wav_;
    audio::play_t* ch = audio::__channels;
};

TEST_F(AudioBindings, LoadingUnloadingAndLengths) {
    // Unnamed sounds are numbered as text, starting at "0", and get full volume 128 when no volume
    // is passed.
    EXPECT_EQ(eval("newsfx(WAV)"), "0");
    EXPECT_EQ(audio::__sfx_map.at("0").volume, 128);
    EXPECT_EQ(eval("newsfx(WAV, 'n')"), "n");
    EXPECT_EQ(audio::__sfx_map.at("n").volume, 128);
    EXPECT_EQ(eval("newsfx(WAV, 'n', nil)"), "n");  // present, so volume 0
    EXPECT_EQ(audio::__sfx_map.at("n").volume, 0);
    // An empty name is numbered like a missing one: "1", because "0" is taken. Volume 0.5 is
    // stored as 0.5 x 128 = 64.
    EXPECT_EQ(eval("newsfx(WAV, '', 0.5)"), "1");
    EXPECT_EQ(audio::__sfx_map.at("1").volume, 64);
    EXPECT_EQ(eval("newmus(WAV, 'm', 0.25)"), "m");
    EXPECT_EQ(audio::__music_map.at("m").volume, 32);
    // Music has its own numbering, so "0" is free again there.
    EXPECT_EQ(eval("newmus(WAV)"), "0");
    // A missing file is an error report, which unwinds the script.
    EXPECT_EQ(run("newsfx('missing.wav')"), 2);
    // The registry holds "0", "n" and "1": the failed load added nothing.
    EXPECT_EQ(audio::__sfx_map.size(), 3u);
    EXPECT_EQ(eval("sfxlen('n')"), "0.1");
    EXPECT_EQ(eval("muslen('m')"), "0.1");
    // 'n' is only an effect, so a music lookup does not find it and gives 0.
    EXPECT_EQ(eval("muslen('n')"), "0");
    EXPECT_EQ(eval("#{delsfx('n')}"), "0");
    EXPECT_EQ(eval("sfxlen('n')"), "0");
    EXPECT_EQ(run("delmus('m')"), 0);
    EXPECT_EQ(audio::__music_map.count("m"), 0u);
}

TEST_F(AudioBindings, VolumesAndTheLock) {
    ASSERT_EQ(eval("newsfx(WAV, 's')"), "s");
    ASSERT_EQ(eval("newmus(WAV, 'm')"), "m");
    // With no arguments, sfxvol returns the global effect volume as a fraction: 128 / 128 = 1.
    EXPECT_EQ(eval("sfxvol()"), "1");
    EXPECT_EQ(eval("#{sfxvol(0.5)}"), "0");
    EXPECT_EQ(audio::__sfx_volume, 64);
    EXPECT_EQ(eval("sfxvol()"), "0.5");
    // With a name, only that entry changes (0.25 x 128 = 32) and the global volume stays at 64.
    EXPECT_EQ(run("sfxvol(0.25, 's')"), 0);
    EXPECT_EQ(audio::__sfx_map.at("s").volume, 32);
    EXPECT_EQ(audio::__sfx_volume, 64);
    // The extra third argument is ignored.
    EXPECT_EQ(run("musvol(0)  musvol(0.5, 'm', 'extra')"), 0);
    EXPECT_EQ(eval("musvol()"), "0");
    EXPECT_EQ(audio::__music_map.at("m").volume, 64);
    EXPECT_EQ(run("lockaudio() lockaudio()"), 0);
    EXPECT_TRUE(audio::__lock);
    EXPECT_EQ(eval("sfx('s')"), "0");  // works inside the span
    EXPECT_EQ(run("unlockaudio() unlockaudio()"), 0);
    EXPECT_FALSE(audio::__lock);
}

TEST_F(AudioBindings, PlayingAndChannelNarrowing) {
    ASSERT_EQ(eval("newsfx(WAV, 's')"), "s");
    ASSERT_EQ(eval("newmus(WAV, 'm')"), "m");
    // Each case holds a call and the first value it returns; 255 means no channel was used.
    // Channel numbers wrap as a byte. 261 gives 5 and 271 gives 15. 200 and 255 read as negative
    // and let the mixer pick a channel, here 0. 16, 127 and 300 (44) are past channel 15. Volume 0
    // or speed 0 also give 255.
    struct Case {
        const char* call;
        const char* result;
    };
    // Each call on an idle mixer.
    const Case cases[] = {
        {"sfx('s')", "0"},          {"sfx('s', nil)", "0"},      {"sfx('s', 200)", "0"},  // -56 picks
        {"sfx('s', 255)", "0"},     {"sfx('s', 256)", "0"},      {"sfx('s', 261)", "5"},
        {"sfx('s', 3.9)", "3"},     {"sfx('s', '7')", "7"},      {"sfx('s', {})", "0"},
        {"sfx('s', 16)", "255"},    {"sfx('s', 127)", "255"},    {"sfx()", "255"},
        {"sfx('s', 2, 0)", "255"},  {"sfx('s', 2, 1, 0, 0)", "255"},
        {"music('m')", "0"},        {"music('m', nil)", "0"},    {"music('m', 300)", "255"},  // 44
        {"music('m', 9, true)", "9"}, {"music('', 4)", "4"},     {"music('x')", "255"},
        {"nxtmusic('m')", "0"},     {"nxtmusic('m', nil)", "0"}, {"nxtmusic('m', 16)", "255"},
        {"nxtmusic('m', 271)", "15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Channels are cleared before each case, so a channel picked by one case is idle again for
        // the next.
        for (audio::play_t& p : audio::__channels) p = audio::play_t{};
        EXPECT_EQ(eval(c.call), c.result);
    }
    // Full sfx form by argument count.
    for (audio::play_t& p : audio::__channels) p = audio::play_t{};
    // Volume 0.5 gives 64; pan and speed keep their defaults of 0 and 65536, which is 1.0 in 16.16
    // fixed point.
    EXPECT_EQ(eval("sfx('s', 1, 0.5)"), "1");
    EXPECT_EQ(ch[1].volume, 64);
    EXPECT_EQ(ch[1].pan, 0);
    EXPECT_EQ(ch[1].speed, 65536u);
    // Volume 2 is clamped to 128, and pan -1 maps to -127.
    EXPECT_EQ(eval("sfx('s', 1, 2, -1)"), "1");
    EXPECT_EQ(ch[1].volume, 128);
    EXPECT_EQ(ch[1].pan, -127);
    // Pan 0.5 maps to 0.5 x 127 = 63.5, stored as 63. Speed 0.5 becomes 32768.
    EXPECT_EQ(eval("sfx('s', 1, 1, 0.5, 0.5, 'ignored')"), "1");
    EXPECT_EQ(ch[1].speed, 32768u);
    EXPECT_EQ(ch[1].pan, 63);

    // music: loop, fade, sync (255 reads as -1: the channel's own position) and offset.
    EXPECT_EQ(eval("music('m', 0, 1, 0, -2, 0.05)"), "0");
    EXPECT_TRUE(ch[0].loop);  // any value but nil and false is true
    // The 0.05 s offset is 0.05 x 44100 = 2205 frames, stored with the frame count in the upper 32
    // bits.
    EXPECT_EQ(ch[0].pos, u64{2205} << 32);
    EXPECT_EQ(eval("music('m', 0, false, 0, 255, 0.01)"), "0");
    // A sync of -1 adds the 0.01 s offset (441 frames) to the position the channel already had:
    // 2205 + 441.
    EXPECT_EQ(ch[0].pos, u64{2205 + 441} << 32);
    EXPECT_FALSE(ch[0].loop);
    EXPECT_EQ(eval("music('m', 0, false, 1.5)"), "0");
    EXPECT_EQ(ch[0].fade_ms, 1500u);
    // music() stops music everywhere and returns nothing.
    EXPECT_EQ(eval("#{music()}"), "0");
    EXPECT_FALSE(ch[0].music);
    // nxtmusic with nil targets channel 0, which now plays music.
    EXPECT_EQ(eval("music('m', 0)"), "0");
    // A nil channel sends the queued track to channel 0. next points at the registry entry itself,
    // and the third argument sets loop.
    EXPECT_EQ(eval("nxtmusic('m', nil, true)"), "0");
    EXPECT_EQ(ch[0].next, &audio::__music_map.at("m"));
    EXPECT_TRUE(ch[0].loop);
}

TEST_F(AudioBindings, ChnlfxAndChnlprog) {
    // The string entry 'x' counts as channel 0, so channels 0, 1 and 3 change and channel 2 does
    // not.
    EXPECT_EQ(run("chnlfx({1, 'x', 3}, 'pan', -1)"), 0);
    EXPECT_EQ(ch[0].pan, -127);
    EXPECT_EQ(ch[1].pan, -127);
    EXPECT_EQ(ch[2].pan, 0);
    EXPECT_EQ(ch[3].pan, -127);
    // 2.7 truncates to channel 2, and the string '4' is channel 4.
    EXPECT_EQ(run("chnlfx(2.7, 'volume', 0.5) chnlfx('4', 'speed', 0.5)"), 0);
    EXPECT_EQ(ch[2].volume, 64);
    EXPECT_EQ(ch[4].speed, 32768u);
    // Entries are read through the table's metatable.
    EXPECT_EQ(run("local t = setmetatable({}, {__index = function(_, i) return i + 4 end}) "
                  "t[1] = 6 t[2] = 7 chnlfx(t, 'volume', 0.25)"),
              0);
    EXPECT_EQ(ch[6].volume, 32);
    EXPECT_EQ(ch[7].volume, 32);
    // Channel 20 and an empty list touch nothing and raise no error, even with a bogus parameter,
    // so no channel reaches volume 128.
    EXPECT_EQ(run("chnlfx(20, 'volume', 1) chnlfx({}, 'bogus', 1)"), 0);
    for (int i = 0; i < 16; ++i) EXPECT_NE(ch[i].volume, 128) << i;
    std::vector<std::string> log;
    int status = 0;
    // With a real channel, a bogus parameter raises an error that stops the rest of the chunk, so
    // R is never assigned.
    log = logged([&] { status = lua::do_lua("chnlfx(0, 'bogus', 1) R = 'went on'"); });
    EXPECT_NE(status, 0);
    EXPECT_EQ(global("R"), "nil");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind("ERR bogus is not a valid parameter for chnlfx.", 0), 0u) << log[0];
    // Parameter names are case-sensitive: 'Volume' is rejected and channel 5 keeps volume 0.
    EXPECT_EQ(run("chnlfx({5}, 'Volume', 1)"), 2);
    EXPECT_EQ(ch[5].volume, 0);

    ASSERT_EQ(eval("newsfx(WAV, 's')"), "s");
    // An out-of-range channel and an idle channel both report 0.
    EXPECT_EQ(eval("chnlprog(20)"), "0");
    EXPECT_EQ(eval("chnlprog(0)"), "0");
    EXPECT_EQ(eval("sfx('s', 0)"), "0");
    // 2205 frames at 44100 Hz is 0.05 s of progress.
    ch[0].pos = u64{2205} << 32;
    EXPECT_EQ(eval("chnlprog(0)"), "0.05");
    // 0.9 truncates to channel 0.
    EXPECT_EQ(eval("chnlprog(0.9)"), "0.05");
}

}  // namespace

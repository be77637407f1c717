// Starting and steering playback: channel choice, sound effects, music with offset, sync and
// fade, the queued next track, channel settings, progress and the global volumes.
#include <gtest/gtest.h>

#include "audio/audio_fixture.h"
#include "core/fresh.h"

using namespace bramo;
using test::logged;
using test::sound;

namespace {

class Playback : public test::AudioEnv {
protected:
    // Registers a sound held by the test under a name (the registry keeps a copy of the record).
    static audio::sample_t* add(std::unordered_map<std::string, audio::sample_t>& map, const std::string& name,
                                const sound& s) {
        return &(map[name] = s.s);
    }
    void TearDown() override {
        // The data belongs to the test's sounds, not to the registries.
        for (auto* map : {&audio::__sfx_map, &audio::__music_map})
            for (auto& [n, s] : *map) s.data = nullptr;
        test::AudioEnv::TearDown();
    }
    audio::play_t* ch = audio::__channels;
};

TEST_F(Playback, ChannelChoice) {
    sound s = sound::constant(100, 1, 1);
    sound m = sound::constant(100, 1, 1);
    add(audio::__sfx_map, "s", s);
    audio::sample_t* music = add(audio::__music_map, "m", m);
    // Idle mixer: 0, then 1; a third while both play: 2.
    EXPECT_EQ(audio::sfx("s", -1), 0);
    EXPECT_EQ(audio::sfx("s", -1), 1);
    EXPECT_EQ(audio::sfx("s", -5), 2);
    // An explicit channel is taken whatever it plays; 16 or more starts nothing.
    EXPECT_EQ(audio::sfx("s", 7), 7);
    EXPECT_EQ(audio::sfx("s", 16), 255);
    EXPECT_EQ(audio::sfx("s", 127), 255);

    // Sixteen effects: the one closest to its end goes, the lowest on a tie; a paused one counts
    // as busy.
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(audio::sfx("s", static_cast<i8>(i)), i);
        ch[i].pos = u64{10} << 32;
    }
    ch[9].pos = u64{90} << 32;
    ch[12].pos = u64{90} << 32;
    ch[12].speed = 0;
    EXPECT_EQ(audio::sfx("s", -1), 9);
    // A music channel without a current track is taken before any effect is cut.
    ch[4] = {.music = true, .speed = 65536};
    EXPECT_EQ(audio::sfx("s", -1), 4);
    EXPECT_FALSE(ch[4].music);
    // Sixteen music channels each with a track: nothing.
    for (int i = 0; i < 16; ++i) ch[i] = {.sample = music, .music = true, .speed = 65536};
    i8 chan = -1;
    EXPECT_EQ(audio::_find_channel(&chan), nullptr);
    EXPECT_EQ(chan, 16);
    EXPECT_EQ(audio::sfx("s", -1), 255);
    EXPECT_TRUE(ch[0].music);
}

TEST_F(Playback, SoundEffectForms) {
    sound s = sound::constant(100, 1, 1);
    audio::sample_t* e = add(audio::__sfx_map, "s", s);
    sound m = sound::constant(100, 1, 1);
    audio::sample_t* mus = add(audio::__music_map, "m", m);
    // An effect on a music channel makes it an effect channel; its queue no longer applies.
    ch[3] = {.sample = mus, .music = true, .pos = 5, .speed = 1, .pan = 9, .volume = 9, .loop = true, .next = mus};
    EXPECT_EQ(audio::sfx("s", 3), 3);
    EXPECT_EQ(ch[3].sample, e);
    EXPECT_FALSE(ch[3].music);
    EXPECT_EQ(ch[3].pos, 0u);
    EXPECT_EQ(ch[3].speed, 65536u);
    EXPECT_EQ(ch[3].pan, 0);
    EXPECT_EQ(ch[3].volume, 128);

    struct Case {
        double volume, pan, speed;
        u8 result;
        u8 stored_volume;
        i8 stored_pan;
        u32 stored_speed;
    };
    const Case cases[] = {
        {1, 0, 1, 0, 128, 0, 65536},          {2, 0, 1, 0, 128, 0, 65536},
        {0.5, -0.5, 0.5, 0, 64, -63, 32768},  {0.999, 5, 1e12, 0, 127, 127, 65535u * 65536u},
        {0.25, NAN, 2, 0, 32, 0, 131072},     {0, 0, 1, 255, 0, 0, 0},
        {-1, 0, 1, 255, 0, 0, 0},             {1, 0, 0, 255, 0, 0, 0},
        {NAN, 0, 1, 255, 0, 0, 0},            {1, 0, NAN, 255, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan << " " << c.speed);
        ch[0] = {};
        EXPECT_EQ(audio::sfx("s", 0, c.volume, c.pan, c.speed), c.result);
        if (c.result == 255) {
            EXPECT_EQ(ch[0].sample, nullptr);
            continue;
        }
        EXPECT_EQ(ch[0].volume, c.stored_volume);
        EXPECT_EQ(ch[0].pan, c.stored_pan);
        EXPECT_EQ(ch[0].speed, c.stored_speed);
    }
    const auto log = logged([] {
        EXPECT_EQ(audio::sfx("x", -1), 255);
        EXPECT_EQ(audio::sfx("x", -1, 1, 0, 1), 255);
        EXPECT_EQ(audio::sfx("x", -1, 0, 0, 1), 255);  // refused before the lookup: no message
        EXPECT_EQ(audio::music("y", -1, false, 0, -2, 0), 255);
    });
    EXPECT_EQ(log, (std::vector<std::string>{" !! Tried to play inexistant sfx 'x'.",
                                              " !! Tried to play inexistant sfx 'x'.",
                                              " !! Tried to play inexistant music 'y'."}));
}

TEST_F(Playback, MusicOffsetsAndSync) {
    sound a = sound::constant(441000, 1, 1);  // 10 s
    sound b = sound::constant(600, 1, 1);
    sound z(std::vector<std::pair<int, int>>{}, 0, 0);
    audio::sample_t* ta = add(audio::__music_map, "a", a);
    audio::sample_t* tb = add(audio::__music_map, "b", b);
    add(audio::__music_map, "z", z);

    // Offset without sync, on a channel that played an effect: settings reset.
    ch[2] = {.pos = 77, .speed = 5, .pan = 3, .volume = 4};
    EXPECT_EQ(audio::music("a", 2, true, 0, -2, 2.5), 2);
    EXPECT_EQ(ch[2].pos, u64{110250} << 32);
    EXPECT_EQ(ch[2].sample, ta);
    EXPECT_TRUE(ch[2].music);
    EXPECT_TRUE(ch[2].loop);
    EXPECT_EQ(ch[2].speed, 65536u);
    EXPECT_EQ(ch[2].volume, 128);

    // Sync with another channel's position (its incoming side while it crossfades).
    ch[0] = {.sample = ta, .music = true, .pos = (u64{143325} << 32) + 7, .speed = 65536, .volume = 128};
    EXPECT_EQ(audio::music("a", 1, false, 0, 0, 0), 1);
    EXPECT_EQ(ch[1].pos, (u64{143325} << 32) + 7);
    ch[0].fade_ms = 100;
    ch[0].fade_pos = u64{50} << 32;
    EXPECT_EQ(audio::music("b", 1, false, 0, 0, 0), 1);
    EXPECT_EQ(ch[1].pos, u64{50} << 32);
    ch[0].fade_ms = 0;
    // Sync -1: the channel's own position, modulo the new track's length, offset added.
    ch[0].pos = u64{1000} << 32;
    EXPECT_EQ(audio::music("b", 0, false, 0, -1, 0), 0);
    EXPECT_EQ(ch[0].pos, u64{400} << 32);
    EXPECT_EQ(ch[0].sample, tb);
    EXPECT_EQ(audio::music("b", 0, false, 0, -1, 1000.0 / 44100), 0);
    EXPECT_EQ(ch[0].pos, u64{200} << 32);

    // Offsets past the end are not wrapped without sync; the mixer ends the track at once.
    EXPECT_EQ(audio::music("b", 5, false, 0, -2, 1e300), 5);
    EXPECT_EQ(ch[5].pos, ~u64{0});
    EXPECT_EQ(audio::music("b", 6, false, 0, -2, NAN), 6);
    EXPECT_EQ(ch[6].pos, 0u);
    // A track without frames, synced: starts at the offset and ends at once.
    EXPECT_EQ(audio::music("z", 7, false, 0, -1, 3), 7);
    EXPECT_EQ(audio::music("z", 8, true, 0, 0, 0), 8);
    test::mix(2);
    EXPECT_FALSE(ch[5].music);
    EXPECT_FALSE(ch[7].music);
    EXPECT_TRUE(ch[8].music);  // looping, silently
}

TEST_F(Playback, MusicFadesAndStops) {
    sound a = sound::constant(44100, 1, 1);
    sound b = sound::constant(44100, 1, 1);
    sound s = sound::constant(100, 1, 1);
    audio::sample_t* ta = add(audio::__music_map, "a", a);
    audio::sample_t* tb = add(audio::__music_map, "b", b);
    add(audio::__sfx_map, "s", s);
    EXPECT_EQ(audio::music("a", 0, false, 0, -2, 0), 0);
    ch[0].pos = u64{300} << 32;
    ch[0].speed = 40000;  // a music channel keeps its settings
    EXPECT_EQ(audio::music("b", 0, true, 2, -2, 0), 0);
    EXPECT_EQ(ch[0].sample, ta);
    EXPECT_EQ(ch[0].pos, u64{300} << 32);
    EXPECT_EQ(ch[0].fade_sample, tb);
    EXPECT_EQ(ch[0].fade_ms, 2000u);
    EXPECT_EQ(ch[0].fade_start, test::fake_clock::now_ms);
    EXPECT_EQ(ch[0].speed, 40000u);
    // Fade lengths round halves away from zero; negative and NaN are no fade.
    const std::pair<double, u32> fades[] = {{0.0015, 2}, {0.0014, 1}, {-1, 0}, {NAN, 0}, {1e20, 4294967295u}};
    for (const auto& [f, ms] : fades) EXPECT_EQ(audio::_fade_ms(f), ms) << f;
    // Music over an effect with a fade: the effect is cut, the track fades in from silence.
    ASSERT_EQ(audio::sfx("s", 4), 4);
    EXPECT_EQ(audio::music("b", 4, false, 1, -2, 0), 4);
    EXPECT_EQ(ch[4].sample, nullptr);
    EXPECT_EQ(ch[4].fade_sample, tb);
    EXPECT_EQ(audio::chnl_prog(4), 0);  // the incoming side at its start
    // An empty name silences a channel but keeps it a music channel.
    EXPECT_EQ(audio::music("", 2, false, 0, -2, 0), 2);
    EXPECT_TRUE(ch[2].music);
    EXPECT_EQ(ch[2].sample, nullptr);
    // music() returns every music channel to idle and leaves effects alone.
    ASSERT_EQ(audio::sfx("s", 9), 9);
    audio::music();
    for (int i = 0; i < 16; ++i) {
        EXPECT_FALSE(ch[i].music) << i;
        if (i != 9) {
            EXPECT_EQ(ch[i].sample, nullptr) << i;
        }
    }
    EXPECT_NE(ch[9].sample, nullptr);
}

TEST_F(Playback, NextTrack) {
    sound a = sound::constant(100, 1, 1);
    sound b = sound::constant(100, 1, 1);
    audio::sample_t* ta = add(audio::__music_map, "a", a);
    audio::sample_t* tb = add(audio::__music_map, "b", b);
    const auto log = logged([] { EXPECT_EQ(audio::nxtmusic("a", 16, false), 255); });
    EXPECT_EQ(log, (std::vector<std::string>{" !! nxtmusic call failed: 16 is not a valid channel."}));
    // No music anywhere: starts at once, once through, whatever the loop argument.
    EXPECT_EQ(audio::nxtmusic("a", -1, true), 0);
    EXPECT_EQ(ch[0].sample, ta);
    EXPECT_FALSE(ch[0].loop);
    EXPECT_EQ(ch[0].next, nullptr);
    // Queued on the first music channel.
    EXPECT_EQ(audio::nxtmusic("b", -1, true), 0);
    EXPECT_EQ(ch[0].next, tb);
    EXPECT_TRUE(ch[0].loop);
    EXPECT_EQ(ch[0].sample, ta);
    // A channel that is not a music channel starts it at once.
    EXPECT_EQ(audio::nxtmusic("b", 3, true), 3);
    EXPECT_EQ(ch[3].sample, tb);
    EXPECT_FALSE(ch[3].loop);
    // A silenced music channel holds the queue; nothing current ends, so it never starts.
    EXPECT_EQ(audio::music("", 2, false, 0, -2, 0), 2);
    EXPECT_EQ(audio::nxtmusic("a", 2, false), 2);
    test::mix(300);
    EXPECT_EQ(ch[2].sample, nullptr);
    EXPECT_EQ(ch[2].next, ta);
    EXPECT_EQ(logged([] { EXPECT_EQ(audio::nxtmusic("zz", 2, false), 255); }),
              (std::vector<std::string>{" !! Tried to play inexistant music 'zz'."}));
}

TEST_F(Playback, ChannelSettings) {
    struct Case {
        double x;
        u32 speed;
        u8 volume;
        i8 pan;
    };
    const Case cases[] = {
        {0.5, 32768, 64, 63},      {-0.5, 0, 0, -63},           {0.999, 65470, 127, 126},
        {1, 65536, 128, 127},      {2, 131072, 128, 127},       {-2, 0, 0, -127},
        {NAN, 0, 0, 0},            {1e12, 65535u * 65536u, 128, 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        audio::chnl_speed(5, c.x);
        audio::chnl_volume(5, c.x);
        audio::chnl_pan(5, c.x);
        EXPECT_EQ(ch[5].speed, c.speed);
        EXPECT_EQ(ch[5].volume, c.volume);
        EXPECT_EQ(ch[5].pan, c.pan);
    }
    // Lists: every channel in range, the others skipped; out of range alone is ignored.
    audio::chnl_pan(std::vector<int>{1, 0, 3, 16, -1, 1 << 30}, -1);
    EXPECT_EQ(ch[0].pan, -127);
    EXPECT_EQ(ch[1].pan, -127);
    EXPECT_EQ(ch[2].pan, 0);
    EXPECT_EQ(ch[3].pan, -127);
    audio::chnl_volume(20, 0.5);
    audio::chnl_volume(-1, 0.5);
    for (int i = 0; i < 16; ++i) EXPECT_NE(ch[i].volume, 64) << i;

    // Global volumes.
    EXPECT_EQ(audio::sfxvol(), 1.0);
    audio::sfxvol(0.5);
    audio::musvol(-3);
    EXPECT_EQ(audio::__sfx_volume, 64);
    EXPECT_EQ(audio::sfxvol(), 0.5);
    EXPECT_EQ(audio::musvol(), 0.0);
}

TEST_F(Playback, Progress) {
    sound s = sound::constant(88200, 1, 1, 44100);
    sound z(std::vector<std::pair<int, int>>{}, 0, 0);
    add(audio::__sfx_map, "s", s);
    add(audio::__sfx_map, "z", z);
    EXPECT_EQ(audio::chnl_prog(0), 0);   // idle
    EXPECT_EQ(audio::chnl_prog(16), 0);  // out of range
    EXPECT_EQ(audio::chnl_prog(-1), 0);
    ASSERT_EQ(audio::sfx("s", 0), 0);
    EXPECT_EQ(audio::chnl_prog(0), 0);
    // No buffer has mixed the sound yet: it reads where it starts.
    test::fake_clock::now_ms += 20;
    EXPECT_EQ(audio::chnl_prog(0), 0);
    ch[0].pos = u64{44100} << 32;
    EXPECT_DOUBLE_EQ(audio::chnl_prog(0), 1.0);
    // A buffer (2048 frames, 46.4 ms at 44100 Hz) moves the position to its end at once; the
    // reading follows it as it plays, at the speed it was mixed at, and stops at its end.
    const double buffer = 2048 / 44100.0;
    test::mix(2048);
    EXPECT_NEAR(audio::chnl_prog(0), 1.0, 1e-9);
    test::fake_clock::now_ms += 20;
    EXPECT_NEAR(audio::chnl_prog(0), 1.02, 1e-9);
    // A new speed is mixed from the next buffer on, and shows from there: no step at the change.
    audio::chnl_speed(0, 2);
    EXPECT_NEAR(audio::chnl_prog(0), 1.02, 1e-9);
    test::fake_clock::now_ms += 230;
    EXPECT_NEAR(audio::chnl_prog(0), 1.0 + buffer, 1e-9);
    test::mix(2048);
    EXPECT_NEAR(audio::chnl_prog(0), 1.0 + buffer, 1e-9);
    test::fake_clock::now_ms += 20;
    EXPECT_NEAR(audio::chnl_prog(0), 1.0 + buffer + 0.04, 1e-9);
    audio::chnl_speed(0, 1);
    EXPECT_NEAR(audio::chnl_prog(0), 1.0 + buffer + 0.04, 1e-9);
    // Paused: the buffer already mixed plays to its end, then the reading holds.
    audio::chnl_speed(0, 0);
    EXPECT_NEAR(audio::chnl_prog(0), 1.0 + buffer + 0.04, 1e-9);
    test::fake_clock::now_ms += 100;
    EXPECT_NEAR(audio::chnl_prog(0), 1.0 + 3 * buffer, 1e-9);
    test::mix(2048);
    EXPECT_NEAR(audio::chnl_prog(0), 1.0 + 3 * buffer, 1e-9);
    test::fake_clock::now_ms += 1000;
    EXPECT_NEAR(audio::chnl_prog(0), 1.0 + 3 * buffer, 1e-9);
    // A sound without a rate has no progress.
    ASSERT_EQ(audio::sfx("z", 1), 1);
    EXPECT_EQ(audio::chnl_prog(1), 0);
}

// The engine clock restarts at 0 after a window's start-up animation, on run() and on reset(),
// while the mixer's latest buffer was taken on the old clock. A sound started right after the
// restart reads from 0 up in every frame until the mixer's next buffer, never more than a buffer
// ahead, and from that buffer on as it plays; one that the latest buffer mixed before the restart
// follows that buffer to its end.
TEST_F(Playback, ProgressAcrossClockRestart) {
    struct restart_case {
        const char* what;
        u32 clock_ms;   // how long the old clock ran
        u32 buffer_ms;  // how long before the restart the latest buffer began
        bool music;
        double speed;
    };
    const restart_case cases[] = {
        {"start-up animation, music in the first frame", 4000, 10, true, 1},
        {"run() after a long game", 3600000, 40, false, 1},
        {"restart as a buffer begins", 4000, 0, false, 2},
        {"restart soon after another one", 20, 5, true, 1},
    };
    const double buffer = 2048 / 44100.0;  // seconds of one mixer buffer at the device's rate
    sound s = sound::constant(441000, 1, 1, 44100);
    add(audio::__sfx_map, "s", s);
    add(audio::__music_map, "m", s);
    for (const restart_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (audio::play_t& p : audio::__channels) p = audio::play_t{};
        test::fake_clock::install(5000);
        time::reset_time();
        test::fake_clock::now_ms += c.clock_ms - c.buffer_ms;
        ASSERT_EQ(audio::sfx("s", 1, 1, 0, c.speed), 1);
        test::mix(2048);
        test::fake_clock::now_ms += c.buffer_ms;
        time::reset_time();
        const u8 chan = c.music ? audio::music("m", -1, true, 0, -2, 0) : audio::sfx("s", -1, 1, 0, c.speed);
        ASSERT_EQ(chan, 0);
        if (c.music) audio::chnl_speed(0, c.speed);
        // Frames of 16 ms until well past the point where the next buffer was due.
        double last = 0;
        for (int frame = 0; frame < 6; ++frame) {
            const double prog = audio::chnl_prog(0);
            EXPECT_GE(prog, last) << "frame " << frame;
            EXPECT_LE(prog, c.speed * buffer + 1e-9) << "frame " << frame;
            last = prog;
            const double mixed_ms = c.buffer_ms + 16.0 * frame;
            EXPECT_NEAR(audio::chnl_prog(1), c.speed * std::min(mixed_ms / 1000, buffer), 1e-9) << "frame " << frame;
            test::fake_clock::now_ms += 16;
        }
        // The next buffer plays the sound's first 2048 frames at this speed; the progress follows
        // it from 0 by the speed a second, to its end.
        test::mix(2048);
        EXPECT_NEAR(audio::chnl_prog(0), 0, 1e-9);
        test::fake_clock::now_ms += 16;
        EXPECT_NEAR(audio::chnl_prog(0), c.speed * 0.016, 1e-9);
        test::fake_clock::now_ms += 40;
        EXPECT_NEAR(audio::chnl_prog(0), c.speed * buffer, 1e-9);
    }
}

// The reading follows the latest buffer as it plays, from where the buffer began to where the
// mixer left the position: it never passes the end of its sound, lies before a loop point until
// the buffer reaches it, and a speed set in between shows only from the next buffer.
TEST_F(Playback, ProgressFollowsTheBuffer) {
    struct step {
        u32 ms;          // the clock moves on by this much, then
        double speed;    // this speed is set (none when negative),
        bool mix;        // the next buffer is mixed when asked,
        double expect;   // and the channel reads this
    };
    struct progress_case {
        const char* what;
        bool music, loop, queued;
        int frames;  // length of the sound at 44100 Hz (and of the queued one)
        double speed;
        int start;   // the frame at which the latest buffer begins
        std::vector<step> steps;
    };
    constexpr double rate = 44100;
    const double buffer = 2048 / rate;
    const progress_case cases[] = {
        {"a looping track read across its loop point", true, true, false, 44100, 1, 44100 - 2148,
         {{0, -1, false, 41952 / rate},
          {30, -1, false, 41952 / rate + 0.03},
          {30, -1, false, 44000 / rate},  // where the buffer ends
          {0, -1, true, 44000 / rate},    // the next one loops 100 frames in
          {10, -1, false, 44000 / rate + 0.01 - 1},
          {40, -1, false, 1948 / rate}}},
        {"a sound at speed 10 read past its end", false, false, false, 44100, 10, 44100 - 20580,
         {{0, -1, false, 23520 / rate},
          {40, -1, false, 23520 / rate + 0.4},
          {60, -1, false, 44000 / rate},
          {1000, -1, false, 44000 / rate},
          {0, -1, true, 0}}},  // the next buffer ends it: idle
        {"a speed lowered between two readings within one buffer", false, false, false, 441000, 2, 44100,
         {{0, -1, false, 1.0},
          {20, -1, false, 1.04},
          {0, 1, false, 1.04},
          {0, 0.5, false, 1.04},
          {40, -1, false, 1 + 2 * buffer},
          {0, -1, true, 1 + 2 * buffer},
          {20, -1, false, 1 + 2 * buffer + 0.01}}},
        {"a track with a queued one read past its end", true, true, true, 44100, 1, 44100 - 2148,
         {{0, -1, false, 41952 / rate},
          {60, -1, false, 44000 / rate},
          {0, -1, true, 0},  // the queued track, before the buffer reaches its start
          {10, -1, false, 0.01 - 100 / rate},
          {40, -1, false, 1948 / rate}}},
    };
    for (const progress_case& c : cases) {
        SCOPED_TRACE(c.what);
        sound track = sound::constant(c.frames, 1, 1);
        sound queued = sound::constant(c.frames, 1, 1);
        for (audio::play_t& p : audio::__channels) p = audio::play_t{};
        ch[0] = {.sample = &track.s,
                 .music = c.music,
                 .pos = static_cast<u64>(c.start) << 32,
                 .speed = audio::_speed_fixed(c.speed),
                 .volume = 128,
                 .loop = c.loop,
                 .next = c.queued ? &queued.s : nullptr};
        test::mix(2048);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const step& st = c.steps[i];
            test::fake_clock::now_ms += st.ms;
            if (st.speed >= 0) audio::chnl_speed(0, st.speed);
            if (st.mix) test::mix(2048);
            const double prog = audio::chnl_prog(0);
            EXPECT_NEAR(prog, st.expect, 1e-9) << "step " << i;
            EXPECT_LE(prog, c.frames / rate) << "step " << i;
        }
    }
}

TEST_F(Playback, StopAndResetLeaveNoTrackBehind) {
    sound a = sound::constant(100, 1, 1);
    audio::sample_t* ta = add(audio::__music_map, "a", a);
    for (int i = 0; i < 16; ++i)
        ch[i] = {.sample = ta, .music = i % 2 == 0, .speed = 7, .pan = 5, .fade_sample = ta, .next = ta};
    audio::stop_audio();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ch[i].sample, nullptr);
        EXPECT_FALSE(ch[i].music);
        EXPECT_EQ(ch[i].fade_sample, nullptr);
        EXPECT_EQ(ch[i].next, nullptr);
        EXPECT_EQ(ch[i].speed, 7u);  // settings stay
    }
    EXPECT_EQ(audio::__music_map.size(), 1u);  // loaded sounds stay
}

}  // namespace

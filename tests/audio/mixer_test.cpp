// The mixer called directly on channels set up in memory: gain, pan and soft clip, lengths and
// speeds, the end rules of music and the timed crossfade.
#include <gtest/gtest.h>

#include "audio/audio_fixture.h"

using namespace bramo;
using test::mix;
using test::sound;
using Frames = std::vector<std::pair<int, int>>;

namespace {

class Mixer : public test::AudioEnv {};

audio::play_t& sfx_on(int ch, sound& s, u8 volume = 128, i8 pan = 0, u32 speed = 65536) {
    audio::play_t& p = audio::__channels[ch];
    p = audio::play_t{};
    p.sample = &s.s;
    p.volume = volume;
    p.pan = pan;
    p.speed = speed;
    return p;
}

audio::play_t& music_on(int ch, sound* s) {
    audio::play_t& p = audio::__channels[ch];
    p = audio::play_t{};
    p.music = true;
    p.sample = s ? &s->s : nullptr;
    p.volume = 128;
    return p;
}

TEST(SoftClip, FollowsTheCurveAndIsOdd) {
    const std::pair<int, int> cases[] = {
        {0, 0},           {1000, 1000},     {28672, 28672},   {28673, 28673}, {32767, 30720},
        {65536, 32359},   {524288, 32735},  {524272, 32735},  {-32768, -30720},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(audio::_soft_clip(in), out) << in;
    for (int v = 0; v <= 600000; v += 997) EXPECT_EQ(audio::_soft_clip(-v), -audio::_soft_clip(v)) << v;
}

TEST_F(Mixer, GainAndPanOfOneFrame) {
    struct Case {
        int value;
        u8 sound_volume, channel_volume, global;
        i8 pan;
        int left, right;
    };
    const Case cases[] = {
        {1000, 128, 128, 128, 0, 1000, 1000},   // unity
        {1000, 128, 64, 128, 0, 500, 500},      // 1000 x 64 x 128 >> 14
        {1000, 128, 200, 128, 0, 1000, 1000},   // 128 or more is unity
        {1000, 128, 128, 64, 0, 500, 500},      // global volume
        {1000, 64, 128, 128, 0, 500, 500},      // the sound's own volume
        {1000, 128, 128, 128, -127, 1000, 0},   // right side silent
        {1000, 128, 128, 128, 127, 0, 1000},    // left side silent
        {1000, 128, 128, 128, -64, 1000, 492},  // 1000 x 63 >> 7
        {-1001, 128, 64, 128, 0, -501, -501},   // shifts round toward minus infinity
        {-1000, 128, 128, 128, 1, -985, -1000}, // -1000 x 126 >> 7 = -984.4, rounded down
        {32767, 128, 128, 128, 0, 30720, 30720},
        {-32768, 128, 128, 128, 0, -30720, -30720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        sound s({{c.value, c.value}});
        s.s.volume = c.sound_volume;
        audio::__sfx_volume = c.global;
        sfx_on(0, s, c.channel_volume, c.pan);
        // Through the whole callback...
        const Frames out = mix(1);
        // ...and through the one-frame step, before the soft clip.
        sfx_on(0, s, c.channel_volume, c.pan);
        int l = 0, r = 0;
        audio::_add_sfx_value(&audio::__channels[0], &l, &r);
        EXPECT_EQ(out[0], std::make_pair(c.left, c.right));
        EXPECT_EQ(std::make_pair(audio::_soft_clip(l), audio::_soft_clip(r)), out[0]);
    }
}

TEST_F(Mixer, SixteenFullScaleChannelsStayInRange) {
    sound hi({{32767, -32768}});
    for (int ch = 0; ch < audio::CHANNELS; ++ch) sfx_on(ch, hi);
    // 16 x 32767 = 524272 and 16 x -32768 = -524288.
    EXPECT_EQ(mix(1)[0], std::make_pair(32735, -32735));
}

TEST_F(Mixer, AThreeFrameSoundLastsThreeOutputFrames) {
    sound s({{1, -1}, {2, -2}, {3, -3}});
    sfx_on(5, s);
    EXPECT_EQ(mix(5), (Frames{{1, -1}, {2, -2}, {3, -3}, {0, 0}, {0, 0}}));
    EXPECT_EQ(audio::__channels[5].sample, nullptr);
}

TEST_F(Mixer, StepsAndSpeeds) {
    // A 22050 Hz sound on a 44100 Hz device: every frame twice.
    sound half({{1, 1}, {2, 2}, {3, 3}}, 32768);
    sfx_on(0, half);
    EXPECT_EQ(mix(7), (Frames{{1, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 3}, {3, 3}, {0, 0}}));
    // The same through half speed.
    sound s({{1, 1}, {2, 2}, {3, 3}});
    sfx_on(0, s, 128, 0, 32768);
    EXPECT_EQ(mix(7), (Frames{{1, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 3}, {3, 3}, {0, 0}}));
    // Double speed skips every other frame.
    sound four({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    sfx_on(0, four, 128, 0, 131072);
    EXPECT_EQ(mix(3), (Frames{{1, 1}, {3, 3}, {0, 0}}));
    // Speed 0: skipped, its position kept.
    audio::play_t& p = sfx_on(0, s, 128, 0, 0);
    p.pos = u64{1} << 32;
    EXPECT_EQ(mix(2), (Frames{{0, 0}, {0, 0}}));
    EXPECT_EQ(p.pos, u64{1} << 32);
    EXPECT_EQ(p.sample, &s.s);
}

TEST_F(Mixer, APositionPastTheEndOrASoundWithoutFramesIsSilentAndEnds) {
    sound s({{5, 5}});
    audio::play_t& p = sfx_on(0, s);
    p.pos = u64{7} << 32;
    EXPECT_EQ(mix(1)[0], std::make_pair(0, 0));
    EXPECT_EQ(p.sample, nullptr);

    sound empty(Frames{});
    empty.s.freq = 0;
    empty.s.step = 0;
    sfx_on(1, empty);
    audio::play_t& m = music_on(2, &empty);
    m.loop = true;
    EXPECT_EQ(mix(4), (Frames(4, {0, 0})));
    EXPECT_EQ(audio::__channels[1].sample, nullptr);
    EXPECT_TRUE(m.music);  // a looping track without frames stays, silently
}

TEST_F(Mixer, EndRuleAOfTheCurrentTrack) {
    // A crossfade that has just begun towards silence outputs exactly the current side.
    struct Case {
        bool next, fading, loop;
        Frames out;
        bool music_after;
        int current_after;  // 0 none, 1 A, 2 B
    };
    const Case cases[] = {
        {true, false, false, {{10, 10}, {20, 20}, {100, 100}, {200, 200}}, true, 2},
        {true, false, true, {{10, 10}, {20, 20}, {100, 100}, {200, 200}}, true, 2},
        {true, true, true, {{10, 10}, {20, 20}, {10, 10}, {20, 20}}, true, 1},
        {true, true, false, {{10, 10}, {20, 20}, {0, 0}, {0, 0}}, true, 0},
        {false, false, true, {{10, 10}, {20, 20}, {10, 10}, {20, 20}}, true, 1},
        {false, true, true, {{10, 10}, {20, 20}, {10, 10}, {20, 20}}, true, 1},
        {false, true, false, {{10, 10}, {20, 20}, {0, 0}, {0, 0}}, true, 0},
        {false, false, false, {{10, 10}, {20, 20}, {0, 0}, {0, 0}}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "next " << c.next << " fading " << c.fading << " loop " << c.loop);
        sound a({{10, 10}, {20, 20}});
        sound b({{100, 100}, {200, 200}, {300, 300}});
        audio::play_t& p = music_on(0, &a);
        p.loop = c.loop;
        p.next = c.next ? &b.s : nullptr;
        if (c.fading) {
            p.fade_ms = 1000000;
            p.fade_start = test::fake_clock::now_ms;
        }
        EXPECT_EQ(mix(4), c.out);
        EXPECT_EQ(p.music, c.music_after);
        const audio::sample_t* expect[] = {nullptr, &a.s, &b.s};
        EXPECT_EQ(p.sample, expect[c.current_after]);
    }
}

TEST_F(Mixer, EndRuleBOfTheIncomingTrack) {
    struct Case {
        bool next, loop, current;
        int fade_after;  // 0 none, 1 A (incoming), 2 B (queued)
        bool music_after;
    };
    const Case cases[] = {
        {true, false, false, 2, true},  {true, true, true, 2, true},  {false, true, false, 1, true},
        {false, false, true, 0, true},  {false, false, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "next " << c.next << " loop " << c.loop << " current " << c.current);
        sound a({{10, 10}, {20, 20}});
        sound b({{100, 100}, {200, 200}, {300, 300}});
        sound cur = sound::constant(50, 7, 7);
        audio::play_t& p = music_on(0, c.current ? &cur : nullptr);
        p.loop = c.loop;
        p.next = c.next ? &b.s : nullptr;
        p.fade_ms = 1000000;
        p.fade_start = test::fake_clock::now_ms;
        p.fade_sample = &a.s;
        mix(2);
        const audio::sample_t* expect[] = {nullptr, &a.s, &b.s};
        EXPECT_EQ(p.fade_sample, expect[c.fade_after]);
        if (c.fade_after != 0) {
            EXPECT_EQ(p.fade_pos, 0u);
        }
        EXPECT_EQ(p.music, c.music_after);
    }
}

TEST_F(Mixer, CrossfadeAtItsMidpointAndEnd) {
    sound a = sound::constant(100000, 1000, -1000);
    sound b = sound::constant(100000, 3000, 3000);
    audio::play_t& p = music_on(3, &a);
    p.fade_sample = &b.s;
    p.fade_ms = 1000;
    p.fade_start = test::fake_clock::now_ms;
    EXPECT_EQ(mix(1)[0], std::make_pair(1000, -1000));
    test::fake_clock::now_ms += 500;
    EXPECT_EQ(mix(1)[0], std::make_pair(2000, 1000));
    test::fake_clock::now_ms += 250;
    EXPECT_EQ(mix(1)[0], std::make_pair(2500, 2000));
    test::fake_clock::now_ms += 250;
    EXPECT_EQ(mix(1)[0], std::make_pair(3000, 3000));
    // The incoming track is current, its position carried over (four frames read).
    EXPECT_EQ(p.sample, &b.s);
    EXPECT_EQ(p.pos, u64{4} << 32);
    EXPECT_EQ(p.fade_ms, 0u);
    EXPECT_EQ(p.fade_sample, nullptr);
    EXPECT_TRUE(p.music);

    // Towards silence: the channel stops being a music channel once it is over.
    audio::play_t& q = music_on(4, &a);
    q.fade_ms = 1000;
    q.fade_start = test::fake_clock::now_ms;
    test::fake_clock::now_ms += 500;
    EXPECT_EQ(mix(1)[0].first, 3000 + 500);  // channel 3 plays b on, channel 4 at half of 1000
    test::fake_clock::now_ms += 500;
    mix(1);
    EXPECT_FALSE(q.music);
    EXPECT_EQ(q.sample, nullptr);
}

TEST_F(Mixer, LongBuffersMatchTheFrameByFrameSteps) {
    // The callback works channel by channel in blocks; a frame-by-frame walk with the one-frame
    // steps must give the same output.
    sound s1 = sound::constant(3000, 0, 0);
    for (size_t i = 0; i < s1.v.size(); ++i) s1.v[i] = static_cast<i16>(static_cast<int>((i * 7919) % 30000) - 15000);
    sound s2 = sound::constant(700, 4000, 100);
    sound s3 = sound::constant(50, -3000, 2000);
    auto setup = [&] {
        sfx_on(0, s1, 100, -40, 50000);
        sfx_on(1, s2, 128, 90, 65536 * 3 / 2);
        audio::play_t& m = music_on(2, &s2);
        m.loop = true;
        m.pan = 20;
        m.speed = 70000;
        audio::play_t& q = music_on(3, &s3);  // a short track, then its queued one
        q.next = &s2.s;
        q.volume = 77;
        audio::play_t& x = music_on(4, &s1);  // 30 % into a crossfade
        x.fade_sample = &s2.s;
        x.fade_ms = 100000;
        x.fade_start = test::fake_clock::now_ms - 30000;
        x.pan = -100;
        sfx_on(5, s3).pos = u64{60} << 32;    // past its end
    };
    setup();
    const Frames out = mix(1500);
    setup();
    for (size_t f = 0; f < out.size(); ++f) {
        int l = 0, r = 0;
        audio::_add_sfx_value(&audio::__channels[0], &l, &r);
        audio::_add_sfx_value(&audio::__channels[1], &l, &r);
        audio::_add_music_value(&audio::__channels[2], &l, &r);
        audio::_add_music_value(&audio::__channels[3], &l, &r);
        audio::_add_music_value(&audio::__channels[4], &l, &r);
        audio::_add_sfx_value(&audio::__channels[5], &l, &r);
        ASSERT_EQ(out[f], std::make_pair(audio::_soft_clip(l), audio::_soft_clip(r))) << f;
    }
}

}  // namespace

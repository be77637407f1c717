// Loading sounds: WAV formats and rates written by the test, MP3 files made with lame, names,
// trimming, lengths, volumes, replacing and unloading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/audio_fixture.h"
#include "core/fresh.h"
#include "storage/file.h"

using namespace bramo;
using test::logged;
using test::s16;
using test::wav_bytes;

namespace {

// Adds a helper that runs lame on a test-written WAV, and registry lookups that use at(), so a
// name that was never registered throws and fails the test.
class Load : public test::AudioEnv {
protected:
    // An MP3 made by lame from a 16-bit WAV of the given samples; extra lame options may follow.
    std::string lame(const std::string& name, int channels, int rate, const std::vector<int>& samples,
                     const std::string& options = "") {
        const std::string wav = put(name + ".wav", wav_bytes(channels, rate, 16, s16(samples)));
        const std::string mp3 = (dir_ / (name + ".mp3")).string();
        // Paths are wrapped in single quotes for the shell. A failing lame only records a failure;
        // the file is still read, and then it is empty or missing.
        const std::string cmd = "lame --quiet " + options + " '" + wav + "' '" + mp3 + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return test::read_file(mp3);
    }
    static const audio::sample_t& music_entry(const std::string& name) { return audio::__music_map.at(name); }
    static const audio::sample_t& sfx_entry(const std::string& name) { return audio::__sfx_map.at(name); }
};

// Left rises by 3 from -500 and right falls by 5 from 700. The two sides never match, so a swap or
// a mono collapse would show in the compared bytes.
std::vector<int> stereo_ramp(int frames) {
    std::vector<int> v;
    for (int i = 0; i < frames; ++i) {
        v.push_back(i * 3 - 500);
        v.push_back(-i * 5 + 700);
    }
    return v;
}

TEST_F(Load, WavFormatsAndRates) {
    // step is rate x 65536 / 44100, truncated: 48000 gives 71331.7, so 71331, and 22050 gives
    // 32768. frames 0 marks a converted case, checked against one second at 44100 Hz instead of
    // exact bytes.
    struct Case {
        int channels, rate, bits;
        std::string data;
        u32 frames;  // 0: about `seconds` at the device rate
        i32 freq;
        u32 step;
    };
    const std::string ramp = s16(stereo_ramp(300));
    // 22050 bytes of 8-bit mono at 22050 Hz make exactly one second. Each byte is 128 plus a value
    // from 0 to 49.
    std::string u8_mono(22050, '\0');
    for (size_t i = 0; i < u8_mono.size(); ++i) u8_mono[i] = static_cast<char>(128 + (i % 50));
    const Case cases[] = {
        {2, 44100, 16, ramp, 300, 44100, 65536},  // the mixer's format: kept as it is
        {2, 48000, 16, ramp, 300, 48000, 71331},  // kept, played through its step
        {2, 22050, 16, ramp, 300, 22050, 32768},
        {1, 22050, 8, u8_mono, 0, 44100, 65536},  // converted: one second of stereo at 44100 Hz
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.bits << " bit");
        const std::string path = put("in.wav", wav_bytes(c.channels, c.rate, c.bits, c.data));
        ASSERT_EQ(audio::newmus(path, "m", 1.0), "m");
        const audio::sample_t& s = music_entry("m");
        EXPECT_EQ(s.freq, c.freq);
        EXPECT_EQ(s.step, c.step);
        // Every WAV sample is marked as owned by SDL, unlike decoded MP3 data, which is checked as
        // false below.
        EXPECT_TRUE(s.sdl_owned);
        if (c.frames != 0) {
            ASSERT_EQ(s.frames, c.frames);
            // Kept formats must match byte for byte: frames x 4 bytes, two 16-bit sides per frame.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data), s.frames * 4), c.data);
        } else {
            EXPECT_NEAR(s.frames, 44100, 64);
            EXPECT_NEAR(audio::muslen("m"), 1.0, 0.002);
            // Mono becomes equal sides; 8-bit 128 + k becomes about k x 256.
            EXPECT_EQ(s.data[2000], s.data[2001]);
        }
        // Unloading between cases lets the next case register "m" again without the replacing
        // message.
        audio::delmus("m");
    }
}

TEST_F(Load, MonoSixteenBitWavBecomesEqualSides) {
    // Ten bytes: the conversion takes whole groups of four, so the fifth sample is dropped.
    const std::string path = put("m.wav", wav_bytes(1, 44100, 16, s16({100, -200, 300, -400, 500})));
    // Each remaining mono sample is copied to both sides, so 4 mono samples become 8 values.
    ASSERT_EQ(audio::newmus(path, "", 1.0), "0");
    const audio::sample_t& s = music_entry("0");
    ASSERT_EQ(s.frames, 4u);
    const std::vector<i16> got(s.data, s.data + 8);
    EXPECT_EQ(got, (std::vector<i16>{100, 100, -200, -200, 300, 300, -400, -400}));
}

// Ten ramp frames are followed by 100 silent frames, since 200 ints make 100 stereo frames. An
// effect is cut to 10 frames, and music keeps all 110.
TEST_F(Load, TrailingSilenceIsTrimmedForEffectsOnly) {
    std::vector<int> v = stereo_ramp(10);
    v.resize(v.size() + 200, 0);
    const std::string path = put("tail.wav", wav_bytes(2, 44100, 16, s16(v)));
    const std::string silent = put("silent.wav", wav_bytes(2, 44100, 16, s16(std::vector<int>(40, 0))));
    ASSERT_EQ(audio::newsfx(path, "", 1.0), "0");
    EXPECT_EQ(sfx_entry("0").frames, 10u);
    ASSERT_EQ(audio::newsfx(silent, "", 1.0), "1");
    // A fully silent effect of 20 frames keeps one frame rather than none.
    EXPECT_EQ(sfx_entry("1").frames, 1u);
    ASSERT_EQ(audio::newmus(path, "", 1.0), "0");
    EXPECT_EQ(music_entry("0").frames, 110u);
    // One side silent is not silence.
    std::vector<int> w = {5, 5, 0, 9, 0, 0};
    ASSERT_EQ(audio::newsfx(put("w.wav", wav_bytes(2, 44100, 16, s16(w))), "w", 1.0), "w");
    EXPECT_EQ(sfx_entry("w").frames, 2u);
}

TEST_F(Load, BrokenOrMissingFilesLoadNothing) {
    const std::string good = put("good.wav", wav_bytes(2, 44100, 16, s16(stereo_ramp(4))));
    ASSERT_EQ(audio::newsfx(good, "keep", 1.0), "keep");
    std::string broken = wav_bytes(2, 44100, 16, s16(stereo_ramp(4)));
    // Byte 8 is where "WAVE" starts, so the RIFF form check fails.
    broken[8] = 'X';  // not "WAVE"
    const std::string bad = put("bad.wav", broken);
    std::string got = "?";
    const auto log = logged([&] { got = audio::newsfx(bad, "keep", 1.0); });
    // A failed load returns an empty name, logs exactly one line that starts with the resolved
    // path, and leaves the earlier entry under the same name untouched.
    EXPECT_EQ(got, "");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind(" !! Failed to load WAV " + file::get_path(bad, false, false) + ": ", 0), 0u) << log[0];
    EXPECT_EQ(sfx_entry("keep").frames, 4u);  // what was loaded stays
    EXPECT_EQ(audio::newmus((dir_ / "nothing.wav").string(), "", 1.0), "");
    // A lowercase .mp3 name goes to the MP3 decoder, which finds no frame here and still registers
    // an empty entry.
    EXPECT_EQ(audio::newmus(put("junk.mp3", "not an mp3 at all"), "j", 1.0), "j");  // no frame: empty
    EXPECT_EQ(music_entry("j").frames, 0u);
}

TEST_F(Load, NamesVolumesLengthsAndReplacing) {
    const std::string a = put("a.wav", wav_bytes(2, 44100, 16, s16(stereo_ramp(441))));
    const std::string b = put("b.wav", wav_bytes(2, 22050, 16, s16(stereo_ramp(2205))));
    EXPECT_EQ(audio::newsfx(a, "", 1.0), "0");
    EXPECT_EQ(audio::newsfx(a, "", 1.0), "1");
    EXPECT_EQ(audio::newmus(a, "", 1.0), "0");  // its own numbering
    audio::delsfx("0");
    // After "0" is deleted, the next unnamed effect gets "0" again rather than "2".
    EXPECT_EQ(audio::newsfx(a, "", 1.0), "0");

    // Volumes are v x 128, clamped to 0..128 and truncated: 2 gives 128, -1 gives 0, 0.999 gives
    // 127.87, so 127, and NaN gives 0.
    const std::pair<double, u8> volumes[] = {{0.5, 64}, {1, 128}, {2, 128}, {0, 0}, {-1, 0}, {0.999, 127}, {NAN, 0}};
    for (const auto& [v, stored] : volumes) {
        // Reloading under the same name sets the volume from this load, undoing the sfxvol(0.25)
        // of the round before.
        EXPECT_EQ(audio::newsfx(a, "v", v), "v");
        EXPECT_EQ(sfx_entry("v").volume, stored) << v;
        audio::sfxvol(0.25, "v");
        EXPECT_EQ(sfx_entry("v").volume, 32);
    }
    audio::musvol(0.5, "nope");  // nothing, no message

    // Lengths use each sound's own rate: 441 frames / 44100 = 0.01 s, and 2205 frames / 22050 =
    // 0.1 s.
    EXPECT_DOUBLE_EQ(audio::sfxlen("1"), 0.01);
    EXPECT_EQ(audio::newmus(b, "b", 1.0), "b");
    EXPECT_DOUBLE_EQ(audio::muslen("b"), 0.1);

    // Replacing keeps the entry where it is; a channel playing it goes on with the new data.
    const audio::sample_t* before = &music_entry("b");
    audio::__channels[0].music = true;
    audio::__channels[0].sample = &audio::__music_map.at("b");
    std::string got;
    const auto log = logged([&] { got = audio::newmus(a, "b", 1.0); });
    EXPECT_EQ(got, "b");
    EXPECT_EQ(log.front(), " !! Replacing previous 'b' music.");
    EXPECT_EQ(&music_entry("b"), before);
    EXPECT_EQ(audio::__channels[0].sample, before);
    EXPECT_EQ(before->frames, 441u);

    const auto missing = logged([] {
        EXPECT_EQ(audio::muslen("x"), 0);
        EXPECT_EQ(audio::sfxlen("y"), 0);
        audio::delmus("x");
        audio::delsfx("y");
    });
    // The four messages come in call order: muslen, sfxlen, delmus, delsfx. muslen's message reads
    // as shown.
    EXPECT_EQ(missing, (std::vector<std::string>{" !! Sfx 'x' doesn't exist.", " !! Sfx 'y' doesn't exist.",
                                                  " !! Tried to unload inexistant music 'x'.",
                                                  " !! Tried to unload inexistant sfx 'y'."}));
}

TEST_F(Load, UnloadingDetachesEveryChannelThatHoldsTheSound) {
    const std::string a = put("a.wav", wav_bytes(2, 44100, 16, s16(stereo_ramp(100))));
    ASSERT_EQ(audio::newmus(a, "a", 1.0), "a");
    ASSERT_EQ(audio::newmus(a, "b", 1.0), "b");
    ASSERT_EQ(audio::newsfx(a, "a", 1.0), "a");
    audio::sample_t* ma = &audio::__music_map.at("a");
    audio::sample_t* mb = &audio::__music_map.at("b");
    audio::play_t* ch = audio::__channels;
    // The channels hold the music "a" as the current sample, as the queued next track, and as the
    // incoming side of a crossfade, plus an effect that shares the name.
    ch[0] = {.sample = ma, .music = true, .volume = 128};                        // current
    ch[1] = {.sample = mb, .music = true, .volume = 128, .next = ma};            // queued
    ch[2] = {.sample = mb, .music = true, .volume = 128, .fade_ms = 500, .fade_sample = ma};  // incoming
    ch[3] = {.sample = &audio::__sfx_map.at("a"), .volume = 128};                // the sfx of the same name
    audio::delmus("a");
    // The current sound is cleared and the channel stops counting as music.
    EXPECT_EQ(ch[0].sample, nullptr);
    EXPECT_FALSE(ch[0].music);
    EXPECT_EQ(ch[1].next, nullptr);
    // Only the reference to "a" is cleared; the other sound on the channel stays.
    EXPECT_EQ(ch[1].sample, mb);
    EXPECT_EQ(ch[2].fade_sample, nullptr);  // the crossfade goes on towards silence
    EXPECT_TRUE(ch[2].music);
    // Effects live in their own registry, so unloading music "a" leaves the effect "a" playing.
    EXPECT_NE(ch[3].sample, nullptr);
    test::mix(8);  // nothing reads freed data (the sanitizer would tell)
}

// --- MP3 ---

TEST_F(Load, Mp3MonoAndStereoLengthsAreExact) {
    // Each case expects the decoded frame count to equal the source's exactly. The cases cover
    // constant and variable bit rate, mono and stereo, and an MPEG-2 rate.
    struct Case {
        int channels, rate, frames;
        std::string options;
    };
    const Case cases[] = {
        {1, 44100, 44100, "-b 128"},
        {2, 44100, 30000, "-b 160"},
        {2, 32000, 12345, "-V 4"},      // variable bit rate
        {1, 22050, 5000, "-b 64"},      // MPEG-2: 576 samples a frame
        {2, 48000, 1000, "-b 192"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.options);
        const std::vector<int> src = test::sine(c.frames, c.channels, c.rate, 440);
        const std::string bytes = lame("t", c.channels, c.rate, src, c.options);
        audio::sample_t s;
        ASSERT_EQ(audio::_mp3_decode(bytes, &s), 0);
        EXPECT_EQ(s.frames, static_cast<u32>(c.frames));
        EXPECT_EQ(s.freq, c.rate);
        // For 32000 Hz the step is 32000 x 65536 / 44100 = 47554.4, stored as 47554.
        EXPECT_EQ(s.step, static_cast<u32>((u64(c.rate) << 16) / 44100));
        EXPECT_FALSE(s.sdl_owned);
        // Lossy, but in place: the samples follow the source closely once aligned.
        double err = 0;
        for (int i = 0; i < c.frames; ++i) {
            // For mono, channels - 1 is 0, so both sides are compared with the one source sample.
            // For stereo they use indexes 2i and 2i + 1.
            const int l = src[static_cast<size_t>(i * c.channels)];
            const int r = src[static_cast<size_t>(i * c.channels + c.channels - 1)];
            err += std::abs(s.data[2 * i] - l) + std::abs(s.data[2 * i + 1] - r);
        }
        // A mean of under 600 is 5% of the 12000 amplitude.
        EXPECT_LT(err / (2.0 * c.frames), 600) << "mean error against a 12000 sine";
        if (c.channels == 1) {
            for (u32 i = 0; i < s.frames; ++i) ASSERT_EQ(s.data[2 * i], s.data[2 * i + 1]) << i;
        }
        audio::_free_sample_t(&s);
    }
}

TEST_F(Load, Mp3TagsAreSkippedAndTagsAloneLoadEmpty) {
    const std::string bare = lame("t", 2, 44100, test::sine(5000, 2, 44100, 300), "-b 128");
    // ID3v2 in front (its size in 7-bit bytes, with a frame that looks like sync bytes), ID3v1 and
    // an APE tag with header behind.
    std::string body(300, '\xFF');
    // The four size bytes carry 7 bits each: 0x02 x 128 + 0x2C = 300, the body length. The 0xFF
    // body bytes look like frame sync.
    std::string id3 = std::string("ID3\x03\x00\x00", 6) + std::string("\x00\x00\x02\x2C", 4) + body;
    // An ID3v1 tag is 128 bytes: "TAG" and 125 more.
    std::string v1 = "TAG" + std::string(125, '\xFF');
    auto le32 = [](u32 v) {
        return std::string{char(v & 255), char((v >> 8) & 255), char((v >> 16) & 255), char(v >> 24)};
    };
    const std::string items(40, '\xFF');
    // The tag size, 72, counts the 40 item bytes plus the 32-byte footer. The header differs only
    // in its flags word.
    const std::string ape_footer = "APETAGEX" + le32(2000) + le32(static_cast<u32>(items.size() + 32)) + le32(1) +
                                   le32(0x80000000u) + std::string(8, '\0');
    const std::string ape = "APETAGEX" + le32(2000) + le32(static_cast<u32>(items.size() + 32)) + le32(1) +
                            le32(0xA0000000u) + std::string(8, '\0') + items + ape_footer;
    ASSERT_EQ(id3.size(), 10u + 300u);
    audio::sample_t plain, wrapped, only;
    ASSERT_EQ(audio::_mp3_decode(bare, &plain), 0);
    ASSERT_EQ(audio::_mp3_decode(id3 + bare + ape + v1, &wrapped), 0);
    ASSERT_EQ(plain.frames, 5000u);
    ASSERT_EQ(wrapped.frames, plain.frames);
    // Skipping the tags leaves the decoded bytes identical to those of the bare stream.
    EXPECT_EQ(std::memcmp(plain.data, wrapped.data, plain.frames * 4), 0);
    // Tags alone decode without error into an empty sound: no frames, rate 0, no data.
    ASSERT_EQ(audio::_mp3_decode(id3 + v1, &only), 0);
    EXPECT_EQ(only.frames, 0u);
    EXPECT_EQ(only.freq, 0);
    EXPECT_EQ(only.data, nullptr);
    audio::_free_sample_t(&plain);
    audio::_free_sample_t(&wrapped);

    // Registered as loaded, with length 0 and progress 0.
    const std::string path = put("tags.mp3", id3 + v1);
    // The empty sound still registers and plays on channel 0. Mixing it reads nothing, and
    // progress stays 0.
    ASSERT_EQ(audio::newmus(path, "tags", 1.0), "tags");
    EXPECT_EQ(audio::muslen("tags"), 0);
    EXPECT_EQ(audio::music("tags", 0, true, 0, -1, 3.0), 0);
    test::mix(4);
    EXPECT_EQ(audio::chnl_prog(0), 0);
}

TEST_F(Load, Mp3StreamsThatChangeRateFailWithMinusFive) {
    // -t leaves out the Info tag. The second and third streams differ from the first in rate and
    // in channel count.
    const std::string a = lame("a", 2, 44100, test::sine(3000, 2, 44100, 300), "-t -b 128");
    const std::string b = lame("b", 2, 22050, test::sine(3000, 2, 22050, 300), "-t -b 64");
    const std::string c = lame("c", 1, 44100, test::sine(3000, 1, 44100, 300), "-t -b 128");
    for (const std::string& joined : {a + b, a + c}) {
        audio::sample_t s;
        // Either change fails with -5 and leaves no data allocated.
        EXPECT_EQ(audio::_mp3_decode(joined, &s), -5);
        EXPECT_EQ(s.data, nullptr);
    }
    const std::string path = put("joined.mp3", a + b);
    std::string got = "?";
    const auto log = logged([&] { got = audio::newmus(path, "j", 1.0); });
    EXPECT_EQ(got, "");
    // Through newmus the failure logs one error line, returns an empty name and registers nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"ERR Failed to load mp3 data: error code -5"}));
    EXPECT_TRUE(audio::__music_map.empty());
}

TEST_F(Load, OnlyLowerCaseMp3NamesAreDecodedAsMp3) {
    const std::string bytes = lame("t", 2, 44100, test::sine(2000, 2, 44100, 300), "-b 128");
    const std::string upper = put("song.MP3", bytes);
    const std::string lower = put("song.mp3", bytes);
    std::string got = "?";
    // Only the lowercase extension selects the MP3 decoder. "song.MP3" goes to the WAV loader,
    // which fails with one logged line.
    const auto log = logged([&] { got = audio::newmus(upper, "u", 1.0); });
    EXPECT_EQ(got, "");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind(" !! Failed to load WAV ", 0), 0u) << log[0];
    EXPECT_EQ(audio::newmus(lower, "l", 0.5), "l");
    EXPECT_EQ(music_entry("l").frames, 2000u);
    // The same bytes under a lowercase name load all 2000 frames, and volume 0.5 is stored as 64.
    EXPECT_EQ(music_entry("l").volume, 64);
    // An effect is always WAV.
    EXPECT_EQ(logged([&] { got = audio::newsfx(lower, "s", 1.0); }).size(), 1u);
    EXPECT_EQ(got, "");
}

}  // namespace

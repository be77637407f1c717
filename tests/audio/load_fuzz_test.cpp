// Seeded damage to MP3 and WAV files: every load ends in a sound whose frames can all be read, or
// in a report with nothing registered; never in a crash or a sanitizer report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/audio_fixture.h"
#include "core/fresh.h"
#include "support/mutate.h"

using namespace bramo;
using test::logged;

namespace {

class LoadFuzz : public test::AudioEnv {};

// Reads every sample, so a buffer shorter than its frame count shows under the sanitizer.
i64 touch(const audio::sample_t& s) {
    i64 sum = 0;
    for (u64 i = 0; i < u64{s.frames} * 2; ++i) sum += s.data[i];
    return sum;
}

TEST_F(LoadFuzz, DamagedMp3) {
    // A tagged VBR file: ID3v2 in front, an Info tag with LAME's delay and padding, ID3v1 behind.
    const std::string wav = put("in.wav", test::wav_bytes(2, 44100, 16, test::s16(test::sine(6000, 2, 44100, 500))));
    const std::string mp3 = (dir_ / "in.mp3").string();
    const std::string cmd = "lame --quiet -V 5 --tt t --add-id3v2 '" + wav + "' '" + mp3 + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string clean = test::read_file(mp3);
    ASSERT_GT(clean.size(), 200u);
    // The ID3v2 size and the Info tag's frame count are the fields worth hitting.
    std::vector<size_t> fields = {6};
    if (const size_t info = clean.find("Info"); info != std::string::npos) fields.push_back(info + 8);
    if (const size_t xing = clean.find("Xing"); xing != std::string::npos) fields.push_back(xing + 8);
    test::Mutator m(1414);
    for (int i = 0; i < test::fuzz_rounds(300); ++i) {
        const std::string bytes = m.damage(clean, 3, fields);
        audio::sample_t s;
        const int rc = audio::_mp3_decode(bytes, &s);
        ASSERT_TRUE(rc == 0 || rc == -2 || rc == -5) << rc;
        if (rc != 0 || s.frames == 0) {
            EXPECT_EQ(s.data, nullptr);
            continue;
        }
        EXPECT_GT(s.freq, 0);
        touch(s);
        audio::_free_sample_t(&s);
    }
}

// SDL allocates what a WAV's data chunk claims before it reads the bytes the file holds, and the
// sanitizers' allocator marks all of it when it is freed: seconds for each damaged claim of
// gigabytes. Under the sanitizers such a claim is cut to 16 MB, still far past the end of the
// file; the engine sees only the bytes read either way.
void cut_claim(std::string& wav) {
    constexpr u32 most = 16u << 20;
    for (u64 at = 12; at + 8 <= wav.size();) {
        u32 len = 0;
        for (int k = 0; k < 4; ++k) len |= u32{static_cast<u8>(wav[at + 4 + k])} << (8 * k);
        if (wav.compare(at, 4, "data") == 0) {
            if (len > most) test::Mutator::put32(wav, at + 4, most, false);
            return;
        }
        at += 8 + u64{len} + (len & 1);
    }
}

TEST_F(LoadFuzz, DamagedWav) {
    const std::vector<std::string> clean = {
        test::wav_bytes(2, 44100, 16, test::s16(test::sine(300, 2, 44100, 500))),
        test::wav_bytes(1, 22050, 8, std::string(400, '\x50')),
        test::wav_bytes(1, 8000, 16, test::s16(test::sine(200, 1, 8000, 300))),
    };
    // RIFF size, format tag and channels, rate, block align and bits, data size.
    const std::vector<size_t> fields = {4, 20, 24, 32, 40};
    test::Mutator m(2718);
    for (int i = 0; i < test::fuzz_rounds(300); ++i) {
        std::string bytes = m.damage(clean[i % clean.size()], 3, fields);
        if (test::sanitized) cut_claim(bytes);
        const std::string path = put("f.wav", bytes);
        std::string name;
        logged([&] { name = audio::newmus(path, "m", 1.0); });
        if (name.empty()) continue;
        const audio::sample_t& s = audio::__music_map.at("m");
        touch(s);
        EXPECT_TRUE(s.frames == 0 || s.freq > 0);
        audio::music("m", 0, true, 0, -2, 0);
        test::mix(64);  // and the mixer plays it through
    }
}

}  // namespace

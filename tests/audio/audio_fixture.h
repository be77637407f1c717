#pragma once
// Audio tests without a device: the mixer is called directly, channels and sounds are set up in
// memory, WAV files are written by the test and MP3 files made from them with lame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio.h"
#include "core/time.h"
#include "support/fake_clock.h"
#include "support/program.h"

namespace bramo::test {

// A sound held by the test: frames as (left, right) pairs.
struct sound {
    std::vector<i16> v;
    audio::sample_t s;
    explicit sound(const std::vector<std::pair<int, int>>& frames, u32 step = 65536, i32 freq = 44100) {
        for (const auto& [l, r] : frames) {
            v.push_back(static_cast<i16>(l));
            v.push_back(static_cast<i16>(r));
        }
        v.shrink_to_fit();  // a read past the last frame is then a heap overflow the sanitizer sees
        s.data = v.empty() ? nullptr : v.data();
        s.frames = static_cast<u32>(frames.size());
        s.volume = 128;
        s.step = step;
        s.freq = freq;
    }
    // n frames all at (l, r).
    static sound constant(int n, int l, int r, i32 freq = 44100) {
        return sound(std::vector<std::pair<int, int>>(static_cast<size_t>(n), {l, r}), 65536, freq);
    }
    sound(const sound& o) : v(o.v), s(o.s) { s.data = v.empty() ? nullptr : v.data(); }
};

// Runs the mixer over n output frames; the frames as (left, right) pairs.
inline std::vector<std::pair<int, int>> mix(int n) {
    std::vector<i16> out(static_cast<size_t>(n) * 2, 12345);
    audio::__mixer(nullptr, reinterpret_cast<u8*>(out.data()), n * 4);
    std::vector<std::pair<int, int>> frames;
    for (int i = 0; i < n; ++i) frames.emplace_back(out[2 * i], out[2 * i + 1]);
    return frames;
}

// A RIFF WAV file of the given PCM layout around raw sample bytes.
inline std::string wav_bytes(int channels, int rate, int bits, const std::string& data, int format = 1) {
    auto le = [](std::string& s, u32 v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string w = "RIFF";
    le(w, static_cast<u32>(36 + data.size()), 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, static_cast<u32>(format), 2);
    le(w, static_cast<u32>(channels), 2);
    le(w, static_cast<u32>(rate), 4);
    le(w, static_cast<u32>(rate * channels * bits / 8), 4);
    le(w, static_cast<u32>(channels * bits / 8), 2);
    le(w, static_cast<u32>(bits), 2);
    w += "data";
    le(w, static_cast<u32>(data.size()), 4);
    return w + data;
}

// Little-endian 16-bit samples as bytes.
inline std::string s16(const std::vector<int>& samples) {
    std::string b;
    for (int v : samples) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return b;
}

// A sine of `frames` frames per channel, interleaved; channel c has frequency hz x (c + 1).
inline std::vector<int> sine(int frames, int channels, int rate, double hz, double amp = 12000) {
    std::vector<int> v;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v.push_back(static_cast<int>(std::lround(amp * std::sin(2 * M_PI * hz * (c + 1) * i / rate))));
    return v;
}

// Every channel idle, empty registries, full volumes, a 44100 Hz device and a fake clock.
class AudioEnv : public ::testing::Test {
protected:
    void SetUp() override {
        audio::reset_audio();
        for (audio::play_t& p : audio::__channels) p = audio::play_t{};
        audio::__use_freq = 44100;
        audio::__sfx_volume = 128;
        audio::__music_volume = 128;
        fake_clock::install(1000);
        audio::__mix_ticks = time::_ticks();
        audio::__mix_frames = 0;
        dir_ = make_temp_dir("audio");
    }
    void TearDown() override {
        audio::reset_audio();
        for (audio::play_t& p : audio::__channels) p = audio::play_t{};
        time::_set_clock(nullptr, nullptr);
        std::filesystem::remove_all(dir_);
    }
    std::string put(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        write_file(path, bytes);
        return path;
    }
    std::filesystem::path dir_;
};

}  // namespace bramo::test

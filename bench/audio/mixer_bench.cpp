// One second of output (44100 stereo frames in 2048-frame buffers) from sixteen busy channels at
// different speeds, pans and volumes: as sound effects, and as looping music.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/audio.h"

namespace {

using namespace bramo;

// Ten seconds of a loud stereo tone at 44100 Hz.
std::vector<i16> tone() {
    std::vector<i16> v(441000 * 2);
    for (size_t i = 0; i < v.size(); i += 2) {
        v[i] = static_cast<i16>(20000 * std::sin(static_cast<double>(i) * 0.01));
        v[i + 1] = static_cast<i16>(18000 * std::sin(static_cast<double>(i) * 0.013));
    }
    return v;
}

void busy_channels(audio::sample_t* s, bool music) {
    for (int c = 0; c < audio::CHANNELS; ++c) {
        audio::play_t& p = audio::__channels[c];
        p = audio::play_t{};
        p.sample = s;
        p.music = music;
        p.loop = music;
        p.speed = 32768 + static_cast<u32>(c) * 9000;  // 0.5x to about 2.6x
        p.pan = static_cast<i8>(-120 + c * 16);
        p.volume = static_cast<u8>(c % 3 == 0 ? 128 : 60 + c * 4);
    }
}

void mix_second(benchmark::State& state, bool music) {
    std::vector<i16> data = tone();
    audio::sample_t s;
    s.data = data.data();
    s.frames = static_cast<u32>(data.size() / 2);
    s.volume = 100;
    s.step = 65536;
    s.freq = 44100;
    audio::__use_freq = 44100;
    std::vector<u8> buffer(2048 * 4);
    for (auto _ : state) {
        state.PauseTiming();
        busy_channels(&s, music);
        state.ResumeTiming();
        for (int left = 44100; left > 0; left -= 2048) {
            const int frames = left < 2048 ? left : 2048;
            audio::__mixer(nullptr, buffer.data(), frames * 4);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * 44100);
    for (audio::play_t& p : audio::__channels) p = audio::play_t{};
}

void BM_mix_second_16_sfx(benchmark::State& state) { mix_second(state, false); }
void BM_mix_second_16_music(benchmark::State& state) { mix_second(state, true); }

}  // namespace

BENCHMARK(BM_mix_second_16_sfx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mix_second_16_music)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// WAV sounds loaded as sound effects, then played through the mixer: every frame a load reports
// is readable, and a sound with frames has a rate.
#include <cstring>
#include <vector>

#include "audio/audio.h"
#include "fuzz/harness.h"

using namespace bramo;

namespace {

// Inputs that are valid but costly, skipped only to keep the run fast under the sanitizers:
// - a chunk that declares more bytes than the file holds after it by over a megabyte: the
//   decoder reserves the declared length (at most 4 GiB of untouched address space) first;
// - a rate so low that the conversion to the device rate makes more than 64 MiB of frames
//   (a 329-byte file at 1 Hz plays for 505 seconds); the loader caps this at 2 GiB.
bool costly(const std::uint8_t* data, std::size_t size) {
    u64 rate = 0;
    for (std::size_t at = 12; at + 8 <= size;) {
        const u64 len = data[at + 4] | (data[at + 5] << 8) | (data[at + 6] << 16) | (u64{data[at + 7]} << 24);
        if (len > size - at - 8 + (1u << 20)) return true;
        if (std::memcmp(data + at, "fmt ", 4) == 0 && len >= 8 && at + 16 <= size)
            rate = data[at + 12] | (data[at + 13] << 8) | (data[at + 14] << 16) | (u64{data[at + 15]} << 24);
        at += 8 + len + (len & 1);
    }
    // At most two output frames of four bytes per input byte (4-bit samples), times the rate ratio.
    return rate > 0 && u64{size} * 8 * 44100 / rate > (u64{1} << 26);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    if (costly(data, size)) return 0;
    fuzz::put_file("in.wav", fuzz::text(data, size));
    const std::string name = audio::newsfx("in.wav", "s", 1.0);
    if (name.empty()) {
        fuzz::check(audio::__sfx_map.find("s") == audio::__sfx_map.end(), "a failed load registered a sound");
        return 0;
    }
    const audio::sample_t& s = audio::__sfx_map.at("s");
    fuzz::check(s.frames == 0 || (s.data != nullptr && s.freq > 0), "a sound with frames has no data or rate");
    // Touch every sample, so a buffer shorter than its frame count shows under the sanitizer.
    i64 sum = 0;
    for (u64 i = 0; i < u64{s.frames} * 2; ++i) sum += s.data[i];
    (void)sum;
    // A fast playback walks the mixer's stepping over much of the sound.
    audio::sfx("s", 0, 1.0, 0.0, 32.0);
    std::vector<i16> out(2 * 512);
    audio::__mixer(nullptr, reinterpret_cast<u8*>(out.data()), static_cast<int>(out.size() * sizeof(i16)));
    audio::delsfx("s");
    return 0;
}

// MP3 sounds loaded as music: a load makes a sound whose frames are all readable, at a rate the
// stream gave, or reports and registers nothing.
#include <vector>

#include "audio/audio.h"
#include "fuzz/harness.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    fuzz::put_file("in.mp3", fuzz::text(data, size));
    const std::string name = audio::newmus("in.mp3", "m", 1.0);
    if (name.empty()) {
        fuzz::check(audio::__music_map.find("m") == audio::__music_map.end(), "a failed load registered a sound");
        return 0;
    }
    const audio::sample_t& s = audio::__music_map.at("m");
    fuzz::check(s.frames == 0 || (s.data != nullptr && s.freq > 0), "a sound with frames has no data or rate");
    fuzz::check(s.frames != 0 || s.data == nullptr, "a sound without frames holds data");
    i64 sum = 0;
    for (u64 i = 0; i < u64{s.frames} * 2; ++i) sum += s.data[i];
    (void)sum;
    audio::music("m", 0, false, 0, -2, 0);
    std::vector<i16> out(2 * 512);
    audio::__mixer(nullptr, reinterpret_cast<u8*>(out.data()), static_cast<int>(out.size() * sizeof(i16)));
    audio::delmus("m");
    return 0;
}

// WAV sounds through SDL, converted to the mixer's 16-bit stereo at the device rate unless they
// already are 16-bit stereo (those keep their rate and play through their step).
#include <SDL.h>

#include <climits>

#include "audio/audio.h"
#include "core/checked.h"
#include "core/debug.h"
#include "storage/file.h"
#include "storage/project.h"

namespace bramo::audio {

namespace {

// The device's rate when __use_freq is positive, otherwise 44100.
i32 device_rate() { return __use_freq > 0 ? __use_freq : 44100; }

sample_t* load_wav(SDL_RWops* rw, const std::string& file, sample_t* s) {
    SDL_AudioSpec fmt{};
    u8* buf = nullptr;
    u32 len = 0;
    // With a freesrc of 1, SDL_LoadWAV_RW closes rw whether it succeeds or fails; a null rw (the
    // file could not be opened) also reports SDL's error.
    if (rw == nullptr || SDL_LoadWAV_RW(rw, 1, &fmt, &buf, &len) == nullptr) {
        debug::w_log("Failed to load WAV " + file + ": " + SDL_GetError());
        return nullptr;
    }
    s->data = reinterpret_cast<i16*>(buf);
    s->sdl_owned = true;
    s->step = 65536;
    // Four bytes per frame (16-bit stereo), with any partial frame dropped; for other formats this
    // count is replaced after conversion.
    s->frames = len / 4;
    if (fmt.format == AUDIO_S16LSB && fmt.channels == 2) {
        s->freq = fmt.freq;
        // The step is 16.16 fixed point: 65536 moves one source frame per output frame.
        if (fmt.freq != device_rate()) s->step = _step_for(fmt.freq);
        return s;
    }
    SDL_AudioCVT cvt{};
    const u32 whole = len - len % 4;
    if (SDL_BuildAudioCVT(&cvt, fmt.format, fmt.channels, fmt.freq, AUDIO_S16LSB, 2, device_rate()) < 0) {
        debug::w_log("Failed to load WAV " + file + ": " + SDL_GetError());
        _free_sample_t(s);
        return nullptr;
    }
    // SDL converts in place and needs len_mult times the input size; the cap is INT_MAX because
    // cvt.len is an int.
    const auto room = checked::mul(whole, static_cast<u64>(cvt.len_mult > 1 ? cvt.len_mult : 1), INT_MAX);
    if (!room) {
        debug::w_log("Failed to load WAV " + file + ": too long to convert");
        _free_sample_t(s);
        return nullptr;
    }
    if (*room > len) {
        u8* bigger = static_cast<u8*>(SDL_realloc(buf, *room));
        if (bigger == nullptr) {
            debug::w_log("Failed to load WAV " + file + ": out of memory");
            _free_sample_t(s);
            return nullptr;
        }
        buf = bigger;
        s->data = reinterpret_cast<i16*>(buf);
    }
    cvt.buf = buf;
    cvt.len = static_cast<int>(whole);
    if (whole > 0 && SDL_ConvertAudio(&cvt) < 0) {
        debug::w_log("Failed to load WAV " + file + ": " + SDL_GetError());
        _free_sample_t(s);
        return nullptr;
    }
    // An empty sound skips conversion and ends with zero frames.
    const u32 converted = whole > 0 ? static_cast<u32>(cvt.len_cvt) : 0;
    s->frames = converted / 4;
    if (converted > 0) {
        // This only shrinks the buffer; if the realloc fails, the larger buffer stays in use.
        if (u8* fitted = static_cast<u8*>(SDL_realloc(buf, converted))) s->data = reinterpret_cast<i16*>(fitted);
    }
    s->freq = device_rate();
    s->step = 65536;
    return s;
}

}  // namespace

u32 _step_for(i32 freq) {
    if (freq <= 0) return 0;
    // Example: 22050 Hz on a 44100 Hz device gives (22050 << 16) / 44100 = 32768, half a frame per
    // output frame.
    const u64 step = (static_cast<u64>(freq) << 16) / static_cast<u64>(device_rate());
    return step > UINT32_MAX ? UINT32_MAX : static_cast<u32>(step);
}

sample_t* _wav_fromfile(std::string& file, sample_t* s) {
    const std::string path = file::get_path(file, ".wav", false, false);
    if (path.empty()) return nullptr;
    // The caller's name is replaced with the resolved path, so later log lines show it.
    file = path;
    return load_wav(SDL_RWFromFile(path.c_str(), "rb"), file, s);
}

sample_t* _wav_fromdata(std::string& file, sample_t* s) {
    const std::string bytes = file::getprj(file);
    // A name with no project data falls back on a file on disk.
    if (bytes.empty()) return _wav_fromfile(file, s);
    // SDL_RWFromConstMem takes an int size.
    if (bytes.size() > INT_MAX) {
        debug::w_log("Failed to load WAV " + file + ": too large");
        return nullptr;
    }
    return load_wav(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), file, s);
}

}  // namespace bramo::audio

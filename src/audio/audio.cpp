/*
 * Opens the SDL output device that calls __mixer, trying other drivers when the default one fails,
 * and keeps the channels and the effect and music registries that the mixer plays from. The
 * channels and samples are shared with the audio callback thread, so changes go under the device
 * lock: either scoped through device_lock or held across calls with lockaudio and unlockaudio,
 * which the __lock flag keeps from nesting. Shutdown releases any held lock and closes the device
 * before it frees samples, so the callback never runs against released data.
 */
#include "audio/audio.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/checked.h"
#include "core/debug.h"
#include "core/time.h"

namespace bramo::audio {

play_t __channels[CHANNELS];
u8 __sfx_volume = 128;
u8 __music_volume = 128;
std::unordered_map<std::string, sample_t> __sfx_map;
std::unordered_map<std::string, sample_t> __music_map;
i32 __use_freq = 0;
u32 __mix_ticks = 0;
int __mix_frames = 0;
bool __lock = false;
bool __init = false;

namespace {

// 0 means no device is open; every lock, unlock and pause call checks it, so the engine keeps
// running silently without one.
SDL_AudioDeviceID __sdl_devid = 0;

// Every channel idle. The crossfade and queue pointers go too, so no channel keeps a pointer
// that a later release could leave dangling.
void stop_channels() {
    for (play_t& p : __channels) {
        p.sample = nullptr;
        p.music = false;
        p.fade_sample = nullptr;
        p.next = nullptr;
        p.mix_sample = nullptr;
    }
}

void free_registry(std::unordered_map<std::string, sample_t>& map) {
    for (auto& [name, s] : map) _free_sample_t(&s);
    map.clear();
}

SDL_AudioDeviceID open_device(const SDL_AudioSpec& want, SDL_AudioSpec* have) {
    return SDL_OpenAudioDevice(nullptr, 0, &want, have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
}

}  // namespace

void init_audio(double sfx_volume, double music_volume) {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = MIX_FRAMES;
    want.callback = __mixer;
    SDL_AudioSpec have{};
    __sdl_devid = open_device(want, &have);
    if (__sdl_devid == 0) {
        if (SDL_GetCurrentAudioDriver())
            debug::w_log(std::string("Failed to open device with default driver: ") + SDL_GetError());
        const int drivers = SDL_GetNumAudioDrivers();
        // Each try reinitialises the audio subsystem with that driver, and the loop stops at the
        // first driver that opens a device.
        for (int i = 1; i < drivers && __sdl_devid == 0; ++i) {
            const char* name = SDL_GetAudioDriver(i);
            // SDL's "disk" driver writes all output into a file in the working directory, which
            // grows for as long as the game runs; "dummy" later in the list plays nothing instead.
            if (name == nullptr || std::strcmp(name, "disk") == 0) continue;
            SDL_AudioQuit();
            SDL_AudioInit(name);
            __sdl_devid = open_device(want, &have);
            if (__sdl_devid != 0) {
                debug::log(std::string(name) + " worked!");
            } else {
                debug::log(std::string(name) + " does not work either: " + SDL_GetError());
            }
        }
    }
    if (__sdl_devid == 0) {
        debug::r_log(
            "Could not open audio device with any driver. Will keep on running as if everything was ok but no "
            "sound will play.");
        // With no device, have takes the requested spec, so __use_freq and the logged values still
        // read 44100 Hz and 2 channels.
        have = want;
    }
    __use_freq = have.freq;
    __mix_ticks = time::_ticks();
    __mix_frames = 0;
    // Unpausing starts the callback, so from here __mixer may run on the audio thread at any time.
    if (__sdl_devid != 0) SDL_PauseAudioDevice(__sdl_devid, 0);

    debug::log("Successfully opened audio device");
    char* dev = nullptr;
    SDL_AudioSpec dev_spec{};
    if (__sdl_devid != 0 && SDL_GetDefaultAudioInfo(&dev, &dev_spec, 0) == 0 && dev != nullptr) {
        debug::log(std::string("Device name: ") + dev);
    } else {
        debug::log("Could not get device name.");
    }
    SDL_free(dev);
    const char* drv = SDL_GetCurrentAudioDriver();
    debug::log(drv ? std::string("Driver: ") + drv : std::string("Could not get driver name."));
    debug::log("Frequency: " + std::to_string(have.freq));
    debug::log("Format: " + debug::hex(have.format, true, true));
    debug::log("Channels: " + std::to_string(have.channels));
    debug::log("Samples: " + std::to_string(have.samples));
    free_registry(__sfx_map);
    free_registry(__music_map);
    __init = true;
    // A volume of 1.0 maps to 128; for example 0.5 gives 64.
    __sfx_volume = static_cast<u8>(checked::to_i32(128 * sfx_volume));
    __music_volume = static_cast<u8>(checked::to_i32(128 * music_volume));
    debug::log("Audio system initialized.");
}

device_lock::device_lock() {
    // Nothing is locked while lockaudio already holds the device, so the same thread never locks
    // twice; held_ records whether this object must unlock.
    if (__sdl_devid != 0 && !__lock) {
        SDL_LockAudioDevice(__sdl_devid);
        held_ = __sdl_devid;
    }
}

device_lock::~device_lock() {
    if (held_ != 0) SDL_UnlockAudioDevice(held_);
}

void lockaudio() {
    // Repeated calls do nothing, so one unlockaudio always balances them.
    if (__lock) return;
    if (__sdl_devid != 0) SDL_LockAudioDevice(__sdl_devid);
    __lock = true;
}

void unlockaudio() {
    if (!__lock) return;
    if (__sdl_devid != 0) SDL_UnlockAudioDevice(__sdl_devid);
    __lock = false;
}

void reset_audio() {
    {
        // The braces stop the channels under the lock and release it before the registries are
        // freed, since no channel points into them any more.
        device_lock lock;
        stop_channels();
    }
    free_registry(__sfx_map);
    free_registry(__music_map);
}

void stop_audio() {
    device_lock lock;
    stop_channels();
}

void _free_sample_t(sample_t* s) {
    if (s->data == nullptr) return;
    // WAV data loaded by SDL goes back through SDL_FreeWAV and other buffers go to std::free; the
    // fields are reset afterwards, so a second call returns at the null check.
    if (s->sdl_owned) {
        SDL_FreeWAV(reinterpret_cast<u8*>(s->data));
    } else {
        std::free(s->data);
    }
    s->data = nullptr;
    s->frames = 0;
    s->volume = 0;
    s->step = 0;
    s->sdl_owned = false;
}

void shutdown_audio() {
    if (!__init) return;
    // A lock still held through lockaudio is released before the device closes.
    if (__lock && __sdl_devid != 0) SDL_UnlockAudioDevice(__sdl_devid);
    __lock = false;
    if (__sdl_devid != 0) SDL_CloseAudioDevice(__sdl_devid);
    __sdl_devid = 0;
    // The device is already closed here, so the device_lock inside reset_audio takes no lock.
    reset_audio();
    _mp3_shutdown();
    __init = false;
    debug::log("Audio system shut down.");
}

}  // namespace bramo::audio

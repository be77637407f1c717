#pragma once
// The audio device, the 16-channel mixer, loaded sounds and playback. Everything here runs on the
// main thread except __mixer, which SDL's audio thread calls with the device lock held; every
// main-thread change of what the mixer reads happens under that lock (device_lock below).
#include <string>
#include <unordered_map>
#include <vector>

#include "core/types.h"

namespace bramo::audio {

// One loaded sound: interleaved 16-bit stereo frames.
struct sample_t {
    i16* data = nullptr;   // left, right, left, right ...; `frames` frames
    u32 frames = 0;
    u8 volume = 0;         // the sound's own volume, 0..128
    u32 step = 65536;      // 16.16 sound frames per output frame at speed 1.0
    i32 freq = 0;          // rate of the stored frames in Hz; 0 for a sound without frames
    bool sdl_owned = false;  // data from SDL (SDL_FreeWAV) or from malloc (free)
};

// One mixer channel.
struct play_t {
    sample_t* sample = nullptr;  // current track
    bool music = false;          // music channel: music step and music volume
    u64 pos = 0;                 // 32.32 frames into `sample`
    u32 speed = 65536;           // 16.16; 0 = paused
    i8 pan = 0;                  // -127..127
    u8 volume = 0;               // 0..128; 128 or more is unity
    bool loop = false;
    u32 fade_ms = 0;             // crossfade length; 0 = none
    u32 fade_start = 0;          // tick at which the crossfade began
    u64 fade_pos = 0;            // 32.32 frames into `fade_sample`
    sample_t* fade_sample = nullptr;  // incoming track of the crossfade
    sample_t* next = nullptr;         // queued track
    // Written by the mixer as it begins a buffer: the speed it mixes the channel at (0 when it
    // skips it) and the track chnl_prog measures. A start clears the speed, since no buffer has
    // mixed the new sound yet.
    u32 mix_speed = 0;
    const sample_t* mix_sample = nullptr;
};

constexpr int CHANNELS = 16;
// Frames of one device buffer, the block the mixer fills per call.
constexpr int MIX_FRAMES = 2048;
// Channel result of a call that started nothing.
constexpr u8 NO_CHANNEL = 255;

// --- Module state ---
extern play_t __channels[CHANNELS];
extern u8 __sfx_volume;    // global volumes, 0..128
extern u8 __music_volume;
// Registries by name. Channels point at entries, which keep their address while they exist.
extern std::unordered_map<std::string, sample_t> __sfx_map;
extern std::unordered_map<std::string, sample_t> __music_map;
extern i32 __use_freq;     // the device's sample rate in Hz
// Tick count at the start of the latest mixer buffer: ticks, not engine time, since the engine
// clock restarts at 0 (start-up animation, run, reset) between two buffers.
extern u32 __mix_ticks;
// Frames of that buffer (0 before the first).
extern int __mix_frames;
extern bool __lock;        // a script's lockaudio span holds the device lock
extern bool __init;

// --- Device and life cycle (audio.cpp) ---
// Opens and starts the output device and sets the two global volumes (1.0 is full).
void init_audio(double sfx_volume, double music_volume);
// Engine reset: empties every channel and frees every loaded sound.
void reset_audio();
// Silences every channel; loaded sounds and volumes stay.
void stop_audio();
// Releases a held lock, closes the device and resets.
void shutdown_audio();
// The script's lock span: the mixer waits until unlockaudio.
void lockaudio();
void unlockaudio();

// Holds the device lock for a scope, unless a lockaudio span already holds it.
class device_lock {
public:
    device_lock();
    ~device_lock();
    device_lock(const device_lock&) = delete;
    device_lock& operator=(const device_lock&) = delete;

private:
    u32 held_ = 0;  // the device id locked here, 0 for none
};

// --- Mixer (mixer.cpp), on the audio thread ---
void __mixer(void* userdata, u8* stream, int len);
void _add_sfx_value(play_t* p, int* left, int* right);
void _add_music_value(play_t* p, int* left, int* right);
// The sound's frame at a 32.32 position, scaled by its own volume.
void _sample_value(const sample_t* s, u64 position, int* left, int* right);
// Advances a position by step x speed; true when it reached or passed the end.
bool _tick_prog2(const sample_t* s, u64* position, u32 step, u32 speed);
// The mixer's soft clip of one summed side.
int _soft_clip(int v);
// The track chnl_prog measures: the current one, else the one a music channel fades in from silence.
inline const sample_t* _prog_sample(const play_t& p) {
    return p.sample != nullptr || !p.music ? p.sample : p.fade_sample;
}

// --- Loading (sounds.cpp, wav.cpp, mp3.cpp) ---
// Load a WAV sound effect or WAV/MP3 music; the name used, "" on failure. An empty name picks
// "0", "1", ... whichever is free first.
std::string newsfx(const std::string& file, const std::string& name, double volume);
std::string newmus(const std::string& file, const std::string& name, double volume);
void delsfx(const std::string& name);
void delmus(const std::string& name);
// Lengths in seconds; 0 for an unknown name or a sound without a rate.
double sfxlen(const std::string& name);
double muslen(const std::string& name);
// One sound's own volume, 0..1.
void sfxvol(double v, const std::string& name);
void musvol(double v, const std::string& name);
// Releases a sound's data and zeroes it.
void _free_sample_t(sample_t* s);
// Loaders: fill `s` and return it, or report and return null with nothing held.
sample_t* _wav_fromdata(std::string& file, sample_t* s);
sample_t* _wav_fromfile(std::string& file, sample_t* s);
sample_t* _mp3_fromdata(const std::string& file, sample_t* s);
sample_t* _mp3_fromfile(const std::string& file, sample_t* s);
sample_t* _mp3_fromrawdata(const std::string& bytes, sample_t* s);
// MP3 decoding without reporting: 0, or the error code (-2 memory, -5 a stream that changes rate,
// layer or channel count). A sound without frames is a success.
int _mp3_decode(const std::string& bytes, sample_t* s);
// 16.16 step of a sound at `freq` Hz on the device.
u32 _step_for(i32 freq);
// Releases the MP3 decoder.
void _mp3_shutdown();

// --- Playback and steering (playback.cpp) ---
// The channel for a start: 0..15 as given, negative picks one; null when none (chan then >= 16).
play_t* _find_channel(i8* chan);
u8 sfx(const std::string& name, i8 chan);
u8 sfx(const std::string& name, i8 chan, double volume, double pan, double speed);
u8 music(const std::string& name, i8 chan, bool loop, double fade_s, i8 sync, double offset_s);
// Stops every music channel.
void music();
u8 nxtmusic(const std::string& name, i8 chan, bool loop);
void chnl_speed(int chan, double x);
void chnl_volume(int chan, double x);
void chnl_pan(int chan, double x);
void chnl_speed(const std::vector<int>& chans, double x);
void chnl_volume(const std::vector<int>& chans, double x);
void chnl_pan(const std::vector<int>& chans, double x);
// Seconds into the channel's track at the point the latest mixer buffer has reached as it plays:
// never past the track's length, and unmoved by a change of speed before the next buffer.
double chnl_prog(int chan);
// Global volumes, 0..1.
void sfxvol(double v);
double sfxvol();
void musvol(double v);
double musvol();
// Conversions of script numbers to stored values (NaN reads as 0).
u8 _volume_byte(double v);  // int(clamp(v, 0, 1) x 128)
i8 _pan_byte(double v);     // int(clamp(v, -1, 1) x 127)
u32 _speed_fixed(double v); // clamp(v, 0, 65535) x 65536
u32 _fade_ms(double fade_s);  // round(fade_s x 1000); negative is no fade

}  // namespace bramo::audio

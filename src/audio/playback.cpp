// Starting sounds on channels and steering them: channel choice, sound effects, music with loop,
// crossfade, offset and sync, the queued next track, channel settings, progress and the global
// volumes. The choice of a channel and the writes of one call happen under one hold of the lock.
#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "core/checked.h"
#include "core/debug.h"
#include "core/math.h"
#include "core/time.h"

namespace bramo::audio {

namespace {

// Script numbers: NaN reads as 0, then the value is held inside [lo, hi].
double clamp_num(double v, double lo, double hi) {
    return std::isnan(v) ? std::clamp(0.0, lo, hi) : std::clamp(v, lo, hi);
}

sample_t* find(std::unordered_map<std::string, sample_t>& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

template <typename Fn>
void each_channel(const std::vector<int>& chans, Fn&& set) {
    device_lock lock;
    for (int c : chans)
        if (c >= 0 && c < CHANNELS) set(__channels[c]);
}

}  // namespace

u8 _volume_byte(double v) { return static_cast<u8>(clamp_num(v, 0, 1) * 128); }
i8 _pan_byte(double v) { return static_cast<i8>(clamp_num(v, -1, 1) * 127); }
u32 _speed_fixed(double v) { return static_cast<u32>(clamp_num(v, 0, 65535) * 65536); }

u32 _fade_ms(double fade_s) {
    const double ms = math::round(fade_s * 1000);
    if (!(ms > 0)) return 0;
    return ms >= 4294967295.0 ? 4294967295u : static_cast<u32>(ms);
}

play_t* _find_channel(i8* chan) {
    if (*chan >= CHANNELS) return nullptr;
    if (*chan >= 0) return &__channels[*chan];
    for (int i = 0; i < CHANNELS; ++i) {
        if (__channels[i].sample == nullptr && !__channels[i].music) {
            *chan = static_cast<i8>(i);
            return &__channels[i];
        }
    }
    for (int i = 0; i < CHANNELS; ++i) {
        if (__channels[i].sample == nullptr) {
            *chan = static_cast<i8>(i);
            return &__channels[i];
        }
    }
    int best = -1;
    u32 best_left = 0;
    for (int i = 0; i < CHANNELS; ++i) {
        const play_t& p = __channels[i];
        if (p.music) continue;
        const u32 left = p.sample->frames - static_cast<u32>(p.pos >> 32);
        if (best < 0 || left < best_left) {
            best = i;
            best_left = left;
        }
    }
    *chan = static_cast<i8>(best < 0 ? CHANNELS : best);
    return best < 0 ? nullptr : &__channels[best];
}

namespace {

// Starts the sound effect of that name from its first frame, with settings already converted.
u8 start_sfx(const std::string& name, i8 chan, u8 volume, i8 pan, u32 speed) {
    sample_t* s = find(__sfx_map, name);
    if (s == nullptr) {
        debug::w_log("Tried to play inexistant sfx '" + name + "'.");
        return NO_CHANNEL;
    }
    device_lock lock;
    play_t* p = _find_channel(&chan);
    if (p == nullptr) return NO_CHANNEL;
    p->music = false;
    p->sample = s;
    p->pos = 0;
    p->volume = volume;
    p->pan = pan;
    p->speed = speed;
    p->mix_speed = 0;
    return static_cast<u8>(chan);
}

}  // namespace

u8 sfx(const std::string& name, i8 chan) { return start_sfx(name, chan, 128, 0, 65536); }

u8 sfx(const std::string& name, i8 chan, double volume, double pan, double speed) {
    if (!(volume > 0) || !(speed > 0)) return NO_CHANNEL;
    return start_sfx(name, chan, volume >= 1 ? 128 : _volume_byte(volume), _pan_byte(pan),
                     speed == 1 ? 65536 : _speed_fixed(speed));
}

u8 music(const std::string& name, i8 chan, bool loop, double fade_s, i8 sync, double offset_s) {
    sample_t* s = nullptr;
    if (!name.empty()) {
        s = find(__music_map, name);
        if (s == nullptr) {
            debug::w_log("Tried to play inexistant music '" + name + "'.");
            return NO_CHANNEL;
        }
    }
    device_lock lock;
    play_t* p = _find_channel(&chan);
    if (p == nullptr) return NO_CHANNEL;
    if (!p->music) {
        p->sample = nullptr;
        p->speed = 65536;
        p->pan = 0;
        p->volume = 128;
    }
    u64 offset = 0;
    if (s != nullptr && offset_s > 0) offset = checked::trunc_to<u64>(offset_s * 4294967296.0 * s->freq);
    p->music = true;
    p->loop = loop;
    p->next = nullptr;
    p->fade_ms = _fade_ms(fade_s);
    u64 start = 0;
    if (s != nullptr) {
        const u64 len = static_cast<u64>(s->frames) << 32;
        const bool synced = sync >= -1 && sync < CHANNELS;
        if (!synced || len == 0) {
            // No sync, or a track without frames (no length to wrap in): it ends at once when
            // the offset lies past its end.
            start = offset;
        } else {
            const play_t& base = sync == -1 ? *p : __channels[sync];
            const u64 at = sync >= 0 && base.fade_ms != 0 ? base.fade_pos : base.pos;
            start = (offset % len + at % len) % len;
        }
    }
    if (p->fade_ms == 0) {
        p->fade_sample = nullptr;
        p->sample = s;
        p->pos = start;
        p->mix_speed = 0;
    } else {
        p->fade_sample = s;
        p->fade_start = time::_ticks();
        p->fade_pos = start;
        // Without a current track, progress measures the incoming one, which no buffer has mixed.
        if (p->sample == nullptr) p->mix_speed = 0;
    }
    return static_cast<u8>(chan);
}

void music() {
    device_lock lock;
    for (play_t& p : __channels) {
        if (!p.music) continue;
        p.music = false;
        p.sample = nullptr;
        p.fade_sample = nullptr;
        p.next = nullptr;
    }
}

u8 nxtmusic(const std::string& name, i8 chan, bool loop) {
    if (chan >= CHANNELS) {
        debug::w_log("nxtmusic call failed: " + std::to_string(chan) + " is not a valid channel.");
        return NO_CHANNEL;
    }
    {
        device_lock lock;
        if (chan < 0) {
            for (int i = 0; i < CHANNELS && chan < 0; ++i)
                if (__channels[i].music) chan = static_cast<i8>(i);
        }
        if (chan >= 0 && __channels[chan].music) {
            sample_t* s = find(__music_map, name);
            if (s == nullptr) {
                debug::w_log("Tried to play inexistant music '" + name + "'.");
                return NO_CHANNEL;
            }
            __channels[chan].next = s;
            __channels[chan].loop = loop;
            return static_cast<u8>(chan);
        }
    }
    // Nothing plays music there: the track starts at once, once through.
    return music(name, chan, false, 0, -2, 0);
}

void chnl_speed(int chan, double x) { chnl_speed(std::vector<int>{chan}, x); }
void chnl_volume(int chan, double x) { chnl_volume(std::vector<int>{chan}, x); }
void chnl_pan(int chan, double x) { chnl_pan(std::vector<int>{chan}, x); }

void chnl_speed(const std::vector<int>& chans, double x) {
    const u32 v = _speed_fixed(x);
    each_channel(chans, [v](play_t& p) { p.speed = v; });
}

void chnl_volume(const std::vector<int>& chans, double x) {
    const u8 v = _volume_byte(x);
    each_channel(chans, [v](play_t& p) { p.volume = v; });
}

void chnl_pan(const std::vector<int>& chans, double x) {
    const i8 v = _pan_byte(x);
    each_channel(chans, [v](play_t& p) { p.pan = v; });
}

double chnl_prog(int chan) {
    if (chan < 0 || chan >= CHANNELS) return 0;
    device_lock lock;
    const play_t& p = __channels[chan];
    const sample_t* s = _prog_sample(p);
    if (s == nullptr || s->freq <= 0) return 0;
    const u64 pos = p.sample != nullptr ? p.pos : p.fade_pos;
    // 32.32 frames, as doubles.
    const double end = static_cast<double>(s->frames) * 4294967296.0;
    double at = static_cast<double>(pos);
    // The latest buffer has already moved the position to its own end, at the speed it was mixed
    // at. The reading follows that buffer as it plays: it takes back the frames of it not yet
    // reached by now. A speed set since then changes nothing before the next buffer, and a sound
    // started since then, not yet mixed, reads where it starts.
    if (p.mix_speed != 0 && __mix_frames > 0 && __use_freq > 0) {
        const double since_ms = time::_ticks() - __mix_ticks;
        const double played = std::min(since_ms * __use_freq / 1000.0, static_cast<double>(__mix_frames));
        at -= (__mix_frames - played) * static_cast<double>(static_cast<u64>(s->step) * p.mix_speed);
        if (at < 0) {
            // The position went back to a start within the buffer. The same track looped (or was
            // queued again): the reading still lies before the loop point. Another track took over:
            // it holds at that track's start until the buffer reaches the change.
            if (s == p.mix_sample && end > 0) {
                at = std::fmod(at, end) + end;
                if (at >= end) at = 0;
            } else {
                at = 0;
            }
        }
    }
    // A start offset past the end, not yet mixed, or data replaced by a shorter sound.
    at = std::min(at, end);
    return at / 4294967296.0 / s->freq;
}

void sfxvol(double v) {
    const u8 vol = _volume_byte(v);
    device_lock lock;
    __sfx_volume = vol;
}

double sfxvol() { return __sfx_volume / 128.0; }

void musvol(double v) {
    const u8 vol = _volume_byte(v);
    device_lock lock;
    __music_volume = vol;
}

double musvol() { return __music_volume / 128.0; }

}  // namespace bramo::audio

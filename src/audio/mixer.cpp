// The mixer: integer fixed-point sums of the sixteen channels, run by SDL's audio thread with the
// device lock held. Nothing here allocates, logs or reports.
#include <algorithm>
#include <cstring>

#include "audio/audio.h"
#include "core/time.h"

namespace bramo::audio {

namespace {

// Channel volume with the global volume g, then pan. The side the sound is panned toward keeps
// its level.
inline void gain_pan(const play_t* p, int g, int* l, int* r) {
    if (p->volume >= 128) {
        *l = (*l * g) >> 7;
        *r = (*r * g) >> 7;
    } else {
        *l = (*l * p->volume * g) >> 14;
        *r = (*r * p->volume * g) >> 14;
    }
    if (p->pan < 0) {
        *r = (*r * (p->pan + 127)) >> 7;
    } else if (p->pan > 0) {
        *l = (*l * (127 - p->pan)) >> 7;
    }
}

inline bool at_end(const sample_t* s, u64 position) { return (position >> 32) >= s->frames; }

// The current track reached its end.
void end_rule_a(play_t* p) {
    const bool fading = p->fade_ms != 0;
    if (p->next != nullptr && !fading) {
        p->sample = p->next;
        p->next = nullptr;
        p->pos = 0;
    } else if (p->loop) {
        p->pos = 0;
    } else {
        p->sample = nullptr;
        if (p->next == nullptr && !fading) p->music = false;
    }
}

// The incoming track of a crossfade reached its end.
void end_rule_b(play_t* p) {
    if (p->next != nullptr) {
        p->fade_sample = p->next;
        p->fade_pos = 0;
        p->next = nullptr;
    } else if (p->loop) {
        p->fade_pos = 0;
    } else {
        p->fade_sample = nullptr;
        if (p->sample == nullptr) p->music = false;
    }
}

// Frames [f, f + count) of one track with a fixed gain: the per-frame step of a channel without a
// crossfade, its state in locals and its gain and pan chosen once. The caller has made sure the
// track does not end before the last of these frames is read.
template <bool Unity, int PanSign>
u64 run_track(const sample_t* s, u64 pos, u64 inc, int g, const play_t* p, int* sums, int count) {
    const i16* data = s->data;
    const int svol = s->volume;
    const int cg = p->volume * g;
    const int pan = p->pan;
    for (int f = 0; f < count; ++f) {
        const u64 k = pos >> 32;
        int l = (data[2 * k] * svol) >> 7;
        int r = (data[2 * k + 1] * svol) >> 7;
        pos += inc;
        if constexpr (Unity) {
            l = (l * g) >> 7;
            r = (r * g) >> 7;
        } else {
            l = (l * cg) >> 14;
            r = (r * cg) >> 14;
        }
        if constexpr (PanSign < 0) r = (r * (pan + 127)) >> 7;
        if constexpr (PanSign > 0) l = (l * (127 - pan)) >> 7;
        sums[2 * f] += l;
        sums[2 * f + 1] += r;
    }
    return pos;
}

template <bool Unity>
u64 run_track_pan(const sample_t* s, u64 pos, u64 inc, int g, const play_t* p, int* sums, int count) {
    if (p->pan < 0) return run_track<Unity, -1>(s, pos, inc, g, p, sums, count);
    if (p->pan > 0) return run_track<Unity, 1>(s, pos, inc, g, p, sums, count);
    return run_track<Unity, 0>(s, pos, inc, g, p, sums, count);
}

// Frames [0, n) of a channel, the same as n calls of its one-frame step: runs of plain playback
// in the fast loop, crossfades and the frames around them through the one-frame steps.
void mix_channel(play_t* p, int* sums, int n) {
    int f = 0;
    while (f < n) {
        if (p->music ? p->fade_ms != 0 : p->sample == nullptr) {
            if (!p->music) return;  // idle from here on
            _add_music_value(p, &sums[2 * f], &sums[2 * f + 1]);
            ++f;
            continue;
        }
        sample_t* s = p->sample;
        if (s == nullptr) return;  // a silent music channel: nothing changes until a call does
        const u64 end = static_cast<u64>(s->frames) << 32;
        if (p->pos >= end) {
            // Ends before anything is read: this frame is silent.
            if (p->music) {
                _add_music_value(p, &sums[2 * f], &sums[2 * f + 1]);
            } else {
                p->sample = nullptr;
            }
            ++f;
            continue;
        }
        // Frames read before the end: the read of frame i happens at pos + i x inc.
        const u64 inc = static_cast<u64>(s->step) * p->speed;
        int count = n - f;
        bool ends = false;
        if (inc != 0) {
            const u64 until_end = (end - p->pos - 1) / inc + 1;
            if (until_end <= static_cast<u64>(count)) {
                count = static_cast<int>(until_end);
                ends = true;
            }
        }
        const int g = p->music ? __music_volume : __sfx_volume;
        p->pos = p->volume >= 128 ? run_track_pan<true>(s, p->pos, inc, g, p, sums + 2 * f, count)
                                  : run_track_pan<false>(s, p->pos, inc, g, p, sums + 2 * f, count);
        f += count;
        if (ends) {
            if (p->music) {
                end_rule_a(p);
            } else {
                p->sample = nullptr;
            }
        }
    }
}

}  // namespace

int _soft_clip(int v) {
    if (v > 28672) return 32768 - (16777216 / (v - 24576));
    if (v < -28672) return (16777216 / (-24576 - v)) - 32768;
    return v;
}

void _sample_value(const sample_t* s, u64 position, int* left, int* right) {
    const u64 k = position >> 32;
    *left = (s->data[2 * k] * s->volume) >> 7;
    *right = (s->data[2 * k + 1] * s->volume) >> 7;
}

bool _tick_prog2(const sample_t* s, u64* position, u32 step, u32 speed) {
    *position += static_cast<u64>(step) * speed;
    return at_end(s, *position);
}

void _add_sfx_value(play_t* p, int* left, int* right) {
    sample_t* s = p->sample;
    if (s == nullptr) return;
    if (at_end(s, p->pos)) {
        p->sample = nullptr;
        return;
    }
    int l = 0;
    int r = 0;
    _sample_value(s, p->pos, &l, &r);
    if (_tick_prog2(s, &p->pos, s->step, p->speed)) p->sample = nullptr;
    gain_pan(p, __sfx_volume, &l, &r);
    *left += l;
    *right += r;
}

void _add_music_value(play_t* p, int* left, int* right) {
    int cl = 0;
    int cr = 0;
    if (sample_t* s = p->sample) {
        // A position already past the end (an offset beyond the track, a track without frames,
        // data replaced by a shorter sound) ends the track before anything is read.
        if (at_end(s, p->pos)) {
            end_rule_a(p);
        } else {
            _sample_value(s, p->pos, &cl, &cr);
            if (_tick_prog2(s, &p->pos, s->step, p->speed)) end_rule_a(p);
        }
    }
    int l = cl;
    int r = cr;
    if (p->fade_ms != 0) {
        int il = 0;
        int ir = 0;
        if (sample_t* s = p->fade_sample) {
            if (at_end(s, p->fade_pos)) {
                end_rule_b(p);
            } else {
                _sample_value(s, p->fade_pos, &il, &ir);
                if (_tick_prog2(s, &p->fade_pos, s->step, p->speed)) end_rule_b(p);
            }
        }
        const u32 elapsed = time::_ticks() - p->fade_start;
        if (elapsed < p->fade_ms) {
            l = cl + static_cast<int>(static_cast<i64>(il - cl) * elapsed / p->fade_ms);
            r = cr + static_cast<int>(static_cast<i64>(ir - cr) * elapsed / p->fade_ms);
        } else {
            l = il;
            r = ir;
            p->sample = p->fade_sample;
            p->pos = p->fade_pos;
            p->fade_sample = nullptr;
            p->fade_ms = 0;
            if (p->sample == nullptr) p->music = false;
        }
    }
    gain_pan(p, __music_volume, &l, &r);
    *left += l;
    *right += r;
}

void __mixer(void*, u8* stream, int len) {
    if (len > 0) std::memset(stream, 0, static_cast<size_t>(len));
    const int frames = len > 0 ? len / 4 : 0;
    __mix_ticks = time::_ticks();
    __mix_frames = frames;
    // What chnl_prog needs to follow this buffer as it plays (speed 0: skipped below).
    for (play_t& p : __channels) {
        p.mix_speed = p.speed;
        p.mix_sample = _prog_sample(p);
    }
    if (frames <= 0) return;
    // Channels do not affect each other and the sums are exact integers, so each channel runs
    // through a block of frames at a time; the result equals a frame-by-frame walk.
    constexpr int BLOCK = 512;
    int sums[BLOCK * 2];
    i16* out = reinterpret_cast<i16*>(stream);
    for (int start = 0; start < frames; start += BLOCK) {
        const int n = std::min(BLOCK, frames - start);
        std::memset(sums, 0, sizeof(int) * 2 * static_cast<size_t>(n));
        for (play_t& p : __channels)
            if (p.speed != 0) mix_channel(&p, sums, n);
        i16* o = out + 2 * static_cast<size_t>(start);
        for (int i = 0; i < 2 * n; ++i) o[i] = static_cast<i16>(_soft_clip(sums[i]));
    }
}

}  // namespace bramo::audio

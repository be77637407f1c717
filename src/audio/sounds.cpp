// The two registries of loaded sounds: loading under a name, unloading, lengths and a sound's own
// volume.
#include <SDL.h>

#include <memory>

#include "audio/audio.h"
#include "core/debug.h"

namespace bramo::audio {

namespace {

using registry = std::unordered_map<std::string, sample_t>;

// Owns a freshly loaded sound until it is registered, so a report that unwinds into the script
// cannot leak it.
struct loaded_sound {
    sample_t s;
    ~loaded_sound() { _free_sample_t(&s); }
};

std::string free_name(const registry& map) {
    for (u64 i = 0;; ++i) {
        std::string name = std::to_string(i);
        if (map.find(name) == map.end()) return name;
    }
}

// No channel may keep a pointer to a sound that is going away. A channel left with nothing to
// play becomes idle.
void detach(const sample_t* s) {
    for (play_t& p : __channels) {
        const bool held = p.sample == s;
        if (held) p.sample = nullptr;
        if (p.fade_sample == s) p.fade_sample = nullptr;
        if (p.next == s) p.next = nullptr;
        if (p.mix_sample == s) p.mix_sample = nullptr;
        // A music channel whose current track went, outside a crossfade, has nothing left that
        // could end and start its queue; a running crossfade ends on its own.
        if (held && p.music && p.fade_ms == 0) p.music = false;
    }
}

// Stores a loaded sound under `name`; the old data of an entry in use is released in the same
// hold of the lock, so the mixer never sees it.
std::string store(registry& map, loaded_sound& loaded, const std::string& name, double volume,
                  const char* kind, const std::string& file) {
    std::string key = name.empty() ? free_name(map) : name;
    auto it = map.find(key);
    if (it != map.end()) debug::w_log("Replacing previous '" + key + "' " + kind + ".");
    loaded.s.volume = _volume_byte(volume);
    {
        device_lock lock;
        if (it != map.end()) {
            _free_sample_t(&it->second);
            it->second = loaded.s;
        } else {
            map.emplace(key, loaded.s);
        }
        loaded.s = sample_t{};
    }
    debug::log(std::string("Loaded ") + kind + " '" + key + "' from file '" + file + "'");
    return key;
}

void unload(registry& map, const std::string& name, const char* kind) {
    auto it = map.find(name);
    if (it == map.end()) {
        debug::w_log(std::string("Tried to unload inexistant ") + kind + " '" + name + "'.");
        return;
    }
    sample_t s;
    {
        device_lock lock;
        detach(&it->second);
        s = it->second;
        map.erase(it);
    }
    _free_sample_t(&s);
}

double length(const registry& map, const std::string& name) {
    auto it = map.find(name);
    if (it == map.end()) {
        debug::w_log("Sfx '" + name + "' doesn't exist.");
        return 0;
    }
    if (it->second.freq <= 0) return 0;
    return static_cast<double>(it->second.frames) / static_cast<double>(it->second.freq);
}

void set_volume(registry& map, double v, const std::string& name) {
    auto it = map.find(name);
    if (it == map.end()) return;
    const u8 vol = _volume_byte(v);
    device_lock lock;
    it->second.volume = vol;
}

}  // namespace

std::string newsfx(const std::string& file, const std::string& name, double volume) {
    loaded_sound loaded;
    std::string path = file;
    if (_wav_fromdata(path, &loaded.s) == nullptr) return "";
    // Trailing digital silence would only delay the channel's end.
    while (loaded.s.frames > 1) {
        const u64 last = static_cast<u64>(loaded.s.frames - 1) * 2;
        if (loaded.s.data[last] != 0 || loaded.s.data[last + 1] != 0) break;
        --loaded.s.frames;
    }
    return store(__sfx_map, loaded, name, volume, "sfx", path);
}

std::string newmus(const std::string& file, const std::string& name, double volume) {
    loaded_sound loaded;
    std::string path = file;
    const bool mp3 = file.size() >= 4 && file.compare(file.size() - 4, 4, ".mp3") == 0;
    if (mp3) {
        if (_mp3_fromdata(file, &loaded.s) == nullptr) return "";
    } else if (_wav_fromdata(path, &loaded.s) == nullptr) {
        return "";
    }
    return store(__music_map, loaded, name, volume, "music", path);
}

void delsfx(const std::string& name) { unload(__sfx_map, name, "sfx"); }
void delmus(const std::string& name) { unload(__music_map, name, "music"); }
double sfxlen(const std::string& name) { return length(__sfx_map, name); }
double muslen(const std::string& name) { return length(__music_map, name); }
void sfxvol(double v, const std::string& name) { set_volume(__sfx_map, v, name); }
void musvol(double v, const std::string& name) { set_volume(__music_map, v, name); }

}  // namespace bramo::audio

// Script bindings: sounds, music, channels and volumes. Forms are chosen by argument count; an
// argument that is present counts even when it is nil.
#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/debug.h"
#include "lua/convert.h"
#include "lua/lib.h"

namespace bramo::lua {

namespace {

// Channels of sfx, music and nxtmusic: the low 8 bits as a signed byte (255 reads as -1).
i8 arg_chan(lua_State* L, int i) { return static_cast<i8>(arg_u8(L, i)); }
// The same, with nil asking for a chosen channel.
i8 arg_chan_or_pick(lua_State* L, int i) { return lua_isnil(L, i) ? -1 : arg_chan(L, i); }

using load_fn = std::string (*)(const std::string&, const std::string&, double);
// Reads the file at 1 and the optional name at 2, then returns the loader's text result. A missing
// name is passed as the empty text and a missing volume as 1.0, so newsfx("a.wav") becomes
// f("a.wav", "", 1.0).
int load(lua_State* L, load_fn f) {
    const int n = lua_gettop(L);
    const std::string name = n >= 2 ? _safestring(L, 2) : std::string();
    push_string(L, f(_safestring(L, 1), name, n >= 3 ? arg_double(L, 3) : 1.0));
    return 1;
}

using global_get = double (*)();
using global_set = void (*)(double);
using own_set = void (*)(double, const std::string&);
// Picks the form by argument count. With none it pushes the global volume and returns one value.
// With one it sets the global volume, and with two or more it sets the named sound's volume. Any
// setting form returns no value.
int volume(lua_State* L, global_get get, global_set set, own_set own) {
    const int n = lua_gettop(L);
    if (n == 0) {
        push_double(L, get());
        return 1;
    }
    // Arguments past the second are ignored. A nil second argument still selects the named form.
    if (n == 1) {
        set(arg_double(L, 1));
    } else {
        own(arg_double(L, 1), _safestring(L, 2));
    }
    return 0;
}

}  // namespace

// newsfx(file [, name [, volume]])
int _newsfx(lua_State* L) { return load(L, audio::newsfx); }

// newmus(file [, name [, volume]])
int _newmus(lua_State* L) { return load(L, audio::newmus); }

// delsfx(name)
int _delsfx(lua_State* L) {
    audio::delsfx(_safestring(L, 1));
    return 0;
}

// delmus(name)
int _delmus(lua_State* L) {
    audio::delmus(_safestring(L, 1));
    return 0;
}

// sfxlen(name)
int _sfxlen(lua_State* L) {
    push_double(L, audio::sfxlen(_safestring(L, 1)));
    return 1;
}

// muslen(name)
int _muslen(lua_State* L) {
    push_double(L, audio::muslen(_safestring(L, 1)));
    return 1;
}

// sfxvol() / sfxvol(v) / sfxvol(v, name)
int _sfxvol(lua_State* L) {
    // The lambdas capture nothing, so they convert to the plain function pointers volume() takes.
    // This also settles which audio::sfxvol overload each slot calls.
    return volume(L, [] { return audio::sfxvol(); }, [](double v) { audio::sfxvol(v); },
                  [](double v, const std::string& name) { audio::sfxvol(v, name); });
}

// musvol() / musvol(v) / musvol(v, name)
int _musvol(lua_State* L) {
    return volume(L, [] { return audio::musvol(); }, [](double v) { audio::musvol(v); },
                  [](double v, const std::string& name) { audio::musvol(v, name); });
}

// lockaudio()
int _lockaudio(lua_State*) {
    audio::lockaudio();
    return 0;
}

// unlockaudio()
int _unlockaudio(lua_State*) {
    audio::unlockaudio();
    return 0;
}

// sfx([name [, ch [, volume [, pan [, speed]]]]])
int _sfx(lua_State* L) {
    const int n = lua_gettop(L);
    const std::string name = _safestring(L, 1);
    // A missing or nil channel becomes -1. Otherwise the low byte is read as signed, so 3 stays 3
    // and 255 also becomes -1.
    const i8 ch = n >= 2 ? arg_chan_or_pick(L, 2) : -1;
    u8 r = 0;
    // The short form is used up to two arguments. From three on, volume is argument 3, pan
    // defaults to 0.0 and speed to 1.0, so sfx("hit", 2, 0.5) calls sfx("hit", 2, 0.5, 0.0, 1.0).
    if (n <= 2) {
        r = audio::sfx(name, ch);
    } else {
        r = audio::sfx(name, ch, arg_double(L, 3), n >= 4 ? arg_double(L, 4) : 0.0, n >= 5 ? arg_double(L, 5) : 1.0);
    }
    push_int(L, r);
    return 1;
}

// music() / music(name [, ch [, loop [, fade [, sync [, offset]]]]])
int _music(lua_State* L) {
    const int n = lua_gettop(L);
    // The bare call returns no value, unlike every other form, which pushes the result code.
    if (n == 0) {
        audio::music();
        return 0;
    }
    // Loop is false unless argument 3 is given and true. The sync channel defaults to -2 when
    // absent but reads as -1 when nil, so those two cases reach audio::music differently.
    const u8 r = audio::music(_safestring(L, 1), n >= 2 ? arg_chan_or_pick(L, 2) : -1, n >= 3 && arg_bool(L, 3),
                              n >= 4 ? arg_double(L, 4) : 0.0, n >= 5 ? arg_chan_or_pick(L, 5) : -2,
                              n >= 6 ? arg_double(L, 6) : 0.0);
    push_int(L, r);
    return 1;
}

// nxtmusic(name [, ch [, loop]])
int _nxtmusic(lua_State* L) {
    const int n = lua_gettop(L);
    // The channel here goes through arg_chan without the nil check, so nil is not turned into -1
    // as it is in sfx and music.
    push_int(L, audio::nxtmusic(_safestring(L, 1), n >= 2 ? arg_chan(L, 2) : -1, n >= 3 && arg_bool(L, 3)));
    return 1;
}

// chnlfx(ch or {ch, ...}, "volume" | "pan" | "speed", value)
int _chnlfx(lua_State* L) {
    std::vector<int> chans;
    // An empty table returns at once, before the parameter word is read or checked.
    if (lua_istable(L, 1)) {
        const size_t n = lua_objlen(L, 1);
        if (n == 0) return 0;
        chans.reserve(n);
        for (size_t i = 1; i <= n; ++i) {
            // lua_gettable leaves element i on top, where index -1 reads it. The pop keeps the
            // stack balanced for the next element.
            lua_pushinteger(L, static_cast<lua_Integer>(i));
            lua_gettable(L, 1);
            chans.push_back(arg_i32(L, -1));
            lua_pop(L, 1);
        }
    } else {
        chans.push_back(arg_i32(L, 1));
    }
    const std::string word = _safestring(L, 2);
    const double value = arg_double(L, 3);
    if (word == "volume") {
        audio::chnl_volume(chans, value);
    } else if (word == "pan") {
        audio::chnl_pan(chans, value);
    } else if (word == "speed") {
        audio::chnl_speed(chans, value);
    } else {
        // The word is matched exactly and is case-sensitive. An unknown word only logs a message
        // and changes no channel.
        debug::r_log(word + " is not a valid parameter for chnlfx.");
    }
    return 0;
}

// chnlprog(ch)
int _chnlprog(lua_State* L) {
    push_double(L, audio::chnl_prog(arg_i32(L, 1)));
    return 1;
}

// These names become the script globals. The table must end with the nullptr pair.
const luaL_Reg lib_audio[] = {
    {"newsfx", _newsfx},       {"newmus", _newmus},       {"delsfx", _delsfx},
    {"delmus", _delmus},       {"sfxlen", _sfxlen},       {"muslen", _muslen},
    {"sfxvol", _sfxvol},       {"musvol", _musvol},       {"lockaudio", _lockaudio},
    {"unlockaudio", _unlockaudio}, {"sfx", _sfx},         {"music", _music},
    {"nxtmusic", _nxtmusic},   {"chnlfx", _chnlfx},       {"chnlprog", _chnlprog},
    {nullptr, nullptr},
};

}  // namespace bramo::lua

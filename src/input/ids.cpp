// Input ids: the name tables, the parser from id text to input, the renderer back, and the packed
// integer form.
#include <SDL.h>

#include <limits>

#include "core/debug.h"
#include "input/input.h"

namespace bramo::input {

// Keys by SDL's key name in lower case, mapped to SDL's keycode; "anypress" is the pseudo-key.
const std::unordered_map<std::string, i32> key_map = {
    {"0", '0'}, {"1", '1'}, {"2", '2'}, {"3", '3'}, {"4", '4'}, {"5", '5'}, {"6", '6'}, {"7", '7'},
    {"8", '8'}, {"9", '9'}, {"a", 'a'}, {"b", 'b'}, {"c", 'c'}, {"d", 'd'}, {"e", 'e'}, {"f", 'f'},
    {"g", 'g'}, {"h", 'h'}, {"i", 'i'}, {"j", 'j'}, {"k", 'k'}, {"l", 'l'}, {"m", 'm'}, {"n", 'n'},
    {"o", 'o'}, {"p", 'p'}, {"q", 'q'}, {"r", 'r'}, {"s", 's'}, {"t", 't'}, {"u", 'u'}, {"v", 'v'},
    {"w", 'w'}, {"x", 'x'}, {"y", 'y'}, {"z", 'z'}, {"ac_back", SDLK_AC_BACK},
    {"ac_bookmarks", SDLK_AC_BOOKMARKS}, {"ac_forward", SDLK_AC_FORWARD}, {"ac_home", SDLK_AC_HOME},
    {"ac_refresh", SDLK_AC_REFRESH}, {"ac_search", SDLK_AC_SEARCH}, {"ac_stop", SDLK_AC_STOP},
    {"again", SDLK_AGAIN}, {"alterase", SDLK_ALTERASE}, {"apostrophe", '\''},
    {"application", SDLK_APPLICATION}, {"audiomute", SDLK_AUDIOMUTE}, {"audionext", SDLK_AUDIONEXT},
    {"audioplay", SDLK_AUDIOPLAY}, {"audioprev", SDLK_AUDIOPREV}, {"audiostop", SDLK_AUDIOSTOP},
    {"backslash", SDLK_BACKSLASH}, {"backspace", SDLK_BACKSPACE}, {"brightnessdown", SDLK_BRIGHTNESSDOWN},
    {"brightnessup", SDLK_BRIGHTNESSUP}, {"calculator", SDLK_CALCULATOR}, {"cancel", SDLK_CANCEL},
    {"capslock", SDLK_CAPSLOCK}, {"clear", SDLK_CLEAR}, {"clearagain", SDLK_CLEARAGAIN},
    {"comma", SDLK_COMMA}, {"computer", SDLK_COMPUTER}, {"copy", SDLK_COPY}, {"crsel", SDLK_CRSEL},
    {"currencysubunit", SDLK_CURRENCYSUBUNIT}, {"currencyunit", SDLK_CURRENCYUNIT}, {"cut", SDLK_CUT},
    {"decimalseparator", SDLK_DECIMALSEPARATOR}, {"delete", SDLK_DELETE},
    {"displayswitch", SDLK_DISPLAYSWITCH}, {"down", SDLK_DOWN}, {"eject", SDLK_EJECT}, {"end", SDLK_END},
    {"equals", SDLK_EQUALS}, {"escape", SDLK_ESCAPE}, {"execute", SDLK_EXECUTE}, {"exsel", SDLK_EXSEL},
    {"f1", SDLK_F1}, {"f10", SDLK_F10}, {"f11", SDLK_F11}, {"f12", SDLK_F12}, {"f13", SDLK_F13},
    {"f14", SDLK_F14}, {"f15", SDLK_F15}, {"f16", SDLK_F16}, {"f17", SDLK_F17}, {"f18", SDLK_F18},
    {"f19", SDLK_F19}, {"f2", SDLK_F2}, {"f20", SDLK_F20}, {"f21", SDLK_F21}, {"f22", SDLK_F22},
    {"f23", SDLK_F23}, {"f24", SDLK_F24}, {"f3", SDLK_F3}, {"f4", SDLK_F4}, {"f5", SDLK_F5}, {"f6", SDLK_F6},
    {"f7", SDLK_F7}, {"f8", SDLK_F8}, {"f9", SDLK_F9}, {"find", SDLK_FIND}, {"grave", '`'},
    {"help", SDLK_HELP}, {"home", SDLK_HOME}, {"insert", SDLK_INSERT}, {"kbdillumdown", SDLK_KBDILLUMDOWN},
    {"kbdillumtoggle", SDLK_KBDILLUMTOGGLE}, {"kbdillumup", SDLK_KBDILLUMUP}, {"kp_0", SDLK_KP_0},
    {"kp_00", SDLK_KP_00}, {"kp_000", SDLK_KP_000}, {"kp_1", SDLK_KP_1}, {"kp_2", SDLK_KP_2},
    {"kp_3", SDLK_KP_3}, {"kp_4", SDLK_KP_4}, {"kp_5", SDLK_KP_5}, {"kp_6", SDLK_KP_6}, {"kp_7", SDLK_KP_7},
    {"kp_8", SDLK_KP_8}, {"kp_9", SDLK_KP_9}, {"kp_a", SDLK_KP_A}, {"kp_ampersand", SDLK_KP_AMPERSAND},
    {"kp_at", SDLK_KP_AT}, {"kp_b", SDLK_KP_B}, {"kp_backspace", SDLK_KP_BACKSPACE},
    {"kp_binary", SDLK_KP_BINARY}, {"kp_c", SDLK_KP_C}, {"kp_clear", SDLK_KP_CLEAR},
    {"kp_clearentry", SDLK_KP_CLEARENTRY}, {"kp_colon", SDLK_KP_COLON}, {"kp_comma", SDLK_KP_COMMA},
    {"kp_d", SDLK_KP_D}, {"kp_dblampersand", SDLK_KP_DBLAMPERSAND},
    {"kp_dblverticalbar", SDLK_KP_DBLVERTICALBAR}, {"kp_decimal", SDLK_KP_DECIMAL},
    {"kp_divide", SDLK_KP_DIVIDE}, {"kp_e", SDLK_KP_E}, {"kp_enter", SDLK_KP_ENTER},
    {"kp_equals", SDLK_KP_EQUALS}, {"kp_equalsas400", SDLK_KP_EQUALSAS400}, {"kp_exclam", SDLK_KP_EXCLAM},
    {"kp_f", SDLK_KP_F}, {"kp_greater", SDLK_KP_GREATER}, {"kp_hash", SDLK_KP_HASH},
    {"kp_hexadecimal", SDLK_KP_HEXADECIMAL}, {"kp_leftbrace", SDLK_KP_LEFTBRACE},
    {"kp_leftparen", SDLK_KP_LEFTPAREN}, {"kp_less", SDLK_KP_LESS}, {"kp_memadd", SDLK_KP_MEMADD},
    {"kp_memclear", SDLK_KP_MEMCLEAR}, {"kp_memdivide", SDLK_KP_MEMDIVIDE},
    {"kp_memmultiply", SDLK_KP_MEMMULTIPLY}, {"kp_memrecall", SDLK_KP_MEMRECALL},
    {"kp_memstore", SDLK_KP_MEMSTORE}, {"kp_memsubtract", SDLK_KP_MEMSUBTRACT}, {"kp_minus", SDLK_KP_MINUS},
    {"kp_multiply", SDLK_KP_MULTIPLY}, {"kp_octal", SDLK_KP_OCTAL}, {"kp_percent", SDLK_KP_PERCENT},
    {"kp_period", SDLK_KP_PERIOD}, {"kp_plus", SDLK_KP_PLUS}, {"kp_plusminus", SDLK_KP_PLUSMINUS},
    {"kp_power", SDLK_KP_POWER}, {"kp_rightbrace", SDLK_KP_RIGHTBRACE},
    {"kp_rightparen", SDLK_KP_RIGHTPAREN}, {"kp_space", SDLK_KP_SPACE}, {"kp_tab", SDLK_KP_TAB},
    {"kp_verticalbar", SDLK_KP_VERTICALBAR}, {"kp_xor", SDLK_KP_XOR}, {"lalt", SDLK_LALT},
    {"lctrl", SDLK_LCTRL}, {"left", SDLK_LEFT}, {"leftbracket", SDLK_LEFTBRACKET}, {"lgui", SDLK_LGUI},
    {"lshift", SDLK_LSHIFT}, {"mail", SDLK_MAIL}, {"mediaselect", SDLK_MEDIASELECT}, {"menu", SDLK_MENU},
    {"minus", SDLK_MINUS}, {"mode", SDLK_MODE}, {"mute", SDLK_MUTE}, {"numlockclear", SDLK_NUMLOCKCLEAR},
    {"oper", SDLK_OPER}, {"out", SDLK_OUT}, {"pagedown", SDLK_PAGEDOWN}, {"pageup", SDLK_PAGEUP},
    {"paste", SDLK_PASTE}, {"pause", SDLK_PAUSE}, {"period", SDLK_PERIOD}, {"power", SDLK_POWER},
    {"printscreen", SDLK_PRINTSCREEN}, {"prior", SDLK_PRIOR}, {"ralt", SDLK_RALT}, {"rctrl", SDLK_RCTRL},
    {"return", SDLK_RETURN}, {"return2", SDLK_RETURN2}, {"rgui", SDLK_RGUI}, {"right", SDLK_RIGHT},
    {"rightbracket", SDLK_RIGHTBRACKET}, {"rshift", SDLK_RSHIFT}, {"scrolllock", SDLK_SCROLLLOCK},
    {"select", SDLK_SELECT}, {"semicolon", SDLK_SEMICOLON}, {"separator", SDLK_SEPARATOR},
    {"slash", SDLK_SLASH}, {"sleep", SDLK_SLEEP}, {"space", SDLK_SPACE}, {"stop", SDLK_STOP},
    {"sysreq", SDLK_SYSREQ}, {"tab", SDLK_TAB}, {"thousandsseparator", SDLK_THOUSANDSSEPARATOR},
    {"undo", SDLK_UNDO}, {"unknown", SDLK_UNKNOWN}, {"up", SDLK_UP}, {"volumedown", SDLK_VOLUMEDOWN},
    {"volumeup", SDLK_VOLUMEUP}, {"www", SDLK_WWW}, {"anypress", 65},
};

// Mouse position inputs (type 2): absolute x and y, and per-frame deltas dx and dy.
const std::unordered_map<std::string, i32> mouse_pos_map = {{"x", 0}, {"y", 1}, {"dx", 2}, {"dy", 3}};

// Wheel directions: 6 and 7 are the positive horizontal and vertical amounts, +256 the negative.
const std::unordered_map<std::string, i32> mouse_btn_map = {
    {"lb", 1},          {"mb", 2},         {"rb", 3},          {"xb1", 4},       {"xb2", 5},
    {"scrollright", 6}, {"scrolldown", 7}, {"scrollleft", 262}, {"scrollup", 263},
};

// Game-controller buttons in SDL's order.
const std::unordered_map<std::string, i32> ctrlr_btn_map = {
    {"a", 0},          {"b", 1},           {"x", 2},       {"y", 3},        {"back", 4},
    {"guide", 5},      {"start", 6},       {"lstickb", 7}, {"rstickb", 8},  {"lshoulder", 9},
    {"rshoulder", 10}, {"dpadup", 11},     {"dpaddown", 12}, {"dpadleft", 13}, {"dpadright", 14},
};

// Game-controller axes in SDL's order, +256 for the negative side of a stick.
const std::unordered_map<std::string, i32> ctrlr_axis_map = {
    {"lstickright", 0}, {"lstickleft", 256}, {"lstickdown", 1}, {"lstickup", 257}, {"rstickright", 2},
    {"rstickleft", 258}, {"rstickdown", 3},  {"rstickup", 259}, {"ltrigger", 4},   {"rtrigger", 5},
};

// Reverse tables from number to name, empty until init_input fills them with _inverse_inp_map;
// _input2str needs them filled.
std::unordered_map<i32, std::string> key_revmap;
std::unordered_map<i32, std::string> mouse_pos_revmap;
std::unordered_map<i32, std::string> mouse_btn_revmap;
std::unordered_map<i32, std::string> ctrlr_btn_revmap;
std::unordered_map<i32, std::string> ctrlr_axis_revmap;

namespace {

constexpr i32 kAnypress = 65;
// The flag sits in the high half, so element 0 (button a, lstickright) still gives a named id; 0
// << 16 alone would look like raw device number 0.
constexpr i32 kNamedFlag = 0x8000000;

// Example: named(9) for lshoulder is 0x90000 | 0x8000000 = 0x8090000; axis names above 255 reach
// bit 24.
i32 named(i32 element) { return static_cast<i32>((static_cast<u32>(element) << 16) | kNamedFlag); }

// A number at the start of a text: blanks, a sign, digits; held at the 32-bit limits. `end` is
// the index of the first character after the digits.
bool read_number(const std::string& s, i32* out, std::size_t* end) {
    // Leading blanks are space and \t through \r, the same set C's isspace uses.
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    // At most one sign; digits must follow it or the read fails.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t first = i;
    i64 v = 0;
    constexpr i64 cap = static_cast<i64>(std::numeric_limits<i32>::max()) + 1;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Accumulation stops once v reaches 2^31, so long digit runs cannot overflow i64; the
        // clamp below then holds the value.
        if (v < cap) v = v * 10 + (s[i] - '0');
    }
    // No digit at all means no number; out and end are then left unset.
    if (i == first) return false;
    // -2147483648 fits after negation; anything beyond clamps to the i32 limits, e.g. 99999999999
    // gives 2147483647.
    if (negative) v = -v;
    if (v > std::numeric_limits<i32>::max()) v = std::numeric_limits<i32>::max();
    if (v < std::numeric_limits<i32>::min()) v = std::numeric_limits<i32>::min();
    *out = static_cast<i32>(v);
    *end = i;
    return true;
}

const std::string* find_name(const std::unordered_map<i32, std::string>& rev, i32 number) {
    const auto it = rev.find(number);
    // Returns a pointer into rev, or null when the number has no name.
    return it == rev.end() ? nullptr : &it->second;
}

input_t malformed(const std::string& text, const std::string& why) {
    debug::w_log("Malformed input id '" + text + "': " + why);
    // Every parse failure yields an empty input after a warning.
    return {};
}

input_t parse_key(const std::string& t, const std::string& r) {
    // anypress skips the SDL lookup and is stored as 65 directly.
    if (r == "anypress") return {1, kAnypress};
    const auto it = key_map.find(r);
    if (it == key_map.end()) return malformed(t, r + " is not a known key.");
    // The name resolves to a keycode and is stored as its scancode, so the binding follows the
    // physical key position.
    return {1, static_cast<i32>(SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(it->second)))};
}

input_t parse_mouse(const std::string& t, const std::string& r) {
    const std::size_t colon = r.find(':');
    // 'scroll:up' becomes the table name 'scrollup'; any other prefix before a colon is rejected.
    if (colon != std::string::npos) {
        const std::string a = r.substr(0, colon);
        const std::string b = r.substr(colon + 1);
        if (a != "scroll") return malformed(t, a + " is not a known directional mouse input.");
        const auto it = mouse_btn_map.find("scroll" + b);
        if (it == mouse_btn_map.end()) return malformed(t, b + " should be either left, right, up or down.");
        return {3, it->second};
    }
    // Position names are tried before button names; the two tables share no name.
    if (const auto it = mouse_pos_map.find(r); it != mouse_pos_map.end()) return {2, it->second};
    if (const auto it = mouse_btn_map.find(r); it != mouse_btn_map.end()) return {3, it->second};
    return malformed(t, r + " is not a known mouse input.");
}

input_t parse_ctrlr(const std::string& t, const std::string& r) {
    const std::size_t colon = r.find(':');
    // Colon forms are dpad, hat and stick directions; bare forms are triggers, button names and
    // raw numbers.
    if (colon != std::string::npos) {
        const std::string a = r.substr(0, colon);
        const std::string b = r.substr(colon + 1);
        // 'dpad:up' resolves through the button table as 'dpadup' and is named like any controller
        // button.
        if (a == "dpad") {
            const auto it = ctrlr_btn_map.find("dpad" + b);
            if (it == ctrlr_btn_map.end()) return malformed(t, b + " should be either left, right, up or down.");
            return {4, named(it->second)};
        }
        if (a == "hat") {
            i32 n = 0;
            std::size_t end = 0;
            // Text after the hat number is ignored; the number goes in raw, so 'hat:3' is type 6
            // with id 3, hat 0 and mask 3.
            if (!read_number(b, &n, &end)) return malformed(t, "bad hat id, should be a number.");
            return {6, n};
        }
        // 'lstick:left' joins to 'lstickleft' (256), giving named(256).
        const auto it = ctrlr_axis_map.find(a + b);
        if (it != ctrlr_axis_map.end()) return {5, named(it->second)};
        // A known direction means the stick part was wrong; otherwise the direction is blamed.
        if (b == "left" || b == "right" || b == "up" || b == "down") {
            return malformed(t, a + " is not a known stick or dpad.");
        }
        return malformed(t, b + " should be either left, right, up or down.");
    }
    // Triggers are axes but written without a direction; at() cannot fail for these two names.
    if (r == "ltrigger" || r == "rtrigger") return {5, named(ctrlr_axis_map.at(r))};
    // Button names are tried before raw numbers, so 'a' is the named a button, never a number.
    if (const auto it = ctrlr_btn_map.find(r); it != ctrlr_btn_map.end()) return {4, named(it->second)};
    i32 n = 0;
    std::size_t end = 0;
    if (read_number(r, &n, &end)) {
        // Raw device numbers: 'c:3' is button 3, 'c:2+' axis 2 positive, 'c:2-' axis 2 with 0x100
        // set (258); any other trailing character is malformed.
        if (end == r.size()) return {4, n};
        if (r[end] == '+') return {5, n};
        if (r[end] == '-') return {5, static_cast<i32>(static_cast<u32>(n) | 0x100u)};
    }
    return malformed(t, r + " is not a known controller button.");
}

// An all-digit text is a packed number up to 2147483647.
bool parse_packed(const std::string& t, input_t* out) {
    if (t.empty()) return false;
    i64 v = 0;
    for (const char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Past the i32 limit the text is claimed but gives an empty input, so it never reaches the
        // malformed message.
        if (v > std::numeric_limits<i32>::max()) {
            *out = {};
            return true;
        }
    }
    *out = _int2input(static_cast<u32>(v));
    // Example: 1073741825 is 0x40000001, type 4 and id 1; the highest type reachable is 7 since
    // bit 31 stays clear.
    return true;
}

// "dpadup" as "c:dpad:up", any other button name as "c:" + name.
std::string render_ctrlr_btn(const std::string& name) {
    // Only the 'dpad' prefix is split, so 'dpadup' becomes 'c:dpad:up', the text parse_ctrlr reads
    // back.
    if (name.rfind("dpad", 0) == 0) return "c:dpad:" + name.substr(4);
    return "c:" + name;
}

bool is_named(i32 id) { return (static_cast<u32>(id) & 0xFFFF0000u) != 0; }

}  // namespace

input_t _str2input(const std::string& text) {
    // Empty text is the empty input, with no warning.
    if (text.empty()) return {};
    // A second character ':' selects a device prefix; an unknown prefix letter falls to the
    // message below.
    if (text.size() >= 2 && text[1] == ':') {
        const std::string r = text.substr(2);
        switch (text[0]) {
            case 'k':
                return parse_key(text, r);
            case 'm':
                return parse_mouse(text, r);
            case 'c':
                return parse_ctrlr(text, r);
            default:
                break;
        }
    } else {
        // Without a prefix only an all-digit packed number is accepted.
        input_t packed;
        if (parse_packed(text, &packed)) return packed;
    }
    return malformed(text, "must be '[k/m/c]:[key/button/[axis:direction]]'.");
}

std::string _input2str(input_t in) {
    switch (in.type) {
        case 1: {
            // Id 65 always acts as "anypress" (it is also F8's scancode), so it is shown as such.
            if (in.id == kAnypress) return "k:anypress";
            // Scancode goes back to keycode for the name table; an unnamed key renders as 'k:'
            // alone.
            const std::string* name = find_name(key_revmap, SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(in.id)));
            return "k:" + (name != nullptr ? *name : std::string());
        }
        case 2: {
            const std::string* name = find_name(mouse_pos_revmap, in.id);
            return "m:" + (name != nullptr ? *name : std::string());
        }
        case 3: {
            const std::string* name = find_name(mouse_btn_revmap, in.id);
            if (name == nullptr) return "m:";
            // 'scrollup' renders as 'm:scroll:up', the form parse_mouse takes.
            if (name->rfind("scroll", 0) == 0) return "m:scroll:" + name->substr(6);
            return "m:" + *name;
        }
        case 4: {
            // Named ids look up bits 16 to 23; raw or unnamed ones render as the decimal id.
            if (is_named(in.id)) {
                const std::string* name = find_name(ctrlr_btn_revmap, (in.id >> 16) & 0xFF);
                if (name != nullptr) return render_ctrlr_btn(*name);
            }
            // A raw 'c:3' comes back as 'c:3'.
            return "c:" + std::to_string(in.id);
        }
        case 5: {
            if (is_named(in.id)) {
                // Nine bits here keep the +256 negative side: 0x9000000 >> 16 & 0x1FF = 256,
                // 'lstickleft'.
                const std::string* name = find_name(ctrlr_axis_revmap, (in.id >> 16) & 0x1FF);
                if (name != nullptr) {
                    // Stick names split after six letters, 'lstickleft' to 'c:lstick:left';
                    // trigger names stay whole.
                    if (name->size() >= 6 && name->compare(1, 5, "stick") == 0) {
                        return "c:" + name->substr(0, 6) + ":" + name->substr(6);
                    }
                    return "c:" + *name;
                }
            }
            // Raw axes render as number and sign, e.g. 258 as 'c:2-'.
            return "c:" + std::to_string(in.id & 0xFF) + ((in.id & 0x100) != 0 ? "-" : "+");
        }
        case 6: {
            // A named hat is a dpad button that a controller bound to a hat, so it renders under
            // its button name.
            if (is_named(in.id)) {
                const std::string* name = find_name(ctrlr_btn_revmap, (in.id >> 16) & 0xFF);
                return render_ctrlr_btn(name != nullptr ? *name : std::string());
            }
            // Raw hats render as their packed hat and mask, e.g. 3 as 'c:hat:3'.
            return "c:hat:" + std::to_string(in.id);
        }
        default:
            // Type 0, the empty input, and unknown types render as empty text.
            return "";
    }
}

// Malformed text gives the packed form of the empty input.
int inpnum(std::string text) { return static_cast<int>(_input2int(_str2input(text))); }

u32 _input2int(input_t in) {
    // Type in the top four bits, id in the low 28; id bits 28 to 31 are dropped, and named ids
    // never use them.
    return (static_cast<u32>(in.type) << 28) | (static_cast<u32>(in.id) & 0x0FFFFFFFu);
}

input_t _int2input(u32 value) {
    // Exact inverse of _input2int for ids within 28 bits; the type comes back as 0 to 15.
    return {static_cast<i32>(value >> 28), static_cast<i32>(value & 0x0FFFFFFFu)};
}

void _makesafe_str(std::string& text, bool lower) {
    std::size_t out = 0;
    for (const char c : text) {
        // Tabs, carriage returns and spaces are removed, newlines are not; writing through out
        // compacts the string in place.
        if (c == '\t' || c == '\r' || c == ' ') continue;
        // lower folds only ASCII A to Z.
        text[out++] = (lower && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    text.resize(out);
}

void _inverse_inp_map(std::unordered_map<i32, std::string>& rev, const std::unordered_map<std::string, i32>& map) {
    rev.reserve(map.size());
    // A number two names share keeps whichever name the iteration reaches last, an order
    // std::unordered_map leaves unspecified.
    for (const auto& [name, number] : map) rev[number] = name;
}

}  // namespace bramo::input

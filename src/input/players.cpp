// Players and their named buttons: definitions from input lists and definition texts, and the
// per-frame queries.
#include "core/debug.h"
#include "input/input.h"

namespace bramo::input {

// Ordered by player number; `operator[]` on it creates an empty player, so both `defbtn` overloads
// and `controls(int)` add players as a side effect, while `_get_button` only looks.
std::map<i32, player_t> __players;

namespace {

// Leaves `inputs` untouched, so the button stays defined and `btnp`/`btnr` read false until held
// state changes again.
void clear_state(button_t& b) {
    b.down = false;
    b.prev = false;
    b.value = 0.0;
}

}  // namespace

// Lower-cases the list and strips spaces, then replaces only the inputs: `down`, `prev` and
// `value` carry over. Pieces that parse to type 0 are dropped, so a list of bad ids leaves a
// defined button with no inputs.
void defbtn(std::string name, int player, std::string inputs) {
    _makesafe_str(inputs, true);
    player_t& p = __players[player];
    button_t& b = p.buttons[name];
    b.inputs.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = inputs.find(',', start);
        // For "x,y" the first piece is start 0, length 1; the second starts at 2 with `npos`
        // taking the rest.
        const input_t in = _str2input(inputs.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (in.type != 0) b.inputs.push_back(in);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Runs after the list is complete so named controller elements are translated for the player's
    // current controller.
    _bind_controller_inputs(p, b);
}

// Gives the name, '>' and the ids joined by commas, the same form `controls(text, player)` parses.
std::string defbtn(std::string name, int player) {
    const player_t& p = __players[player];
    const auto it = p.buttons.find(name);
    if (it == p.buttons.end() || it->second.inputs.empty()) return "";
    std::string line = name + ">";
    bool first = true;
    for (const input_t& in : it->second.inputs) {
        if (!first) line += ",";
        line += _input2str(in);
        first = false;
    }
    return line;
}

// Only whitespace other than '\n' is removed, so "\r\n" lines work and names keep their case; each
// line is split at its first '>', and lines without one are skipped but not counted.
void controls(std::string text, int player) {
    _makesafe_str(text, false);
    __players.try_emplace(player);
    int count = 0;
    std::size_t start = 0;
    // Using `<=` still reads a last line with no newline; for "a>x\n" (size 4) the second pass
    // reads "" at start 4 and stops at 5.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(start, nl - start);
        const std::size_t gt = line.find('>');
        if (gt != std::string::npos) {
            defbtn(line.substr(0, gt), player, line.substr(gt + 1));
            ++count;
        }
        start = nl + 1;
    }
    debug::log("Defined " + std::to_string(count) + " buttons for player " + std::to_string(player) + ".");
}

// Lines follow button-name order, skip buttons without inputs and lose the final newline, so the
// result can be passed back to `controls`.
std::string controls(int player) {
    std::string text;
    for (const auto& [name, b] : __players[player].buttons) {
        const std::string line = defbtn(name, player);
        if (line.empty()) continue;
        text += line;
        text += '\n';
    }
    if (!text.empty()) text.pop_back();
    return text;
}

button_t* _get_button(const std::string& name, int player) {
    const auto pit = __players.find(player);
    if (pit == __players.end()) {
        debug::r_log("Player " + std::to_string(player) + " doesn't exist.");
        return nullptr;
    }
    const auto bit = pit->second.buttons.find(name);
    if (bit == pit->second.buttons.end()) {
        debug::r_log("Button " + name + " for player " + std::to_string(player) + " doesn't exist.");
        return nullptr;
    }
    return &bit->second;
}

bool btn(std::string name, int player) {
    const button_t* b = _get_button(name, player);
    return b != nullptr && b->down;
}

bool btnp(std::string name, int player) {
    const button_t* b = _get_button(name, player);
    return b != nullptr && b->down && !b->prev;
}

bool btnr(std::string name, int player) {
    const button_t* b = _get_button(name, player);
    return b != nullptr && b->prev && !b->down;
}

double btnv(std::string name, int player) {
    const button_t* b = _get_button(name, player);
    return b != nullptr ? b->value : 0.0;
}

void btnclr(std::string name, int player) {
    if (button_t* b = _get_button(name, player)) clear_state(*b);
}

// Every definition is kept; only held state and values are zeroed.
void btnclr() {
    for (auto& [number, p] : __players) {
        for (auto& [name, b] : p.buttons) clear_state(b);
    }
}

}  // namespace bramo::input

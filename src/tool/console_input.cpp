// The console's input line: its keys with key repeat, cursor movement, history, deletion, paste,
// multi-line input, entering a line as a command or as Lua code, escape and ctrl+R.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/math.h"
#include "core/state.h"
#include "core/system.h"
#include "core/time.h"
#include "gfx/types.h"
#include "input/input.h"
#include "lua/lua.h"
#include "tool/console.h"

namespace bramo::tool {

// The line being edited; enter_line swaps it out, leaving it empty, before the entry runs.
std::string __cur_line;
// Cursor as a byte index into __cur_line; clamp_cursor pulls it back within 0 and the line length
// before edits.
int __cur_cur = 0;
// Entered lines, oldest first; a line equal to the last one is not pushed again.
std::deque<std::string> __history;
// Index into __history; it equals the history size when the line shows no entry, as after entering
// a line.
int __hist_cur = 0;
// Seconds each button registered through _set_input has been held, reset to zero once it is
// released.
std::unordered_map<std::string, double> __press_times;
double __rep_delay = 0.5;
double __rep_inter = 0.05;

namespace {

constexpr int P = CONSOLE_PLAYER;

int line_length() { return static_cast<int>(std::min<size_t>(__cur_line.size(), 0x7FFFFFFF)); }

// The cursor always lies inside the line, whatever changed the line.
void clamp_cursor() { __cur_cur = std::clamp(__cur_cur, 0, line_length()); }

void insert(const std::string& text) {
    clamp_cursor();
    __cur_line.insert(static_cast<size_t>(__cur_cur), text);
    // The cursor moves past the inserted text: cursor 3 with "abc" pasted ends at 6.
    __cur_cur = static_cast<int>(std::min<size_t>(static_cast<size_t>(__cur_cur) + text.size(), 0x7FFFFFFF));
}

void show_history_entry() {
    // Callers check the history is not empty; up and down keep __hist_cur below its size whenever
    // this runs.
    __cur_line = __history[static_cast<size_t>(__hist_cur)];
    __cur_cur = line_length();
}

bool is_command_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\n' ||
           c == '_' || c == '.' || c == '/' || c == '\\';
}

bool is_separator(char c) { return c == ' ' || c == '\n'; }

void enter_line() {
    if (__history.empty() || __history.back() != __cur_line) __history.push_back(__cur_line);
    __hist_cur = static_cast<int>(__history.size());
    // Echoes the line at x 13 with no cursor drawn and moves the output cursor below it.
    __cursor_y = _print(__cur_line, 13, -1);
    // The line leaves the editor before it runs: code it runs may step a whole frame, this
    // console's update included, which must not find the same line waiting to be entered.
    std::string entry;
    entry.swap(__cur_line);
    __cur_cur = 0;
    _process_entry(entry);
}

void handle_keys() {
    const bool ctrl = input::btn("ctrl", P);
    clamp_cursor();
    // With ctrl held, left jumps to the start of the line and right to its end.
    if (_btnp("left")) __cur_cur = ctrl ? 0 : std::max(__cur_cur - 1, 0);
    if (_btnp("right")) __cur_cur = ctrl ? line_length() : std::min(__cur_cur + 1, line_length());
    if (_btnp("up")) {
        // Up at the oldest entry stays there and shows it again.
        __hist_cur = std::max(__hist_cur - 1, 0);
        if (!__history.empty()) show_history_entry();
    }
    // Down past the newest entry leaves an empty line with __hist_cur equal to the size, where
    // further down does nothing.
    if (_btnp("down") && __hist_cur < static_cast<int>(__history.size())) {
        ++__hist_cur;
        if (__hist_cur < static_cast<int>(__history.size())) {
            show_history_entry();
        } else {
            __cur_line.clear();
            __cur_cur = 0;
        }
    }
    if (_btnp("v") && ctrl) insert(debug::clipboard());
    if (_btnp("backspace") && __cur_cur > 0) {
        if (ctrl) {
            // Ctrl+backspace deletes everything before the cursor; ctrl+delete below deletes
            // everything from it to the end.
            __cur_line.erase(0, static_cast<size_t>(__cur_cur));
            __cur_cur = 0;
        } else {
            __cur_line.erase(static_cast<size_t>(__cur_cur - 1), 1);
            --__cur_cur;
        }
    }
    if (_btnp("erase") && __cur_cur < line_length()) {
        if (ctrl) {
            __cur_line.erase(static_cast<size_t>(__cur_cur));
        } else {
            __cur_line.erase(static_cast<size_t>(__cur_cur), 1);
        }
    }
    if (_btnp("enter")) {
        // Shift+enter adds a line feed instead of entering, which gives multi-line input.
        if (input::btn("shift", P)) {
            insert("\n");
        } else {
            enter_line();
        }
    }
}

}  // namespace

void _init_inputs() {
    __win = __state != nullptr ? __state->window : nullptr;
    __win_id = __win != nullptr ? __win->id : 0;
    _set_input("backspace", "k:backspace");
    _set_input("up", "k:up");
    _set_input("down", "k:down");
    _set_input("left", "k:left");
    _set_input("right", "k:right");
    _set_input("erase", "k:delete");
    _set_input("enter", "k:return");
    _set_input("v", "k:v");
    _set_input("r", "k:r");
    _set_input("escape", "k:escape");
    input::defbtn("shift", P, "k:lshift, k:rshift");
    input::defbtn("ctrl", P, "k:lctrl, k:rctrl");
}

void _set_input(const std::string& name, const std::string& inputs) {
    input::defbtn(name, P, inputs);
    // Only buttons registered here get a press-time slot, so only they repeat in _btnp.
    __press_times[name] = 0.0;
}

void _update_inputs() {
    const double dt = time::dt();
    for (auto& [name, held] : __press_times) held = input::btn(name, P) ? held + dt : 0.0;
}

bool _btnp(const std::string& name) {
    if (input::btnp(name, P)) return true;
    const auto it = __press_times.find(name);
    const double held = it == __press_times.end() ? 0.0 : it->second;
    if (held < __rep_delay) return false;
    // Fires when the held time past the delay crosses a multiple of the interval this frame: held
    // 0.61 with dt 0.0167 gives 0.11 mod 0.05 = 0.01, below 0.0167, so it repeats.
    return math::mod(held - __rep_delay, __rep_inter) < time::dt();
}

bool _sdl_focus(const gfx::window_t* win) { return (SDL_GetWindowFlags(win->sdl_window) & SDL_WINDOW_INPUT_FOCUS) != 0; }

bool (*__focus_test)(const gfx::window_t* win) = _sdl_focus;

bool _focused() { return _console_live() && __focus_test != nullptr && __focus_test(__win); }

void update_console() {
    if (!__init) return;
    // Ctrl+R is checked before the focus test; running Lua may close the console, so __init is
    // read again.
    if (input::btnp("r", P) && input::btn("ctrl", P)) {
        lua::run();
        if (!__init) return;
    }
    if (!_focused()) return;
    _update_inputs();
    handle_keys();
    // An entered line may have shut the console down.
    if (!__init) return;
    if (input::btnp("escape", P)) lua::stop(false);
    _print(__cur_line, 13, __cur_cur);
}

void console_input(const char* text) {
    if (!__init || text == nullptr || !_focused()) return;
    insert(text);
}

bool _parse_command(const std::string& line, std::string& name, std::vector<std::string>& args) {
    name.clear();
    args.clear();
    // A line with any character outside the command set is not a command and goes to Lua whole.
    if (!std::all_of(line.begin(), line.end(), is_command_char)) return false;
    const size_t first = std::find_if(line.begin(), line.end(), is_separator) - line.begin();
    name = line.substr(0, first);
    // Each separator opens one argument, up to the next separator or the end of the line; a
    // separator right behind another opens none.
    for (size_t at = first; at < line.size(); ++at) {
        if (!is_separator(line[at])) continue;
        const size_t from = at + 1;
        // For example "load  a b" gives name "load" and arguments "a" and "b", while "ls " gives
        // one empty argument, as its trailing separator opens one.
        if (from < line.size() && is_separator(line[from])) continue;
        const size_t to = std::find_if(line.begin() + static_cast<std::ptrdiff_t>(from), line.end(), is_separator) -
                          line.begin();
        args.push_back(line.substr(from, to - from));
    }
    return true;
}

void _process_entry(std::string& line) {
    std::string name;
    std::vector<std::string> args;
    if (!_parse_command(line, name, args)) {
        lua::do_lua(line);
        return;
    }
    // Equal sizes mean the line had no separator, so the function is called without an argument
    // list.
    if (name.size() == line.size()) {
        lua::call_lua(name);
    } else {
        lua::call_lua(name, args);
    }
}

}  // namespace bramo::tool

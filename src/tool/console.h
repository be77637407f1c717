#pragma once
// Developer console: a text window of its own with a logo, word-wrapped output and a live input
// line (console_output.cpp, console_input.cpp, console_logo.cpp). Only init_console opens it and
// nothing in the runtime calls that, so every other entry point does nothing while it is closed.
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/types.h"

namespace bramo::gfx {
struct window_t;
}

namespace bramo::tool {

// --- State ---
extern bool __init;              // the console is open
extern u8 __csl_state;           // the console's own drawing-state record
extern bool __csl_taken;         // __csl_state was taken; a later opening takes the same record again
extern gfx::window_t* __win;     // the console window; only reached after _console_live checks it
extern u64 __win_id;             // its id: the registered window of its name is the console's only with this id
extern i32 __cursor_y;           // y of the next output line on the console's screen
extern u8 __lwhite;              // palette index the console's text was last drawn in
extern std::string __cur_line;   // the line being edited; may hold newlines
extern int __cur_cur;            // index in __cur_line before which typed text goes
extern std::deque<std::string> __history;  // entered lines, oldest first
extern int __hist_cur;                     // position in the history; its size means "after the newest"
extern std::unordered_map<std::string, double> __press_times;  // seconds each repeatable button is held
extern double __rep_delay;                                      // held time before a key repeats
extern double __rep_inter;                                      // time between repeats

// Names of the console's window and chunk, and the input player its keys belong to.
constexpr const char* CONSOLE_WINDOW = "bramo_console";
constexpr const char* CONSOLE_CHUNK = "__bramo_console";
constexpr int CONSOLE_PLAYER = -999;
// Metrics of the built-in font that the console lays its text out with.
constexpr int CHAR_W = 6;
constexpr int LINE_H = 12;

// --- Life cycle ---
// Opens the console: record, chunk, window, keys, logo and banner. Does nothing while open.
void init_console();
// Per-frame console work: ctrl+R, the keys of the input line, escape, and the live line.
void update_console();
// Says goodbye, deletes the console's window and chunk, requests quitting and closes the console.
void shutdown_console();
// The console window's close handler.
void _shutdown_console(const std::string& window);
// Whether the console is open.
bool console_open();

// --- Output ---
// Prints text on the open console, after a row of separator characters when one is given.
void console_print(const char* text, const char* separator);
void console_print(const std::string& text, const char* separator);
// Raises and focuses the console window.
void console_raise();
// Draws text word-wrapped from __cursor_y with lines starting at x and the blinking cursor at text
// index cursor (-1: none); the y below the last line.
int _print(const std::string& text, int x, int cursor);
// Draws count characters of text from pos as one line at (x, y); the y of the next line.
int _print_line(int x, int y, const std::string& text, int pos, int count, int cursor, u8 colour, int w, int h);
// Draws a separator row of pattern's characters at __cursor_y and moves it down a line.
void _nice_line(const char* pattern);
// Scrolls the w x h screen so a line fits at y; the y to draw that line at.
int _auto_scroll(int y, u32 h, u32 w);
// True when the console is open and its window, screen and chunk are still the ones it made (a
// script may delete them, and make others of the same names at the same addresses: the ids tell
// them apart); the console draws and reads focus only then.
bool _console_live();
// The logo: 192 x 19 palette indices as upper-case hex digit pairs.
const std::string& _logo_hex();
constexpr u32 LOGO_W = 192;
constexpr u32 LOGO_H = 19;

// --- Input line ---
// Typed text for the input line; ignored unless the console is open and its window has focus.
void console_input(const char* text);
// Remembers the console window and defines the console's buttons.
void _init_inputs();
// Defines one console button and starts its press time at 0.
void _set_input(const std::string& name, const std::string& inputs);
// Advances the press times of the held buttons and zeroes the others.
void _update_inputs();
// Pressed this frame, or repeating after being held.
bool _btnp(const std::string& name);
// Runs an entered line as a command or as Lua code.
void _process_entry(std::string& line);
// Splits a command line into its name and arguments; false when it is Lua code.
bool _parse_command(const std::string& line, std::string& name, std::vector<std::string>& args);
// Whether the console window has input focus.
bool _focused();
// The focus test behind _focused: SDL's input-focus flag of the native window by default. Tests
// that share one X display with others point it elsewhere, since focus there moves under them.
extern bool (*__focus_test)(const gfx::window_t* win);
bool _sdl_focus(const gfx::window_t* win);

}  // namespace bramo::tool

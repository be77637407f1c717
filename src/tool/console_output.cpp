// The console's window and output: opening and closing, the logo and banner, word-wrapped lines,
// scrolling at the bottom, separator rows and raising the window.
#include <cmath>
#include <string>
#include <string_view>

#include "core/core.h"
#include "core/debug.h"
#include "core/memory.h"
#include "core/state.h"
#include "core/time.h"
#include "gfx/gfx.h"
#include "input/input.h"
#include "tool/console.h"

namespace bramo::tool {

bool __init = false;
u8 __csl_state = 0;
gfx::window_t* __win = nullptr;
u64 __win_id = 0;
i32 __cursor_y = 0;
u8 __lwhite = 1;
bool __csl_taken = false;

namespace {

// The id of the chunk the console made (or took over), for telling it from one a script made in
// its place.
u64 __chk_id = 0;
// Set while the console draws: a report raised from inside the drawing prints nothing more.
bool __drawing = false;
// Set while the console closes.
bool __closing = false;

// Draws with the console's record current and makes record 0 current afterwards, also when a
// report unwinds through the drawing into a script.
class draw_scope {
public:
    draw_scope() {
        __drawing = true;
        state::state(__csl_state);
    }
    ~draw_scope() {
        state::state(0);
        __drawing = false;
    }
    draw_scope(const draw_scope&) = delete;
    draw_scope& operator=(const draw_scope&) = delete;
};

gfx::surface_t* screen() { return __win->screen; }

void present_and_pause() {
    {
        draw_scope scope;
        gfx::flip();
    }
    time::freeze(0.05);
}

std::string version_text() {
    return std::to_string(VERSION_MAJOR) + "." + std::to_string(VERSION_MINOR) + "." + std::to_string(VERSION_PATCH);
}

// Makes (or, after a failed opening, takes back) the console's record and chunk; false when
// either cannot be had.
bool make_record_and_chunk() {
    if (!__csl_taken || !state::__taken[__csl_state]) {
        const u8 index = state::newstate();
        // Record 0 belongs to the game: with all eight taken the console cannot open.
        if (index == 0) return false;
        __csl_state = index;
        __csl_taken = true;
    }
    state::state(__csl_state);
    if (!memory::newchk(0, CONSOLE_CHUNK)) memory::chunk(CONSOLE_CHUNK);
    const auto it = memory::__chunks.find(CONSOLE_CHUNK);
    if (it == memory::__chunks.end() || __state->chunk != it->second.get()) return false;
    __chk_id = it->second->id;
    return true;
}

// The console lays text out for the built-in font with plain colours: whatever the copied record
// held (camera, colour maps, fill pattern, font) is set back.
void plain_draw_state() {
    gfx::font();
    gfx::camera();
    gfx::_reset_maps(*__state);
    __state->fillp_pattern = 0;
    __state->fillp_two_color = false;
    gfx::clip();
}

}  // namespace

bool _console_live() {
    if (!__init || __win == nullptr || __csl_state >= state::STATES || !state::__taken[__csl_state]) return false;
    const auto win = gfx::__windows.find(CONSOLE_WINDOW);
    if (win == gfx::__windows.end() || win->second->id != __win_id || win->second->screen == nullptr) return false;
    const auto chk = memory::__chunks.find(CONSOLE_CHUNK);
    if (chk == memory::__chunks.end() || chk->second->id != __chk_id) return false;
    // With both ids matching, __win is the registered window and alive.
    const state::state_t& record = state::__states[__csl_state];
    return record.window == __win && record.target == __win->screen && record.chunk == chk->second.get() &&
           __win->screen->chunk == CONSOLE_CHUNK;
}

// --- Life cycle ---

void init_console() {
    if (__init || __closing) return;
    if (!make_record_and_chunk()) {
        state::state(0);
        input::quit();
        return;
    }
    if (!gfx::newwin(CONSOLE_WINDOW, 192, 384, 2.0, "resize", "resize", 0, true)) {
        state::state(0);
        input::quit();
        return;
    }
    gfx::window(CONSOLE_WINDOW);
    gfx::wintitle("BRAMO");
    gfx::winonclose(_shutdown_console);
    plain_draw_state();
    _init_inputs();
    __init = true;

    // The chunk may hold what an earlier console left there: start from a clean screen.
    u8 dark = 0;
    gfx::darkestbrightest(&dark, nullptr);
    const gfx::surface_t* s = screen();
    gfx::rectfill(0, 0, static_cast<i32>(s->w) - 1, static_cast<i32>(s->h) - 1, dark);
    memory::write(static_cast<u32>(s->addr) + 770, _logo_hex(), false);
    __cursor_y = 28;
    state::state(0);
    present_and_pause();
    __cursor_y = _print("BRAMO\xFF v" + version_text(), 2, -1);
    __cursor_y = _print("Type help for help.", 2, -1);
    present_and_pause();
    _nice_line("::");
    present_and_pause();
    state::state(0);
}

void shutdown_console() {
    if (!__init || __closing) return;
    __closing = true;
    __cursor_y = _print("Good bye! :)", 2, -1);
    const auto win = gfx::__windows.find(CONSOLE_WINDOW);
    // A window of that name that a script made in place of the console's is not the console's to delete.
    if (win != gfx::__windows.end() && win->second->id == __win_id) {
        gfx::flip(CONSOLE_WINDOW);
        gfx::delwin(CONSOLE_WINDOW);
    }
    const auto chk = memory::__chunks.find(CONSOLE_CHUNK);
    if (chk != memory::__chunks.end() && chk->second->id == __chk_id) memory::delchk(CONSOLE_CHUNK);
    __chk_id = 0;
    __win = nullptr;
    __win_id = 0;
    debug::log("Console was shut down.");
    input::quit();
    __init = false;
    __closing = false;
}

void _shutdown_console(const std::string& /*window*/) { shutdown_console(); }

bool console_open() { return __init; }

// --- Output ---

void console_print(const char* text, const char* separator) {
    if (!__init || text == nullptr) return;
    if (separator != nullptr) _nice_line(separator);
    __cursor_y = _print(text, 2, -1);
}

void console_print(const std::string& text, const char* separator) {
    if (!__init) return;
    if (separator != nullptr) _nice_line(separator);
    __cursor_y = _print(text, 2, -1);
}

void console_raise() {
    if (!_console_live() || __drawing) return;
    draw_scope scope;
    gfx::winfocus(true);
}

int _print(const std::string& text, int x, int cursor) {
    if (!_console_live() || __drawing) return __cursor_y;
    draw_scope scope;
    u8 dark = 0, bright = 0;
    gfx::darkestbrightest(&dark, &bright);
    const gfx::surface_t* s = screen();
    const u32 w = s->w, h = s->h;
    // Earlier text follows the palette's brightest colour when that moves to another index.
    if (bright != __lwhite) {
        memory::memsbs(static_cast<u32>(s->addr), w * h, __lwhite, bright);
        __lwhite = bright;
    }
    gfx::clip();
    gfx::rectfill(0, __cursor_y, static_cast<i32>(w) - 1, static_cast<i32>(h) - 1, dark);

    const int n = static_cast<int>(text.size());
    const int width = static_cast<int>(w);
    int y = __cursor_y;
    int start = 0, brk = -1;
    long long pen = x;
    for (int i = 0; i < n; ++i) {
        const char c = text[static_cast<size_t>(i)];
        if (c == '\t' || c == '\n' || c == ' ') brk = i;
        pen += CHAR_W;
        if (pen < width && c != '\n') continue;
        const int end = brk >= start ? brk : i;
        y = _print_line(x, y, text, start, end - start, cursor, bright, width, static_cast<int>(h));
        start = end == brk ? end + 1 : end;
        pen = x + static_cast<long long>(CHAR_W) * (i - start + 1);
    }
    return _print_line(x, y, text, start, n - start, cursor, bright, width, static_cast<int>(h));
}

int _print_line(int x, int y, const std::string& text, int pos, int count, int cursor, u8 colour, int w, int h) {
    y = _auto_scroll(y, static_cast<u32>(h), static_cast<u32>(w));
    if (x > CHAR_W && pos == 0) gfx::print(std::string_view("> "), 1, y, colour);
    if (pos >= 0 && count > 0 && static_cast<size_t>(pos) < text.size())
        gfx::print(std::string_view(text).substr(static_cast<size_t>(pos), static_cast<size_t>(count)), x, y, colour);
    const int d = cursor - pos;
    // The block cursor shows for a quarter second and hides for the next.
    const double quarters = std::floor(time::t() * 4.0);
    if (cursor >= 0 && d >= 0 && d <= count && std::fmod(quarters, 2.0) == 1.0)
        gfx::rectfill(x + CHAR_W * d - 1, y, x + CHAR_W * d + 5, y + LINE_H, colour);
    return y + LINE_H;
}

void _nice_line(const char* pattern) {
    if (!_console_live() || __drawing || pattern == nullptr) return;
    draw_scope scope;
    gfx::clip();
    u8 dark = 0, bright = 0;
    gfx::darkestbrightest(&dark, &bright);
    const gfx::surface_t* s = screen();
    const int w = static_cast<int>(s->w), h = static_cast<int>(s->h);
    __cursor_y = _auto_scroll(__cursor_y, s->h, s->w);
    gfx::rectfill(0, __cursor_y, w - 1, h - 1, dark);
    gfx::color(bright);
    const std::string_view chars(pattern);
    if (!chars.empty()) {
        size_t k = 0;
        for (int px = 0; px <= w - CHAR_W;) {
            const int next = gfx::print(chars[k], px, __cursor_y);
            // A glyph without advance would never reach the edge.
            px = next > px ? next : px + CHAR_W;
            k = (k + 1) % chars.size();
        }
    }
    __cursor_y += LINE_H;
}

int _auto_scroll(int y, u32 h, u32 w) {
    const long long d = static_cast<long long>(y) + LINE_H - static_cast<long long>(h);
    if (d <= 0) return y;
    __cursor_y = static_cast<i32>(static_cast<long long>(__cursor_y) - d);
    const u32 addr = __win != nullptr && __win->screen != nullptr ? static_cast<u32>(__win->screen->addr) : 0;
    const u64 total = static_cast<u64>(w) * h;
    const u64 moved = static_cast<u64>(d) >= h ? 0 : static_cast<u64>(h - static_cast<u32>(d)) * w;
    if (moved > 0) memory::memcpy(addr, addr + static_cast<u32>(total - moved), static_cast<u32>(moved));
    memory::memset(addr + static_cast<u32>(moved), static_cast<u32>(total - moved), 0);
    return static_cast<int>(h) - LINE_H;
}

}  // namespace bramo::tool

#include "gfx/window.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "core/checked.h"
#include "core/state.h"
#include "gfx/boot.h"
#include "gfx/sdl_ptr.h"
#include "gfx/shader.h"
#include "gfx/surface.h"
#include "input/input.h"
#include "lua/lua.h"
#include "core/debug.h"
#include "platform/window_system.h"

namespace bramo::gfx {

std::unordered_map<std::string, window_t*> __windows;

u64 _new_window_id() {
    static u64 last = 0;
    return ++last;
}

namespace {

// A native side from a screen side times a scale: truncated, at least 1 and at most the limit.
int native_side(double v) {
    return std::clamp(checked::to_i32(v), 1, static_cast<i32>(MAX_WINDOW_SIDE));
}

// Everything a window owns, in the order it is released; the record is freed last.
void free_window(window_t* win) {
    if (win->screen != nullptr) _delsrf_t(win->screen);
    win->screen = nullptr;
    surface_t* const overlay = win->overlay;
    win->overlay = nullptr;
    _release_overlay(overlay);
    if (win->shader != nullptr) _delshdr_t(win);
    _destroy(win->sdl_window);
    delete win;
}

// Owns a finished but unregistered record until it is handed to the registry.
struct record_guard {
    window_t* win;
    ~record_guard() {
        if (win != nullptr) free_window(win);
    }
};

window_t* make_record(const std::string& name, SDL_Window* sdl, winmode_e mode, surface_t* screen, double scale,
                      bool keep) {
    auto* win = new window_t;
    win->name = name;
    win->sdl_window = sdl;
    win->winmode = mode;
    win->screen = screen;
    win->keep = keep;
    win->scale_x = win->scale_y = scale;
    SDL_GetWindowSize(sdl, &win->windowed_w, &win->windowed_h);
    return win;
}

}  // namespace

bool _new_frame(SDL_Window* sdl) {
    // The presentation writes the window's own pixels. Were the framebuffer made by SDL through
    // an OpenGL texture, the window would turn into an OpenGL window, leave the context
    // attributes at 2.1 compatibility and change the current context: re-creating a window by
    // its flags (wintop, shader) and the 3.2 core contexts of shader windows would break.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* s = SDL_GetWindowSurface(sdl);
    if (s == nullptr) return false;
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    return true;
}

SDL_Window* _prenewwin(const std::string& name, u32 w, u32 h, double scale, const std::string& winmode,
                       winmode_e& mode, u32 flags) {
    if (name.empty()) {
        debug::r_log("Could not create window: name cannot be empty.");
        return nullptr;
    }
    if (w == 0 || h == 0) {
        debug::r_log("Could not create window: width and height cannot be 0.");
        return nullptr;
    }
    if (w > MAX_WINDOW_SIDE || h > MAX_WINDOW_SIDE) {
        debug::r_log("Could not create window: width and height cannot be above " + std::to_string(MAX_WINDOW_SIDE) +
                     ".");
        return nullptr;
    }
    if (const auto it = __windows.find(name); it != __windows.end()) {
        debug::w_log("Window '" + name + "' already exists, deleting it.");
        window_t* old = it->second;
        __windows.erase(it);
        _delwin_t(old);
    }
    if (winmode == "resize") {
        mode = winmode_e::resize;
        flags |= SDL_WINDOW_RESIZABLE;
    } else if (winmode == "fullscreen") {
        mode = winmode_e::fullscreen;
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else if (winmode == "borderless") {
        mode = winmode_e::borderless;
        flags |= SDL_WINDOW_BORDERLESS;
    } else {
        mode = winmode_e::fixed;
    }
    // Whether closing a window ends the program is decided by the close rules here, not by SDL
    // sending its own quit event when the last native window closes.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_Window* sdl = SDL_CreateWindow("BRAMO", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       native_side(static_cast<double>(w) * scale),
                                       native_side(static_cast<double>(h) * scale), flags);
    if (sdl == nullptr) {
        debug::r_log("Could not create '" + name + "' window: " + SDL_GetError());
        return nullptr;
    }
    // SDL loads the OpenGL driver with such a window, also when no context follows.
    if (flags & SDL_WINDOW_OPENGL) _keep_gl_driver();
    return sdl;
}

bool newwin(const std::string& name, u32 w, u32 h, double scale, const std::string& winmode,
            const std::string& scrmode, i32 addr, bool keep) {
    winmode_e mode = winmode_e::fixed;
    window_ptr sdl(_prenewwin(name, w, h, scale, winmode, mode, 0));
    if (!sdl) return false;
    if (!_new_frame(sdl.get())) {
        const std::string why = SDL_GetError();
        sdl.reset();
        debug::r_log("Could not create renderer for '" + name + "' window: " + why);
        return false;
    }
    // A refused screen leaves nothing behind: the guard destroys the window.
    surface_t* screen = _newsrf_t(w, h, name + "_screen", &addr);
    if (screen == nullptr) return false;
    window_t* win = make_record(name, sdl.release(), mode, screen, scale, keep);
    return _postnewwin(win, name, scrmode);
}

bool newwin(const std::string& name, u32 w, u32 h, double scale, const std::string& winmode,
            const std::string& scrmode, const std::string& shader, i32 addr, bool keep) {
    winmode_e mode = winmode_e::fixed;
    window_ptr sdl(_prenewwin(name, w, h, scale, winmode, mode, SDL_WINDOW_OPENGL));
    if (!sdl) return false;
    surface_t* screen = _newsrf_t(w, h, name + "_screen", &addr);
    if (screen == nullptr) return false;
    record_guard guard{make_record(name, sdl.release(), mode, screen, scale, keep)};
    // A shader that fails to build still leaves a window: its result is not looked at.
    _newshdr_t(guard.win, shader, nullptr);
    window_t* win = guard.win;
    guard.win = nullptr;
    return _postnewwin(win, name, scrmode);
}

bool _postnewwin(window_t* win, const std::string& title, const std::string& scrmode) {
    const bool first = __windows.empty();
    __windows[win->name] = win;
    window(win->name);
    // Set before the screen mode, whose report may unwind into a script: the window then still
    // closes the way every window does.
    win->on_close = _auto_stop;
    gfx::scrmode(scrmode, win->scale_x, win->scale_y);
    debug::log("Created new window '" + win->name + "'.");
    if (first) {
        const std::string name = win->name;
        const u64 id = win->id;
        boot_anim();
        const auto it = __windows.find(name);
        if (it == __windows.end() || it->second->id != id) {
            debug::log("Window closed before the end of the boot sequence.");
            return false;
        }
    }
    _settitle(win, title);
    return true;
}

void window(const std::string& name) {
    const auto it = __windows.find(name);
    if (it == __windows.end()) {
        debug::r_log("Window '" + name + "' doesn't exist.");
        return;
    }
    __state->window = it->second;
    target();
}

void delwin(const std::string& name) {
    const auto it = __windows.find(name);
    if (it == __windows.end()) {
        debug::w_log("Could not delete inexistant window '" + name + "'.");
        return;
    }
    window_t* win = it->second;
    __windows.erase(it);
    _delwin_t(win);
}

void _delwin_t(window_t* win) {
    debug::log("Deleting window '" + win->name + "'.");
    window_t* first = __windows.empty() ? nullptr : __windows.begin()->second;
    state::replace_win(win, first);
    state::reset_target(win->screen);
    free_window(win);
}

void freewindows(bool all) {
    std::vector<std::string> names;
    for (const auto& [name, win] : __windows)
        if (all || !win->keep) names.push_back(name);
    for (const std::string& name : names) {
        const auto it = __windows.find(name);
        if (it == __windows.end()) continue;
        window_t* win = it->second;
        __windows.erase(it);
        _delwin_t(win);
    }
}

window_t* _window_by_id(u32 sdl_window_id) {
    SDL_Window* sdl = SDL_GetWindowFromID(sdl_window_id);
    if (sdl == nullptr) return nullptr;
    for (const auto& [name, win] : __windows)
        if (win->sdl_window == sdl) return win;
    return nullptr;
}

void _window_close_react(u32 sdl_window_id) {
    window_t* win = _window_by_id(sdl_window_id);
    if (win == nullptr) return;
    const std::string name = win->name;
    const u64 id = win->id;
    void (*const handler)(const std::string&) = win->on_close;
    if (handler != nullptr && handler != _auto_stop) handler(name);
    // The handler may have put a new window under this name (to reopen it): only the closed one
    // goes. One it deleted itself is asked for once more, which warns as any delwin of nothing.
    const auto it = __windows.find(name);
    if (it == __windows.end() || it->second->id == id) delwin(name);
    if (handler == _auto_stop) _auto_stop(name);
    if (__windows.empty()) input::quit();
}

void _window_destroyed_react(unsigned long native) {
    if (native == 0) return;
    for (const auto& [name, win] : __windows) {
        if (platform::native_window(win->sdl_window) == native) {
            _window_close_react(SDL_GetWindowID(win->sdl_window));
            return;
        }
    }
}

void _release_overlay(surface_t* s) {
    if (s == nullptr) return;
    for (const auto& [name, win] : __windows)
        if (win->overlay == s) return;
    s->prot = false;
}

void winonclose(void (*handler)(const std::string&)) {
    if (window_t* win = _current_window()) win->on_close = handler;
}

void _auto_stop(const std::string&) { lua::stop(false); }

window_t* _current_window() { return __state != nullptr ? __state->window : nullptr; }

SDL_Window* _get_sdl_win() {
    const window_t* win = _current_window();
    return win != nullptr ? win->sdl_window : nullptr;
}

}  // namespace bramo::gfx

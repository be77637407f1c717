// Window modes, screen modes and the screen size of windows.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "core/checked.h"
#include "core/memory.h"
#include "core/state.h"
#include "gfx/sdl_ptr.h"
#include "gfx/shader.h"
#include "gfx/surface.h"
#include "gfx/window.h"
#include "input/input.h"
#include "platform/window_shape.h"
#include "core/debug.h"

namespace bramo::gfx {

namespace {

// The screen side that the "resize" rule gives for a native side: at least 1, at most the limit.
u32 resize_side(i32 native, double scale) {
    const double q = static_cast<double>(native) / scale;
    return std::clamp<u32>(checked::trunc_to<u32>(q), 1, MAX_WINDOW_SIDE);
}

// Makes win the current record's window for a scope and gives the record its window back.
class window_scope {
public:
    explicit window_scope(window_t* win) : kept_(__state->window) { __state->window = win; }
    ~window_scope() { __state->window = kept_; }
    window_scope(const window_scope&) = delete;
    window_scope& operator=(const window_scope&) = delete;

private:
    window_t* kept_;
};

}  // namespace

void winmode(const std::string& mode) {
    window_t* win = _current_window();
    if (win == nullptr) return;
    SDL_Window* s = win->sdl_window;
    if (mode == "resize") {
        SDL_SetWindowFullscreen(s, 0);
        SDL_SetWindowBordered(s, SDL_TRUE);
        SDL_SetWindowResizable(s, SDL_TRUE);
        win->winmode = winmode_e::resize;
    } else if (mode == "fullscreen") {
        SDL_SetWindowResizable(s, SDL_FALSE);
        SDL_SetWindowBordered(s, SDL_TRUE);
        SDL_SetWindowFullscreen(s, SDL_WINDOW_FULLSCREEN_DESKTOP);
        win->winmode = winmode_e::fullscreen;
        return;
    } else if (mode == "borderless") {
        SDL_SetWindowFullscreen(s, 0);
        SDL_SetWindowResizable(s, SDL_FALSE);
        SDL_SetWindowBordered(s, SDL_FALSE);
        win->winmode = winmode_e::borderless;
    } else if (mode == "fixed") {
        SDL_SetWindowFullscreen(s, 0);
        SDL_SetWindowResizable(s, SDL_FALSE);
        SDL_SetWindowBordered(s, SDL_TRUE);
        win->winmode = winmode_e::fixed;
    } else {
        if (win->winmode != winmode_e::fullscreen) SDL_SetWindowSize(s, win->windowed_w, win->windowed_h);
        debug::r_log("Window mode '" + mode + "' doesn't exist.");
        return;
    }
    SDL_SetWindowSize(s, win->windowed_w, win->windowed_h);
}

std::string winmode() {
    const window_t* win = _current_window();
    if (win == nullptr) return "";
    switch (win->winmode) {
        case winmode_e::resize:
            return "resize";
        case winmode_e::fullscreen:
            return "fullscreen";
        case winmode_e::borderless:
            return "borderless";
        case winmode_e::fixed:
            return "fixed";
    }
    return "none";
}

void scrmode(const std::string& mode, double sx, double sy) {
    window_t* win = _current_window();
    if (win == nullptr) return;
    if (mode == "stretch") {
        win->scrmode = 1;
    } else if (mode == "intscale") {
        win->scrmode = 2;
    } else if (mode == "scale") {
        win->scrmode = 3;
    } else if (mode == "fixed") {
        win->scrmode = 4;
        win->scale_x = sx;
        win->scale_y = sy;
    } else if (mode == "resize") {
        // NaN is refused with the non-positive factors: the rule divides by them.
        if (!(sx > 0) || !(sy > 0)) {
            debug::r_log("Cannot set screen mode as 'resize' with scale of 0 or less.");
            return;
        }
        win->scrmode = 5;
        win->scale_x = sx;
        win->scale_y = sy;
    } else {
        _apply_scrmode(win);
        debug::r_log("Screen mode '" + mode + "' doesn't exist.");
        return;
    }
    _apply_scrmode(win);
}

std::string scrmode(double* sx, double* sy) {
    const window_t* win = _current_window();
    if (win == nullptr) return "";
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(win->sdl_window, &ww, &wh);
    // A screen always has both sides of at least 1; the guard keeps a broken record harmless.
    const i64 sw = win->screen != nullptr ? std::max<u32>(win->screen->w, 1) : 1;
    const i64 sh = win->screen != nullptr ? std::max<u32>(win->screen->h, 1) : 1;
    double x = win->scale_x;
    double y = win->scale_y;
    std::string name = "fixed";
    switch (win->scrmode) {
        case 1:
            name = "stretch";
            x = static_cast<double>(ww) / static_cast<double>(sw);
            y = static_cast<double>(wh) / static_cast<double>(sh);
            break;
        case 2:
            name = "intscale";
            x = y = static_cast<double>(std::min<i64>(ww / sw, wh / sh));
            break;
        case 3:
            name = "scale";
            x = y = std::min(static_cast<double>(ww) / static_cast<double>(sw),
                             static_cast<double>(wh) / static_cast<double>(sh));
            break;
        case 5:
            name = "resize";
            break;
        default:
            break;
    }
    if (sx != nullptr) *sx = x;
    if (sy != nullptr) *sy = y;
    return name;
}

void _apply_scrmode() {
    if (window_t* win = _current_window()) _apply_scrmode(win);
}

void _apply_scrmode(window_t* win) {
    // A renderer-path window places its picture at every presentation: forgetting the last
    // placement makes the next one clear the window. A shader window sets its viewport at
    // every frame.
    win->present.reset();
}

void scrsize(u32 w, u32 h) {
    window_t* win = _current_window();
    if (win == nullptr || win->screen == nullptr) return;
    surface_t* const old = win->screen;
    if (w == old->w && h == old->h) return;
    if (w == 0 || h == 0) {
        debug::r_log("Could not resize screen: width and height cannot be 0.");
        return;
    }
    if (w > MAX_WINDOW_SIDE || h > MAX_WINDOW_SIDE) {
        debug::r_log("Could not resize screen: width and height cannot be above " + std::to_string(MAX_WINDOW_SIDE) +
                     ".");
        return;
    }
    const auto held = memory::__chunks.find(old->chunk);
    if (held == memory::__chunks.end()) {
        debug::r_log("Attempt to resize screen failed - its memory chunk '" + old->chunk + "' no longer exists.");
        return;
    }
    memory::chunk_t* chunk = held->second.get();
    memory::chunk_guard in_chunk(old->chunk);
    // The new screen takes the old one's place and grows the chunk when it needs more room. The
    // chunk is grown first, while nothing has changed yet: once the old screen is gone, the new
    // one can no longer be refused and the window is never left without a screen.
    const u64 end = static_cast<u64>(static_cast<u32>(old->addr)) + static_cast<u64>(w) * h;
    if (end > 0xFFFFFFFFu) {
        debug::r_log("Attempt to resize screen failed - it would pass the end of the address space.");
        return;
    }
    if (end > chunk->size && !memory::modchk(static_cast<u32>(end))) {
        debug::r_log("Attempt to resize screen failed - could not grow memory chunk '" + chunk->name + "'.");
        return;
    }
    const std::string name = old->name;
    i32 addr = old->addr;
    _delsrf_t(old);  // records drawing on it keep its address until they are repointed below
    win->screen = _newsrf_t(w, h, name, &addr);
    if (win->screen == nullptr) {
        // Cannot happen after the growth above; should it, the window must not live without a screen.
        const auto it = std::find_if(__windows.begin(), __windows.end(), [&](const auto& e) { return e.second == win; });
        if (it != __windows.end()) {
            __windows.erase(it);
            _delwin_t(win);
        }
        state::reset_target(old);
        return;
    }
    state::reset_target(old);
    _shader_feed_screensize(win, false);
    // The placement follows the new screen at once.
    _apply_scrmode(win);
}

void scrsize(u32* w, u32* h) {
    const window_t* win = _current_window();
    if (win == nullptr || win->screen == nullptr) return;
    if (w != nullptr) *w = win->screen->w;
    if (h != nullptr) *h = win->screen->h;
}

void _window_size_react(u32 sdl_window_id, i32 w, i32 h) {
    if (window_t* win = _window_by_id(sdl_window_id)) _window_size_react(win, w, h);
}

void _window_size_react(window_t* win, i32 w, i32 h) {
    if (win->winmode != winmode_e::fullscreen) {
        win->windowed_w = w;
        win->windowed_h = h;
    }
    if (win->scrmode == 5) {
        window_scope current(win);
        scrsize(resize_side(w, win->scale_x), resize_side(h, win->scale_y));
    }
}

void _screen_pos(i32* x, i32* y, double* sx, double* sy) {
    const window_t* win = _current_window();
    if (win == nullptr || win->screen == nullptr) return;
    int wx = 0;
    int wy = 0;
    int ww = 0;
    int wh = 0;
    SDL_GetWindowPosition(win->sdl_window, &wx, &wy);
    SDL_GetWindowSize(win->sdl_window, &ww, &wh);
    double fx = 1.0;
    double fy = 1.0;
    scrmode(&fx, &fy);
    *sx = fx;
    *sy = fy;
    *x = checked::to_i32(static_cast<double>(ww >> 1) + wx - static_cast<double>(win->screen->w >> 1) * fx);
    *y = checked::to_i32(static_cast<double>(wh >> 1) + wy - static_cast<double>(win->screen->h >> 1) * fy);
}

void _remake_window(u32 flags, bool remove) {
    window_t* win = _current_window();
    if (win == nullptr || win->sdl_window == nullptr) return;
    const u32 current = SDL_GetWindowFlags(win->sdl_window);
    const u32 set = current & flags;
    u32 next = 0;
    if (set == flags) {
        if (flags == 0 || !remove) return;
        next = current & ~flags;
    } else if (set == 0) {
        if (remove) return;
        next = current | flags;
    } else {
        next = remove ? current & ~flags : current | flags;
    }
    const std::string title = SDL_GetWindowTitle(win->sdl_window);
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowPosition(win->sdl_window, &x, &y);
    SDL_GetWindowSize(win->sdl_window, &w, &h);
    const platform::window_shape_t shape = platform::window_shape(win->sdl_window);

    _destroy(win->sdl_window);
    win->sdl_window = SDL_CreateWindow(title.c_str(), x, y, w, h, next);
    if (win->sdl_window == nullptr) {
        // Nothing is left to show the window: it goes as if the user had closed it, without
        // its handler.
        const std::string why = SDL_GetError();
        const std::string name = win->name;
        delwin(name);
        if (__windows.empty()) input::quit();
        debug::r_log("Could not create '" + name + "' window: " + why);
        return;
    }
    // The colour key belongs to the native window: the new one gets the recorded request.
    platform::set_window_shape(win->sdl_window, shape);
    if (next & SDL_WINDOW_OPENGL) {
        _keep_gl_driver();
        // The shader code builds the context; a shader that lives on is bound to the new window.
        if (win->shader != nullptr) _shader_rebind(win);
        return;
    }
    if (!_new_frame(win->sdl_window))
        debug::r_log("Could not create renderer for '" + win->name + "' window: " + SDL_GetError());
    _apply_scrmode(win);
}

void wintop(bool on) { _remake_window(SDL_WINDOW_ALWAYS_ON_TOP, !on); }

bool wintop() {
    const window_t* win = _current_window();
    return win != nullptr && (SDL_GetWindowFlags(win->sdl_window) & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
}

}  // namespace bramo::gfx

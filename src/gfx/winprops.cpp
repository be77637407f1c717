// Window properties: title, name, overlay, colour key, layout, display bounds and focus.
#include <SDL.h>

#include <algorithm>

#include "gfx/palette.h"
#include "gfx/sdl_ptr.h"
#include "gfx/shader.h"
#include "gfx/surface.h"
#include "gfx/window.h"
#include "platform/window_shape.h"
#include "platform/window_system.h"
#include "core/debug.h"

namespace bramo::gfx {

namespace {

// The window stops showing its overlay; the surface loses its protection unless another
// window shows it too.
void drop_overlay(window_t* win) {
    // The pointer is cleared before _release_overlay runs, so at that point this window already
    // holds no overlay.
    surface_t* const overlay = win->overlay;
    win->overlay = nullptr;
    _release_overlay(overlay);
}

}  // namespace

void _settitle(window_t* win, const std::string& title) {
    // The limit is in bytes, not characters; a title over it is logged and the old title stays.
    if (const std::size_t limit = platform::text_limit(); title.size() > limit) {
        debug::w_log("Could not set window title: " + std::to_string(title.size()) +
                     " bytes are more than the window system takes (" + std::to_string(limit) + ").");
        return;
    }
    SDL_SetWindowTitle(win->sdl_window, title.c_str());
}

void wintitle(const std::string& title) {
    if (window_t* win = _current_window()) _settitle(win, title);
}

std::string wintitle() {
    const window_t* win = _current_window();
    // Empty text both when no window is current and when SDL gives no title.
    if (win == nullptr) return "";
    const char* t = SDL_GetWindowTitle(win->sdl_window);
    return t != nullptr ? t : "";
}

std::string winname() {
    const window_t* win = _current_window();
    return win != nullptr ? win->name : "";
}

void winoverlay(const std::string& surface, u8 key) {
    window_t* win = _current_window();
    if (win == nullptr) return;
    // An empty name removes the overlay; the shader is told before the pointer is dropped.
    if (surface.empty()) {
        _shader_overlay_changed(win);
        drop_overlay(win);
        debug::log("Removed overlay on " + win->name);
        return;
    }
    const auto it = __surfaces.find(surface);
    // An unknown name is logged and leaves the current overlay and key as they were.
    if (it == __surfaces.end()) {
        debug::r_log("Cannot use inexistant surface '" + surface + "' as sreen overlay.");
        return;
    }
    surface_t* s = it->second;
    // Setting the same overlay again, as a game may do every frame, is not another overlay.
    if (win->overlay != s) _shader_overlay_changed(win);
    // The old overlay is released before the new one is set, and prot is set after that, so
    // reusing the surface just dropped still ends protected.
    drop_overlay(win);
    win->overlay = s;
    s->prot = true;
    win->overlay_key = key;
    debug::log("Set " + surface + " as overlay surface for " + win->name);
}

std::string winoverlay() {
    const window_t* win = _current_window();
    return win != nullptr && win->overlay != nullptr ? win->overlay->name : "";
}

void wintrsp(i32 index, bool clickthrough) {
    window_t* win = _current_window();
    if (win == nullptr) return;
    // Non-negative indexes wrap to a palette entry, e.g. 300 & 0xFF = 44; a negative one is kept,
    // sends a shape with no key set here, and wintrsp() then returns it unchanged.
    const i32 k = index >= 0 ? (index & 0xFF) : index;
    platform::window_shape_t shape;
    if (k >= 0) {
        // The key colour is taken now: a later palette change does not move it.
        shape.key = static_cast<i32>(__plt[k] & 0xFFFFFF);
        shape.clickthrough = clickthrough;
    }
    platform::set_window_shape(win->sdl_window, shape);
    win->transparent = k;
}

i32 wintrsp() {
    const window_t* win = _current_window();
    return win != nullptr ? win->transparent : -1;
}

void windisp(i32* x1, i32* y1, i32* x2, i32* y2) {
    const window_t* win = _current_window();
    if (win == nullptr) return;
    const int display = SDL_GetWindowDisplayIndex(win->sdl_window);
    SDL_Rect r{0, 0, 0, 0};
    // On a failed display lookup the outputs are left untouched.
    if (display < 0 || SDL_GetDisplayBounds(display, &r) != 0) return;
    if (x1 != nullptr) *x1 = r.x;
    if (y1 != nullptr) *y1 = r.y;
    // x2 and y2 are one past the last pixel: a display at x 1920, 1280 wide, gives x2 = 3200.
    if (x2 != nullptr) *x2 = r.x + r.w;
    if (y2 != nullptr) *y2 = r.y + r.h;
}

void winlay(i32 x, i32 y, i32 w, i32 h) {
    window_t* win = _current_window();
    if (win == nullptr) return;
    SDL_SetWindowPosition(win->sdl_window, x, y);
    // The move always happens; a width or height below 1 skips the resize, so winlay(x, y, 0, 0)
    // only moves the window.
    if (w < 1 || h < 1) return;
    // The X server cannot take sides past 16 bits; the limit keeps well inside them.
    w = std::min<i32>(w, MAX_WINDOW_SIDE);
    h = std::min<i32>(h, MAX_WINDOW_SIDE);
    SDL_SetWindowSize(win->sdl_window, w, h);
    // The size reaction gets the clamped sides, the same ones SDL was given.
    _window_size_react(win, w, h);
}

void winlay(i32* x, i32* y, i32* w, i32* h) {
    const window_t* win = _current_window();
    if (win == nullptr) return;
    SDL_GetWindowPosition(win->sdl_window, x, y);
    SDL_GetWindowSize(win->sdl_window, w, h);
}

void winfocus(bool raise) {
    window_t* win = _current_window();
    // false does nothing: focus is only ever raised here, never dropped.
    if (win != nullptr && raise) SDL_RaiseWindow(win->sdl_window);
}

bool winfocus() {
    const window_t* win = _current_window();
    return win != nullptr && (SDL_GetWindowFlags(win->sdl_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

}  // namespace bramo::gfx

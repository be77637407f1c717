#pragma once
// Windows: creation on the renderer or the shader path, selection, deletion and closing
// (window.cpp); window modes, screen modes and screen size (winmode.cpp); titles, overlays,
// colour keys, layout, display bounds and focus (winprops.cpp). Every operation without a
// window name works on the current window, the window field of the current drawing-state record.
#include <string>
#include <unordered_map>

#include "core/types.h"
#include "gfx/types.h"

struct SDL_Window;

namespace bramo::gfx {

// Every live window by name; the registry owns the records. Its first element is "the first window".
extern std::unordered_map<std::string, window_t*> __windows;

// Largest screen side and largest native window side: larger sizes are refused (screens) or
// clamped (native windows), so that no size reaches SDL or the X server that they cannot take.
constexpr u32 MAX_WINDOW_SIDE = 16384;

// Creation
// A renderer-path window; true when it was made (and, as the first window, outlived the boot animation).
bool newwin(const std::string& name, u32 w, u32 h, double scale, const std::string& winmode,
            const std::string& scrmode, i32 addr, bool keep);
// A window presented through the fragment shader `shader` (GLSL text or a ".shader" file).
bool newwin(const std::string& name, u32 w, u32 h, double scale, const std::string& winmode,
            const std::string& scrmode, const std::string& shader, i32 addr, bool keep);
// Checks the arguments, replaces a window of that name and makes the native window.
SDL_Window* _prenewwin(const std::string& name, u32 w, u32 h, double scale, const std::string& winmode,
                       winmode_e& mode, u32 flags);
// Registers and selects a finished window, applies its screen mode and plays the boot animation.
bool _postnewwin(window_t* win, const std::string& title, const std::string& scrmode);
// Readies the window's own pixels for the presentation of a renderer-path window, cleared to
// black; false on failure (see window.cpp for why the framebuffer is not accelerated).
bool _new_frame(SDL_Window* sdl);

// Selection, deletion and closing
// Makes the named window current; its screen becomes the draw target.
void window(const std::string& name);
// Deletes the named window.
void delwin(const std::string& name);
// Destroys a window record that is no longer registered, repointing every drawing-state record.
void _delwin_t(window_t* win);
// Deletes every window (all) or every window without the keep flag; no close handler runs.
void freewindows(bool all);
// The user closed the window with this SDL id: its handler runs, the window goes, and closing
// the last one requests quitting.
void _window_close_react(u32 sdl_window_id);
// Another program destroyed this native window: a registered window under it closes as if the
// user had closed it. Any other number does nothing.
void _window_destroyed_react(unsigned long native);
// Sets the current window's close handler; null makes closing only delete the window.
void winonclose(void (*handler)(const std::string&));
// The default close handler: stops the running game.
void _auto_stop(const std::string& window);
// The current window's native window; null without a current window.
SDL_Window* _get_sdl_win();
// The current window, or null.
window_t* _current_window();
// The registered window whose native window has this SDL id, or null.
window_t* _window_by_id(u32 sdl_window_id);
// A window stopped showing s as its overlay: s loses its protection unless a registered window
// still shows it.
void _release_overlay(surface_t* s);

// Window modes, screen modes and screen size
// "resize", "fullscreen", "borderless" or "fixed".
void winmode(const std::string& mode);
// The window mode's name; "none" outside 1 to 4; "" without a window.
std::string winmode();
// "stretch", "intscale", "scale", "fixed" or "resize"; sx and sy serve the last two.
void scrmode(const std::string& mode, double sx, double sy);
// The screen mode's name and its effective scale (outputs may be null); "" without a window.
std::string scrmode(double* sx, double* sy);
// Sets the current window's renderer scaling for its screen mode.
void _apply_scrmode();
void _apply_scrmode(window_t* win);
// Re-makes the screen surface at the same address with a new size (neither side 0).
void scrsize(u32 w, u32 h);
// The screen size into the outputs that are not null.
void scrsize(u32* w, u32* h);
// The native window with this SDL id was resized: windowed size and the "resize" screen rule.
void _window_size_react(u32 sdl_window_id, i32 w, i32 h);
void _window_size_react(window_t* win, i32 w, i32 h);
// Desktop position of the current window's screen image and its scale; all four required.
void _screen_pos(i32* x, i32* y, double* sx, double* sy);
// Re-creates the current native window with SDL window flags added or removed.
void _remake_window(u32 flags, bool remove);
// Always on top (re-creates the native window when the state changes).
void wintop(bool on);
bool wintop();

// Window properties
// The native title; a text longer than the window system takes is refused with a warning.
void wintitle(const std::string& title);
std::string wintitle();
// Sets a window's native title, or refuses an over-long one as wintitle does.
void _settitle(window_t* win, const std::string& title);
// The registry name.
std::string winname();
// Sets, replaces (registered surface) or removes (empty name) the overlay; key is see-through.
void winoverlay(const std::string& surface, u8 key);
// The overlay surface's name; "" with no overlay or no window.
std::string winoverlay();
// Colour key: palette index (& 0xFF) whose colour the desktop shows see-through; negative for none.
void wintrsp(i32 index, bool clickthrough);
i32 wintrsp();
// Bounds of the display holding the window, right and bottom exclusive; untouched on failure.
void windisp(i32* x1, i32* y1, i32* x2, i32* y2);
// Moves the native window and, when w and h are at least 1, resizes it.
void winlay(i32 x, i32 y, i32 w, i32 h);
// Desktop position and size of the native window (outputs may be null).
void winlay(i32* x, i32* y, i32* w, i32* h);
// true raises the window and gives it input focus.
void winfocus(bool raise);
bool winfocus();

}  // namespace bramo::gfx

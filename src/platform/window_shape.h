#pragma once
// See-through windows: a colour key that shows one colour of a window as transparent on the
// desktop, and click-through, which lets mouse input pass through the window. X11 has no colour
// key without a compositor, so the key is only recorded (it can be read back and survives a
// re-created window); click-through is made real with an empty input shape where the X server
// has the shape extension.
#include "core/types.h"

struct SDL_Window;

namespace bramo::platform {

struct window_shape_t {
    i32 key = -1;               // colour 0xRRGGBB shown see-through, or -1 for none
    bool clickthrough = false;  // mouse input passes through the window (only with a key)
};

// Records the request for a native window and applies what this desktop can.
void set_window_shape(SDL_Window* window, const window_shape_t& shape);
// The recorded request; a window without one gives key -1 and no click-through.
window_shape_t window_shape(SDL_Window* window);
// Whether the window's input shape is empty on the X server, so clicks really pass through.
bool clickthrough_applied(SDL_Window* window);
// Forgets a native window that is being destroyed.
void forget_window_shape(SDL_Window* window);

}  // namespace bramo::platform

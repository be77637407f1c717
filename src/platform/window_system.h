#pragma once
// What the X server takes: its protocol errors are reported rather than ending the program, its
// loss is reported and known, and texts that one request cannot carry (window titles, the
// clipboard) are known before they are sent.
#include <cstddef>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace bramo::platform {

// Sends X protocol errors to report instead of Xlib's default handler, which ends the process.
// A refusal that repeats is reported once, then as its count reaches each power of ten. SDL puts
// in a handler of its own when its video starts, so this is called after that; it also has SDL
// pass the X events on, for destroyed_window. The loss of the connection is reported too; Xlib
// then ends the process with exit(1).
void guard_window_system(void (*report)(const std::string& message));
// True once a connection to the X server was lost: nothing may reach the display any more.
bool window_system_lost();
// The native window that another program destroyed, when the event says so; 0 for any other event.
unsigned long destroyed_window(const SDL_Event& e);
// SDL_DestroyWindow, then waits for the X server's answers: a refusal (the window was already
// destroyed by another program) reaches the handler above now. Left for later, it could arrive
// after SDL's shutdown has put Xlib's own handler back, which ends the process.
void destroy_window(SDL_Window* window);
// The native window under an SDL window; 0 when the video driver is not X11.
unsigned long native_window(SDL_Window* window);
// The most bytes of text one X property request carries; no limit when the video driver is not X11.
std::size_t text_limit();

}  // namespace bramo::platform

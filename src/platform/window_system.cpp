// X protocol errors and the request size of the X server, for SDL's X11 video driver.
#include "platform/window_system.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstring>
#include <limits>

namespace bramo::platform {

namespace {

void (*__report)(const std::string&) = nullptr;
std::size_t __limit = 0;  // 0 until a connection to the X server has told it

// An error answers one request (a too long property, a window already gone): the connection and
// the program go on.
int on_x_error(Display* display, XErrorEvent* e) {
    if (__report == nullptr) return 0;
    char text[256] = {};
    XGetErrorText(display, e->error_code, text, sizeof text);
    __report(std::string("The window system refused a request: ") + text + " (request " +
             std::to_string(e->request_code) + "." + std::to_string(e->minor_code) + ").");
    return 0;
}

bool x11_video() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

}  // namespace

void guard_window_system(void (*report)(const std::string& message)) {
    __report = report;
    XSetErrorHandler(on_x_error);
}

std::size_t text_limit() {
    if (!x11_video()) return std::numeric_limits<std::size_t>::max();
    if (__limit != 0) return __limit;
    // The server's limit is the same on every connection; one of our own asks for it, as SDL's
    // display is not reachable without a window. Without an answer: the least every server takes.
    long units = 4096;
    if (Display* d = XOpenDisplay(nullptr)) {
        units = XExtendedMaxRequestSize(d);
        if (units == 0) units = XMaxRequestSize(d);
        XCloseDisplay(d);
    }
    // A ChangeProperty request spends 6 units on its fixed part and 1 on the long length that
    // big requests add; the rest is the text, padded to whole units.
    constexpr long header = 7;
    __limit = units > header ? static_cast<std::size_t>(units - header) * 4 : 0;
    return __limit;
}

}  // namespace bramo::platform

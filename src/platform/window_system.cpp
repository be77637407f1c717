// X protocol errors, the loss of the X server and its request size, for SDL's X11 video driver.
#include "platform/window_system.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace bramo::platform {

namespace {

void (*__report)(const std::string&) = nullptr;
std::size_t __limit = 0;  // 0 until a connection to the X server has told it
// How often each kind of refusal (error, request, minor request) came.
std::unordered_map<unsigned, unsigned long long> __refusals;
bool __lost = false;

bool power_of_ten(unsigned long long n) {
    while (n % 10 == 0) n /= 10;
    return n == 1;
}

// An error answers one request (a too long property, a window already gone): the connection and
// the program go on. A request that keeps failing (one made every frame on a window that is
// gone) is reported the first time, then only as its count reaches 10, 100, 1000 and so on.
int on_x_error(Display* display, XErrorEvent* e) {
    if (__report == nullptr) return 0;
    const unsigned kind = (unsigned{e->error_code} << 16) | (unsigned{e->request_code} << 8) | e->minor_code;
    const unsigned long long n = ++__refusals[kind];
    if (!power_of_ten(n)) return 0;
    char text[256] = {};
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::string line = std::string("The window system refused a request: ") + text + " (request " +
                       std::to_string(e->request_code) + "." + std::to_string(e->minor_code) + ")";
    if (n > 1) line += ", " + std::to_string(n) + " times so far";
    __report(line + ".");
    return 0;
}

// The connection is gone (the server ended, or a logout ended it): Xlib ends the process with
// exit() when this returns, and the engine's exit hook then shuts down without the display. A
// second connection found dead during that shutdown must not call exit() again from inside it.
int on_x_io_error(Display*) {
    if (__lost) std::_Exit(1);
    __lost = true;
    if (__report != nullptr) __report("Lost the connection to the window system.");
    return 0;
}

// The X connection and window under an SDL window; false when it has none.
bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

bool x11_video() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

}  // namespace

void guard_window_system(void (*report)(const std::string& message)) {
    __report = report;
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
    // The X events themselves are the only news of a window that another program destroyed.
    if (x11_video()) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool window_system_lost() { return __lost; }

unsigned long destroyed_window(const SDL_Event& e) {
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify ? x.xdestroywindow.window : 0;
}

void destroy_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    Display* display = x11_info(window, info) ? info.info.x11.display : nullptr;
    SDL_DestroyWindow(window);
    if (display != nullptr) XSync(display, False);
}

unsigned long native_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    return x11_info(window, info) ? info.info.x11.window : 0;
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

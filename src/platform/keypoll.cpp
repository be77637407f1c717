// The system-wide keyboard poll over X11, with SDL's keyboard state where X11 is not in use.
#include "platform/keypoll.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

namespace bramo::platform {

namespace {

// A connection of our own: SDL's display is not ours to query from here.
Display* __display = nullptr;
bool __tried = false;

Display* x11_display() {
    if (__display != nullptr || __tried) return __display;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return nullptr;
    __tried = true;
    __display = XOpenDisplay(nullptr);
    return __display;
}

}  // namespace

void poll_keys(std::bitset<kPollKeys>& held) {
    held.reset();
    if (Display* d = x11_display()) {
        char keys[32] = {};
        XQueryKeymap(d, keys);
        for (std::size_t i = 0; i < 256; ++i) {
            if ((static_cast<unsigned char>(keys[i >> 3]) >> (i & 7)) & 1u) held.set(i);
        }
        return;
    }
    int n = 0;
    const Uint8* state = SDL_GetKeyboardState(&n);
    if (state == nullptr) return;
    const std::size_t count = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), kPollKeys);
    for (std::size_t i = 0; i < count; ++i) {
        if (state[i] != 0) held.set(i);
    }
}

void close_keypoll() {
    if (__display != nullptr) XCloseDisplay(__display);
    __display = nullptr;
    __tried = false;
}

}  // namespace bramo::platform

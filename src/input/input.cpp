#include "input/input.h"

#include <SDL.h>

#include <vector>

#include "core/debug.h"
#include "gfx/window.h"

namespace bramo::input {

namespace {
bool __init = false;
bool __quit = false;
std::vector<SDL_Joystick*> __joysticks;
}  // namespace

void init_input() {
    if (__init) return;
    SDL_StartTextInput();
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (SDL_Joystick* j = SDL_JoystickOpen(i)) __joysticks.push_back(j);
    }
    __init = true;
    debug::log("Input system initialized.");
}

void update_input() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                quit();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    gfx::_window_close_react(e.window.windowID);
                } else if (e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    gfx::_window_size_react(e.window.windowID, e.window.data1, e.window.data2);
                }
                break;
            default:
                break;
        }
    }
    if (__quit) return;
}

bool quitting() { return __quit; }

void quit() {
    __quit = true;
    debug::log("Quitting required.");
}

void reset_input() {
    SDL_ShowCursor(SDL_ENABLE);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    __quit = false;
}

void shutdown_input() {
    for (SDL_Joystick* j : __joysticks) SDL_JoystickClose(j);
    __joysticks.clear();
    SDL_StopTextInput();
    __init = false;
    debug::log("Input system shut down.");
}

}  // namespace bramo::input

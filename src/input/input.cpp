// The per-frame input update: events, the any-input capture, typed text, the mouse position and
// every player's button states; the input life cycle and the quit request.
#include "input/input.h"

#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <cmath>

#include "core/checked.h"
#include "core/debug.h"
#include "gfx/surface.h"
#include "gfx/types.h"
#include "gfx/window.h"
#include "platform/keypoll.h"
#include "platform/window_system.h"
#include "tool/console.h"

namespace bramo::input {

// Set by init_input and cleared by shutdown_input; a second init while set does nothing.
bool __init = false;
bool __exit_required = false;
// When set, read_mouse uses the desktop pointer even outside the window.
bool __mouse_global = false;
// Screen position from the previous update, kept when no new one can be read and used for deltas.
int __mouse_last_x = 0;
int __mouse_last_y = 0;

namespace {

const u8* sdl_keyboard_state(int* numkeys) { return SDL_GetKeyboardState(numkeys); }

// Callbacks set by txtinp and getinp; null turns each off.
void (*__text_input)(std::string) = nullptr;
void (*__any_input)(std::string, int) = nullptr;

// The system keyboard poll behind "anypress": keys held at the last poll, whether any was held,
// whether one was newly held, and whether the last evaluation asked for a poll.
std::bitset<platform::kPollKeys> __win_keys;
bool __any_win_key = false;
bool __any_win_key_press = false;
bool __check_any_win_key = false;

constexpr i32 kAnypress = 65;
// At most this many capture-range events are taken per frame; the rest stay queued for
// SDL_PollEvent.
constexpr int kCaptureEvents = 16;

// The input a pressed event names, for the capture; type 0 when it names none.
input_t captured(const SDL_Event& e, int* instance) {
    *instance = -1;
    switch (e.type) {
        case SDL_KEYDOWN:
            return {1, static_cast<i32>(e.key.keysym.scancode)};
        case SDL_MOUSEBUTTONDOWN:
            return {3, e.button.button};
        case SDL_MOUSEWHEEL:
            if (e.wheel.x < 0) return {3, 262};
            if (e.wheel.x > 0) return {3, 6};
            if (e.wheel.y < 0) return {3, 263};
            if (e.wheel.y > 0) return {3, 7};
            return {};
        case SDL_JOYAXISMOTION:
        case SDL_CONTROLLERAXISMOTION: {
            const bool joy = e.type == SDL_JOYAXISMOTION;
            const int v = joy ? e.jaxis.value : e.caxis.value;
            // Maps -32768..32767 evenly onto -1..1; within 0.1 of centre is ignored, e.g. 3000
            // gives 0.092, while -5000 gives -0.153 and reports axis + 256.
            if (std::fabs((v + 0.5) / 32767.5) <= 0.1) return {};
            *instance = joy ? e.jaxis.which : e.caxis.which;
            return {5, (joy ? e.jaxis.axis : e.caxis.axis) + (v < 0 ? 256 : 0)};
        }
        case SDL_JOYHATMOTION:
            *instance = e.jhat.which;
            // Same hat layout as the bindings: hat 1 with mask 1 gives 17.
            return {6, e.jhat.value + 16 * e.jhat.hat};
        case SDL_JOYBUTTONDOWN:
            *instance = e.jbutton.which;
            return {4, e.jbutton.button};
        case SDL_CONTROLLERBUTTONDOWN:
            *instance = e.cbutton.which;
            return {4, e.cbutton.button};
        default:
            return {};
    }
}

// Applies one taken event (the event loop's table).
void handle(const SDL_Event& e, int* wx, int* wy) {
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
        case SDL_SYSWMEVENT:
            gfx::_window_destroyed_react(platform::destroyed_window(e));
            break;
        case SDL_TEXTINPUT:
            // Typed text goes to the game callback and always to the console.
            if (__text_input != nullptr) __text_input(std::string(e.text.text));
            tool::console_input(e.text.text);
            break;
        // The last wheel event of the frame sets the amounts.
        case SDL_MOUSEWHEEL:
            *wx = e.wheel.x;
            *wy = e.wheel.y;
            break;
        // Added events carry a device index and removed events an instance id; a game controller
        // can arrive as both kinds, and the second open or close then finds nothing to do.
        case SDL_JOYDEVICEADDED:
        case SDL_CONTROLLERDEVICEADDED:
            _open_controller(e.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMOVED:
            _close_controller(e.jdevice.which);
            break;
        default:
            break;
    }
}

// Takes the events the capture looks at off the queue before reporting any of them: a callback
// may run a frame of its own (bramo_step, the start-up animation of a window it opens), whose
// update must not meet the same press again. The taken events still go through the event loop.
int capture(SDL_Event (&events)[kCaptureEvents]) {
    SDL_PumpEvents();
    // Takes every event type numerically between key-down and controller-button-up, which includes
    // text, mouse and joystick events, not only presses.
    const int n = SDL_PeepEvents(events, kCaptureEvents, SDL_GETEVENT, SDL_KEYDOWN, SDL_CONTROLLERBUTTONUP);
    for (int i = 0; i < n; ++i) {
        // The callback may turn capture off or replace itself for the rest of the events.
        if (__any_input == nullptr) break;
        int instance = -1;
        const input_t in = captured(events[i], &instance);
        // Events that name no input, such as releases, are skipped but still taken.
        if (in.type != 0) __any_input(_input2str(in), instance);
    }
    // An SDL error counts as no events taken.
    return n < 0 ? 0 : n;
}

void poll_system_keys() {
    std::bitset<platform::kPollKeys> held;
    platform::poll_keys(held);
    __any_win_key = held.any();
    // A press is a key held now that was not held at the previous poll.
    __any_win_key_press = (held & ~__win_keys).any();
    __win_keys = held;
}

// A position in screen pixels from a desktop or window position; a scale that maps nothing (0,
// negative or not a number) keeps the last position.
int to_screen(double offset, double scale, int last) {
    // The negated test also catches NaN.
    if (!(scale > 0.0)) return last;
    return checked::to_i32(offset / scale);
}

struct pointer_t {
    int x;
    int y;
    u32 mask;
};

pointer_t read_mouse() {
    pointer_t p{__mouse_last_x, __mouse_last_y, 0};
    if (__mouse_global) {
        int gx = 0;
        int gy = 0;
        p.mask = SDL_GetGlobalMouseState(&gx, &gy);
        // Without a window there is no screen to map to: the position stays where it was.
        if (gfx::_current_window() == nullptr) return p;
        i32 x0 = 0;
        i32 y0 = 0;
        double sx = 0.0;
        double sy = 0.0;
        gfx::_screen_pos(&x0, &y0, &sx, &sy);
        p.x = to_screen(static_cast<double>(gx) - x0, sx, p.x);
        p.y = to_screen(static_cast<double>(gy) - y0, sy, p.y);
        return p;
    }
    // Without focus the position stays and no button counts as held.
    if (!gfx::winfocus()) return p;
    int px = 0;
    int py = 0;
    p.mask = SDL_GetMouseState(&px, &py);
    double sx = 0.0;
    double sy = 0.0;
    gfx::scrmode(&sx, &sy);
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(gfx::_get_sdl_win(), &ww, &wh);
    u32 sw = 0;
    u32 sh = 0;
    gfx::scrsize(&sw, &sh);
    // The screen is centred in the window: a 320-wide screen at scale 2 is 640 px, offset (640 -
    // 800) / 2 = -80 in an 800-wide window, so a pointer at 400 maps to (-80 + 400) / 2 = 160.
    p.x = to_screen((sw * sx - ww) * 0.5 + px, sx, p.x);
    p.y = to_screen((sh * sy - wh) * 0.5 + py, sy, p.y);
    return p;
}

// The frame's device readings shared by every button.
struct frame_t {
    const u8* keys;
    int numkeys;
    pointer_t mouse;
    int wx;
    int wy;
};

void press(button_t& b) {
    b.down = true;
    // A press raises the value to at least 1 without lowering a larger one from another input.
    b.value = std::max(b.value, 1.0);
}

void wheel(button_t& b, i32 id, int amount) {
    // Positive-direction ids take positive amounts, ids with 0x100 take negative ones as a
    // positive value: wheel y = -3 on 263 gives 3.
    if ((id & 0x100) == 0) {
        if (amount > 0) {
            b.down = true;
            b.value = std::max(b.value, static_cast<double>(amount));
        }
    } else if (amount < 0) {
        b.down = true;
        b.value = std::max(b.value, -static_cast<double>(amount));
    }
}

void position(button_t& b, int now, int last, bool delta) {
    // Moving marks the button down; deltas use the last frame's position, which update_input only
    // replaces after every button is done.
    b.down = b.down || now != last;
    if (!delta) {
        b.value = now;
    } else if (b.down) {
        b.value = static_cast<double>(now) - last;
    } else {
        // value was reset to 0 this frame, so it stays 0 unless another input raised it.
        b.value = std::max(b.value, 0.0);
    }
}

void apply(button_t& b, input_t in, const frame_t& f, SDL_Joystick* joy) {
    switch (in.type) {
        case 1:
            if (in.id == kAnypress) {
                // Asks for a system key poll on the next update; polling stops once no anypress
                // binding is evaluated.
                __check_any_win_key = true;
                if (__any_win_key) {
                    press(b);
                    // A newly held key clears prev, so the button reports a fresh press even while
                    // an older key kept it down.
                    if (__any_win_key_press) b.prev = false;
                }
            } else if (in.id >= 0 && in.id < f.numkeys && f.keys[in.id] != 0) {
                press(b);
            }
            break;
        case 2:
            switch (in.id) {
                case 0:
                    position(b, f.mouse.x, __mouse_last_x, false);
                    break;
                case 1:
                    position(b, f.mouse.y, __mouse_last_y, false);
                    break;
                case 2:
                    position(b, f.mouse.x, __mouse_last_x, true);
                    break;
                case 3:
                    position(b, f.mouse.y, __mouse_last_y, true);
                    break;
                default:
                    break;
            }
            break;
        case 3:
            if ((in.id & 0xFF) == 6) {
                wheel(b, in.id, f.wx);
            } else if ((in.id & 0xFF) == 7) {
                wheel(b, in.id, f.wy);
            } else if (in.id >= 1 && in.id <= 32 && ((f.mouse.mask >> (in.id - 1)) & 1u) != 0) {
                // Mouse buttons 1 to 32 test bit id - 1 of the button mask.
                press(b);
            }
            break;
        case 4:
            // The low byte is the device button; the high half left by binding is ignored.
            if (joy != nullptr && SDL_JoystickGetButton(joy, in.id & 0xFF) != 0) press(b);
            break;
        case 5: {
            if (joy == nullptr) break;
            const int v = SDL_JoystickGetAxis(joy, in.id & 0xFF);
            const double fv = (v + 0.5) / 32767.5;
            if ((in.id & 0x100) == 0) {
                if (fv > 0.0) {
                    // down needs about half deflection (16384 of 32767); value rises 10% faster
                    // and caps at 1, e.g. v = 16384 gives about 0.55.
                    if (v >= 16384) b.down = true;
                    b.value = std::max(b.value, std::min(1.1 * fv, 1.0));
                }
            } else if (fv < 0.0) {
                // -16385 mirrors the positive threshold.
                if (v <= -16385) b.down = true;
                b.value = std::max(b.value, std::min(-1.1 * fv, 1.0));
            }
            break;
        }
        case 6:
            // Bits 4 to 7 pick the hat and bits 0 to 3 the mask that any set direction must meet.
            if (joy != nullptr && (SDL_JoystickGetHat(joy, (in.id >> 4) & 0xF) & (in.id & 0xF)) != 0) press(b);
            break;
        default:
            break;
    }
}

SDL_Joystick* joystick_of(const player_t& p) {
    // Unassigned or closed controllers give null, so controller inputs stay released.
    if (p.ctrlr < 0) return nullptr;
    const auto it = __controllers.find(p.ctrlr);
    return it == __controllers.end() ? nullptr : it->second.joystick;
}

}  // namespace

// Keyboard state source, replaceable; the default reads SDL's.
const u8* (*__keyboard_state)(int* numkeys) = sdl_keyboard_state;

void init_input() {
    if (__init) return;
    SDL_StartTextInput();
    // Every device connected at start is opened and handed out as it would be on arrival.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) _open_controller(i);
    _inverse_inp_map(key_revmap, key_map);
    _inverse_inp_map(mouse_pos_revmap, mouse_pos_map);
    _inverse_inp_map(mouse_btn_revmap, mouse_btn_map);
    _inverse_inp_map(ctrlr_btn_revmap, ctrlr_btn_map);
    // The reverse tables are built here, so _input2str only names inputs after init.
    _inverse_inp_map(ctrlr_axis_revmap, ctrlr_axis_map);
    __init = true;
    debug::log("Input system initialized.");
}

void update_input() {
    SDL_Event taken[kCaptureEvents];
    // Capture runs only while an any-input callback is set.
    const int n = __any_input != nullptr ? capture(taken) : 0;

    int wx = 0;
    int wy = 0;
    // Taken events are handled first, in order, before the rest of the queue.
    for (int i = 0; i < n; ++i) handle(taken[i], &wx, &wy);
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, &wx, &wy);
    // After a quit request the button states stay as they were last frame.
    if (__exit_required) return;

    frame_t f{};
    f.keys = __keyboard_state(&f.numkeys);
    // A null keyboard state means no key reads as held.
    if (f.keys == nullptr) f.numkeys = 0;
    f.mouse = read_mouse();
    f.wx = wx;
    f.wy = wy;

    // The flag comes from the previous frame's evaluation and is cleared before this one sets it
    // again.
    if (__check_any_win_key) poll_system_keys();
    __check_any_win_key = false;

    for (auto& [number, p] : __players) {
        SDL_Joystick* joy = joystick_of(p);
        for (auto& [name, b] : p.buttons) {
            // Each button starts released at value 0; down is then true if any input holds it and
            // value is the largest input value.
            b.prev = b.down;
            b.down = false;
            b.value = 0.0;
            for (const input_t in : b.inputs) apply(b, in, f, joy);
        }
    }

    __mouse_last_x = f.mouse.x;
    __mouse_last_y = f.mouse.y;
}

bool quitting() { return __exit_required; }

void quit() {
    __exit_required = true;
    debug::log("Quitting required.");
}

void getinp(void (*cb)(std::string id, int instance)) { __any_input = cb; }

void txtinp(void (*cb)(std::string text)) { __text_input = cb; }

void reset_input() {
    for (auto& [number, p] : __players) {
        // Negative-numbered players keep their buttons; controllers stay open.
        if (number >= 0) p.buttons.clear();
    }
    __any_input = nullptr;
    __text_input = nullptr;
    SDL_ShowCursor(SDL_ENABLE);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    __mouse_global = false;
    __exit_required = false;
}

void shutdown_input() {
    // Players go first, so closing controllers finds none to unassign and logs no disconnect
    // warning.
    __players.clear();
    while (!__controllers.empty()) _close_controller(__controllers.begin()->first);
    SDL_StopTextInput();
    platform::close_keypoll();
    // Cleared so init_input can run again.
    __init = false;
    debug::log("Input system shut down.");
}

}  // namespace bramo::input

// Controllers: opening arrivals, handing them to players, closing removals, translating named
// game-controller elements into the device's own elements, and the controller queries.
#include <SDL.h>

#include "core/debug.h"
#include "input/input.h"

namespace bramo::input {

// Open devices keyed by SDL joystick instance id; std::map keeps them in ascending id order, which
// ctrlr_list returns.
std::map<i32, ctrlr_t> __controllers;

namespace {

// A named id carries its element in the high half, so any bit set there marks it.
bool is_named(i32 id) { return (static_cast<u32>(id) & 0xFFFF0000u) != 0; }

// The player that receives a new controller: player 0 when it has none, else the first player
// without one. Players with negative numbers (the console's) are left out: their buttons are
// never translated, so an automatic hand-over would only take a pad from the game.
i32 pick_player() {
    const auto zero = __players.find(0);
    // A missing player 0 counts as free; __players[number] below then creates it.
    if (zero == __players.end() || zero->second.ctrlr == -1) return 0;
    for (const auto& [number, p] : __players) {
        if (number >= 0 && p.ctrlr == -1) return number;
    }
    return -1;
}

}  // namespace

bool _open_controller(int index) {
    // The map key is the instance id, not the device index this function takes.
    const i32 id = SDL_JoystickGetDeviceInstanceID(index);
    // A device already open, e.g. reported by both a joystick and a controller added event, is not
    // reopened or reassigned.
    if (__controllers.count(id) != 0) return true;
    ctrlr_t c;
    if (SDL_IsGameController(index)) {
        c.controller = SDL_GameControllerOpen(index);
        if (c.controller != nullptr) {
            c.joystick = SDL_GameControllerGetJoystick(c.controller);
            c.is_gc = true;
        }
    } else {
        c.joystick = SDL_JoystickOpen(index);
    }
    // For a game controller a failed open leaves joystick null too, so this one check covers both
    // paths.
    if (c.joystick == nullptr) {
        debug::w_log("Could not open controller " + std::to_string(id) + ": " + SDL_GetError());
        if (c.controller != nullptr) SDL_GameControllerClose(c.controller);
        return false;
    }
    __controllers[id] = c;
    const i32 number = pick_player();
    // With every non-negative player already holding a controller, the device stays open but
    // unassigned.
    if (number < 0) {
        debug::log("Game controller " + std::to_string(id) + " opened.");
        return true;
    }
    player_t& p = __players[number];
    p.ctrlr = id;
    _bind_controller_inputs(p);
    debug::log("Game controller " + std::to_string(id) + " opened and assigned to player " + std::to_string(number) + ".");
    return true;
}

void _close_controller(int id) {
    const auto it = __controllers.find(id);
    if (it == __controllers.end()) return;
    // Several players can hold one controller through ctrlr_assign; each of them is unassigned.
    for (auto& [number, p] : __players) {
        if (p.ctrlr != id) continue;
        debug::w_log("Player " + std::to_string(number) + "'s controller was disconnected.");
        p.ctrlr = -1;
    }
    if (it->second.is_gc) {
        SDL_GameControllerClose(it->second.controller);
    } else {
        SDL_JoystickClose(it->second.joystick);
    }
    __controllers.erase(it);
    debug::log("Game controller " + std::to_string(id) + " closed.");
}

void _bind_controller_inputs(player_t& player, button_t& button) {
    if (player.ctrlr == -1) return;
    const auto it = __controllers.find(player.ctrlr);
    if (it == __controllers.end() || !it->second.is_gc) return;
    SDL_GameController* gc = it->second.controller;
    for (input_t& in : button.inputs) {
        if (!is_named(in.id)) continue;
        // Bits 16 to 23 give the element; bit 24, the +256 negative side of an axis name, is left
        // out here and restored below.
        const i32 e = (in.id >> 16) & 0xFF;
        SDL_GameControllerButtonBind bind{};
        if (in.type == 5) {
            if (e >= SDL_CONTROLLER_AXIS_MAX) continue;
            bind = SDL_GameControllerGetBindForAxis(gc, static_cast<SDL_GameControllerAxis>(e));
        } else if (in.type == 4 || in.type == 6) {
            if (e >= SDL_CONTROLLER_BUTTON_MAX) continue;
            bind = SDL_GameControllerGetBindForButton(gc, static_cast<SDL_GameControllerButton>(e));
        } else {
            continue;
        }
        // The high half is kept so the text form still shows the name and a later controller can
        // bind the same input again.
        const u32 high = static_cast<u32>(in.id) & 0xFFFF0000u;
        switch (bind.bindType) {
            case SDL_CONTROLLER_BINDTYPE_AXIS: {
                // Example: 'c:lstick:left' is 0x9000000; bound to axis 0 it becomes 0x9000100,
                // axis 0 on its negative side.
                const u32 negative = (static_cast<u32>(in.id) & 0x1000000u) != 0 ? 0x100u : 0u;
                in.type = 5;
                in.id = static_cast<i32>(high | (static_cast<u32>(bind.value.axis) & 0xFFu) | negative);
                break;
            }
            case SDL_CONTROLLER_BINDTYPE_HAT:
                in.type = 6;
                // Hat index in bits 4 to 7 and direction mask in bits 0 to 3, the layout apply
                // reads.
                in.id = static_cast<i32>(high | ((static_cast<u32>(bind.value.hat.hat) & 0xFu) << 4) |
                                         (static_cast<u32>(bind.value.hat.hat_mask) & 0xFu));
                break;
            case SDL_CONTROLLER_BINDTYPE_BUTTON:
                in.type = 4;
                in.id = static_cast<i32>(high | (static_cast<u32>(bind.value.button) & 0xFFFFu));
                break;
            // No binding for this element: the input keeps its named form.
            default:
                break;
        }
    }
}

void _bind_controller_inputs(player_t& player) {
    if (player.ctrlr == -1) return;
    for (auto& [name, b] : player.buttons) _bind_controller_inputs(player, b);
}

int ctrlr_count() { return static_cast<int>(__controllers.size()); }

std::vector<int> ctrlr_list() {
    std::vector<int> ids;
    ids.reserve(__controllers.size());
    for (const auto& [id, c] : __controllers) ids.push_back(id);
    return ids;
}

std::string ctrlr_name(int id) {
    const auto it = __controllers.find(id);
    if (it == __controllers.end()) return "not connected";
    const char* name = SDL_JoystickName(it->second.joystick);
    return name != nullptr ? name : "unnamed controller";
}

// operator[] creates an entry for an unknown player.
int ctrlr_which(int player) { return __players[player].ctrlr; }

void ctrlr_assign(int id, int player) {
    player_t& p = __players[player];
    // An unknown id unassigns the player; a known one may also stay held by other players.
    if (__controllers.count(id) == 0) {
        p.ctrlr = -1;
        return;
    }
    p.ctrlr = id;
    _bind_controller_inputs(p);
}

// Removes every player, the negative-numbered ones too.
void controls_clear() { __players.clear(); }

}  // namespace bramo::input

#pragma once
// Keyboard, mouse and controller input: input ids and their name tables (ids.cpp), players and
// named buttons (players.cpp), controllers (controllers.cpp), the per-frame update, callbacks and
// the quit request (input.cpp), and the mouse settings (mouse.cpp).
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/types.h"

struct _SDL_Joystick;
struct _SDL_GameController;

namespace bramo::input {

// --- Records ---
// One physical input: a kind (0 none, 1 key, 2 mouse position, 3 mouse button or wheel,
// 4 controller button, 5 controller axis direction, 6 controller hat direction) and its id.
struct input_t {
    i32 type = 0;
    i32 id = 0;
};

// One named button: held now, held in the previous frame, analog value, and its inputs in order.
struct button_t {
    bool down = false;
    bool prev = false;
    double value = 0.0;
    std::vector<input_t> inputs;
};

// A numbered player: its buttons by name and the id of its controller (-1: none).
struct player_t {
    std::map<std::string, button_t> buttons;
    i32 ctrlr = -1;
};

// One open controller; for a game controller `joystick` is the joystick under it.
struct ctrlr_t {
    _SDL_Joystick* joystick = nullptr;
    _SDL_GameController* controller = nullptr;
    bool is_gc = false;
};

// Players by number (ordered, so texts and hand-overs follow a stable order).
extern std::map<i32, player_t> __players;
// Open controllers by SDL instance id.
extern std::map<i32, ctrlr_t> __controllers;

// --- Name tables (name -> number) and their reverse tables, filled by init_input ---
extern const std::unordered_map<std::string, i32> key_map;
extern const std::unordered_map<std::string, i32> mouse_pos_map;
extern const std::unordered_map<std::string, i32> mouse_btn_map;
extern const std::unordered_map<std::string, i32> ctrlr_btn_map;
extern const std::unordered_map<std::string, i32> ctrlr_axis_map;
extern std::unordered_map<i32, std::string> key_revmap;
extern std::unordered_map<i32, std::string> mouse_pos_revmap;
extern std::unordered_map<i32, std::string> mouse_btn_revmap;
extern std::unordered_map<i32, std::string> ctrlr_btn_revmap;
extern std::unordered_map<i32, std::string> ctrlr_axis_revmap;

// --- Input ids ---
// Parses an input id; a malformed one logs one warning and gives the none input.
input_t _str2input(const std::string& text);
// The id text of an input; "" (or an empty name part) when it has none.
std::string _input2str(input_t in);
// The packed number of an input id (0 for a malformed one).
int inpnum(std::string text);
// Packs to (type << 28) | (id & 0x0FFFFFFF) and back.
u32 _input2int(input_t in);
input_t _int2input(u32 value);
// Removes tabs, carriage returns and spaces; lower-cases A to Z when `lower`.
void _makesafe_str(std::string& text, bool lower);
// Fills a reverse table from a name table.
void _inverse_inp_map(std::unordered_map<i32, std::string>& rev, const std::unordered_map<std::string, i32>& map);

// --- Players and buttons ---
// Defines (or redefines) a button from an input list text.
void defbtn(std::string name, int player, std::string inputs);
// The definition line of a button ("" when it has no inputs or does not exist).
std::string defbtn(std::string name, int player);
// Defines every button of a button definition text.
void controls(std::string text, int player);
// The button definition text of a player.
std::string controls(int player);
// The button, or null after an error report.
button_t* _get_button(const std::string& name, int player);
// Held; pressed this frame; released this frame; analog value.
bool btn(std::string name, int player);
bool btnp(std::string name, int player);
bool btnr(std::string name, int player);
double btnv(std::string name, int player);
// Clears one button's state, or every button of every player.
void btnclr(std::string name, int player);
void btnclr();

// --- Controllers ---
// A device arrived (SDL device index): opens it and hands it to a player.
bool _open_controller(int index);
// A device left (instance id): takes it back from its players and closes it.
void _close_controller(int id);
// Translates named controller elements for the player's game controller.
void _bind_controller_inputs(player_t& player, button_t& button);
void _bind_controller_inputs(player_t& player);
// Number of open controllers, and their ids in registry order.
int ctrlr_count();
std::vector<int> ctrlr_list();
// SDL's name of an open controller; "unnamed controller" or "not connected".
std::string ctrlr_name(int id);
// The player's controller id or -1 (creates the player).
int ctrlr_which(int player);
// Gives an open controller to a player (another id leaves the player without one).
void ctrlr_assign(int id, int player);
// Erases every player.
void controls_clear();

// --- Life cycle, per-frame update and callbacks ---
// Starts text input and opens the joysticks present; once.
void init_input();
// Handles pending window-system events and computes the frame's input states.
void update_input();
// Whether quitting has been requested.
bool quitting();
// Requests quitting after the current frame step.
void quit();
// Engine reset: drops button definitions and callbacks, clears the quit request.
void reset_input();
// Shutdown: erases players, closes controllers and stops text input.
void shutdown_input();
// The any-input capture callback (id text, joystick instance or -1); null turns it off.
void getinp(void (*cb)(std::string id, int instance));
// The text-input callback; null turns it off.
void txtinp(void (*cb)(std::string text));

// Module state of the update, kept here so that tests and tools can read it.
extern bool __init;                      // init_input has run
extern bool __exit_required;             // the quit request
extern bool __mouse_global;              // global mouse mode
extern int __mouse_last_x, __mouse_last_y;  // mouse position of the previous evaluation
// The keyboard state read by the update (SDL's by default); tests may point it elsewhere.
extern const u8* (*__keyboard_state)(int* numkeys);

// --- Mouse settings ---
// Relative mode (SDL's own state).
void mouse_lock(bool on);
bool mouse_lock();
// Global mode: the position comes from the desktop pointer, with or without focus.
void mouse_global(bool on);
bool mouse_global();
// Cursor visibility (SDL's own state).
void mouse_show(bool shown);
bool mouse_show();
// Moves the pointer to a screen pixel of the current window.
void mouse_setpos(int x, int y);

}  // namespace bramo::input

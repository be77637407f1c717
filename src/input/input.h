#pragma once
// Keyboard, mouse and controller input, and the quit request.

namespace bramo::input {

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
// Shutdown: closes controllers and stops text input.
void shutdown_input();

}  // namespace bramo::input

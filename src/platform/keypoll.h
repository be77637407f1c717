#pragma once
// The system-wide keyboard poll: which keys are held now, whichever window has focus.
#include <bitset>

namespace bramo::platform {

// Key slots a poll can fill: X11 keycodes (0-255) or SDL scancodes (0-511).
constexpr std::size_t kPollKeys = 512;

// Fills `held` with the keys held now: the X server's keymap when the display is X11, else SDL's
// keyboard state (keys seen by the engine's own windows).
void poll_keys(std::bitset<kPollKeys>& held);
// Lets go of the poll's connection to the display, if it opened one.
void close_keypoll();

}  // namespace bramo::platform

#pragma once
// What the X server takes: its protocol errors are reported rather than ending the program, and
// texts that one request cannot carry (window titles, the clipboard) are known before they are
// sent.
#include <cstddef>
#include <string>

namespace bramo::platform {

// Sends X protocol errors to report instead of Xlib's default handler, which ends the process.
// SDL puts in a handler of its own when its video starts, so this is called after that.
void guard_window_system(void (*report)(const std::string& message));
// The most bytes of text one X property request carries; no limit when the video driver is not X11.
std::size_t text_limit();

}  // namespace bramo::platform

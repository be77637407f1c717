#pragma once
#include <string>

// Developer console. Nothing in the runtime opens it, so these calls do nothing while it is closed.

namespace bramo::tool {

// Prints text on the open console, after a row of separator characters when one is given.
void console_print(const char* text, const char* separator);
void console_print(const std::string& text, const char* separator);
// Typed text for the input line; ignored unless the console is open and has focus.
void console_input(const char* text);
// Per-frame console work.
void update_console();
// Closes the console at shutdown.
void shutdown_console();
// Whether the console window is open.
bool console_open();

}  // namespace bramo::tool

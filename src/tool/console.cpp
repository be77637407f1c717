/*
 * Console entry points with no work in them: printing and typed input return at once while the
 * console is closed, and updating and shutting down do nothing.
 */
#include "tool/console.h"

namespace bramo::tool {

namespace {
// Whether the console is open; it lives only in this file, nothing here sets it, so it stays
// false.
bool __console_open = false;
}

void console_print(const char* text, const char* separator) {
    if (!__console_open || text == nullptr) return;
    (void)separator;
}

void console_print(const std::string& text, const char* separator) { console_print(text.c_str(), separator); }

void console_input(const char* text) {
    if (!__console_open || text == nullptr) return;
}

void update_console() {}

void shutdown_console() {}

bool console_open() { return __console_open; }

}  // namespace bramo::tool

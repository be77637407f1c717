#pragma once
// System queries (battery, preferred language), opening an address with the system's default
// handler, and the text clipboard. Each passes on what the system gives; only a clipboard text too
// long for the window system is refused, with a warning.
#include <string>

namespace bramo {

// Percent of battery left (-1 when unknown); whether running on battery and the seconds left
// (-1 when unknown) go to the outputs that are not null.
int sysbat(bool* on_battery, int* seconds);
// Language and country code of the first preferred locale, each null when not known. The texts
// stay valid until the next call.
void syslang(const char** language, const char** country);
// Hands the address, as one unchanged argument, to the desktop's opener; never through a shell.
void url(const std::string& address);

}  // namespace bramo

namespace bramo::debug {

// Puts UTF-8 text on the clipboard; a text longer than the window system takes is refused with a
// warning and the clipboard keeps what it held.
void clipboard(const std::string& text);
// The clipboard's text, or the empty text when it holds none.
std::string clipboard();

}  // namespace bramo::debug

#pragma once
// The user's desktop folder and showing a folder in the file browser: the system shell's
// services, as this system provides them.
#include <string>

namespace bramo::platform {

// The user's desktop folder as absolute UTF-8 text without a trailing separator; empty when the
// user has none.
std::string desktop_folder();
// Asks the desktop to show `folder` in its file browser; the outcome is not reported.
void open_folder(const std::string& folder);

}  // namespace bramo::platform

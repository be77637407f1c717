#include "platform/desktop.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace bramo::platform {

namespace fs = std::filesystem;

namespace {

bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// The value of XDG_DESKTOP_DIR in the user-dirs file: a quoted path in which "$HOME/" at the
// start stands for the home folder. Empty when the file or the line is missing or malformed.
std::string xdg_desktop(const std::string& home) {
    std::string config;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/') {
        config = c;
    } else if (!home.empty()) {
        config = home + "/.config";
    } else {
        return {};
    }
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    static const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
        value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME/", 0) == 0) {
            if (home.empty()) return {};
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            return {};  // only absolute paths and $HOME-relative ones are valid there
        }
        return value;
    }
    return {};
}

// A file URL for an absolute path: unreserved bytes and "/" stay, every other byte is
// percent-encoded, so blanks, "#" and non-ASCII names survive.
std::string file_url(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : path) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

}  // namespace

std::string desktop_folder() {
    const char* h = std::getenv("HOME");
    std::string home = h ? h : "";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    std::string desk = xdg_desktop(home);
    while (desk.size() > 1 && desk.back() == '/') desk.pop_back();
    // A desktop entry that points at the home folder itself means the user has no desktop folder.
    if (desk != home && is_folder(desk)) return desk;
    if (!home.empty() && is_folder(home + "/Desktop")) return home + "/Desktop";
    return {};
}

void open_folder(const std::string& folder) {
    std::error_code ec;
    const fs::path abs = fs::absolute(folder, ec);
    if (ec) return;
    SDL_OpenURL(file_url(abs.string()).c_str());
}

}  // namespace bramo::platform

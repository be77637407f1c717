#include "storage/file.h"

#include <cstdio>
#include <filesystem>

namespace bramo::file {

void init_files() {}

std::string get_path(const std::string& name, bool, bool) { return name; }

std::string get_path(const std::string& name, const std::string&, bool, bool) { return name; }

std::string namefind(const std::string& prefix, const std::string& suffix, int digits) {
    std::error_code ec;
    for (int i = 0;; ++i) {
        char num[32];
        std::snprintf(num, sizeof num, "%0*d", digits, i);
        std::string name = prefix + num + suffix;
        if (!std::filesystem::exists(name, ec)) return name;
    }
}

}  // namespace bramo::file

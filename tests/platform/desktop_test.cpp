// The desktop folder: the user-dirs entry, then $HOME/Desktop, else nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// Sets an environment variable for the test's life and restores it afterwards.
class env_guard {
public:
    // The old value is saved before the change. The optional tells an unset variable apart from an
    // empty one, so the destructor can restore either.
    env_guard(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~env_guard() {
        // An old value is set back, and a variable that was unset before is removed again.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Desktop, UserDirsEntryThenHomeDesktopElseNothing) {
    // canonical gives an absolute home with no "." or ".." parts, and the expected strings are
    // built from it.
    const fs::path home = fs::canonical(test::make_temp_dir("home"));
    const std::string h = home.string();
    env_guard g_home("HOME", h);
    // With XDG_CONFIG_HOME unset, the user-dirs file is read from $HOME/.config.
    env_guard g_cfg("XDG_CONFIG_HOME", std::nullopt);
    fs::create_directories(home / ".config");
    const fs::path dirs = home / ".config" / "user-dirs.dirs";

    struct Case {
        const char* what;
        std::string dirs_file;  // empty: no user-dirs file
        bool make_desktop;      // whether $HOME/Desktop exists
        std::string want;
    };
    // The folders named by the entries exist in every case; only Desktop and the user-dirs file
    // change from case to case.
    fs::create_directories(home / "Schreibtisch");
    fs::create_directories(home / "my desk");
    // An entry of "$HOME/" or a relative path counts as no entry and falls back to Desktop. A
    // trailing slash is dropped. An entry to a missing folder gives nothing, even without a
    // fallback.
    const Case cases[] = {
        {"nothing", "", false, ""},
        {"home desktop", "", true, h + "/Desktop"},
        {"user-dirs entry", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", true, h + "/Schreibtisch"},
        {"absolute entry with a blank", "XDG_DESKTOP_DIR=\"" + h + "/my desk/\"\n", false, h + "/my desk"},
        {"entry naming home means none", "XDG_DESKTOP_DIR=\"$HOME/\"\n", true, h + "/Desktop"},
        {"entry to a missing folder", "XDG_DESKTOP_DIR=\"$HOME/gone\"\n", false, ""},
        {"relative entry is invalid", "XDG_DESKTOP_DIR=\"Schreibtisch\"\n", true, h + "/Desktop"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // The error_code overload keeps removing an absent file from throwing.
        fs::remove(dirs, ec);
        fs::remove(home / "Desktop", ec);
        if (!c.dirs_file.empty()) test::write_file(dirs, c.dirs_file);
        if (c.make_desktop) fs::create_directory(home / "Desktop");
        EXPECT_EQ(platform::desktop_folder(), c.want) << c.what;
    }

    // XDG_CONFIG_HOME moves the user-dirs file.
    fs::create_directories(home / "cfg");
    test::write_file(home / "cfg" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // This guard is destroyed before g_cfg, so the variable's original state is restored last.
    env_guard g_cfg2("XDG_CONFIG_HOME", (home / "cfg").string());
    EXPECT_EQ(platform::desktop_folder(), h + "/Schreibtisch");
    // The folder is removed while the guards still hold the test values; the environment is
    // restored afterwards.
    fs::remove_all(home);
}

}  // namespace

// System queries, opening an address and the clipboard.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/system.h"
#include "support/display.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// Sets an environment variable for one test and restores it afterwards.
class scoped_env {
public:
    scoped_env(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scoped_env() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

TEST(System, UrlHandsTheAddressUnchangedAsOneArgument) {
    const fs::path dir = test::make_temp_dir("url");
    const fs::path record = dir / "record.txt";
    // A fake opener first on PATH records how many arguments it got and the first one.
    const fs::path opener = dir / "xdg-open";
    test::write_file(opener, "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"$URL_RECORD.tmp\"\nmv \"$URL_RECORD.tmp\" \"$URL_RECORD\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    const std::string path = dir.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    scoped_env p("PATH", path.c_str());
    scoped_env r("URL_RECORD", record.c_str());

    const std::vector<std::string> addresses = {
        "https://example.com/a b?q=\"x\"&y='z'",
        "x; touch " + (dir / "injected").string(),
        "$(touch " + (dir / "injected").string() + ")",
        "`id` | cat > /dev/null",
    };
    for (const std::string& address : addresses) {
        fs::remove(record);
        url(address);
        // The opener runs in a process of its own; wait for its record.
        for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(test::read_file(record), "1\n" + address);
    }
    EXPECT_FALSE(fs::exists(dir / "injected"));
    fs::remove_all(dir);
}

TEST(System, BatteryOutputsMayBeLeftOut) {
    bool on_battery = true;
    int seconds = 12345;
    const int percent = sysbat(&on_battery, &seconds);
    EXPECT_TRUE(percent == -1 || (percent >= 0 && percent <= 100));
    EXPECT_TRUE(seconds >= -1);
    if (percent == -1) {
        EXPECT_FALSE(on_battery);  // no battery known: not running on one
    }
    EXPECT_EQ(sysbat(nullptr, nullptr), percent);
}

TEST(System, LanguageAndCountryOfTheFirstPreferredLocale) {
    scoped_env all("LC_ALL", nullptr), msg("LC_MESSAGES", nullptr), language("LANGUAGE", nullptr);
    {
        scoped_env lang("LANG", "de_AT.UTF-8");
        const char* l = nullptr;
        const char* c = nullptr;
        syslang(&l, &c);
        ASSERT_NE(l, nullptr);
        ASSERT_NE(c, nullptr);
        const std::string kept = l;
        EXPECT_EQ(kept, "de");
        EXPECT_STREQ(c, "AT");
    }
    {
        scoped_env lang("LANG", "fr");
        const char* l = nullptr;
        const char* c = reinterpret_cast<const char*>(1);
        syslang(&l, &c);
        ASSERT_NE(l, nullptr);
        EXPECT_STREQ(l, "fr");  // still readable after the call
        EXPECT_EQ(c, nullptr);
    }
}

TEST(System, ClipboardRoundTripAndEmptyClipboard) {
    // On the shared display, any test beside this one may set the clipboard between a write and
    // its read.
    const test::own_display x;
    ASSERT_TRUE(x.ok()) << "Xvfb gave no display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    debug::clipboard("");
    EXPECT_EQ(debug::clipboard(), "");
    const std::string text = "h\xC3\xA9llo \xE2\x98\x83 clipboard";
    debug::clipboard(text);
    EXPECT_EQ(debug::clipboard(), text);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

// Steam and Discord in the engine's life: pumped once by every frame step, closed at shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/core.h"
#include "platform/discord_sdk.h"
#include "platform/steam_api.h"
#include "services/discord.h"
#include "services/steam.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace bramo {
namespace {

using strings = std::vector<std::string>;

// Number of times call appears among the recorded calls.
long count(const strings& calls, const std::string& call) { return std::count(calls.begin(), calls.end(), call); }

// Runs in a child process of its own (the engine's globals and SDL start fresh there); each failed
// check names itself on standard error and the exit status counts them.
void life() {
    // Counts failed checks. This count becomes the exit status, so 0 means every check passed.
    int failed = 0;
    const auto check = [&](bool ok, const char* what) {
        if (ok) return;
        std::fprintf(stderr, "failed: %s\n", what);
        ++failed;
    };
    // Both fakes are installed before init_bramo, so every service call from start-up onward is
    // recorded.
    platform::steam_memory_t steam_mem;
    platform::discord_memory_t discord_mem;
    platform::steam_use_memory(&steam_mem);
    platform::discord_use_memory(&discord_mem);
    init_bramo();
    check(steam_mem.calls.empty() && discord_mem.calls.empty(), "start-up calls neither service");
    // A step taken before either service has started must not pump them.
    bramo_step();
    check(steam_mem.calls.empty() && discord_mem.calls.empty(), "a step before any start calls nothing");
    check(steam::init_steam(), "Steam starts");
    check(discord::init_discord(77, false), "Discord starts");
    // Three steps after both starts must give exactly three pumps of each service.
    for (int i = 0; i < 3; ++i) bramo_step();
    check(count(steam_mem.calls, "SteamAPI_RunCallbacks") == 3, "one Steam pump per step");
    check(count(discord_mem.calls, "RunCallbacks") == 3, "one Discord pump per step");
    // Shutdown must end with Steam's shutdown call and with the Discord core's destruction as the
    // last Discord call.
    shutdown_bramo();
    check(steam_mem.calls.back() == "SteamAPI_Shutdown", "shutdown releases Steam");
    check(discord_mem.calls.back() == "~Core" && discord_mem.cores == 0, "shutdown destroys the Discord core");
    check(!steam::steam() && !discord::discord(), "neither runs after shutdown");
    std::fprintf(stderr, "checks done\n");
    // _Exit ends the child at once, without destructors or atexit handlers. Its status is the
    // failure count, which EXPECT_EXIT requires to be 0 along with "checks done" on standard
    // error.
    std::_Exit(failed);
}

// The child first moves into a fresh temporary folder, so the engine's log.txt is written there.
// The parent then reads that file and checks the start and shutdown lines in order.
TEST(ServicesLife, EveryStepPumpsBothServicesOnceAndShutdownClosesThem) {
    const fs::path dir = test::make_temp_dir("services_life");
    EXPECT_EXIT(
        {
            fs::current_path(dir);
            life();
        },
        testing::ExitedWithCode(0), "checks done");
    // The file is read only after the child has exited, so the log is complete.
    const strings log = test::lines(test::read_file(dir / "log.txt"));
    std::string missing;
    EXPECT_TRUE(test::in_order(log, {"  . Steam API initialized.", "  . OK", "  . Initiating shutdown.",
                                     "  . Steam API shut down.", "  . All systems shut down."},
                               &missing))
        << missing;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace bramo

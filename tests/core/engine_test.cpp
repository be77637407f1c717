// The engine's life inside one process: start-up without a data file, the reset and frame steps.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/core.h"
#include "input/input.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

bool controllers_started() {
    const Uint32 both = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
    return SDL_WasInit(both) == both;
}

// Runs in a child process of its own (the engine's globals and SDL start fresh there); each failed
// check names itself on standard error and the exit status counts them.
void life() {
    int failed = 0;
    const auto check = [&](bool ok, const char* what) {
        if (ok) return;
        std::fprintf(stderr, "failed: %s\n", what);
        ++failed;
    };
    init_bramo();
    check(input::quitting(), "nothing to run requests quitting");
    check(!__gamecontroller_init && !controllers_started(), "controllers not started before the first step");
    reset();
    check(!input::quitting(), "a reset withdraws the pending quit request");
    bramo_step();
    check(__gamecontroller_init && controllers_started(), "the first step starts controllers");
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    bramo_step();
    check(!controllers_started(), "a later step does not start controllers again");
    shutdown_bramo();
    std::fprintf(stderr, "checks done\n");
    std::_Exit(failed);
}

TEST(Engine, FirstStepStartsControllersAndAResetWithdrawsAQuitRequest) {
    const fs::path dir = test::make_temp_dir("engine");
    EXPECT_EXIT(
        {
            fs::current_path(dir);
            life();
        },
        testing::ExitedWithCode(0), "checks done");
    fs::remove_all(dir);
}

}  // namespace

// The engine's life inside one process: start-up without a data file, the reset and frame steps.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/fresh.h"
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

// Frame steps nested until one is refused; the level reached.
int nest(int level) {
    const step_scope scope;
    return scope.entered() ? nest(level + 1) : level;
}

TEST(Engine, NestedStepsAreRefusedAtTheSameLevelRoundAfterRound) {
    for (int round = 1; round <= 3; ++round) {
        int reached = 0;
        const auto log = test::logged([&] { reached = nest(0); });
        EXPECT_EQ(reached, MAX_NESTED_STEPS) << "round " << round;
        EXPECT_EQ(log, std::vector<std::string>{"ERR Can't step: more than 64 frame steps inside one another."})
            << "round " << round;
    }
}

}  // namespace

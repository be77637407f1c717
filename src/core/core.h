#pragma once
// The engine's life: start-up, one frame step, shutdown, the reset before each run, export.
#include <string>

namespace bramo {

// Version shown in the start-up log.
constexpr int VERSION_MAJOR = 0;
constexpr int VERSION_MINOR = 0;
constexpr int VERSION_PATCH = 6;

// Whether SDL's joystick and game-controller subsystems have been started.
extern bool __gamecontroller_init;

// Frame steps may run inside one another: a script's bramo_step, or a window's start-up animation
// opened from a callback of a step. Each runs under a step_scope; one beyond MAX_NESTED_STEPS is
// refused with an error report, long before the C stack could run out.
constexpr int MAX_NESTED_STEPS = 64;
class step_scope {
public:
    step_scope();
    ~step_scope();
    step_scope(const step_scope&) = delete;
    step_scope& operator=(const step_scope&) = delete;
    // False when the step was refused: it must not run.
    bool entered() const { return entered_; }

private:
    bool entered_;
};

// Start-up of every subsystem, in order; loads "data.kwz" and runs its main script.
void init_bramo();
// One frame: Lua update, presentation, timing, services, input, console.
void bramo_step();
// Shutdown of every subsystem, in order; closes the log.
void shutdown_bramo();
// The engine-wide reset before each run of a game.
void reset();
// Exports the loaded project under a name.
void export_bin(const std::string& name);

// The program's main function: runs the whole life of the engine and returns its exit status.
int run_main(int argc, char** argv);

}  // namespace bramo

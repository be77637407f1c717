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

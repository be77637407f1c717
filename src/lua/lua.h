#pragma once
// The script runtime: the Lua state, running the game's main script and its callbacks.
#include <string>

namespace bramo::lua {

// Keeps the command line for the script global EXE_ARGS.
void exe_args_lua(int argc, char** argv);
// Creates the Lua state with its library.
void init_lua();
// Remembers the main script that the next run loads.
void load(const std::string& name);
// Runs the remembered main script as the game (queued when called from a script).
void run();
// Per-frame: a queued run, then the game's _update and _draw.
void update_lua();
// Engine reset: closes the state and opens a fresh one.
void reset_lua();
// Shutdown: the game's _shutdown, then the state is closed.
void shutdown_lua();
// Hands an error report to the runtime; raises it as a Lua error inside a script call.
bool error(const std::string& message);
// Stops the running game.
void stop(bool crash);
// Version text of the linked LuaJIT, without its name.
std::string luajit_version();

}  // namespace bramo::lua

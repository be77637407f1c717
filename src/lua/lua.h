#pragma once
// The script runtime: the one Lua state, running the game's main script and its callbacks,
// protected calls with tracebacks, and error reports that stop the game or unwind the script.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct lua_State;

namespace bramo::lua {

// --- Module state ---
extern lua_State* __l;        // the one state; null before the first init_lua
extern bool __init;           // the state exists
extern bool __running;        // a game runs: its frame callbacks are called
extern bool __queued_run;     // a run asked for inside Lua, performed by the next update_lua
extern bool __queued_reset;   // an engine reset asked for inside Lua, performed likewise
extern bool __in_lua;         // Lua code runs under the engine's protected call
extern int __lua_depth;       // Lua frames active (protected calls and callbacks into Lua)
extern std::string __loaded;  // name of the main script that run compiles
extern lua_State* __ovrl_L;   // state of the Steam overlay callback; forgotten with the state

// --- Life cycle (called by the core) ---
// Keeps the command line for the script global EXE_ARGS (the pointers must outlive the program).
void exe_args_lua(int argc, char** argv);
// Creates the state with the script environment and EXE_ARGS.
void init_lua();
// Engine reset: the running game's _shutdown, then a fresh state.
void reset_lua();
// Shutdown: the running game's _shutdown, then the state is closed.
void shutdown_lua();
// Per frame: a queued run (or reset), then one step while a game runs.
void update_lua();

// --- Running the game ---
// Remembers the main script that the next run compiles; compiles nothing.
void load(const std::string& name);
// Resets the engine and runs the main script and its _init; inside Lua only queues the run.
void run();
// The game's _update and _draw (while it runs), then one collector step.
void step();
// Stops the running game and requests quitting; without crash, inside Lua, ends the script.
void stop(bool crash);
// Marks the game running again, without compiling or calling _init.
void resume();
// Asks for the engine reset at the next frame (a script's state is never replaced under it).
void queue_reset();

// --- Errors ---
// The Lua side of every error report: stops a running game; inside Lua raises the message and
// does not return. Returns false when the report is to be written by the caller.
bool error(const std::string& message);

// --- Running code ---
// Compiles and runs the script `name` (project data first, then the disk) in L; its results stay
// on L's stack. A script that does not compile is reported as "require failed: " + message.
void require(lua_State* L, const std::string& name);
// Compiles and runs text in the state; the status (0 on success).
int do_lua(const std::string& code);
// Calls the global `name` when it is a function (status), else returns its Lua type code.
int call_lua(const std::string& name);
int call_lua(const std::string& name, const std::vector<std::string>& args);
// Compiles the disk file at `path` and returns its bytecode; empty (reported) on failure.
std::string file_to_chunk(const std::string& path);

// --- Support ---
// Protected call with the traceback handler; reports errors other than the stop sentinel.
int _pcall(lua_State* L, int nargs, int nresults);
// Message handler: the message with the reversed traceback, or "STOP" for the stop sentinel.
int _error_handler(lua_State* L);
// Compiles the script `name` from the project data or the disk; compiled function or message on top.
int _load_file(lua_State* L, const std::string& name);
// Bytecode dump callbacks: the writer appends to the std::string at ud; the reader hands out the
// std::pair<const char*, size_t> at ud once (until __read_done is cleared).
int _chunk_writer(lua_State* L, const void* p, size_t size, void* ud);
const char* _chunk_reader(lua_State* L, void* ud, size_t* size);
// Calls the function held by the reserved global `name` as a callback into Lua: nothing unless
// the state is `saved` and the global is a function; `push` pushes the arguments and returns
// their count. Plain protected call outside the in-Lua flag; a failure is reported without a
// traceback and the engine goes on.
void _callback(lua_State* saved, const char* name, const std::function<int(lua_State*)>& push);
// Text of the value at index i for a report: text, a number's text, or "[" + type name + "]".
std::string _error_text(lua_State* L, int i);
// Names of every global of the current state, for tests and tools.
std::vector<std::string> _global_names();
// Names that every family registers, in registration order.
std::vector<std::string> _library_names();
// Names the prelude leaves in a fresh state: the kept standard values and its own functions.
std::vector<std::string> _prelude_names();

// Version text of the linked LuaJIT, without its name.
std::string luajit_version();

}  // namespace bramo::lua

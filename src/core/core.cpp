#include "core/core.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "audio/audio.h"
#include "core/debug.h"
#include "core/math.h"
#include "core/memory.h"
#include "core/state.h"
#include "core/time.h"
#include "gfx/gfx.h"
#include "input/input.h"
#include "lua/lua.h"
#include "platform/window_system.h"
#include "services/discord.h"
#include "services/steam.h"
#include "storage/bank.h"
#include "storage/file.h"
#include "storage/project.h"
#include "tool/console.h"
#include "tool/manual.h"

namespace bramo {

bool __gamecontroller_init = false;

namespace {

int __step_depth = 0;

// Where the engine's life stands, for a process that ends through exit() on its way.
enum class life_e { before, running, ending, ended };
life_e __life = life_e::before;

// exit() while the engine runs, from anywhere but the main loop's end and the fatal reports (Xlib
// calls it when the X server goes away, and any library may): the static destructors that follow
// this hook would free the sounds while SDL's audio thread still mixes them, so the engine shuts
// down here first, as after a quit. Where that shutdown had to leave the display's part undone, or
// exit() came in the middle of a shutdown, the process ends here: the destructors would only free
// records under holders that were never released.
void shutdown_at_exit(int status, void*) {
    if (__life == life_e::before || __life == life_e::ended) return;
    if (__life == life_e::running) {
        shutdown_bramo();
        if (!platform::window_system_lost()) return;
    } else {
        audio::shutdown_audio();
        debug::end_log();
    }
    std::fflush(stdout);
    std::_Exit(status);
}

}  // namespace

step_scope::step_scope() : entered_(__step_depth < MAX_NESTED_STEPS) {
    if (entered_) {
        ++__step_depth;
        return;
    }
    // Inside a script this unwinds it, and the scope counts nothing.
    debug::r_log("Can't step: more than " + std::to_string(MAX_NESTED_STEPS) + " frame steps inside one another.");
}

step_scope::~step_scope() {
    if (entered_) --__step_depth;
}

void init_bramo() {
    // Registered after every static of the engine is made, so it runs before their destructors.
    static const bool hooked = on_exit(shutdown_at_exit, nullptr) == 0;
    (void)hooked;
    __life = life_e::running;
    debug::start_log("log.txt");
    debug::log("Initializing BRAMO v" + std::to_string(VERSION_MAJOR) + "." + std::to_string(VERSION_MINOR) + "." +
               std::to_string(VERSION_PATCH) + ".");
    debug::log(std::string("Running on ") + SDL_GetPlatform() + ".");
    debug::log("Using SDL " + std::to_string(SDL_MAJOR_VERSION) + "." + std::to_string(SDL_MINOR_VERSION) + "." +
               std::to_string(SDL_PATCHLEVEL));
    debug::log("Using LuaJIT " + lua::luajit_version());
    debug::log("Using Lua 5.1.4");
    SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // Without a display SDL may fall back on a driver whose windows nobody sees: say which one runs.
    const char* video = SDL_GetCurrentVideoDriver();
    debug::log(video ? std::string("Video driver: ") + video : std::string("Could not get video driver name."));
    __gamecontroller_init = false;
    SDL_SetHint("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", "0");
    file::init_files();
    state::newstate();
    memory::newchk(1, "_bramo_");
    gfx::init_gfx();
    SDL_CaptureMouse(SDL_TRUE);
    time::init_time();
    input::init_input();
    audio::init_audio(1.0, 1.0);
    math::srand();
    lua::init_lua();
    debug::log("All systems initialized.");
    debug::log("");
    file::loadprj("data.kwz");
    lua::run();
}

void bramo_step() {
    const step_scope scope;
    if (!scope.entered()) return;
    lua::update_lua();
    gfx::flip_all();
    time::update_time();
    steam::update_steam();
    discord::update_discord();
    input::update_input();
    tool::update_console();
    if (!__gamecontroller_init) {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        __gamecontroller_init = true;
    }
}

void shutdown_bramo() {
    __life = life_e::ending;
    debug::_set_shutting_down(true);
    debug::log("");
    debug::log("Initiating shutdown.");
    // With the X server gone nothing may reach the display: the game's _shutdown is not called (it
    // may draw), and the console, graphics, input (text input, its own X connection) and SDL's
    // video are left as they are.
    const bool shown = !platform::window_system_lost();
    if (!shown) lua::__running = false;
    lua::shutdown_lua();
    steam::shutdown_steam();
    discord::shutdown_discord();
    if (shown) tool::shutdown_console();
    tool::shutdown_manual();
    if (shown) gfx::shutdown_gfx();
    if (shown) input::shutdown_input();
    audio::shutdown_audio();
    memory::freemem();
    char secs[64];
    std::snprintf(secs, sizeof secs, "%.6f", time::t());
    debug::log(std::string("Application ran for ") + secs + " seconds.");
    if (shown) SDL_Quit();
    debug::log("All systems shut down.");
    debug::end_log();
    __life = life_e::ended;
}

void reset() {
    time::reset_time();
    audio::reset_audio();
    gfx::reset_gfx();
    bank::reset_banks();
    input::reset_input();
    lua::reset_lua();
}

void export_bin(const std::string& name) {
    if (name.empty()) {
        debug::r_log("Please give a name for the export.");
        return;
    }
    file::expprj(name);
}

int run_main(int argc, char** argv) {
    // A log line written to a standard output that nobody reads any more must fail quietly, not
    // end the program through SIGPIPE: the log file still gets every line.
    std::signal(SIGPIPE, SIG_IGN);
    lua::exe_args_lua(argc, argv);
    init_bramo();
    do {
        bramo_step();
    } while (!input::quitting());
    debug::log("main loop exit");
    shutdown_bramo();
    return 0;
}

}  // namespace bramo

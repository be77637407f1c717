// The seeded argument sweep of tests/scripts/fuzz/modules/sweep.lua, run against the whole engine
// in a child process of its own: every library function called with awkward arguments must end
// in a result or a report, never in a crash, a sanitizer report or a C++ exception escaping a
// binding. Scripts have no pcall, so the harness lends the state the standard one.
// For a longer hunt by hand: BRAMO_FUZZ_SEED (one seed), BRAMO_FUZZ_ROUNDS, BRAMO_FUZZ_ONLY (one
// function name), BRAMO_FUZZ_DEPTH (nesting depth) and BRAMO_FUZZ_PROFILE (slow functions logged).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <lua.hpp>
#include <string>

#include "core/core.h"
#include "gfx/boot.h"
#include "lua/lua.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// Adds the standard pcall to the state's globals and leaves every other global as it was.
void lend_pcall() {
    lua_State* L = lua::__l;
    lua::do_lua("__kept = {} for k, v in pairs(_G) do __kept[k] = v end");
    lua_pushcfunction(L, luaopen_base);
    lua_call(L, 0, 0);
    lua::do_lua(
        "local p, kept, g, pairs = pcall, __kept, _G, pairs\n"
        "for k in pairs(g) do g[k] = nil end\n"
        "for k, v in pairs(kept) do g[k] = v end\n"
        "g.pcall = p");
    // os.clock for the optional profile of a hunt by hand.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "os");
    lua_getfield(L, -1, "clock");
    lua_setglobal(L, "__kept_clock");
    lua_pop(L, 2);
}

// Child process body: start the engine, run the sweep with a seed, shut down; the exit status is
// the count of faults (C++ exceptions), 100 when the sweep itself did not finish.
void sweep(const std::string& code, long seed, int rounds) {
    // Every first window would play four real seconds of start-up animation.
    __skip_boot = true;
    init_bramo();
    lend_pcall();
    lua::do_lua("SEED = " + std::to_string(seed) + " ROUNDS = " + std::to_string(rounds));
    if (const char* only = std::getenv("BRAMO_FUZZ_ONLY")) lua::do_lua(std::string("ONLY = '") + only + "'");
    if (const char* d = std::getenv("BRAMO_FUZZ_DEPTH")) lua::do_lua(std::string("MAXDEPTH = ") + d);
    if (std::getenv("BRAMO_FUZZ_PROFILE")) lua::do_lua("PROFILE = {clock = __kept_clock}");
    const int status = lua::do_lua(code);
    lua::do_lua("SWEPT_FAULTS = FAULTS");
    int faults = 100;
    if (status == 0 && lua::__init) {
        lua_State* L = lua::__l;
        lua_getglobal(L, "SWEPT_FAULTS");
        if (lua_isnumber(L, -1)) faults = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    shutdown_bramo();
    std::fprintf(stderr, "sweep finished\n");
    std::fflush(stderr);
    std::_Exit(faults > 100 ? 100 : faults);
}

TEST(FuzzSweep, EveryLibraryFunctionSurvivesAwkwardArguments) {
    const std::string code = test::read_file(fs::path(BRAMO_SOURCE_DIR) / "tests/scripts/fuzz/modules/sweep.lua");
    ASSERT_FALSE(code.empty());
    // Two fixed seeds keep the run short; a hunt by hand picks its own.
    std::vector<long> seeds = {7, 99991};
    int rounds = 3;
    if (const char* s = std::getenv("BRAMO_FUZZ_SEED")) seeds = {std::atol(s)};
    if (const char* r = std::getenv("BRAMO_FUZZ_ROUNDS")) rounds = std::atoi(r);
    for (const long seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const fs::path dir = test::make_temp_dir("fuzz");
        EXPECT_EXIT(
            {
                fs::current_path(dir);
                sweep(code, seed, rounds);
            },
            testing::ExitedWithCode(0), "sweep finished");
        fs::remove_all(dir);
    }
}

}  // namespace

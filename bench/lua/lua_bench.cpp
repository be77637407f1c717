// The cost of crossing into the engine from Lua, and of one frame of a game whose _update and
// _draw do nothing: the Lua update alone, and the whole frame step with the limiter off.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/core.h"
#include "core/time.h"
#include "lua/lua.h"

using namespace bramo;

namespace {

// A fresh Lua state with a game "running" whose callbacks are empty.
void empty_game() {
    if (!lua::__init) lua::init_lua();
    lua::do_lua("function _update() end function _draw() end");
    lua::__running = true;
}

// A Lua loop calling a cheap binding (resume only sets a flag); items are calls.
void BM_BindingCall(benchmark::State& state) {
    if (!lua::__init) lua::init_lua();
    constexpr int calls = 1000000;
    for (auto _ : state) lua::do_lua("for i = 1, 1000000 do resume() end");
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_BindingCall)->Unit(benchmark::kMillisecond);

// One Lua update: the two empty callbacks looked up and called, one collector step.
void BM_LuaUpdateEmptyFrame(benchmark::State& state) {
    empty_game();
    for (auto _ : state) lua::update_lua();
}
BENCHMARK(BM_LuaUpdateEmptyFrame)->Unit(benchmark::kMicrosecond);

// The whole frame step of the started engine (no window), limiter off.
void BM_EngineFrameEmptyGame(benchmark::State& state) {
    static const bool started = [] {
        const auto dir = std::filesystem::temp_directory_path() / "bramo_lua_bench";
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        init_bramo();
        return true;
    }();
    (void)started;
    empty_game();
    time::fpslimit(0);
    for (auto _ : state) bramo_step();
}
BENCHMARK(BM_EngineFrameEmptyGame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

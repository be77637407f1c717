// Steam and Discord costs: the per-frame pump while neither runs, and activity tables from Lua.
#include <benchmark/benchmark.h>

#include "lua/lua.h"
#include "platform/discord_sdk.h"
#include "services/discord.h"
#include "services/steam.h"


// What every frame step pays for the two services when no script has started them.
static void BM_idle_pump(benchmark::State& state) {
    for (auto _ : state) {
        bramo::steam::update_steam();
        bramo::discord::update_discord();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_idle_pump);

// discord("activity", t) with three fields: three field sets and three sends per call.
static void BM_activity_table(benchmark::State& state) {
    bramo::platform::discord_memory_t mem;
    bramo::platform::discord_use_memory(&mem);
    bramo::lua::exe_args_lua(0, nullptr);
    bramo::lua::init_lua();
    bramo::discord::init_discord(42, false);
    bramo::lua::do_lua("t = {name = 'Quest', details = 'Level 3', type = 'Watching'}");
    for (auto _ : state) {
        bramo::lua::do_lua("for i = 1, 100 do discord('activity', t) end");
        state.PauseTiming();
        mem.sent.clear();
        mem.calls.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100);
    bramo::discord::shutdown_discord();
    bramo::lua::shutdown_lua();
    bramo::platform::discord_use_memory(nullptr);
}
BENCHMARK(BM_activity_table);

BENCHMARK_MAIN();

// Console output on its 192 x 384 screen (needs a display, e.g. Xvfb): one short line printed at
// the bottom, where every line scrolls the screen; a long text wrapped into about a hundred lines;
// and the live input line that every frame redraws.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "core/memory.h"
#include "core/state.h"
#include "core/time.h"
#include "gfx/gfx.h"
#include "input/input.h"
#include "tool/console.h"

using namespace bramo;

namespace {

// Opens the console on a fresh engine core; false when there is no display.
bool open_console(benchmark::State& st) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        st.SkipWithError("no display");
        return false;
    }
    state::newstate();
    memory::newchk(1, "_bramo_");
    gfx::init_gfx();
    time::init_time();
    tool::init_console();
    if (!tool::console_open()) {
        st.SkipWithError("no console");
        return false;
    }
    return true;
}

void close_console() {
    tool::shutdown_console();
    gfx::shutdown_gfx();
    memory::freemem();
    state::delstate(0);
    bramo::__state = nullptr;
    input::reset_input();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_ConsolePrintLineAtBottom(benchmark::State& st) {
    if (!open_console(st)) return;
    for (int i = 0; i < 40; ++i) tool::console_print("filling the screen", nullptr);
    for (auto _ : st) tool::console_print("a line of console output, scrolled", nullptr);
    st.SetItemsProcessed(static_cast<i64>(st.iterations()));
    close_console();
}
BENCHMARK(BM_ConsolePrintLineAtBottom)->Unit(benchmark::kMicrosecond);

void BM_ConsolePrintLongText(benchmark::State& st) {
    if (!open_console(st)) return;
    std::string text;
    while (text.size() < 3000) text += "words of a long manual page ";
    for (auto _ : st) tool::console_print(text, nullptr);
    st.SetBytesProcessed(static_cast<i64>(st.iterations()) * static_cast<i64>(text.size()));
    close_console();
}
BENCHMARK(BM_ConsolePrintLongText)->Unit(benchmark::kMicrosecond);

void BM_ConsoleLiveLine(benchmark::State& st) {
    if (!open_console(st)) return;
    const std::string line = "for i = 1, 10 do log(i) end";
    for (auto _ : st) benchmark::DoNotOptimize(tool::_print(line, 13, 5));
    st.SetItemsProcessed(static_cast<i64>(st.iterations()));
    close_console();
}
BENCHMARK(BM_ConsoleLiveLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

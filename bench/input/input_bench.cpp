// The per-frame input update with 4 players of 16 buttons, each of a key, a mouse button and a
// controller axis direction, on a window and a pad (needs a display, e.g. Xvfb).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "core/memory.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/window.h"
#include "input/input.h"

using namespace bramo;

namespace {

const char* const kKeys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"};

// Players 0 to 3, a window with its screen and one virtual pad assigned to every player.
bool set_up() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
    state::newstate();
    memory::newchk(1, "_bramo_");
    gfx::init_gfx();
    if (!gfx::newwin("bench", 160, 120, 2.0, "fixed", "intscale", -1, false)) return false;
    input::init_input();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.nhats = 1;
    desc.name = "Bench Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    input::update_input();  // the pad arrives and goes to player 0
    const int pad = SDL_JoystickGetDeviceInstanceID(index);
    for (int p = 0; p < 4; ++p) {
        for (int b = 0; b < 16; ++b) {
            std::string inputs = "k:";
            inputs += kKeys[b];
            inputs += ",m:lb,c:";
            inputs += std::to_string(b % 6);
            inputs += b % 2 != 0 ? "-" : "+";
            std::string name = "b";
            name += std::to_string(b);
            input::defbtn(name, p, inputs);
        }
        input::ctrlr_assign(pad, p);
    }
    return true;
}

void tear_down() {
    input::shutdown_input();
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    gfx::shutdown_gfx();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

// One whole update: events drained, mouse and keyboard read, 64 buttons of 3 inputs evaluated.
void BM_UpdateInput4x16x3(benchmark::State& st) {
    if (!set_up()) {
        st.SkipWithError("no display or pad");
        return;
    }
    for (auto _ : st) {
        input::update_input();
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(static_cast<i64>(st.iterations()) * 4 * 16);
    tear_down();
}
BENCHMARK(BM_UpdateInput4x16x3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Fragment shader source handed to the GL compiler, on one shader window made once (the run is
// under a virtual display). A source that does not build leaves the window on its last good
// program.
#include <SDL.h>

#include "fuzz/harness.h"
#include "gfx/boot.h"
#include "gfx/shader.h"
#include "gfx/types.h"
#include "gfx/window.h"

using namespace bramo;

namespace {

const char* const first_shader = R"(#version 150 core
in vec2 texCoord;
out vec4 outColor;
uniform usampler2D screenData;
uniform vec3 palette[256];
void main() { outColor = vec4(palette[texture(screenData, texCoord).r], 1.0); }
)";

gfx::window_t* shader_window() {
    static gfx::window_t* win = nullptr;
    if (win != nullptr) return win;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fuzz::fail(std::string("no display: ") + SDL_GetError());
    bramo::__skip_boot = true;
    if (!gfx::newwin("fz", 32, 24, 1.0, "fixed", "fixed", first_shader, -1, false))
        fuzz::fail("the shader window could not be made");
    win = gfx::__windows.at("fz");
    if (win->shader == nullptr || win->shader->program == 0) fuzz::fail("the first shader did not build");
    SDL_HideWindow(win->sdl_window);
    return win;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    gfx::window_t* win = shader_window();
    // The compiler is slow on long sources; a ".shader" name would be read as a file instead.
    if (size > 4096) return 0;
    const std::string code = fuzz::text(data, size);
    if (code.size() >= 7 && code.compare(code.size() - 7, 7, ".shader") == 0) return 0;
    gfx::shader(code);
    fuzz::check(win->shader != nullptr && win->shader->program != 0, "a shader build lost the window's program");
    fuzz::check(gfx::_set_context(win), "a shader build lost the window's context");
    return 0;
}

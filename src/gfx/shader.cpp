#include "gfx/shader.h"

#include <SDL.h>

namespace bramo::gfx {

// Every context made from now on is an OpenGL 3.2 core one. Renderer windows use no OpenGL (see
// _new_renderer), so nothing changes these attributes behind the shader windows' back.
void _init_shader() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
}

// No window has a shader yet: there is no palette to send.
void _update_shaders_palette() {}

shader_t* _newshdr_t(window_t*, const std::string&, bool* failed) {
    if (failed != nullptr) *failed = true;
    return nullptr;
}
void _delshdr_t(window_t*) {}
void _shader_flip(window_t*) {}
void _shader_feed_palette(window_t*, bool) {}
void _shader_feed_screensize(window_t*, bool) {}
void _shader_rebind(window_t*) {}

}  // namespace bramo::gfx

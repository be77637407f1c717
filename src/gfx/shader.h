#pragma once
// Shader windows: OpenGL presentation of a window through a fragment shader. The shader code
// itself comes later; until then no window gets a shader and these are placeholders.
#include <string>

#include "gfx/types.h"

namespace bramo::gfx {

// Sets the OpenGL context attributes that shader windows ask for.
void _init_shader();
// Re-sends the palette to every window presented through a shader.
void _update_shaders_palette();
// Builds win's context and program and stores the shader in win; null (failed set) when it cannot.
shader_t* _newshdr_t(window_t* win, const std::string& code, bool* failed);
// Deletes win's shader and its OpenGL objects.
void _delshdr_t(window_t* win);
// Presents a shader window.
void _shader_flip(window_t* win);
// Sends the palette (through the current screen map) and the screen size to win's shader.
void _shader_feed_palette(window_t* win, bool log);
void _shader_feed_screensize(window_t* win, bool log);
// win's native window was re-created: its context is made current with the new one.
void _shader_rebind(window_t* win);

}  // namespace bramo::gfx

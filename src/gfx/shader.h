#pragma once
// Shader windows: OpenGL presentation of a window through a fragment shader. Shader windows come
// with the windows; until then no window has a shader.
namespace bramo::gfx {

// Sets the OpenGL context attributes that shader windows ask for.
void _init_shader();
// Re-sends the palette to every window presented through a shader.
void _update_shaders_palette();

}  // namespace bramo::gfx

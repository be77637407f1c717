#pragma once
// Shader windows: a window presented through a game's fragment shader in an OpenGL 3.2 core
// context of its own (shader.cpp), its presentation and its screenshots through the shader
// (shader_present.cpp). The shader reads the screen and the overlay as index textures and the
// palette, time, screen size and overlay key as uniforms.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/types.h"
#include "gfx/types.h"

namespace bramo::gfx {

// The OpenGL state of one window, owned by the window.
struct shader_t {
    void* context = nullptr;  // SDL_GLContext
    u32 program = 0;
    u32 vertex_shader = 0;
    u32 fragment_shader = 0;
    u32 vbo = 0;
    u32 vao = 0;
    // Texture unit -> texture; its size is the next free unit.
    std::unordered_map<i32, u32> textures;
    // Uniform name -> location (-1 when the program lacks it); sampler name -> its unit.
    std::unordered_map<std::string, i32> uniforms;
    // The names of `uniforms` that were first met as samplers: their value is a unit.
    std::unordered_set<std::string> samplers;
    // The overlay left out of the presentation for its size, warned about once until the window
    // is given another overlay.
    std::string refused_overlay;
    // Whether unit 1's texture holds an overlay's indices: emptied once the window shows none.
    bool overlay_loaded = false;
};

// The shader whose context this module last made current, or null.
extern shader_t* __active;

// Context and building
// Sets the OpenGL context attributes that shader windows ask for.
void _init_shader();
// Sanitizer builds: keeps Mesa's libraries loaded to the end, so that what they hold stays
// reachable for the leak check; called once a window or context of OpenGL has loaded them.
// Elsewhere it does nothing.
void _keep_gl_driver();
// The fragment source: code itself, or the contents of the ".shader" file code names.
std::string _get_shader_code(const std::string& code);
// Builds win's context and program and stores the shader in win; null (failed set) when no
// context can be had. A shader that does not compile or link is kept, with failed set.
shader_t* _newshdr_t(window_t* win, const std::string& code, bool* failed);
// Deletes win's shader and its OpenGL objects.
void _delshdr_t(window_t* win);
// Makes win's context current unless it already is (asked of SDL, not assumed); false when win
// has no shader or its context cannot be made current.
bool _set_context(window_t* win);
// Whether the current context takes a w x h texture: neither side past its largest.
bool _texture_fits(u64 w, u64 h);
// win's native window was re-created: its context is made current with the new one.
void _shader_rebind(window_t* win);
// Drops the current window's shader and goes back to the renderer.
void shader();
// Gives the current window the fragment shader code (rebuilt in place when it has one already);
// false when it does not compile or link, or without a window.
bool shader(const std::string& code);

// Uniforms and samplers
// Looks a uniform up in the program and caches its location (-1 warned about once).
i32 _find_unif(shader_t* s, const std::string& name);
// Makes a texture for a sampler on the next unit, caches the unit and returns it.
i32 _find_sampler(shader_t* s, const std::string& name);
// The cached value of name, else _find_sampler or _find_unif.
i32 _get_unif(shader_t* s, const std::string& name, bool sampler);
// The same on the current window's shader, its context made current; -1 without one.
i32 _unif(const std::string& name, bool sampler);
// Sends "palette" (through the current screen map) and "screenSize" to win's shader; without
// log only a cached location is used.
void _shader_feed_palette(window_t* win, bool log);
void _shader_feed_screensize(window_t* win, bool log);
// Re-sends the palette to every window presented through a shader.
void _update_shaders_palette();

// Script uniforms of the current window's shader; the array forms take count elements.
void shdrf(const std::string& name, float x);
void shdrf2(const std::string& name, float x, float y);
void shdrf3(const std::string& name, float x, float y, float z);
void shdrf4(const std::string& name, float x, float y, float z, float w);
void shdri(const std::string& name, i32 x);
void shdri2(const std::string& name, i32 x, i32 y);
void shdri3(const std::string& name, i32 x, i32 y, i32 z);
void shdri4(const std::string& name, i32 x, i32 y, i32 z, i32 w);
void shdrf(const std::string& name, const float* values, u32 count);
void shdrf2(const std::string& name, const float* values, u32 count);
void shdrf3(const std::string& name, const float* values, u32 count);
void shdrf4(const std::string& name, const float* values, u32 count);
void shdri(const std::string& name, const i32* values, u32 count);
void shdri2(const std::string& name, const i32* values, u32 count);
void shdri3(const std::string& name, const i32* values, u32 count);
void shdri4(const std::string& name, const i32* values, u32 count);
// Uploads a registered surface's indices now into the texture of the sampler's unit.
void shdrsrf(const std::string& sampler, const std::string& surface);

// Presentation and screenshots
// The viewport (x, y, width, height, from the lower-left corner) of an sw x sh image drawn into
// a ww x wh area by screen mode scrmode with the "fixed" and "resize" factors sx, sy.
struct viewport_t {
    i32 x, y, w, h;
};
viewport_t _shader_viewport(i32 scrmode, double sx, double sy, i32 sw, i32 sh, i32 ww, i32 wh);
// Presents a shader window.
void _shader_flip(window_t* win);
// win is given another overlay, or none: an overlay too big for its shader is warned about again.
void _shader_overlay_changed(window_t* win);
// Renders the current target through the current window's shader into a w x h RGBA PNG. Sizes
// are checked before OpenGL sees them: a picture past the largest screenshot, or a picture or
// target past the context's largest texture, is refused with a warning.
void _shader_shot(const std::string& path, i32 w, i32 h);

}  // namespace bramo::gfx

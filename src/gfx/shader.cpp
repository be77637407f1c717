#include "gfx/shader.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <array>

#if defined(__SANITIZE_ADDRESS__)
#define BRAMO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRAMO_LEAK_CHECKED 1
#endif
#endif
#if defined(BRAMO_LEAK_CHECKED)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

#include "core/debug.h"
#include "core/state.h"
#include "gfx/palette.h"
#include "gfx/surface.h"
#include "gfx/window.h"
#include "storage/file.h"
#include "storage/project.h"

namespace bramo::gfx {

shader_t* __active = nullptr;

namespace {

// One full-viewport quad: texCoord runs from (0, 0) at the top left to (1, 1) at the bottom right.
constexpr const char* vertex_source = R"(
#version 150 core
in vec2 position;
// in vec2 texcoord;
out vec2 texCoord;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    texCoord = position * vec2(0.5, -0.5) + vec2(0.5, 0.5);
}
)";

constexpr std::array<float, 8> quad = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};

// A shader object's or a program's info log, at most 512 bytes.
std::string shader_log(GLuint object) {
    char text[512] = {};
    GLsizei length = 0;
    glGetShaderInfoLog(object, sizeof text, &length, text);
    return std::string(text, static_cast<std::size_t>(std::clamp<GLsizei>(length, 0, sizeof text)));
}

std::string program_log(GLuint program) {
    char text[512] = {};
    GLsizei length = 0;
    glGetProgramInfoLog(program, sizeof text, &length, text);
    return std::string(text, static_cast<std::size_t>(std::clamp<GLsizei>(length, 0, sizeof text)));
}

// Compiles source into shader; false with the warning when it does not compile.
bool compile(GLuint shader, const std::string& source, const char* what) {
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    debug::w_log(std::string("Error while compiling ") + what + " shader: " + shader_log(shader));
    return false;
}

// Binds "outColor" and links; false with the warning when the link fails.
bool link(GLuint program) {
    glBindFragDataLocation(program, 0, "outColor");
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    debug::w_log("Error while linking openGL program: " + program_log(program));
    return false;
}

// The cached location of name, or -1 when it is not cached.
i32 cached(const shader_t* s, const std::string& name) {
    const auto it = s->uniforms.find(name);
    return it == s->uniforms.end() ? -1 : it->second;
}

// The location a script setter writes to: -1 without a shader, for a missing uniform, and for a
// name first met as a sampler, whose cached value is a texture unit and not a location.
i32 setter_location(const std::string& name) {
    const window_t* win = _current_window();
    if (win == nullptr || win->shader == nullptr) return -1;
    const i32 loc = _unif(name, false);
    if (loc < 0 || win->shader->samplers.count(name) != 0) return -1;
    return loc;
}

// Vector uploads read count elements; a count beyond what GL takes is clamped.
GLsizei elements(u32 count) { return static_cast<GLsizei>(std::min<u32>(count, 0x7FFFFFFF)); }

}  // namespace

// Every context made from now on is an OpenGL 3.2 core one. Renderer windows use no OpenGL (see
// _new_frame), so nothing changes these attributes behind the shader windows' back.
void _init_shader() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
}

std::string _get_shader_code(const std::string& code) {
    static const std::string ext = ".shader";
    if (code.size() <= ext.size() || code.compare(code.size() - ext.size(), ext.size(), ext) != 0) return code;
    std::string text = file::getprj(code);
    if (text.empty()) text = file::file(code);
    if (text.empty()) debug::r_log("Could not load shader '" + code + "'.");
    return text;
}

bool _set_context(window_t* win) {
    if (win == nullptr || win->shader == nullptr || win->shader->context == nullptr) return false;
    shader_t* s = win->shader;
    // Presenting renderer windows, destroying native windows and failed context creation can
    // all change what is current: SDL is asked rather than trusting __active alone.
    if (__active == s && SDL_GL_GetCurrentContext() == s->context && SDL_GL_GetCurrentWindow() == win->sdl_window)
        return true;
    if (SDL_GL_MakeCurrent(win->sdl_window, s->context) != 0) {
        __active = nullptr;
        return false;
    }
    __active = s;
    return true;
}

namespace {

// Whether every GL entry point beyond 1.1 that shaders call was found: calling a missing one
// would jump to null.
bool entry_points() {
    return glCreateShader && glShaderSource && glCompileShader && glGetShaderiv && glGetShaderInfoLog &&
           glCreateProgram && glAttachShader && glBindFragDataLocation && glLinkProgram && glGetProgramiv &&
           glGetProgramInfoLog && glUseProgram && glDeleteProgram && glDeleteShader && glGenBuffers &&
           glBindBuffer && glBufferData && glDeleteBuffers && glGenVertexArrays && glBindVertexArray &&
           glDeleteVertexArrays && glGetAttribLocation && glVertexAttribPointer && glEnableVertexAttribArray &&
           glGetUniformLocation && glUniform1i && glUniform1f && glUniform2f && glUniform3f && glUniform4f &&
           glUniform2i && glUniform3i && glUniform4i && glUniform1fv && glUniform2fv && glUniform3fv &&
           glUniform4fv && glUniform1iv && glUniform2iv && glUniform3iv && glUniform4iv && glActiveTexture &&
           glGenFramebuffers && glBindFramebuffer && glFramebufferTexture && glDrawBuffers &&
           glCheckFramebufferStatus && glDeleteFramebuffers;
}

// Points the program's "position" input at the quad. A program that did not link has no such
// input: a later good link must be pointed again, or it draws nothing.
void bind_position(shader_t* s) {
    glBindVertexArray(s->vao);
    glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
    const GLint position = glGetAttribLocation(s->program, "position");
    if (position >= 0) {
        glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(static_cast<GLuint>(position));
    }
}

// Builds win's shader from fragment source already loaded.
shader_t* build(window_t* win, const std::string& source, bool& fail) {
    SDL_GLContext context = SDL_GL_CreateContext(win->sdl_window);
    if (context == nullptr) {
        fail = true;
        __active = nullptr;
        debug::r_log("Could not create OpenGL context for window " + win->name + ": " + SDL_GetError());
        return nullptr;
    }
    __active = nullptr;  // the new context is current now
    SDL_GL_MakeCurrent(win->sdl_window, context);
    _keep_gl_driver();
    GLenum glew = glewInit();
    // GLEW asks for the extension string the old way, which a core context flags as an error.
    while (glGetError() != GL_NO_ERROR) {
    }
    // GLEW loads the GL entry points first and the GLX extensions after; GLX can report no
    // current display (seen once SDL's video has been restarted in a process) although the GL
    // context works. Shaders need no GLX extension, only the GL entry points, which are checked.
    if (glew == GLEW_ERROR_NO_GLX_DISPLAY) glew = GLEW_OK;
    if (glew == GLEW_OK && !entry_points()) glew = GLEW_ERROR_NO_GL_VERSION;
    if (glew != GLEW_OK) {
        fail = true;
        SDL_GL_DeleteContext(context);
        debug::r_log(std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(glew)));
        return nullptr;
    }

    auto* s = new shader_t;
    s->context = context;
    glGenBuffers(1, &s->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad.data(), GL_STATIC_DRAW);

    s->vertex_shader = glCreateShader(GL_VERTEX_SHADER);
    if (!compile(s->vertex_shader, vertex_source, "vertex")) fail = true;
    s->fragment_shader = glCreateShader(GL_FRAGMENT_SHADER);
    if (!compile(s->fragment_shader, source, "fragment")) fail = true;
    s->program = glCreateProgram();
    glAttachShader(s->program, s->vertex_shader);
    glAttachShader(s->program, s->fragment_shader);
    // A broken program is kept: the window shows whatever it draws, and shader(code) can mend it.
    if (!link(s->program)) fail = true;
    glUseProgram(s->program);

    glGenVertexArrays(1, &s->vao);
    bind_position(s);

    win->shader = s;
    __active = s;
    _find_sampler(s, "screenData");
    _find_sampler(s, "overlayData");
    _shader_feed_palette(win, true);
    _shader_feed_screensize(win, true);
    return s;
}

}  // namespace

// Mesa's libraries (its DRI driver; its EGL and GL dispatch when SDL's video runs without X) keep
// a little memory for the process's life but are unloaded at the video's shutdown, before the
// leak checker of a sanitizer build looks: that memory, no longer reachable, would be reported as
// leaked. There the loaded ones are pinned; elsewhere this does nothing.
void _keep_gl_driver() {
#if defined(BRAMO_LEAK_CHECKED)
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            const std::size_t n = std::strlen(name);
            const bool driver =
                std::strstr(name, "/dri/") != nullptr && n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0;
            const bool mesa = std::strstr(name, "/libEGL_mesa.so") != nullptr ||
                              std::strstr(name, "/libGLX_mesa.so") != nullptr ||
                              std::strstr(name, "/libglapi.so") != nullptr;
            if (driver || mesa) dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

shader_t* _newshdr_t(window_t* win, const std::string& code, bool* failed) {
    bool dummy = false;
    bool& fail = failed != nullptr ? *failed : dummy;
    fail = false;
    return build(win, _get_shader_code(code), fail);
}

void _delshdr_t(window_t* win) {
    if (win == nullptr || win->shader == nullptr) return;
    shader_t* s = win->shader;
    win->shader = nullptr;
    if (__active == s) __active = nullptr;
    if (s->context != nullptr) {
        if (SDL_GL_MakeCurrent(win->sdl_window, s->context) == 0) {
            glUseProgram(0);
            glDeleteProgram(s->program);
            glDeleteShader(s->vertex_shader);
            glDeleteShader(s->fragment_shader);
            for (const auto& [unit, texture] : s->textures) glDeleteTextures(1, &texture);
            glDeleteBuffers(1, &s->vbo);
            glDeleteVertexArrays(1, &s->vao);
        }
        // Deleting the context frees its objects all the same.
        SDL_GL_DeleteContext(s->context);
    }
    delete s;
}

bool _texture_fits(u64 w, u64 h) {
    // Drivers are not to be trusted with sizes past their own limit: Mesa's software driver
    // overruns its stack on a side of 2^25.
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    const u64 side = static_cast<u64>(std::max(most, 0));
    return w <= side && h <= side;
}

void _shader_rebind(window_t* win) {
    if (win == nullptr || win->shader == nullptr) return;
    __active = nullptr;
    _set_context(win);
}

void shader() {
    window_t* win = _current_window();
    if (win == nullptr) return;
    _delshdr_t(win);
    _remake_window(SDL_WINDOW_OPENGL, true);
}

bool shader(const std::string& code) {
    window_t* win = _current_window();
    if (win == nullptr) {
        debug::r_log("No active window.");
        return false;
    }
    if (win->shader == nullptr) {
        // The source is loaded first: a missing file reported into a script then leaves the
        // window on the renderer instead of half re-made.
        const std::string source = _get_shader_code(code);
        _remake_window(SDL_WINDOW_OPENGL, false);
        // A native window that could not be re-made has taken its window with it.
        if (_current_window() != win) return false;
        bool failed = false;
        build(win, source, failed);
        return !failed;
    }
    shader_t* s = win->shader;
    if (!_set_context(win)) return false;
    const std::string source = _get_shader_code(code);
    // On a failed compile or link the program goes on running its last good link.
    if (!compile(s->fragment_shader, source, "fragment")) return false;
    if (!link(s->program)) return false;
    glUseProgram(s->program);
    bind_position(s);
    for (const auto& [unit, texture] : s->textures) glDeleteTextures(1, &texture);
    s->textures.clear();
    s->overlay_loaded = false;
    s->uniforms.clear();
    s->samplers.clear();
    _find_sampler(s, "screenData");
    _find_sampler(s, "overlayData");
    _shader_feed_palette(win, true);
    _shader_feed_screensize(win, true);
    return true;
}

i32 _find_unif(shader_t* s, const std::string& name) {
    const i32 loc = glGetUniformLocation(s->program, name.c_str());
    if (loc < 0) debug::w_log("Couldn't find '" + name + "' uniform in shader.");
    s->uniforms[name] = loc;
    return loc;
}

i32 _find_sampler(shader_t* s, const std::string& name) {
    const i32 loc = glGetUniformLocation(s->program, name.c_str());
    if (loc < 0) debug::w_log("Couldn't find '" + name + "' sampler in shader.");
    const i32 unit = static_cast<i32>(s->textures.size());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Bound on its own unit: binding on whichever unit is active would take another sampler's place.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glUniform1i(loc, unit);  // GL ignores location -1
    s->textures[unit] = texture;
    s->uniforms[name] = unit;
    s->samplers.insert(name);
    return unit;
}

i32 _get_unif(shader_t* s, const std::string& name, bool sampler) {
    const auto it = s->uniforms.find(name);
    if (it != s->uniforms.end()) return it->second;
    return sampler ? _find_sampler(s, name) : _find_unif(s, name);
}

i32 _unif(const std::string& name, bool sampler) {
    window_t* win = _current_window();
    if (!_set_context(win)) return -1;
    return _get_unif(win->shader, name, sampler);
}

void _shader_feed_palette(window_t* win, bool log) {
    if (win == nullptr || win->shader == nullptr || !_set_context(win)) return;
    shader_t* s = win->shader;
    const i32 loc = log ? _find_unif(s, "palette") : cached(s, "palette");
    if (loc < 0 || s->samplers.count("palette") != 0) return;
    // Without a current record the map is the identity.
    const u8* map = __state != nullptr ? __state->screen_map : nullptr;
    float triples[256 * 3];
    for (int i = 0; i < 256; ++i) {
        const u32 c = __plt[map != nullptr ? map[i] : i];
        triples[i * 3 + 0] = static_cast<float>((c >> 16) & 0xFF) * 0.003921569f;
        triples[i * 3 + 1] = static_cast<float>((c >> 8) & 0xFF) * 0.003921569f;
        triples[i * 3 + 2] = static_cast<float>(c & 0xFF) * 0.003921569f;
    }
    glUniform3fv(loc, 256, triples);
}

void _shader_feed_screensize(window_t* win, bool log) {
    if (win == nullptr || win->shader == nullptr || win->screen == nullptr || !_set_context(win)) return;
    shader_t* s = win->shader;
    const i32 loc = log ? _find_unif(s, "screenSize") : cached(s, "screenSize");
    if (loc < 0 || s->samplers.count("screenSize") != 0) return;
    glUniform2f(loc, static_cast<float>(win->screen->w), static_cast<float>(win->screen->h));
}

void _update_shaders_palette() {
    for (const auto& [name, win] : __windows) _shader_feed_palette(win, false);
}

void shdrf(const std::string& name, float x) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform1f(loc, x);
}
void shdrf2(const std::string& name, float x, float y) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform2f(loc, x, y);
}
void shdrf3(const std::string& name, float x, float y, float z) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform3f(loc, x, y, z);
}
void shdrf4(const std::string& name, float x, float y, float z, float w) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform4f(loc, x, y, z, w);
}
void shdri(const std::string& name, i32 x) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform1i(loc, x);
}
void shdri2(const std::string& name, i32 x, i32 y) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform2i(loc, x, y);
}
void shdri3(const std::string& name, i32 x, i32 y, i32 z) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform3i(loc, x, y, z);
}
void shdri4(const std::string& name, i32 x, i32 y, i32 z, i32 w) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform4i(loc, x, y, z, w);
}
void shdrf(const std::string& name, const float* values, u32 count) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform1fv(loc, elements(count), values);
}
void shdrf2(const std::string& name, const float* values, u32 count) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform2fv(loc, elements(count), values);
}
void shdrf3(const std::string& name, const float* values, u32 count) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform3fv(loc, elements(count), values);
}
void shdrf4(const std::string& name, const float* values, u32 count) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform4fv(loc, elements(count), values);
}
void shdri(const std::string& name, const i32* values, u32 count) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform1iv(loc, elements(count), values);
}
void shdri2(const std::string& name, const i32* values, u32 count) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform2iv(loc, elements(count), values);
}
void shdri3(const std::string& name, const i32* values, u32 count) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform3iv(loc, elements(count), values);
}
void shdri4(const std::string& name, const i32* values, u32 count) {
    if (const i32 loc = setter_location(name); loc >= 0) glUniform4iv(loc, elements(count), values);
}

void shdrsrf(const std::string& sampler, const std::string& surface) {
    window_t* win = _current_window();
    const i32 unit = _unif(sampler, true);
    if (unit < 0) return;
    const auto found = __surfaces.find(surface);
    if (found == __surfaces.end()) return;
    // A name first cached as a uniform holds a location, not a unit: it has no texture to fill.
    shader_t* s = win->shader;
    const auto texture = s->textures.find(unit);
    if (s->samplers.count(sampler) == 0 || texture == s->textures.end()) return;
    const surface_t* src = found->second;
    const u8* pixels = _srfpixels(src);
    if (pixels == nullptr) return;
    if (!_texture_fits(src->w, src->h)) {
        debug::w_log("shdrsrf() failed: surface '" + surface + "' is too big for the shader.");
        return;
    }
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture->second);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, static_cast<GLsizei>(src->w), static_cast<GLsizei>(src->h), 0,
                 GL_RED_INTEGER, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace bramo::gfx

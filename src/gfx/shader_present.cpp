// Presenting shader windows and screenshots through a window's shader.
#include <GL/glew.h>
#include <SDL.h>
#include <lodepng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/checked.h"
#include "core/debug.h"
#include "core/state.h"
#include "core/time.h"
#include "gfx/png.h"
#include "gfx/present.h"
#include "gfx/screenshot.h"
#include "gfx/shader.h"
#include "gfx/surface.h"
#include "gfx/window.h"

namespace bramo::gfx {

namespace {

// Half of a margin, rounding toward minus infinity so that an overhanging image stays centred.
i32 half(i64 margin) { return static_cast<i32>(std::clamp<i64>(margin >> 1, INT32_MIN, INT32_MAX)); }

i32 clamp32(i64 v) { return static_cast<i32>(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); }

// Uploads a surface's indices into the texture of a unit; false, with nothing uploaded, when the
// surface is larger than the context takes.
bool upload(shader_t* s, i32 unit, const surface_t* src) {
    const u8* pixels = src != nullptr ? _srfpixels(src) : nullptr;
    const auto texture = s->textures.find(unit);
    if (pixels == nullptr || texture == s->textures.end()) return true;
    if (!_texture_fits(src->w, src->h)) return false;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture->second);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, static_cast<GLsizei>(src->w), static_cast<GLsizei>(src->h), 0,
                 GL_RED_INTEGER, GL_UNSIGNED_BYTE, pixels);
    return true;
}

// The overlay on unit 1. One larger than the context takes is left out, with a warning once per
// overlay the window is given. Without an overlay shown, the texture is emptied once, so that the
// shader reads what it read before any overlay rather than the last one uploaded.
void upload_overlay(window_t* win) {
    shader_t* s = win->shader;
    const surface_t* o = win->overlay;
    if (o != nullptr) {
        if (upload(s, 1, o)) {
            s->overlay_loaded = true;
            return;
        }
        if (s->refused_overlay != o->name) {
            s->refused_overlay = o->name;
            debug::w_log("Overlay '" + o->name + "' is too big for the shader of window '" + win->name +
                         "': it is left out.");
        }
    }
    if (!s->overlay_loaded) return;
    s->overlay_loaded = false;
    const auto texture = s->textures.find(1);
    if (texture == s->textures.end()) return;
    // No image at all, as the texture was made: a 0 x 0 level leaves it without one.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture->second);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, 0, 0, 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
}

// "time" and "overlayCKey", sent whatever their location: GL ignores -1.
void feed_frame(window_t* win) {
    shader_t* s = win->shader;
    glUniform1f(_get_unif(s, "time", false), static_cast<float>(time::t()));
    glUniform1i(_get_unif(s, "overlayCKey", false), win->overlay_key);
}

void set_viewport(const window_t* win, i64 sw, i64 sh, i32 ww, i32 wh) {
    const viewport_t v = _shader_viewport(win->scrmode, win->scale_x, win->scale_y, clamp32(sw), clamp32(sh), ww, wh);
    glViewport(v.x, v.y, std::max(v.w, 0), std::max(v.h, 0));
}

void draw_quad(const shader_t* s) {
    glBindVertexArray(s->vao);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// The active texture unit, selected again on every way out.
struct active_unit_t {
    GLint unit = GL_TEXTURE0;
    active_unit_t() { glGetIntegerv(GL_ACTIVE_TEXTURE, &unit); }
    ~active_unit_t() { glActiveTexture(static_cast<GLenum>(unit)); }
    active_unit_t(const active_unit_t&) = delete;
    active_unit_t& operator=(const active_unit_t&) = delete;
};

// The off-screen colour texture and framebuffer of a screenshot, released on every way out.
struct offscreen_t {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    ~offscreen_t() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
        if (texture != 0) glDeleteTextures(1, &texture);
    }
};

}  // namespace

viewport_t _shader_viewport(i32 scrmode, double sx, double sy, i32 sw, i32 sh, i32 ww, i32 wh) {
    switch (scrmode) {
        case 2: {
            if (sw <= 0 || sh <= 0) return {0, 0, 0, 0};
            const i64 k = std::min<i64>(ww / sw, wh / sh);
            const i64 w = static_cast<i64>(sw) * k;
            const i64 h = static_cast<i64>(sh) * k;
            return {half(ww - w), half(wh - h), clamp32(w), clamp32(h)};
        }
        case 3: {
            if (sw <= 0 || sh <= 0) return {0, 0, 0, 0};
            const float f = std::min(static_cast<float>(wh) / static_cast<float>(sh),
                                     static_cast<float>(ww) / static_cast<float>(sw));
            const float w = static_cast<float>(sw) * f;
            const float h = static_cast<float>(sh) * f;
            return {half(checked::to_i64(static_cast<float>(ww) - w)), half(checked::to_i64(static_cast<float>(wh) - h)),
                    checked::to_i32(w), checked::to_i32(h)};
        }
        case 4:
        case 5: {
            const double w = static_cast<double>(sw) * sx;
            const double h = static_cast<double>(sh) * sy;
            return {half(checked::to_i64(ww - w)), half(checked::to_i64(wh - h)), checked::to_i32(w), checked::to_i32(h)};
        }
        default:
            return {0, 0, ww, wh};
    }
}

void _shader_flip(window_t* win) {
    if (win->shader == nullptr) {
        debug::r_log("Attempting shader flip on non-shader window.");
        return;
    }
    if (!_set_context(win)) return;
    shader_t* s = win->shader;
    _shader_feed_palette(win, false);
    feed_frame(win);
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(win->sdl_window, &ww, &wh);
    const i64 sw = win->screen != nullptr ? win->screen->w : 0;
    const i64 sh = win->screen != nullptr ? win->screen->h : 0;
    set_viewport(win, sw, sh, ww, wh);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    upload(s, 0, win->screen);
    upload_overlay(win);
    draw_quad(s);
    if (__before_present != nullptr) __before_present(win);
    SDL_GL_SwapWindow(win->sdl_window);
}

void _shader_overlay_changed(window_t* win) {
    if (win != nullptr && win->shader != nullptr) win->shader->refused_overlay.clear();
}

void _shader_shot(const std::string& path, i32 w, i32 h) {
    window_t* win = _current_window();
    if (win == nullptr) return;
    if (win->shader == nullptr) {
        debug::r_log("Attempting shader flip on non-shader window.");
        return;
    }
    const surface_t* src = __state->target;
    if (src == nullptr || w < 1 || h < 1) return;
    // Every size is checked before GL sees it: the largest picture, as without a shader, then
    // what the context takes for the picture and for the target.
    const auto pixels = checked::mul(static_cast<u64>(w), static_cast<u64>(h), MAX_SHOT_PIXELS);
    if (!pixels) {
        debug::w_log("srfshot() failed: could not allocate destination memory.");
        return;
    }
    if (!_set_context(win)) return;
    if (!_texture_fits(static_cast<u64>(w), static_cast<u64>(h))) {
        debug::w_log("Could not complete shader surfshot: framebuffer complete.");
        return;
    }
    if (!_texture_fits(src->w, src->h)) {
        debug::w_log("srfshot() failed: surface '" + src->name + "' is too big for the shader.");
        return;
    }
    shader_t* s = win->shader;
    feed_frame(win);

    const active_unit_t unit;
    offscreen_t off;
    {
        // Made on the screen's unit and unbound again at once: any other active unit may be a
        // sampler's, whose texture it would displace, and the picture is never read while drawn.
        glActiveTexture(GL_TEXTURE0);
        GLint screen_texture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &screen_texture);
        glGenTextures(1, &off.texture);
        glBindTexture(GL_TEXTURE_2D, off.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(screen_texture));
    }
    glGenFramebuffers(1, &off.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, off.framebuffer);
    glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, off.texture, 0);
    const GLenum buffers[1] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, buffers);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        debug::w_log("Could not complete shader surfshot: framebuffer complete.");
        return;
    }
    // Two RGBA copies of the picture, whose size was checked above.
    std::unique_ptr<u8, _free_deleter> read(static_cast<u8*>(std::malloc(*pixels * 4)));
    std::unique_ptr<u8, _free_deleter> rows(static_cast<u8*>(std::malloc(*pixels * 4)));
    if (!read || !rows) {
        debug::w_log("srfshot() failed: could not allocate destination memory.");
        return;
    }

    set_viewport(win, src->w, src->h, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    upload(s, 0, src);
    upload_overlay(win);
    draw_quad(s);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, read.get());
    // GL's rows run from the bottom up; the file's from the top down.
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    for (i32 y = 0; y < h; ++y)
        std::memcpy(rows.get() + static_cast<std::size_t>(y) * stride,
                    read.get() + static_cast<std::size_t>(h - 1 - y) * stride, stride);
    read.reset();

    lodepng::State state;
    state.info_raw.colortype = LCT_RGBA;
    state.info_raw.bitdepth = 8;
    state.info_png.color.colortype = LCT_RGBA;
    state.info_png.color.bitdepth = 8;
    state.encoder.auto_convert = 0;
    std::vector<unsigned char> png;
    const unsigned code = lodepng::encode(png, rows.get(), static_cast<unsigned>(w), static_cast<unsigned>(h), state);
    rows.reset();
    if (code != 0) {
        debug::w_log(std::string("Couldn't save srfshot: ") + lodepng_error_text(code));
        return;
    }
    _save_shot(path, png);
}

}  // namespace bramo::gfx

#pragma once
// Shader windows under Xvfb (Mesa): GLSL 150 fixtures, window helpers and a read-back of the
// frame a shader draws, taken just before it is shown.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <lodepng.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/state.h"
#include "gfx/palette.h"
#include "gfx/shader.h"
#include "gfx/window_fixture.h"
#include "support/program.h"

namespace bramo::test {

// Every input of the contract: the screen through the palette, the overlay over it except where
// it holds the key; time and screenSize read so that no compiler drops them.
inline const std::string FULL_SHADER = R"(#version 150 core
in vec2 texCoord;
out vec4 outColor;
uniform usampler2D screenData;
uniform usampler2D overlayData;
uniform vec3 palette[256];
uniform vec2 screenSize;
uniform float time;
uniform int overlayCKey;
void main() {
    ivec2 p = ivec2(texCoord * screenSize);
    uint s = texelFetch(screenData, p, 0).r;
    vec3 c = palette[s];
    if (textureSize(overlayData, 0).x > 0) {
        uint o = texelFetch(overlayData, p, 0).r;
        if (int(o) != overlayCKey) c = palette[o];
    }
    if (time < 0.0) c = vec3(1.0);
    outColor = vec4(c, 1.0);
}
)";

// Only the screen: the raw index as red (index / 255), nothing else of the contract.
inline const std::string MINIMAL_SHADER = R"(#version 150 core
in vec2 texCoord;
out vec4 outColor;
uniform usampler2D screenData;
void main() {
    uint s = texture(screenData, texCoord).r;
    outColor = vec4(float(s) / 255.0, 0.0, 0.0, 1.0);
}
)";

// A uniform colour of the script's own, and two extra samplers.
inline const std::string UNIFORM_SHADER = R"(#version 150 core
in vec2 texCoord;
out vec4 outColor;
uniform vec4 tint;
uniform ivec2 pair;
uniform float weights[3];
uniform usampler2D extraA;
uniform usampler2D extraB;
void main() {
    uint a = texelFetch(extraA, ivec2(0, 0), 0).r;
    uint b = texelFetch(extraB, ivec2(0, 0), 0).r;
    outColor = tint + vec4(float(a) / 255.0, float(b) / 255.0, float(pair.x + pair.y) / 255.0,
                           weights[0] + weights[1] + weights[2]);
}
)";

inline const std::string BROKEN_SHADER = "#version 150 core\nout vec4 outColor;\nvoid main() { outColor = nope; }\n";
// Compiles, but calls a function that no shader defines: the link fails.
inline const std::string UNLINKABLE_SHADER =
    "#version 150 core\nout vec4 outColor;\nvec4 missing();\nvoid main() { outColor = missing(); }\n";

// A PNG file read back independently: the header and palette chunks walked by hand, the pixels
// decoded without any colour conversion (indices for palette images, RGBA bytes for RGBA ones).
struct png_t {
    bool ok = false;
    u32 w = 0, h = 0;
    int depth = 0, type = -1;
    std::size_t plte_entries = 0;
    std::vector<u8> plte;  // r, g, b per entry
    std::vector<u8> pixels;
    u8 index(u32 x, u32 y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
    u32 rgb(u32 x, u32 y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
        return (u32{pixels[i]} << 16) | (u32{pixels[i + 1]} << 8) | pixels[i + 2];
    }
    u8 alpha(u32 x, u32 y) const { return pixels[(static_cast<std::size_t>(y) * w + x) * 4 + 3]; }
};

inline u32 be32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]; }

inline png_t read_png(const std::string& path) {
    png_t png;
    std::ifstream in(path, std::ios::binary);
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const u8 sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (bytes.size() < 8 || !std::equal(sig, sig + 8, bytes.begin())) return png;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const u32 len = be32(&bytes[at]);
        const std::string kind(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (at + 12 + len > bytes.size()) return png;
        const u8* data = &bytes[at + 8];
        if (kind == "IHDR") {
            png.w = be32(data);
            png.h = be32(data + 4);
            png.depth = data[8];
            png.type = data[9];
        } else if (kind == "PLTE") {
            png.plte_entries = len / 3;
            png.plte.assign(data, data + len);
        }
        at += 12 + len;
    }
    lodepng::State st;
    st.decoder.color_convert = 0;
    unsigned w = 0, h = 0;
    if (lodepng::decode(png.pixels, w, h, st, bytes) != 0) return png;
    png.ok = w == png.w && h == png.h;
    return png;
}

class ShaderWin : public Win {
protected:
    void TearDown() override {
        __frames().clear();
        Win::TearDown();
    }

    // A shader window (fixed window mode) with its log.
    static bool make_shader(const std::string& name, u32 w, u32 h, double scale, const std::string& smode,
                            const std::string& code, std::vector<std::string>* log = nullptr) {
        bool ok = false;
        auto lines = logged([&] { ok = gfx::newwin(name, w, h, scale, "fixed", smode, code, -1, false); });
        if (log != nullptr) *log = lines;
        return ok;
    }

    // One frame as read back before it was shown: RGBA bytes, rows from the bottom up.
    struct frame_t {
        std::string window;
        int w = 0, h = 0;
        std::vector<u8> rgba;
        GLint viewport[4] = {};
        // The colour at (x, y) counted from the top left, as 0xRRGGBB.
        u32 at(int x, int y) const {
            const std::size_t i = (static_cast<std::size_t>(h - 1 - y) * w + x) * 4;
            return (u32{rgba[i]} << 16) | (u32{rgba[i + 1]} << 8) | rgba[i + 2];
        }
    };
    static std::vector<frame_t>& __frames() {
        static std::vector<frame_t> frames;
        return frames;
    }
    // Installs the read-back: shader windows through GL, renderer windows from their own pixels.
    static void capture() {
        gfx::__before_present = [](gfx::window_t* w) {
            frame_t f;
            f.window = w->name;
            SDL_GetWindowSize(w->sdl_window, &f.w, &f.h);
            f.rgba.resize(static_cast<std::size_t>(f.w) * f.h * 4);
            if (w->shader != nullptr) {
                glGetIntegerv(GL_VIEWPORT, f.viewport);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, f.w, f.h, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
            } else {
                // The window's own pixels, just written. ABGR8888 is R, G, B, A in memory; rows
                // come top down, so they are turned over.
                std::vector<u8> top(f.rgba.size());
                const SDL_Surface* px = SDL_GetWindowSurface(w->sdl_window);
                if (px == nullptr || px->w != f.w || px->h != f.h) return;
                SDL_ConvertPixels(f.w, f.h, px->format->format, px->pixels, px->pitch, SDL_PIXELFORMAT_ABGR8888,
                                  top.data(), f.w * 4);
                for (int y = 0; y < f.h; ++y)
                    std::copy_n(top.begin() + static_cast<std::ptrdiff_t>(y) * f.w * 4, f.w * 4,
                                f.rgba.begin() + static_cast<std::ptrdiff_t>(f.h - 1 - y) * f.w * 4);
            }
            __frames().push_back(std::move(f));
        };
    }
    static const frame_t& last_frame() { return __frames().back(); }

    // The colour index i shows on screen (through the screen map), as 0xRRGGBB.
    static u32 shown(u8 i) { return gfx::__plt[__state->screen_map[i]] & 0xFFFFFF; }

    // A float uniform's value in win's program, read back from GL.
    static std::vector<float> uniform_f(gfx::window_t* w, const char* name, int n) {
        std::vector<float> v(n, -1.0f);
        if (!gfx::_set_context(w)) return v;
        const GLint loc = glGetUniformLocation(w->shader->program, name);
        if (loc >= 0) glGetUniformfv(w->shader->program, loc, v.data());
        return v;
    }
    static std::vector<GLint> uniform_i(gfx::window_t* w, const char* name, int n) {
        std::vector<GLint> v(n, -1);
        if (!gfx::_set_context(w)) return v;
        const GLint loc = glGetUniformLocation(w->shader->program, name);
        if (loc >= 0) glGetUniformiv(w->shader->program, loc, v.data());
        return v;
    }

    static int count(const std::vector<std::string>& log, const std::string& text) {
        int n = 0;
        for (const auto& l : log)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

// A shader window and a fresh folder for the screenshots a test writes.
class ShotWin : public ShaderWin {
protected:
    void SetUp() override {
        ShaderWin::SetUp();
        dir_ = make_temp_dir("shot");
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        ShaderWin::TearDown();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

}  // namespace bramo::test

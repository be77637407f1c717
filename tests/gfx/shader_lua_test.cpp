// The shader bindings driven from Lua: the scalar and table forms of the uniform setters, what
// they convert, shdrsrf and shader(), read back from the window's program.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>
#include <vector>

#include "gfx/shader.h"
#include "gfx/window_fixture.h"
#include "lua/lua.h"

using namespace bramo;
using test::logged;

namespace {

const std::string SHADER = R"(#version 150 core
in vec2 texCoord;
out vec4 outColor;
uniform usampler2D screenData;
uniform vec2 screenSize;
uniform vec2 pts[3];
uniform float f;
uniform int i;
uniform ivec4 q;
uniform float fs[2];
uniform usampler2D extra;
void main() {
    uint s = texelFetch(screenData, ivec2(0, 0), 0).r + texelFetch(extra, ivec2(0, 0), 0).r;
    outColor = vec4(pts[0] + pts[1] + pts[2] + screenSize, f + float(i + q.x + q.y + q.z + q.w) + fs[0] + fs[1],
                    float(s));
}
)";

class ShaderLua : public test::WinWithLua {
protected:
    void SetUp() override {
        WinWithLua::SetUp();
        lua_State* L = lua::__l;
        lua_pushlstring(L, SHADER.data(), SHADER.size());
        lua_setglobal(L, "SHADER");
    }
    static std::vector<std::string> run(const std::string& code) {
        return logged([&] { EXPECT_EQ(lua::do_lua(code), 0) << code; });
    }
    static gfx::window_t* current() { return gfx::_current_window(); }
    static std::vector<float> f(const char* name, int n) {
        std::vector<float> v(n, -1.0f);
        gfx::window_t* w = current();
        if (!gfx::_set_context(w)) return v;
        glGetUniformfv(w->shader->program, glGetUniformLocation(w->shader->program, name), v.data());
        return v;
    }
    static std::vector<GLint> i(const char* name, int n) {
        std::vector<GLint> v(n, -1);
        gfx::window_t* w = current();
        if (!gfx::_set_context(w)) return v;
        glGetUniformiv(w->shader->program, glGetUniformLocation(w->shader->program, name), v.data());
        return v;
    }
};

}  // namespace

TEST_F(ShaderLua, SettersTakeNumbersAndTables) {
    run("newwin('s', 4, 4, 1, 'fixed', 'stretch', SHADER)");
    ASSERT_NE(current(), nullptr);
    ASSERT_NE(current()->shader, nullptr);

    // Floats are rounded to the nearest float, integers truncated toward zero.
    run("shdrf('f', 0.1) shdri('i', 2.9) shdri4('q', -1.5, 2, 3)");
    EXPECT_EQ(f("f", 1)[0], 0.1f);
    EXPECT_EQ(i("i", 1)[0], 2);
    EXPECT_EQ(i("q", 4), (std::vector<GLint>{-1, 2, 3, 0}));

    // A table of five numbers gives two vec2 elements; the fifth is not sent.
    run("shdrf2('pts', {0, 0, 0, 0, 0, 0}) shdrf2('pts', {1, 2, 3, 4, 5})");
    EXPECT_EQ(f("pts[0]", 2), (std::vector<float>{1, 2}));
    EXPECT_EQ(f("pts[1]", 2), (std::vector<float>{3, 4}));
    EXPECT_EQ(f("pts[2]", 2), (std::vector<float>{0, 0}));
    // Non-numbers read as 0; an empty table sends nothing.
    run("shdrf('fs', {7, 'x'}) shdrf('fs', {})");
    EXPECT_EQ(f("fs[0]", 1)[0], 7.0f);
    EXPECT_EQ(f("fs[1]", 1)[0], 0.0f);

    // A sampler's unit is the engine's: a setter on its name changes nothing.
    run("shdri('screenData', 5)");
    EXPECT_EQ(i("screenData", 1)[0], 0);

    // A new screen size reaches the shader.
    run("winspec('screen', 8, 2)");
    EXPECT_EQ(f("screenSize", 2), (std::vector<float>{8, 2}));

    // shdrsrf binds on the next unit; shader() goes back to the renderer.
    run("newsrf(1, 1, 'x') shdrsrf('extra', 'x')");
    EXPECT_EQ(current()->shader->uniforms.at("extra"), 2);
    EXPECT_EQ(i("extra", 1)[0], 2);
    run("shader()");
    EXPECT_EQ(current()->shader, nullptr);
    EXPECT_FALSE(SDL_GetWindowFlags(current()->sdl_window) & SDL_WINDOW_OPENGL);
    // Without a shader every setter does nothing, silently.
    const auto log = run("shdrf('f', 1) shdri2('q', {1, 2}) shdrsrf('extra', 'x')");
    EXPECT_TRUE(log.empty());
    // shader(code) gives the window a shader again; its result is not handed back.
    run("r = shader(SHADER)");
    EXPECT_NE(current()->shader, nullptr);
    EXPECT_EQ(lua::do_lua("assert(r == nil)"), 0);
}

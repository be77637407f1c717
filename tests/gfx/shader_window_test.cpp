// Shader windows under Mesa: building from GLSL 150 sources, the inputs the engine feeds them,
// rebuilding, going back to the renderer, uniforms and samplers, and their contexts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gfx/shader_fixture.h"
#include "gfx/surface.h"

using namespace bramo;
using test::logged;
using test::ShaderWin;

TEST_F(ShaderWin, TheFullContractDrawsTheScreenAndOverlayThroughThePalette) {
    std::vector<std::string> log;
    ASSERT_TRUE(make_shader("s", 4, 2, 2.0, "stretch", test::FULL_SHADER, &log));
    gfx::window_t* w = win("s");
    ASSERT_NE(w->shader, nullptr);
    EXPECT_EQ(count(log, "Couldn't find"), 0);
    EXPECT_EQ(count(log, "Error while"), 0);
    EXPECT_EQ(w->shader->uniforms.at("screenData"), 0);
    EXPECT_EQ(w->shader->uniforms.at("overlayData"), 1);
    EXPECT_EQ(w->shader->textures.size(), 2u);
    EXPECT_EQ(gfx::__active, w->shader);
    EXPECT_EQ(uniform_f(w, "screenSize", 2), (std::vector<float>{4.0f, 2.0f}));

    // Screen 1 2 3 4 / 5 6 7 8; an overlay whose index 9 is see-through covers the top-left pixel with 12.
    u8* px = gfx::_srfpixels(w->screen);
    for (int i = 0; i < 8; ++i) px[i] = static_cast<u8>(i + 1);
    logged([] { gfx::newsrf(4, 2, "ov", -1); });
    u8* ov = gfx::_srfpixels(srf("ov"));
    std::fill(ov, ov + 8, 9);
    ov[0] = 12;
    logged([] { gfx::winoverlay("ov", 9); });
    gfx::pal(3, 20, true);  // the screen map reaches the shader's palette

    capture();
    log = logged([] { gfx::flip(); });
    EXPECT_EQ(count(log, "Couldn't find"), 0);
    EXPECT_EQ(count(log, "ERR"), 0);
    const auto& f = last_frame();
    ASSERT_EQ(f.w, 8);
    ASSERT_EQ(f.h, 4);
    EXPECT_EQ(f.at(0, 0), shown(12));
    EXPECT_EQ(f.at(1, 1), shown(12));
    EXPECT_EQ(f.at(2, 0), shown(2));
    EXPECT_EQ(f.at(5, 1), shown(3));
    EXPECT_EQ(shown(3), gfx::__plt[20] & 0xFFFFFF);
    EXPECT_EQ(f.at(7, 3), shown(8));
    EXPECT_EQ(f.at(0, 2), shown(5));
    EXPECT_EQ(uniform_i(w, "overlayCKey", 1)[0], 9);
    logged([] { gfx::winoverlay("", 0); });
}

TEST_F(ShaderWin, AMinimalShaderIsWarnedAboutEachMissingInputOnce) {
    std::vector<std::string> log;
    ASSERT_TRUE(make_shader("m", 4, 4, 1.0, "stretch", test::MINIMAL_SHADER, &log));
    EXPECT_EQ(count(log, "Couldn't find 'overlayData' sampler in shader."), 1);
    EXPECT_EQ(count(log, "Couldn't find 'palette' uniform in shader."), 1);
    EXPECT_EQ(count(log, "Couldn't find 'screenSize' uniform in shader."), 1);
    EXPECT_EQ(count(log, "Couldn't find 'time'"), 0);
    // The rest is warned about at the first presentation only.
    std::vector<std::string> frames = logged([] { gfx::flip(); });
    const auto again = logged([] {
        gfx::flip();
        gfx::palette("velmoran_gb");
        gfx::flip();
    });
    frames.insert(frames.end(), again.begin(), again.end());
    EXPECT_EQ(count(frames, "Couldn't find 'time' uniform in shader."), 1);
    EXPECT_EQ(count(frames, "Couldn't find 'overlayCKey' uniform in shader."), 1);
    EXPECT_EQ(count(frames, "Couldn't find 'palette'"), 0);
    EXPECT_EQ(count(frames, "ERR"), 0);

    // The raw index reaches the shader unchanged.
    gfx::_srfpixels(win("m")->screen)[0] = 51;
    capture();
    logged([] { gfx::flip(); });
    EXPECT_EQ(last_frame().at(0, 0), 0x330000u);
}

TEST_F(ShaderWin, BrokenShadersKeepTheirWindow) {
    struct Case {
        const std::string* code;
        const char* warning;
    } cases[] = {
        {&test::BROKEN_SHADER, "Error while compiling fragment shader: "},
        {&test::UNLINKABLE_SHADER, "Error while linking openGL program: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        std::vector<std::string> log;
        EXPECT_TRUE(make_shader("b", 8, 8, 1.0, "intscale", *c.code, &log));
        EXPECT_EQ(count(log, c.warning), 1);
        ASSERT_NE(win("b"), nullptr);
        EXPECT_NE(win("b")->shader, nullptr);
        // The window presents every frame, without the renderer's lock error.
        log = logged([] {
            gfx::flip();
            gfx::flip_all();
        });
        EXPECT_EQ(count(log, "ERR"), 0);
        EXPECT_EQ(count(log, "Could not lock"), 0);
    }
}

TEST_F(ShaderWin, RebuildingReplacesTheProgramOrKeepsTheOldOne) {
    ASSERT_TRUE(make_shader("r", 4, 4, 1.0, "stretch", test::MINIMAL_SHADER));
    gfx::window_t* w = win("r");
    gfx::shader_t* s = w->shader;
    gfx::_srfpixels(w->screen)[0] = 51;
    logged([] { gfx::newsrf(1, 1, "one", -1); });
    logged([] { gfx::shdrsrf("extra", "one"); });
    EXPECT_EQ(s->textures.size(), 3u);

    // A source that does not compile, or does not link, is refused; the old image stays.
    for (const std::string* code : {&test::BROKEN_SHADER, &test::UNLINKABLE_SHADER}) {
        bool ok = true;
        const auto log = logged([&] { ok = gfx::shader(*code); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(count(log, "Error while"), 1);
        EXPECT_EQ(w->shader, s);
        capture();
        logged([] { gfx::flip(); });
        EXPECT_EQ(last_frame().at(0, 0), 0x330000u);
    }

    // A good one is built in the same objects; the caches start again with units 0 and 1.
    bool ok = false;
    const auto log = logged([&] { ok = gfx::shader(test::FULL_SHADER); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(count(log, "Couldn't find"), 0);
    EXPECT_EQ(w->shader, s);
    EXPECT_EQ(s->textures.size(), 2u);
    EXPECT_EQ(s->uniforms.count("extra"), 0u);
    logged([] { gfx::flip(); });
    EXPECT_EQ(last_frame().at(0, 0), shown(51));
}

// A window whose first program never linked has nothing bound to the quad's input; the first
// good program it gets must draw all the same.
TEST_F(ShaderWin, AGoodShaderAfterABrokenFirstOneDraws) {
    for (const std::string* first : {&test::BROKEN_SHADER, &test::UNLINKABLE_SHADER}) {
        EXPECT_TRUE(make_shader("f", 4, 4, 1.0, "stretch", *first));
        gfx::window_t* w = win("f");
        ASSERT_NE(w, nullptr);
        gfx::_srfpixels(w->screen)[0] = 51;
        bool ok = false;
        logged([&] { ok = gfx::shader(test::MINIMAL_SHADER); });
        EXPECT_TRUE(ok);
        capture();
        logged([] { gfx::flip(); });
        EXPECT_EQ(last_frame().at(0, 0), 0x330000u);
    }
}

TEST_F(ShaderWin, ShaderSwitchesBetweenTheRendererAndTheShader) {
    ASSERT_TRUE(make("w", 4, 4, 2.0, "fixed", "intscale"));
    gfx::window_t* w = win("w");
    // Without a shader, shader() changes nothing.
    logged([] { gfx::shader(); });
    EXPECT_FALSE(SDL_GetWindowFlags(w->sdl_window) & SDL_WINDOW_OPENGL);
    EXPECT_EQ(w->shader, nullptr);

    gfx::_srfpixels(w->screen)[5] = 7;
    bool ok = false;
    logged([&] { ok = gfx::shader(test::FULL_SHADER); });
    EXPECT_TRUE(ok);
    ASSERT_NE(w->shader, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(w->sdl_window) & SDL_WINDOW_OPENGL);
    capture();
    logged([] { gfx::flip(); });
    EXPECT_EQ(last_frame().at(2, 2), shown(7));

    // Back to the renderer with the same screen mode and contents.
    logged([] { gfx::shader(); });
    EXPECT_EQ(w->shader, nullptr);
    EXPECT_EQ(gfx::__active, nullptr);
    EXPECT_FALSE(SDL_GetWindowFlags(w->sdl_window) & SDL_WINDOW_OPENGL);
    EXPECT_EQ(w->scrmode, 2);
    EXPECT_EQ(gfx::_srfpixels(w->screen)[5], 7);
    const auto log = logged([] { gfx::flip(); });
    EXPECT_EQ(count(log, "ERR"), 0);
    EXPECT_EQ(last_frame().at(2, 2), shown(7));

    // Without a window: an error, and false.
    logged([] { gfx::delwin("w"); });
    const auto none = logged([&] { ok = gfx::shader(test::FULL_SHADER); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(count(none, "No active window."), 1);
}

TEST_F(ShaderWin, ShaderFilesComeFromTheDiskWhenNotPacked) {
    const std::filesystem::path dir = test::make_temp_dir("shader_file");
    const std::filesystem::path file = dir / "min.shader";
    std::ofstream(file) << test::MINIMAL_SHADER;
    EXPECT_EQ(gfx::_get_shader_code(file.string()), test::MINIMAL_SHADER);
    // ".shader" alone is GLSL text, and a missing file is an error with empty source.
    EXPECT_EQ(gfx::_get_shader_code(".shader"), ".shader");
    std::string text = "x";
    const auto log = logged([&] { text = gfx::_get_shader_code((dir / "none.shader").string()); });
    EXPECT_EQ(text, "");
    EXPECT_EQ(count(log, "Could not load shader '" + (dir / "none.shader").string() + "'."), 1);
    std::filesystem::remove_all(dir);
}

TEST_F(ShaderWin, UniformSettersReachTheProgramAndMissingOnesWarnOnce) {
    ASSERT_TRUE(make_shader("u", 2, 2, 1.0, "stretch", test::UNIFORM_SHADER));
    gfx::window_t* w = win("u");
    gfx::shdrf4("tint", 0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(uniform_f(w, "tint", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    gfx::shdri2("pair", 3, -4);
    EXPECT_EQ(uniform_i(w, "pair", 2), (std::vector<GLint>{3, -4}));
    const float weights[4] = {0.5f, 0.25f, 0.125f, 99.0f};
    gfx::shdrf("weights", weights, 3);
    EXPECT_EQ(uniform_f(w, "weights[2]", 1)[0], 0.125f);

    auto log = logged([] { gfx::shdrf("absent", 1.0f); });
    EXPECT_EQ(count(log, "Couldn't find 'absent' uniform in shader."), 1);
    log = logged([] {
        gfx::shdrf("absent", 2.0f);
        gfx::shdri3("absent", 1, 2, 3);
    });
    EXPECT_TRUE(log.empty());

    // Without a window nothing is sent and nothing is said.
    logged([] { gfx::delwin("u"); });
    log = logged([] {
        gfx::shdrf("tint", 1.0f);
        gfx::shdrsrf("extraA", "x");
    });
    EXPECT_TRUE(log.empty());
}

TEST_F(ShaderWin, SurfacesBoundToSamplersTakeTheNextUnits) {
    ASSERT_TRUE(make_shader("u", 2, 2, 1.0, "stretch", test::UNIFORM_SHADER));
    gfx::window_t* w = win("u");
    logged([] {
        gfx::newsrf(1, 1, "a", -1);
        gfx::newsrf(3, 1, "b", -1);
    });
    gfx::_srfpixels(srf("a"))[0] = 17;
    gfx::_srfpixels(srf("b"))[0] = 34;
    gfx::shdrf4("tint", 0, 0, 0, 0);
    gfx::shdri2("pair", 0, 0);
    const float zero[3] = {};
    gfx::shdrf("weights", zero, 3);
    logged([] {
        gfx::shdrsrf("extraA", "a");
        gfx::shdrsrf("extraB", "b");
    });
    EXPECT_EQ(w->shader->uniforms.at("extraA"), 2);
    EXPECT_EQ(w->shader->uniforms.at("extraB"), 3);
    EXPECT_EQ(uniform_i(w, "extraB", 1)[0], 3);
    capture();
    logged([] { gfx::flip(); });
    EXPECT_EQ(last_frame().at(0, 0), 0x112200u);

    // An upload is a copy: later drawing shows after the next shdrsrf.
    gfx::_srfpixels(srf("a"))[0] = 68;
    logged([] { gfx::flip(); });
    EXPECT_EQ(last_frame().at(0, 0), 0x112200u);
    logged([] { gfx::shdrsrf("extraA", "a"); });
    logged([] { gfx::flip(); });
    EXPECT_EQ(last_frame().at(0, 0), 0x442200u);

    // A name the program lacks still gets a unit, with a warning; an unknown surface does nothing.
    auto log = logged([] { gfx::shdrsrf("ghost", "a"); });
    EXPECT_EQ(count(log, "Couldn't find 'ghost' sampler in shader."), 1);
    EXPECT_EQ(w->shader->uniforms.at("ghost"), 4);
    log = logged([] { gfx::shdrsrf("extraA", "nothing"); });
    EXPECT_TRUE(log.empty());

    // A name first met as a uniform holds a location, not a unit: no texture is made up for it.
    gfx::shdrf4("tint", 0, 0, 0, 0);
    const std::size_t units = w->shader->textures.size();
    log = logged([] { gfx::shdrsrf("tint", "a"); });
    EXPECT_EQ(w->shader->textures.size(), units);
    logged([] { gfx::flip(); });
    EXPECT_EQ(last_frame().at(0, 0), 0x442200u);
}

TEST_F(ShaderWin, APaletteChangeReachesEveryShaderWindow) {
    ASSERT_TRUE(make_shader("a", 2, 2, 1.0, "stretch", test::FULL_SHADER));
    ASSERT_TRUE(make_shader("b", 2, 2, 1.0, "stretch", test::FULL_SHADER + "\n// another program\n"));
    const u32 colours[2] = {0xFF336699, 0xFFFFFFFF};
    logged([&] { gfx::palette(colours, 2); });
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        const auto v = uniform_f(win(name), "palette[2]", 3);
        EXPECT_NEAR(v[0], 0x33 / 255.0, 1e-6);
        EXPECT_NEAR(v[1], 0x66 / 255.0, 1e-6);
        EXPECT_NEAR(v[2], 0x99 / 255.0, 1e-6);
    }
}

TEST_F(ShaderWin, RendererAndShaderWindowsPresentTogether) {
    ASSERT_TRUE(make("r", 2, 2, 2.0, "fixed", "stretch"));
    ASSERT_TRUE(make_shader("s", 2, 2, 2.0, "stretch", test::FULL_SHADER));
    ASSERT_TRUE(make("r2", 2, 2, 2.0, "fixed", "stretch"));
    gfx::_srfpixels(win("r")->screen)[0] = 4;
    gfx::_srfpixels(win("s")->screen)[0] = 5;
    gfx::_srfpixels(win("r2")->screen)[0] = 6;
    capture();
    // Twice: renderer windows presented between shader frames must not leave GL in another state.
    for (int round = 0; round < 2; ++round) {
        __frames().clear();
        const auto log = logged([] { gfx::flip_all(); });
        EXPECT_EQ(count(log, "ERR"), 0);
        ASSERT_EQ(__frames().size(), 3u);
        for (const auto& f : __frames()) {
            SCOPED_TRACE(f.window);
            const u8 expected = f.window == "r" ? 4 : f.window == "s" ? 5 : 6;
            EXPECT_EQ(f.at(0, 0), shown(expected));
            EXPECT_EQ(f.at(3, 3), shown(0));
        }
    }
}

TEST_F(ShaderWin, TheCurrentContextIsAskedForNotAssumed) {
    ASSERT_TRUE(make_shader("a", 2, 2, 1.0, "stretch", test::FULL_SHADER));
    ASSERT_TRUE(make_shader("b", 2, 2, 1.0, "stretch", test::FULL_SHADER));
    gfx::window_t* a = win("a");
    gfx::_srfpixels(a->screen)[0] = 9;
    // Something else makes no context current behind the engine's back.
    SDL_GL_MakeCurrent(a->sdl_window, nullptr);
    capture();
    logged([] { gfx::flip("a"); });
    EXPECT_EQ(SDL_GL_GetCurrentContext(), a->shader->context);
    EXPECT_EQ(last_frame().at(0, 0), shown(9));

    // Deleting the current window's shader leaves no stale active shader.
    logged([] { gfx::delwin("a"); });
    EXPECT_EQ(gfx::__active == nullptr || gfx::__active == win("b")->shader, true);
    gfx::_srfpixels(win("b")->screen)[0] = 10;
    logged([] { gfx::flip("b"); });
    EXPECT_EQ(last_frame().at(0, 0), shown(10));

    // Re-creating the native window (always on top) binds the context to the new one.
    logged([] {
        gfx::window("b");
        gfx::wintop(true);
    });
    ASSERT_NE(win("b")->shader, nullptr);
    logged([] { gfx::flip("b"); });
    EXPECT_EQ(last_frame().at(0, 0), shown(10));
}

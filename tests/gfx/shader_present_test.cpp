// Shader presentation: the viewport of each screen mode on its own and after a real flip, and
// screenshots rendered through a window's shader, decoded here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/screenshot.h"
#include "gfx/shader_fixture.h"
#include "gfx/surface.h"

using namespace bramo;
using test::logged;
using test::ShaderWin;

TEST(ShaderViewport, EachScreenModeLaysTheImageOut) {
    struct Case {
        i32 mode;
        double sx, sy;
        i32 sw, sh, ww, wh;
        gfx::viewport_t want;
    } cases[] = {
        {2, 0, 0, 160, 90, 1000, 600, {20, 30, 960, 540}},
        // 37.5 of margin truncates to 37 and halves to 18.
        {3, 0, 0, 160, 90, 1000, 600, {0, 18, 1000, 562}},
        // Larger than the window: it overhangs equally on both sides.
        {4, 3, 3, 160, 90, 400, 200, {-40, -35, 480, 270}},
        {5, 2, 1, 100, 100, 301, 100, {50, 0, 200, 100}},
        {5, 1.5, 1.5, 64, 64, 93, 93, {-2, -2, 96, 96}},
        {1, 0, 0, 160, 90, 1000, 600, {0, 0, 1000, 600}},
        {0, 0, 0, 160, 90, 1000, 600, {0, 0, 1000, 600}},
        // A window smaller than the screen in "intscale" has no room: an empty viewport.
        {2, 0, 0, 160, 90, 100, 100, {50, 50, 0, 0}},
    };
    for (const auto& c : cases) {
        const gfx::viewport_t v = gfx::_shader_viewport(c.mode, c.sx, c.sy, c.sw, c.sh, c.ww, c.wh);
        EXPECT_EQ(v.x, c.want.x) << "mode " << c.mode;
        EXPECT_EQ(v.y, c.want.y) << "mode " << c.mode;
        EXPECT_EQ(v.w, c.want.w) << "mode " << c.mode;
        EXPECT_EQ(v.h, c.want.h) << "mode " << c.mode;
    }
}

TEST_F(ShaderWin, AFlipSetsTheViewportOfTheScreenMode) {
    // 160 x 90 in a 480 x 270 window.
    ASSERT_TRUE(make_shader("v", 160, 90, 3.0, "intscale", test::FULL_SHADER));
    capture();
    struct Case {
        const char* mode;
        double sx, sy;
        GLint want[4];
    } cases[] = {
        {"intscale", 0, 0, {0, 0, 480, 270}},
        {"fixed", 2, 2, {80, 45, 320, 180}},
        {"fixed", 4, 4, {-80, -45, 640, 360}},
        {"stretch", 0, 0, {0, 0, 480, 270}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        logged([&] {
            gfx::scrmode(c.mode, c.sx, c.sy);
            gfx::flip();
        });
        const auto& f = last_frame();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(f.viewport[i], c.want[i]) << i;
    }
    // The margins stay black.
    gfx::_srfpixels(win("v")->screen)[0] = 7;
    logged([] {
        gfx::scrmode("fixed", 2, 2);
        gfx::flip();
    });
    EXPECT_EQ(last_frame().at(0, 0), 0u);
    EXPECT_EQ(last_frame().at(80, 45), shown(7));
}

namespace {

class ShaderShot : public test::ShotWin {};

}  // namespace

TEST_F(ShaderShot, AShotThroughTheShaderIsAnRgbaPngAtScaleTwo) {
    ASSERT_TRUE(make_shader("s", 160, 90, 2.0, "intscale", test::FULL_SHADER));
    u8* px = gfx::_srfpixels(win("s")->screen);
    for (u32 i = 0; i < 160 * 90; ++i) px[i] = static_cast<u8>(i % 7);
    px[0] = 9;
    px[160 * 89 + 159] = 12;
    logged([] { gfx::flip(); });
    const auto log = logged([&] { gfx::srfshot(path("s"), 320, 180, true); });
    EXPECT_EQ(count(log, "Saved srfshot at "), 1);
    const test::png_t png = test::read_png(path("s.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.type, 6);
    EXPECT_EQ(png.depth, 8);
    EXPECT_EQ(png.w, 320u);
    EXPECT_EQ(png.h, 180u);
    // Top row first: the screen's first pixel covers the file's top-left 2 x 2.
    EXPECT_EQ(png.rgb(0, 0), shown(9));
    EXPECT_EQ(png.rgb(1, 1), shown(9));
    EXPECT_EQ(png.rgb(2, 0), shown(1));
    EXPECT_EQ(png.rgb(0, 2), shown(160 % 7));
    EXPECT_EQ(png.rgb(319, 179), shown(12));
    EXPECT_EQ(png.alpha(5, 7), 255);

    // The window's own form: its size in pixels, through its shader.
    logged([&] { gfx::srfshot(path("own")); });
    const test::png_t own = test::read_png(path("own.png"));
    ASSERT_TRUE(own.ok);
    EXPECT_EQ(own.type, 6);
    EXPECT_EQ(own.w, 320u);
    EXPECT_EQ(own.h, 180u);

    // Without the flag the window's shader is not used.
    logged([&] { gfx::srfshot(path("raw"), 1.0, false); });
    EXPECT_EQ(test::read_png(path("raw.png")).type, 3);
}

TEST_F(ShaderShot, AnOffScreenTargetIsRenderedAtItsOwnSize) {
    ASSERT_TRUE(make_shader("s", 8, 8, 1.0, "stretch", test::MINIMAL_SHADER));
    logged([] {
        gfx::newsrf(3, 2, "off", -1);
        gfx::target("off");
    });
    u8* px = gfx::_srfpixels(srf("off"));
    for (u8 i = 0; i < 6; ++i) px[i] = static_cast<u8>(10 * (i + 1));
    logged([&] { gfx::srfshot(path("off"), 2.0, true); });
    const test::png_t png = test::read_png(path("off.png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.type, 6);
    ASSERT_EQ(png.w, 6u);
    ASSERT_EQ(png.h, 4u);
    EXPECT_EQ(png.rgb(0, 0), 10u << 16);
    EXPECT_EQ(png.rgb(5, 0), 30u << 16);
    EXPECT_EQ(png.rgb(0, 3), 40u << 16);
    EXPECT_EQ(png.rgb(5, 3), 60u << 16);
}

TEST_F(ShaderShot, ARefusedFramebufferReleasesEverythingAndPresentingGoesOn) {
    ASSERT_TRUE(make_shader("s", 4, 4, 1.0, "stretch", test::FULL_SHADER));
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    ASSERT_GT(max, 0);
    const auto log = logged([&] { gfx::srfshot(path("big"), max + 1, 1, true); });
    EXPECT_EQ(count(log, "Could not complete shader surfshot: framebuffer complete."), 1);
    EXPECT_FALSE(std::filesystem::exists(path("big.png")));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // An unwritable path is a warning too.
    const auto unwritable = logged([&] { gfx::srfshot(path("missing_folder/x"), 4, 4, true); });
    EXPECT_EQ(count(unwritable, "Couldn't save srfshot at "), 1);
    EXPECT_EQ(count(unwritable, ": No such file or directory."), 1);

    gfx::_srfpixels(win("s")->screen)[0] = 3;
    capture();
    const auto frame = logged([] { gfx::flip(); });
    EXPECT_EQ(count(frame, "ERR"), 0);
    EXPECT_EQ(last_frame().at(0, 0), shown(3));
    EXPECT_EQ(last_frame().viewport[2], 4);
}

// A shot makes its picture's texture while a sampler's unit may be the active one: every
// sampler still reads its own surface in the shots and in the frame presented after them.
TEST_F(ShaderShot, ShotsLeaveEverySamplersTextureInPlace) {
    ASSERT_TRUE(make_shader("u", 2, 2, 1.0, "stretch", test::UNIFORM_SHADER));
    logged([] {
        gfx::newsrf(1, 1, "a", -1);
        gfx::newsrf(1, 1, "b", -1);
    });
    gfx::_srfpixels(srf("a"))[0] = 17;
    gfx::_srfpixels(srf("b"))[0] = 34;
    gfx::shdrf4("tint", 0, 0, 0, 0);
    gfx::shdri2("pair", 0, 0);
    const float weights[3] = {1, 0, 0};
    gfx::shdrf("weights", weights, 3);
    // The last upload leaves extraB's unit active.
    logged([] {
        gfx::shdrsrf("extraA", "a");
        gfx::shdrsrf("extraB", "b");
    });
    for (const std::string name : {"first", "second"}) {
        logged([&] { gfx::srfshot(path(name), 2, 2, true); });
        const test::png_t png = test::read_png(path(name + ".png"));
        ASSERT_TRUE(png.ok) << name;
        EXPECT_EQ(png.rgb(0, 0), 0x112200u) << name;
        EXPECT_EQ(png.rgb(1, 1), 0x112200u) << name;
    }
    capture();
    logged([] { gfx::flip(); });
    EXPECT_EQ(last_frame().at(0, 0), 0x112200u);
    EXPECT_EQ(last_frame().at(1, 1), 0x112200u);
}

namespace {

// The overlay's texel (0, 0) as red, and its size as green and blue.
const std::string OVERLAY_PROBE_SHADER = R"(#version 150 core
in vec2 texCoord;
out vec4 outColor;
uniform usampler2D overlayData;
void main() {
    uint o = texelFetch(overlayData, ivec2(0, 0), 0).r;
    ivec2 size = textureSize(overlayData, 0);
    outColor = vec4(float(o), float(size.x), float(size.y), 255.0) / 255.0;
}
)";

}  // namespace

// Once the overlay is left out for its size or removed, the shader reads what it read before any
// overlay was given, in the frames presented and in shots through it alike.
TEST_F(ShaderShot, AnOverlayLeftOutOrRemovedIsNoLongerRead) {
    ASSERT_TRUE(make_shader("s", 2, 2, 1.0, "stretch", OVERLAY_PROBE_SHADER));
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    ASSERT_GT(max, 0);
    logged([&] {
        gfx::newsrf(8, 8, "small", -1);
        gfx::newsrf(static_cast<u32>(max) + 1, 1, "big", -1);
    });
    std::fill_n(gfx::_srfpixels(srf("small")), 64, u8{200});
    std::fill_n(gfx::_srfpixels(srf("big")), max + 1, u8{90});
    capture();

    // 200 at (0, 0) of an 8 x 8 texture; without an overlay, what the first frame reads (index 0:
    // a texture without an image, whatever size the driver then reports).
    const u32 small = (200u << 16) | (8u << 8) | 8u;
    struct Step {
        const char* what;
        std::string overlay;  // "-" keeps the overlay as it is
        std::string deleted;  // a surface deleted after that
        bool shows_small;
    } steps[] = {
        {"no overlay", "-", "", false},
        {"an 8 x 8 overlay of 200", "small", "", true},
        {"an overlay too big for the shader", "big", "", false},
        {"the overlay removed after it was left out", "", "big", false},
        {"the 8 x 8 overlay again", "small", "", true},
        {"the overlay removed after it was shown", "", "small", false},
        {"still without an overlay", "-", "", false},
    };
    u32 none = 0;
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string shot = "shot" + std::to_string(n++);
        logged([&] {
            if (step.overlay != "-") gfx::winoverlay(step.overlay, 0);
            if (!step.deleted.empty()) gfx::delsrf(step.deleted);
            gfx::flip();
            gfx::srfshot(path(shot), 1, 1, true);
        });
        if (!step.deleted.empty()) {
            EXPECT_EQ(srf(step.deleted), nullptr);
        }
        if (n == 1) {
            none = last_frame().at(0, 0);
            EXPECT_EQ(none >> 16, 0u);
        }
        const u32 want = step.shows_small ? small : none;
        EXPECT_EQ(last_frame().at(0, 0), want);
        EXPECT_EQ(last_frame().at(1, 1), want);
        const test::png_t png = test::read_png(path(shot + ".png"));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.rgb(0, 0), want);
    }
}

// An overlay too big for the shader is warned about once for each time the window is given it;
// giving the window the overlay it already has, as a game may do every frame, is not giving it
// another.
TEST_F(ShaderShot, ATooBigOverlayIsWarnedAboutOncePerOverlayGiven) {
    ASSERT_TRUE(make_shader("s", 2, 2, 1.0, "stretch", test::FULL_SHADER));
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    ASSERT_GT(max, 0);
    logged([&] {
        gfx::newsrf(static_cast<u32>(max) + 1, 1, "big", -1);
        gfx::newsrf(4, 4, "small", -1);
    });
    const std::string warning = "Overlay 'big' is too big for the shader of window 's': it is left out.";
    struct Step {
        const char* what;
        std::vector<std::string> overlays;  // given in turn before the frame
        int warnings;
    } steps[] = {
        {"first given", {"big"}, 1},
        {"shown again", {}, 0},
        {"given again while it is the overlay", {"big"}, 0},
        {"removed and given again", {"", "big"}, 1},
        {"replaced and given again before a frame", {"small", "big"}, 1},
        {"replaced by one shown, then given again", {"small"}, 0},
        {"given after the one shown", {"big"}, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto log = logged([&] {
            for (const auto& o : step.overlays) gfx::winoverlay(o, 0);
            gfx::flip();
            gfx::srfshot(path("shot"), 1, 1, true);
        });
        EXPECT_EQ(count(log, warning), step.warnings);
    }
}

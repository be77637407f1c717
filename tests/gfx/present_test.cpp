// Presentation: the index-to-colour conversion on its own, and whole frames through real windows
// read back before they are shown.
#include <SDL.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "core/state.h"
#include "gfx/palette.h"
#include "gfx/window_fixture.h"

using namespace bramo;
using test::logged;
using test::Win;

namespace {

// Eight colours whose texels are easy to tell apart.
constexpr u32 PLT[8] = {0xFF000000, 0xFF110000, 0xFF002200, 0xFF000033, 0xFF445566, 0xFF778899, 0xFFAABBCC,
                        0xFFDDEEFF};

std::vector<u8> identity_map() {
    std::vector<u8> m(256);
    std::iota(m.begin(), m.end(), 0);
    return m;
}

std::vector<u32> full_palette() {
    std::vector<u32> p(256);
    for (int i = 0; i < 256; ++i) p[i] = PLT[i % 8];
    return p;
}

// Texels of a w x h picture at `pitch` bytes per row, as text: each texel as the palette index
// of its colour, '.' for a texel with alpha 0, '?' for any other value.
std::string texels(const std::vector<u32>& t, int w, int h, int pitch_texels, bool check_alpha = true) {
    std::string out;
    for (int y = 0; y < h; ++y) {
        if (y) out += '/';
        for (int x = 0; x < w; ++x) {
            const u32 v = t[static_cast<std::size_t>(y) * pitch_texels + x];
            if (check_alpha && (v >> 24) == 0) {
                out += '.';
                continue;
            }
            char c = '?';
            for (int i = 0; i < 8; ++i)
                if ((v | (check_alpha ? 0 : 0xFF000000u)) == PLT[i]) {
                    c = static_cast<char>('0' + i);
                    break;
                }
            out += c;
        }
    }
    return out;
}

}  // namespace

TEST(Present, IndicesBecomePaletteColoursThroughTheScreenMap) {
    const u8 screen[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<u32> plt = full_palette();
    std::vector<u8> map = identity_map();
    // Rows land at the pitch given, with room left over at the end of each row.
    std::vector<u32> out(2 * 6, 0x12345678);
    u32 table[256];
    gfx::_screen_colours(map.data(), plt.data(), table);
    gfx::_convert(screen, 4, 2, 4, table, out.data(), 6 * 4);
    EXPECT_EQ(texels(out, 4, 2, 6), "0123/4567");
    EXPECT_EQ(out[4], 0x12345678u);
    EXPECT_EQ(out[0] >> 24, 0xFFu);

    // Screen map 3 -> 5: index 3 shows colour 5, the surface is not touched.
    map[3] = 5;
    gfx::_screen_colours(map.data(), plt.data(), table);
    gfx::_convert(screen, 4, 2, 4, table, out.data(), 6 * 4);
    EXPECT_EQ(texels(out, 4, 2, 6), "0125/4567");
    EXPECT_EQ(screen[3], 3);
}

TEST(Present, OverlayKeyIsTheMappedIndexNotTheColour) {
    // Map 1 -> 4 and key 4: indices 1 and 4 are see-through; 7, given colour 4's value, stays
    // (and so reads back as a 4).
    const u8 overlay[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<u32> plt = full_palette();
    plt[7] = plt[4];
    std::vector<u8> map = identity_map();
    map[1] = 4;
    u32 table[256];
    gfx::_overlay_colours(map.data(), plt.data(), 4, table);
    std::vector<u32> out(8);
    gfx::_convert(overlay, 4, 2, 4, table, out.data(), 4 * 4);
    EXPECT_EQ(texels(out, 4, 2, 4), "0.23/.564");
    EXPECT_EQ(out[7], 0xFF445566u);
}

namespace {

std::vector<u32> __frame;
int __frame_w = 0;
int __frame_h = 0;
int __frames = 0;

// The whole frame as the software renderer drew it into the window's framebuffer (reading
// through the renderer would give the viewport only, without the margins).
void read_frame(gfx::window_t* w) {
    SDL_RenderFlush(w->renderer);
    SDL_Surface* s = SDL_GetWindowSurface(w->sdl_window);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    __frame_w = s->w;
    __frame_h = s->h;
    __frame.assign(static_cast<std::size_t>(__frame_w) * __frame_h, 0);
    SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888, __frame.data(),
                      __frame_w * 4);
    ++__frames;
}

}  // namespace

TEST_F(Win, FlipShowsTheScreenAndItsOverlay) {
    logged([] { gfx::palette(PLT, 8); });
    ASSERT_TRUE(make("w", 4, 2, 1.0, "fixed", "fixed"));
    gfx::window_t* w = win("w");
    u8* px = gfx::_srfpixels(w->screen);
    for (int i = 0; i < 8; ++i) px[i] = static_cast<u8>(i);
    gfx::__before_present = read_frame;

    logged([] { gfx::flip(); });
    ASSERT_EQ(__frame_w, 4);
    ASSERT_EQ(__frame_h, 2);
    EXPECT_EQ(texels(__frame, 4, 2, 4), "0123/4567");

    // The screen map of the current record recolours at the next presentation.
    logged([] { gfx::pal(3, 5, true); });
    logged([] { gfx::flip("w"); });
    EXPECT_EQ(texels(__frame, 4, 2, 4), "0125/4567");
    logged([] { gfx::pal(); });

    // An overlay of another size is stretched over the screen; its key shows the screen.
    logged([] {
        gfx::newsrf(2, 1, "hud", -1);
        gfx::winoverlay("hud", 0);
    });
    u8* hud = gfx::_srfpixels(srf("hud"));
    hud[0] = 0;  // see-through: the left half shows the screen
    hud[1] = 6;
    logged([] { gfx::flip_all(); });
    EXPECT_EQ(texels(__frame, 4, 2, 4), "0166/4566");

    // Without the overlay the screen shows alone again.
    logged([] { gfx::winoverlay("", 0); });
    logged([] { gfx::flip(); });
    EXPECT_EQ(texels(__frame, 4, 2, 4), "0123/4567");
}

TEST_F(Win, ScreenModesPlaceTheFrame) {
    logged([] { gfx::palette(PLT, 8); });
    ASSERT_TRUE(make("w", 2, 1, 1.0, "fixed", "intscale"));
    gfx::window_t* w = win("w");
    u8* px = gfx::_srfpixels(w->screen);
    px[0] = 1;
    px[1] = 2;
    gfx::__before_present = read_frame;
    // A 6 x 9 window: intscale fits the 2 x 1 screen at 3, centred between black margins. The
    // resize reaches the renderer with the window events, as in a frame.
    logged([] {
        gfx::winlay(0, 0, 6, 9);
        input::update_input();
        gfx::scrmode("intscale", 0, 0);
        gfx::flip();
    });
    ASSERT_EQ(__frame_w, 6);
    ASSERT_EQ(__frame_h, 9);
    const std::string letterbox = "000000/000000/000000/111222/111222/111222/000000/000000/000000";
    EXPECT_EQ(texels(__frame, 6, 9, 6), letterbox);
    logged([] {
        gfx::scrmode("scale", 0, 0);
        gfx::flip();
    });
    EXPECT_EQ(texels(__frame, 6, 9, 6), letterbox);
    logged([] {
        gfx::scrmode("stretch", 0, 0);
        gfx::flip();
    });
    EXPECT_EQ(texels(__frame, 6, 9, 6), "111222/111222/111222/111222/111222/111222/111222/111222/111222");
}

TEST_F(Win, FlipAllPresentsEveryWindowWithTheCurrentScreenMap) {
    logged([] { gfx::palette(PLT, 8); });
    ASSERT_TRUE(make("a", 1, 1));
    ASSERT_TRUE(make("b", 1, 1));
    gfx::_srfpixels(win("a")->screen)[0] = 2;
    gfx::_srfpixels(win("b")->screen)[0] = 2;
    std::vector<std::string> shown;
    static std::vector<std::string>* out;
    out = &shown;
    gfx::__before_present = [](gfx::window_t* w) {
        read_frame(w);
        out->push_back(w->name + "=" + texels(__frame, 1, 1, 1));
    };
    // Record 1 maps 2 -> 6 and is current while every window is presented.
    state::newstate();
    logged([] { gfx::pal(2, 6, true); });
    logged([] { gfx::flip_all(); });
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"a=6", "b=6"}));
    state::state(0);
    state::delstate(1);

    __frames = 0;
    const auto log = logged([] { gfx::flip("c"); });
    EXPECT_TRUE(std::find(log.begin(), log.end(), "ERR Window 'c' doesn't exist.") != log.end());
    EXPECT_EQ(__frames, 0);
    // Without a current window flip() presents nothing.
    logged([] { gfx::freewindows(true); });
    logged([] { gfx::flip(); });
    EXPECT_EQ(__frames, 0);
}

// Presentation: the index-to-colour conversion on its own, and whole frames through real windows
// read back before they are shown.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "core/state.h"
#include "gfx/blit.h"
#include "gfx/palette.h"
#include "gfx/present_ref.h"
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

// The whole frame as the presentation wrote it into the window's pixels, margins included.
void read_frame(gfx::window_t* w) {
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

namespace {

// Pictures of indices 0 to 9 as text rows joined by '/'.
std::vector<u8> indices(const std::string& text, u32* w, u32* h) {
    std::vector<u8> out;
    *w = static_cast<u32>(text.find('/') == std::string::npos ? text.size() : text.find('/'));
    *h = 0;
    for (const char c : text)
        if (c == '/') ++*h;
        else out.push_back(static_cast<u8>(c - '0'));
    ++*h;
    return out;
}

struct blit_case {
    const char* what;
    const char* screen;
    std::vector<i32> cols, rows;
    const char* overlay;  // null for none; index 0 is see-through
    std::vector<i32> ov_cols, ov_rows;
    const char* expected;  // '.' for a window pixel left as it was
};

}  // namespace

// The pass itself, with colour i written as the value i so that the window reads as indices.
TEST(Present, OnePassScalesAndComposesThroughTheAxisMaps) {
    const std::vector<blit_case> cases = {
        {"whole-number scale between margins", "12/34", {-1, 0, 0, 1, 1, -1}, {-1, 0, 0, 1, 1}, nullptr, {}, {},
         "....../.1122./.1122./.3344./.3344."},
        {"scale 2, wider than one group of four", "12345", {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, {0}, nullptr, {}, {},
         "1122334455"},
        {"scale 5, wider than one group of four", "123456",
         {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5}, {0}, nullptr, {},
         {}, "111112222233333444445555566666"},
        {"uneven runs", "1234", {0, 1, 1, 3, 3, 3}, {0, 0}, nullptr, {}, {}, "122444/122444"},
        {"map entries past the picture show nothing", "12", {0, 7, 1, -5}, {0, 5}, nullptr, {}, {}, "1.2./...."},
        {"overlay of another size, index 0 see-through", "1234/5678", {0, 1, 2, 3}, {0, 1}, "06", {0, 0, 1, 1},
         {0, 0}, "1266/5666"},
        {"overlay placed as the screen, whole-number scale", "12/34", {0, 0, 1, 1}, {0, 0, 1, 1}, "05/60",
         {0, 0, 1, 1}, {0, 0, 1, 1}, "1155/1155/6644/6644"},
        {"overlay placed as the screen, uneven runs", "12/34", {0, 1, 1}, {0, 1}, "05/60", {0, 1, 1}, {0, 1},
         "155/644"},
        {"overlay rows change while the screen row stays", "12", {0, 1}, {0, 0}, "09/90", {0, 1}, {0, 1},
         "19/92"},
    };
    u32 table[256];
    u8 see_through[256] = {};
    see_through[0] = 1;
    for (u32 i = 0; i < 256; ++i) table[i] = i;
    for (const blit_case& c : cases) {
        u32 sw = 0, sh = 0, ow = 0, oh = 0;
        const std::vector<u8> screen = indices(c.screen, &sw, &sh);
        const std::vector<u8> overlay = c.overlay != nullptr ? indices(c.overlay, &ow, &oh) : std::vector<u8>();
        const gfx::blit_axes_t sa = gfx::_blit_axes(c.cols, c.rows, sw, sh);
        const gfx::blit_axes_t oa = gfx::_blit_axes(c.ov_cols, c.ov_rows, ow, oh);
        const int w = static_cast<int>(c.cols.size());
        const int h = static_cast<int>(c.rows.size());
        // One spare texel per row: the pitch is honoured and nothing past a row is written.
        std::vector<u32> out(static_cast<std::size_t>(w + 1) * h, 0xFFFFFFFFu);
        gfx::blit_layer_t sl{screen.data(), sw, &sa, table, nullptr};
        gfx::blit_layer_t ol{};
        if (c.overlay != nullptr) ol = {overlay.data(), ow, &oa, table, see_through};
        gfx::_blit(sl, ol, out.data(), (w + 1) * 4, h);
        std::string got;
        for (int y = 0; y < h; ++y) {
            if (y) got += '/';
            for (int x = 0; x < w; ++x) {
                const u32 v = out[static_cast<std::size_t>(y) * (w + 1) + x];
                got += v == 0xFFFFFFFFu ? '.' : static_cast<char>('0' + v);
            }
            EXPECT_EQ(out[static_cast<std::size_t>(y) * (w + 1) + w], 0xFFFFFFFFu) << c.what;
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

namespace {

std::vector<u32> __shown;
int __shown_w = 0;
int __shown_h = 0;
u32 __shown_format = 0;

// The window's pixels as the presentation left them, in their own format.
void keep_shown(gfx::window_t* w) {
    SDL_Surface* s = SDL_GetWindowSurface(w->sdl_window);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    ASSERT_EQ(s->format->BytesPerPixel, 4);
    __shown_w = s->w;
    __shown_h = s->h;
    __shown_format = s->format->format;
    __shown.resize(static_cast<std::size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&__shown[static_cast<std::size_t>(y) * s->w], static_cast<const u8*>(s->pixels) + y * s->pitch,
                    static_cast<std::size_t>(s->w) * 4);
}

// What SDL's renderer draws for the window into pixels of the same size and format, or a
// failure text.
std::string compare_with_renderer(const gfx::window_t* w) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, __shown_w, __shown_h, 32, __shown_format);
    if (s == nullptr) return SDL_GetError();
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    std::string out;
    {
        gfx::renderer_frame_t frame(r);
        if (!frame.draw(w)) out = "renderer frame not drawn";
        SDL_RenderFlush(r);
    }
    int wrong = 0;
    for (int y = 0; y < s->h && out.empty(); ++y)
        for (int x = 0; x < s->w; ++x) {
            const u32 want = reinterpret_cast<const u32*>(static_cast<const u8*>(s->pixels) + y * s->pitch)[x];
            const u32 got = __shown[static_cast<std::size_t>(y) * s->w + x];
            if (want != got && wrong++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) shows %08x, the renderer %08x; ", x, y, got, want);
                out = text;
            }
        }
    if (wrong > 0) out += std::to_string(wrong) + " pixels differ";
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
    return out;
}

struct mode_case {
    const char* what;
    u32 sw, sh;  // screen
    int ww, wh;  // native window
    const char* mode;
    double sx, sy;
    u32 ow, oh;  // overlay, 0 for none
};

}  // namespace

// One window is taken through every screen mode, size and overlay in turn, so a margin left
// over from the placement before would show as well.
TEST_F(Win, OnePassShowsWhatTheRendererShows) {
    std::vector<u32> colours(256);
    for (u32 i = 0; i < 256; ++i) colours[i] = 0xFF000000u | (i << 16) | ((255 - i) << 8) | ((i * 37) & 0xFF);
    logged([&] {
        gfx::palette(colours.data(), 256);
        gfx::pal(3, 5, true);
        gfx::newsrf(1, 1, "hud", -1);
    });
    ASSERT_TRUE(make("w", 40, 30, 3.0, "resize", "intscale"));
    gfx::window_t* w = win("w");
    gfx::__before_present = keep_shown;
    const std::vector<mode_case> cases = {
        {"intscale with margins", 40, 30, 130, 100, "intscale", 0, 0, 0, 0},
        {"intscale in a window smaller than the screen", 40, 30, 30, 20, "intscale", 0, 0, 0, 0},
        {"scale at 2.5", 40, 30, 100, 100, "scale", 0, 0, 0, 0},
        {"scale with side bars", 40, 30, 150, 70, "scale", 0, 0, 0, 0},
        {"stretch", 40, 30, 97, 61, "stretch", 0, 0, 0, 0},
        {"stretch down", 40, 30, 23, 17, "stretch", 0, 0, 0, 0},
        {"fixed 2.5 by 1.5", 40, 30, 110, 50, "fixed", 2.5, 1.5, 0, 0},
        {"fixed 0.7 by 3.3", 40, 30, 33, 101, "fixed", 0.7, 3.3, 0, 0},
        {"fixed with factors of 0", 40, 30, 50, 40, "fixed", 0, 0, 0, 0},
        {"fixed with factors that are not numbers", 40, 30, 50, 40, "fixed", NAN, NAN, 0, 0},
        {"resize rule", 41, 29, 82, 58, "resize", 2, 2, 0, 0},
        {"intscale, smaller overlay", 40, 30, 130, 100, "intscale", 0, 0, 17, 9},
        {"scale, larger overlay", 40, 30, 101, 77, "scale", 0, 0, 80, 61},
        {"stretch, overlay of the screen's size", 40, 30, 97, 61, "stretch", 0, 0, 40, 30},
        {"fixed 1.7, tall overlay", 40, 30, 90, 90, "fixed", 1.7, 1.7, 3, 50},
        {"256 x 192 at 3 with an overlay", 256, 192, 768, 576, "intscale", 0, 0, 256, 192},
        {"scale 2.9, screen of odd sides", 37, 23, 111, 80, "scale", 0, 0, 0, 0},
    };
    for (const mode_case& c : cases) {
        logged([&] {
            gfx::scrmode(c.mode, c.sx, c.sy);
            gfx::scrsize(c.sw, c.sh);
            gfx::winlay(0, 0, c.ww, c.wh);
            input::update_input();
            if (c.ow > 0) {
                gfx::winoverlay("", 0);
                gfx::delsrf("hud");
                gfx::newsrf(c.ow, c.oh, "hud", -1);
                gfx::winoverlay("hud", 1);
            } else {
                gfx::winoverlay("", 0);
            }
        });
        ASSERT_EQ(w->screen->w, c.sw) << c.what;
        ASSERT_EQ(w->screen->h, c.sh) << c.what;
        u8* px = gfx::_srfpixels(w->screen);
        for (u32 i = 0; i < c.sw * c.sh; ++i) px[i] = static_cast<u8>(i * 7 + i / c.sw * 3);
        if (c.ow > 0) {
            // Index 1 and index 5 through the map: see-through in stripes.
            u8* hud = gfx::_srfpixels(srf("hud"));
            for (u32 i = 0; i < c.ow * c.oh; ++i) hud[i] = static_cast<u8>(i % 3 == 0 ? 1 : i * 11 + 1);
        }
        logged([] { gfx::flip(); });
        int ww = 0, wh = 0;
        native_size(w, &ww, &wh);
        ASSERT_EQ(__shown_w, ww) << c.what;
        ASSERT_EQ(__shown_h, wh) << c.what;
        EXPECT_EQ(compare_with_renderer(w), "") << c.what;
        // A second frame with other indices, placed as before: the margins stay as they were.
        for (u32 i = 0; i < c.sw * c.sh; ++i) px[i] = static_cast<u8>(255 - i);
        logged([] { gfx::flip(); });
        EXPECT_EQ(compare_with_renderer(w), "") << c.what << ", second frame";
    }
    // Fullscreen: the window's pixels take the size of the display.
    logged([] {
        gfx::winmode("fullscreen");
        input::update_input();
        gfx::scrmode("intscale", 0, 0);
        gfx::flip();
    });
    EXPECT_EQ(compare_with_renderer(w), "") << "fullscreen";
}

// A window without pixels of its own to write (re-made for OpenGL, with no shader) reports the
// failure as a lock failure and shows nothing; made plain again, it is presented as before.
TEST_F(Win, WindowWithoutItsPixelsReportsTheFailure) {
    logged([] { gfx::palette(PLT, 8); });
    ASSERT_TRUE(make("w", 2, 1, 1.0, "fixed", "fixed"));
    gfx::_srfpixels(win("w")->screen)[1] = 3;
    __frames = 0;
    gfx::__before_present = read_frame;
    logged([] { gfx::_remake_window(SDL_WINDOW_OPENGL, false); });
    const auto log = logged([] { gfx::flip(); });
    EXPECT_TRUE(std::find(log.begin(), log.end(), "ERR Could not lock SDL texture for writing.") != log.end());
    EXPECT_EQ(__frames, 0);
    logged([] {
        gfx::_remake_window(SDL_WINDOW_OPENGL, true);
        gfx::flip();
    });
    EXPECT_EQ(__frames, 1);
    EXPECT_EQ(texels(__frame, 2, 1, 2), "03");
}

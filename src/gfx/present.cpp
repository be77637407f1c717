#include "gfx/present.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/state.h"
#include "gfx/blit.h"
#include "gfx/palette.h"
#include "gfx/present_ref.h"
#include "gfx/sdl_ptr.h"
#include "gfx/shader.h"
#include "gfx/surface.h"
#include "gfx/window.h"
#include "core/debug.h"

namespace bramo::gfx {

void (*__before_present)(window_t* win) = nullptr;

void _screen_colours(const u8* screen_map, const u32* palette, u32* table) {
    for (int i = 0; i < 256; ++i) table[i] = palette[screen_map[i]];
}

void _overlay_colours(const u8* screen_map, const u32* palette, u8 key, u32* table) {
    // The key is compared on the mapped index, not on the colour: another index of the same
    // colour stays opaque.
    for (int i = 0; i < 256; ++i) {
        const u8 m = screen_map[i];
        table[i] = m == key ? palette[m] & 0x00FFFFFFu : palette[m];
    }
}

void _convert(const u8* src, u32 w, u32 h, u32 src_stride, const u32* table, void* dst, i32 dst_pitch) {
    // The screen map and the palette are folded into one table per call, so each pixel is one
    // lookup and one store.
    for (u32 y = 0; y < h; ++y) {
        const u8* s = src + static_cast<std::size_t>(y) * src_stride;
        u32* d = reinterpret_cast<u32*>(static_cast<u8*>(dst) + static_cast<std::ptrdiff_t>(y) * dst_pitch);
        u32 x = 0;
        for (; x + 8 <= w; x += 8) {
            d[x + 0] = table[s[x + 0]];
            d[x + 1] = table[s[x + 1]];
            d[x + 2] = table[s[x + 2]];
            d[x + 3] = table[s[x + 3]];
            d[x + 4] = table[s[x + 4]];
            d[x + 5] = table[s[x + 5]];
            d[x + 6] = table[s[x + 6]];
            d[x + 7] = table[s[x + 7]];
        }
        for (; x < w; ++x) d[x] = table[s[x]];
    }
}

// What a placement depends on: the window's pixels, the pictures' sizes and the screen mode.
struct place_key_t {
    i32 out_w = 0, out_h = 0;
    u32 format = 0;
    u32 sw = 0, sh = 0, ow = 0, oh = 0;
    i32 scrmode = -1;
    double sx = 0, sy = 0;
};

// What the one-pass presentation worked out for a window: the placement of the screen and the
// overlay in the window's pixels, and what it was worked out for.
struct present_cache_t {
    place_key_t key;
    blit_axes_t screen, overlay;
    i32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the window pixels that the pictures cover
};

namespace {

// The window pixels that the fast pass writes: 32 bits with 8 bits per colour.
bool fast_format(const SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 && s->pitch % 4 == 0;
}

// Where SDL's renderer shows each column and row of a picture of pw x ph in win's screen mode
// (the screen, or the overlay drawn over it): a software renderer over the window's pixels
// draws one picture row whose texels name their column, then one picture column whose texels
// name their row, and both are read back. The scaling rules stay exactly those of the renderer.
bool probe(SDL_Renderer* r, SDL_Surface* out, u32 pw, u32 ph, bool blend, std::vector<i32>& cols,
           std::vector<i32>& rows) {
    cols.assign(static_cast<std::size_t>(out->w), -1);
    rows.assign(static_cast<std::size_t>(out->h), -1);
    for (int pass = 0; pass < 2; ++pass) {
        const bool across = pass == 0;
        const u32 n = across ? pw : ph;
        texture_ptr t(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                        static_cast<int>(across ? pw : 1), static_cast<int>(across ? 1 : ph)));
        if (!t) return false;
        SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeNearest);
        if (blend) SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
        std::vector<u32> texels(n);
        for (u32 i = 0; i < n; ++i) texels[i] = 0xFF000000u | (i + 1);
        if (SDL_UpdateTexture(t.get(), nullptr, texels.data(), static_cast<int>(across ? n * 4 : 4)) != 0)
            return false;
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, t.get(), nullptr, nullptr);
        SDL_RenderFlush(r);
        // Every covered row (column) shows the same thing: read the first one that shows any.
        const SDL_PixelFormat* f = out->format;  // 8 bits per colour: see fast_format
        const auto at = [&](int x, int y) {
            const u32 v = *reinterpret_cast<const u32*>(static_cast<const u8*>(out->pixels) +
                                                       static_cast<std::ptrdiff_t>(y) * out->pitch + x * 4);
            const u32 rgb = (((v & f->Rmask) >> f->Rshift) << 16) | (((v & f->Gmask) >> f->Gshift) << 8) |
                            ((v & f->Bmask) >> f->Bshift);
            return static_cast<i32>(rgb) - 1;
        };
        const int lines = across ? out->h : out->w;
        const int len = across ? out->w : out->h;
        for (int l = 0; l < lines; ++l) {
            bool any = false;
            for (int i = 0; i < len && !any; ++i) any = (across ? at(i, l) : at(l, i)) >= 0;
            if (!any) continue;
            std::vector<i32>& m = across ? cols : rows;
            for (int i = 0; i < len; ++i) m[static_cast<std::size_t>(i)] = across ? at(i, l) : at(l, i);
            break;
        }
    }
    return true;
}

// Works out the placement for the window's current pixels and screen mode into c; the window's
// pixels are left to be cleared.
bool place(window_t* win, SDL_Surface* out, present_cache_t& c) {
    renderer_ptr r(SDL_CreateSoftwareRenderer(out));
    if (!r) return false;
    _renderer_scrmode(r.get(), win);
    std::vector<i32> cols, rows;
    if (!probe(r.get(), out, win->screen->w, win->screen->h, false, cols, rows)) return false;
    c.screen = _blit_axes(cols, rows, win->screen->w, win->screen->h);
    c.overlay = {};
    if (win->overlay != nullptr) {
        if (!probe(r.get(), out, win->overlay->w, win->overlay->h, true, cols, rows)) return false;
        c.overlay = _blit_axes(cols, rows, win->overlay->w, win->overlay->h);
    }
    c.x0 = c.key.out_w;
    c.y0 = c.key.out_h;
    for (const blit_axes_t* a : {&c.screen, &c.overlay}) {
        if (a->runs.empty()) continue;
        c.x0 = std::min(c.x0, a->x0);
        c.x1 = std::max(c.x1, a->x1);
        for (std::size_t y = 0; y < a->rows.size(); ++y)
            if (a->rows[y] >= 0) {
                c.y0 = std::min(c.y0, static_cast<i32>(y));
                c.y1 = std::max(c.y1, static_cast<i32>(y) + 1);
            }
    }
    return true;
}

// Factors compare equal when both are NaN too: "fixed" keeps whatever factors it was given, and a
// NaN must not make every frame work the placement out again.
bool same_factor(double a, double b) { return a == b || (a != a && b != b); }

place_key_t key_of(const window_t* win, const SDL_Surface* out) {
    place_key_t k;
    k.out_w = out->w;
    k.out_h = out->h;
    k.format = out->format->format;
    k.sw = win->screen->w;
    k.sh = win->screen->h;
    k.ow = win->overlay != nullptr ? win->overlay->w : 0;
    k.oh = win->overlay != nullptr ? win->overlay->h : 0;
    k.scrmode = win->scrmode;
    k.sx = win->scale_x;
    k.sy = win->scale_y;
    return k;
}

bool same_key(const place_key_t& a, const place_key_t& b) {
    return a.out_w == b.out_w && a.out_h == b.out_h && a.format == b.format && a.sw == b.sw && a.sh == b.sh &&
           a.ow == b.ow && a.oh == b.oh && a.scrmode == b.scrmode && same_factor(a.sx, b.sx) && same_factor(a.sy, b.sy);
}

// Pixels of another layout than 32 bits with 8 bits per colour (deep or shallow X visuals) are
// drawn by SDL's renderer straight into the window's pixels.
bool draw_with_renderer(const window_t* win, SDL_Surface* out) {
    renderer_ptr r(SDL_CreateSoftwareRenderer(out));
    if (!r) return false;
    renderer_frame_t frame(r.get());
    const bool ok = frame.draw(win);
    SDL_RenderFlush(r.get());
    return ok;
}

}  // namespace

void _flip(window_t* win) {
    if (win->shader != nullptr) {
        _shader_flip(win);
        return;
    }
    // A window made for OpenGL has no pixels of its own to write: with no shader there is
    // nothing to present it with.
    SDL_Surface* out = (SDL_GetWindowFlags(win->sdl_window) & SDL_WINDOW_OPENGL) == 0 && win->screen != nullptr
                           ? SDL_GetWindowSurface(win->sdl_window)
                           : nullptr;
    if (out == nullptr || (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0)) {
        debug::r_log("Could not lock SDL texture for writing.");
        return;
    }
    bool whole = true;
    if (!fast_format(out)) {
        if (!draw_with_renderer(win, out)) debug::r_log("Could not lock SDL texture for writing.");
    } else {
        if (!win->present) win->present = std::make_shared<present_cache_t>();
        present_cache_t& c = *win->present;
        const place_key_t key = key_of(win, out);
        whole = out->userdata != &c || !same_key(c.key, key);
        if (whole) {
            // The placement is worked out again and the margins cleared only when the window's
            // pixels, the screen mode or a picture's size changed.
            c = present_cache_t{};
            c.key = key;
            if (!place(win, out, c)) c.screen = c.overlay = {};
            SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
            out->userdata = &c;
        }
        const u8* map = __state->screen_map;
        u32 table[256];
        u8 see_through[256];
        for (int i = 0; i < 256; ++i) {
            const u32 v = __plt[map[i]];
            table[i] = SDL_MapRGB(out->format, static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v));
            see_through[i] = win->overlay != nullptr && map[i] == win->overlay_key;
        }
        blit_layer_t screen{_srfpixels(win->screen), win->screen->w, &c.screen, table, nullptr};
        blit_layer_t overlay{};
        if (win->overlay != nullptr && c.key.ow > 0 && c.key.oh > 0)
            overlay = {_srfpixels(win->overlay), win->overlay->w, &c.overlay, table, see_through};
        if (screen.pixels != nullptr) _blit(screen, overlay, out->pixels, out->pitch, out->h);
    }
    if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    if (__before_present != nullptr) __before_present(win);
    const present_cache_t* c = win->present.get();
    if (whole || c == nullptr || c->x1 <= c->x0 || c->y1 <= c->y0) {
        SDL_UpdateWindowSurface(win->sdl_window);
    } else {
        // The margins are as they were shown: only the picture goes to the display.
        const SDL_Rect r{c->x0, c->y0, c->x1 - c->x0, c->y1 - c->y0};
        SDL_UpdateWindowSurfaceRects(win->sdl_window, &r, 1);
    }
}

void flip() {
    if (window_t* win = _current_window()) _flip(win);
}

void flip(const std::string& name) {
    const auto it = __windows.find(name);
    if (it == __windows.end()) {
        debug::r_log("Window '" + name + "' doesn't exist.");
        return;
    }
    _flip(it->second);
}

void flip_all() {
    for (const auto& [name, win] : __windows) _flip(win);
}

}  // namespace bramo::gfx

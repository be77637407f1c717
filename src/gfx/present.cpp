#include "gfx/present.h"

#include <SDL.h>

#include <algorithm>

#include "core/state.h"
#include "gfx/palette.h"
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

namespace {

// Converts a surface into a streaming texture; false when the texture cannot be locked. Only
// the part that both share is written, so a texture of another size is never overrun.
bool upload(const surface_t* s, SDL_Texture* texture, const u32* table) {
    if (texture == nullptr) return false;
    int tw = 0;
    int th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) return false;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    const u8* src = s != nullptr ? _srfpixels(s) : nullptr;
    if (src != nullptr) {
        const u32 w = std::min<u32>(s->w, static_cast<u32>(tw));
        const u32 h = std::min<u32>(s->h, static_cast<u32>(th));
        _convert(src, w, h, s->w, table, pixels, pitch);
    }
    SDL_UnlockTexture(texture);
    return true;
}

}  // namespace

void _flip(window_t* win) {
    if (win->shader != nullptr) {
        _shader_flip(win);
        return;
    }
    const u8* map = __state->screen_map;
    u32 table[256];
    _screen_colours(map, __plt, table);
    if (!upload(win->screen, win->screen_texture, table)) {
        debug::r_log("Could not lock SDL texture for writing.");
    } else if (win->overlay != nullptr) {
        _overlay_colours(map, __plt, win->overlay_key, table);
        upload(win->overlay, win->overlay_texture, table);  // a failed lock shows the last contents
    }
    SDL_Renderer* r = win->renderer;
    if (r == nullptr) return;
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, win->screen_texture, nullptr, nullptr);
    if (win->overlay != nullptr && win->overlay_texture != nullptr)
        SDL_RenderCopy(r, win->overlay_texture, nullptr, nullptr);
    if (__before_present != nullptr) __before_present(win);
    SDL_RenderPresent(r);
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

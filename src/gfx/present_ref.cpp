/*
 * Draws a window through an SDL renderer. It sets the renderer's scaling for the window's screen
 * mode and turns the screen and overlay indices into ARGB texels through the screen map and the
 * palette. It then copies the screen and the blended overlay over a black clear. renderer_frame_t
 * keeps one streaming texture per picture, reused while sizes hold. It also keeps the last applied
 * mode, so scaling is set again only when the mode, the factors or the screen size change.
 */
#include "gfx/present_ref.h"

#include <SDL.h>

#include <algorithm>

#include "core/state.h"
#include "gfx/palette.h"
#include "gfx/present.h"
#include "gfx/sdl_ptr.h"
#include "gfx/surface.h"

namespace bramo::gfx {

namespace {

// A render scale SDL can divide by: the stored factors of "fixed" may be 0, negative or NaN.
float render_scale(double v) {
    // The negated test also catches NaN, which fails every comparison; factors end up between
    // 1/1024 and 1024.
    if (!(v >= 1.0 / 1024)) return 1.0f / 1024;
    return static_cast<float>(std::min(v, 1024.0));
}

// A texture of w x h kept in *t: re-made when its size differs; false when it cannot be made.
bool sized_texture(SDL_Renderer* r, SDL_Texture*& t, u32 w, u32 h, bool blend) {
    int tw = 0;
    int th = 0;
    // A failed query counts as a size mismatch and the texture is made again.
    if (t != nullptr && SDL_QueryTexture(t, nullptr, nullptr, &tw, &th) == 0 && static_cast<u32>(tw) == w &&
        static_cast<u32>(th) == h)
        return true;
    _destroy(t);
    t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, static_cast<int>(w),
                          static_cast<int>(h));
    // t stays null on failure, so the next call tries again.
    if (t == nullptr) return false;
    // Nearest sampling: the pictures are stretched without smoothing.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    if (blend) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return true;
}

bool upload(const surface_t* s, SDL_Texture* t, const u32* table) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return false;
    // Surface rows are packed, so the source stride is the width. A surface without pixels leaves
    // the texture unwritten but still succeeds.
    if (const u8* src = _srfpixels(s)) _convert(src, s->w, s->h, s->w, table, pixels, pitch);
    SDL_UnlockTexture(t);
    return true;
}

}  // namespace

// Each mode sets integer scale, logical size and scale together, so nothing carries over from the
// mode before.
void _renderer_scrmode(SDL_Renderer* r, const window_t* win) {
    const int sw = win->screen != nullptr ? static_cast<int>(win->screen->w) : 0;
    const int sh = win->screen != nullptr ? static_cast<int>(win->screen->h) : 0;
    switch (win->scrmode) {
        case 2:
            SDL_RenderSetScale(r, 1.0f, 1.0f);
            SDL_RenderSetIntegerScale(r, SDL_TRUE);
            SDL_RenderSetLogicalSize(r, sw, sh);
            break;
        case 3:
            SDL_RenderSetScale(r, 1.0f, 1.0f);
            SDL_RenderSetIntegerScale(r, SDL_FALSE);
            SDL_RenderSetLogicalSize(r, sw, sh);
            break;
        case 1:
            SDL_RenderSetScale(r, 1.0f, 1.0f);
            SDL_RenderSetLogicalSize(r, 0, 0);
            SDL_RenderSetIntegerScale(r, SDL_FALSE);
            break;
        default:
            SDL_RenderSetIntegerScale(r, SDL_FALSE);
            SDL_RenderSetLogicalSize(r, 0, 0);
            SDL_RenderSetScale(r, render_scale(win->scale_x), render_scale(win->scale_y));
            break;
    }
}

renderer_frame_t::~renderer_frame_t() {
    _destroy(screen_);
    _destroy(overlay_);
}

bool renderer_frame_t::draw(const window_t* win) {
    if (win->screen == nullptr) return false;
    if (!sized_texture(r_, screen_, win->screen->w, win->screen->h, false)) return false;
    if (win->overlay != nullptr && !sized_texture(r_, overlay_, win->overlay->w, win->overlay->h, true))
        return false;
    SDL_SetRenderTarget(r_, nullptr);
    // A NaN factor never equals itself, so such a window has its mode applied again every frame.
    if (mode_ != win->scrmode || sx_ != win->scale_x || sy_ != win->scale_y || sw_ != win->screen->w ||
        sh_ != win->screen->h) {
        _renderer_scrmode(r_, win);
        mode_ = win->scrmode;
        sx_ = win->scale_x;
        sy_ = win->scale_y;
        sw_ = win->screen->w;
        sh_ = win->screen->h;
    }
    const u8* map = __state->screen_map;
    u32 table[256];
    // The single table is refilled for the overlay, so the screen must be uploaded before it.
    _screen_colours(map, __plt, table);
    if (!upload(win->screen, screen_, table)) return false;
    if (win->overlay != nullptr) {
        _overlay_colours(map, __plt, win->overlay_key, table);
        if (!upload(win->overlay, overlay_, table)) return false;
    }
    // The clear gives the margins outside the scaled picture black.
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    SDL_RenderCopy(r_, screen_, nullptr, nullptr);
    // Drawn last with blending, so texels of the see-through index, which have alpha 0, leave the
    // screen visible.
    if (win->overlay != nullptr) SDL_RenderCopy(r_, overlay_, nullptr, nullptr);
    return true;
}

}  // namespace bramo::gfx

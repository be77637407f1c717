#pragma once
// Presentation through SDL's renderer, as renderer-path windows were shown before the one-pass
// presentation: the screen mode becomes the renderer's logical size, integer scaling and scale,
// and the screen and overlay are drawn as textures. The one-pass presentation asks it where the
// picture lands; tests compare the two pixel for pixel, and the benchmarks measure one by the other.
#include "core/types.h"
#include "gfx/types.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace bramo::gfx {

// Sets the renderer's logical size, integer scaling and scale for win's screen mode.
void _renderer_scrmode(SDL_Renderer* r, const window_t* win);

// The renderer presentation of windows onto one renderer (not owned), with its textures kept
// from frame to frame and re-made when a picture changes size.
class renderer_frame_t {
public:
    explicit renderer_frame_t(SDL_Renderer* r) : r_(r) {}
    ~renderer_frame_t();
    renderer_frame_t(const renderer_frame_t&) = delete;
    renderer_frame_t& operator=(const renderer_frame_t&) = delete;

    // Draws win's frame (clear, screen, overlay) with the colours of the current drawing-state
    // record, without presenting it; false when a texture cannot be made or locked.
    bool draw(const window_t* win);

private:
    SDL_Renderer* r_;
    SDL_Texture* screen_ = nullptr;
    SDL_Texture* overlay_ = nullptr;
    // The screen mode last applied, so that it is set once, as a window's renderer had it.
    i32 mode_ = -1;
    double sx_ = 0, sy_ = 0;
    u32 sw_ = 0, sh_ = 0;
};

}  // namespace bramo::gfx

#pragma once
// Owning pointers for SDL objects, so that a report unwinding into a script (or an early return)
// destroys what was half made.
#include <SDL.h>

#include <memory>

#include "platform/window_shape.h"
#include "platform/window_system.h"

namespace bramo::gfx {

struct _sdl_deleter {
    void operator()(SDL_Window* w) const {
        platform::forget_window_shape(w);
        platform::destroy_window(w);
    }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using window_ptr = std::unique_ptr<SDL_Window, _sdl_deleter>;
using renderer_ptr = std::unique_ptr<SDL_Renderer, _sdl_deleter>;
using texture_ptr = std::unique_ptr<SDL_Texture, _sdl_deleter>;

// Destroys what the pointer names (when it is not null) and leaves it null, so that a record
// never keeps the address of a destroyed object.
template <typename T>
void _destroy(T*& p) {
    if (p != nullptr) _sdl_deleter{}(p);
    p = nullptr;
}

}  // namespace bramo::gfx

// Mouse settings: relative mode, global mode, cursor visibility and moving the pointer.
#include <SDL.h>

#include "core/checked.h"
#include "gfx/window.h"
#include "input/input.h"

namespace bramo::input {

void mouse_lock(bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }

bool mouse_lock() { return SDL_GetRelativeMouseMode() != SDL_FALSE; }

void mouse_global(bool on) { __mouse_global = on; }

bool mouse_global() { return __mouse_global; }

void mouse_show(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

bool mouse_show() { return SDL_ShowCursor(SDL_QUERY) > 0; }

void mouse_setpos(int x, int y) {
    if (!__mouse_global && !gfx::winfocus()) return;
    // Without a window there is no screen to place the pointer on.
    if (gfx::_current_window() == nullptr) return;
    i32 x0 = 0;
    i32 y0 = 0;
    double sx = 0.0;
    double sy = 0.0;
    gfx::_screen_pos(&x0, &y0, &sx, &sy);
    const i32 ix = checked::to_i32(x * sx);
    const i32 iy = checked::to_i32(y * sy);
    const i32 gx = checked::to_i32(static_cast<double>(x0) + ix);
    const i32 gy = checked::to_i32(static_cast<double>(y0) + iy);
    if (SDL_WarpMouseGlobal(gx, gy) != 0) SDL_WarpMouseInWindow(gfx::_get_sdl_win(), ix, iy);
}

}  // namespace bramo::input

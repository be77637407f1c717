#pragma once
// Graphics records shared with the rest of the engine: the drawing-state records point at them,
// and repointing a record reads a window's screen and a surface's size. Graphics owns these
// records and adds its fields here; other areas read only what they need.
#include <memory>
#include <string>

#include "core/memory.h"
#include "core/types.h"

struct SDL_Window;

namespace bramo::gfx {

struct font_t;
struct shader_t;
struct present_cache_t;

// A named image of one-byte palette indices, row by row with a stride of w, held in the memory
// request name + "_srf". Every access dereferences pixels anew: the chunk's buffer may move.
struct surface_t {
    std::string name;
    u32 w = 0;
    u32 h = 0;
    memory::handle_t pixels = nullptr;
    std::string chunk;  // chunk that was current at creation; the request lives there
    i32 addr = 0;       // start of the request: the virtual address of pixel (0, 0)
    bool prot = false;  // set while the surface is a window's overlay; delsrf refuses it
};

// Window mode given at creation.
enum class winmode_e : i32 { resize = 1, fullscreen = 2, borderless = 3, fixed = 4 };

// A number for a new window, never handed out before: unlike a deleted window's address, which
// the next window may get, it tells a window from a later one of the same name.
u64 _new_window_id();

// One window with its screen surface (name + "_screen", never in the surface registry).
struct window_t {
    std::string name;
    u64 id = _new_window_id();
    SDL_Window* sdl_window = nullptr;
    winmode_e winmode = winmode_e::fixed;
    surface_t* screen = nullptr;
    surface_t* overlay = nullptr;  // belongs to the surface registry
    u8 overlay_key = 0;
    bool keep = false;  // survives a graphics reset
    double scale_x = 1.0, scale_y = 1.0;
    i32 windowed_w = 0, windowed_h = 0;
    i32 scrmode = 0;       // 0 not set, 1 stretch, 2 intscale, 3 scale, 4 fixed, 5 resize
    i32 transparent = -1;  // colour-key palette index, -1 for none
    void (*on_close)(const std::string& name) = nullptr;
    shader_t* shader = nullptr;  // null on the renderer path
    // Where the presentation last put the picture in the window's pixels (see present.cpp).
    std::shared_ptr<present_cache_t> present;
};

// The 1x1 surface that a record without a window draws on: byte 0 of the reserved chunk.
// Graphics start-up makes it and shutdown destroys it; null outside that span.
extern surface_t* __placeholder;

}  // namespace bramo::gfx

#include "gfx/gfx.h"

#include <algorithm>

#include "core/debug.h"
#include "core/memory.h"
#include "core/state.h"
#include "platform/window_system.h"

namespace bramo::gfx {

bool __init = false;

namespace {

// Deletes every registered surface that delsrf may delete, first entry first. A protected
// surface (the overlay of a window that lives on) stays registered with its window, so the
// sweep skips it instead of taking it again and again.
void delete_surfaces() {
    for (;;) {
        const auto it = std::find_if(__surfaces.begin(), __surfaces.end(), [](const auto& e) { return !e.second->prot; });
        if (it == __surfaces.end()) return;
        delsrf(std::string(it->first));  // a copy: delsrf erases the key it is given
    }
}

}  // namespace

void init_gfx() {
    if (__init) return;
    // A request the X server refuses is a warning, not the end of the program.
    platform::guard_window_system(debug::w_log);
    freewindows(true);
    __surfaces.clear();
    init_text();
    palette(__default_palette);

    // The placeholder's one pixel is byte 0 of the current chunk (the reserved one at start-up);
    // it has no request of its own.
    auto* p = new surface_t;
    p->name = "pixel";
    p->w = 1;
    p->h = 1;
    p->pixels = memory::chkstrt();
    p->chunk = memory::chkinfo(nullptr, nullptr, nullptr);
    p->addr = 0;
    __placeholder = p;

    if (state::state_t* s = __state) {
        target();
        _reset_maps(*s);
        camera();
        fillp(0, false);
        sfillp();
    }
    _init_shader();
    __init = true;
    debug::log("GFX system initialized.");
}

void reset_gfx() {
    freefonts(false);
    freewindows(false);
    delete_surfaces();
    if (state::state_t* s = __state) {
        _whole_clip();
        camera();
        _reset_maps(*s);
    }
}

void shutdown_gfx() {
    freewindows(true);
    // No window is left to show an overlay, so nothing needs protecting any more.
    for (auto& [name, s] : __surfaces) s->prot = false;
    delete_surfaces();
    // Records still drawing on the placeholder are left without a target (and an empty clip).
    surface_t* p = __placeholder;
    __placeholder = nullptr;
    state::reset_target(p);
    delete p;
    shutdown_text();
    __init = false;
    debug::log("GFX system shut down.");
}

}  // namespace bramo::gfx

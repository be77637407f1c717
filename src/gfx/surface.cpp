/*
 * Keeps the registry of named surfaces, whose pixels live in requests of the virtual memory, and
 * the current record's draw target. Creation checks the size, places the request, builds the
 * record and only then registers it under its name. Replacing or deleting a surface releases its
 * request and repoints every record that used it before the record is destroyed. The protected
 * flag stops both, and switching target always resets the clip to the whole new surface. The
 * queries write only the outputs that are not null.
 */
#include "gfx/surface.h"

#include <limits>

#include "core/checked.h"
#include "core/debug.h"
#include "core/memory.h"
#include "core/state.h"
#include "gfx/drawstate.h"

namespace bramo::gfx {

std::unordered_map<std::string, surface_t*> __surfaces;
u8* __targ = nullptr;
u32 __targw = 0;
u8* __sprs = nullptr;
u32 __sprsw = 0;

std::string _newsrfname() {
    // The loop always ends, since the registry is finite and some number from 1 up is free.
    for (u64 k = 1;; ++k) {
        std::string name = std::to_string(k);
        if (__surfaces.count(name) == 0) return name;
    }
}

surface_t* _newsrf_t(u32 w, u32 h, const std::string& name, i32* addr) {
    if (name.empty()) {
        debug::r_log("Cannot create a surface with an empty name.");
        return nullptr;
    }
    // The pixel count must fit the request's 32-bit size, and each side the signed 32-bit
    // coordinates that clips and drawing use.
    constexpr u32 side_max = static_cast<u32>(std::numeric_limits<i32>::max());
    // The product must stay within u32: 65536 x 65535 = 4294901760 passes, while 65536 x 65536 =
    // 4294967296 yields no size and is refused.
    const auto size = checked::mul(w, h, std::numeric_limits<u32>::max());
    if (!size || w > side_max || h > side_max) {
        debug::r_log("Could not create surface '" + name + "': " + std::to_string(w) + " x " + std::to_string(h) +
                     " pixels is too big.");
        return nullptr;
    }
    u32 start = 0;
    const memory::handle_t handle = memory::reqchk_at(*addr, static_cast<u32>(*size), name + "_srf", &start);
    // *addr changes only when the request succeeds; the caller then finds the chosen start there,
    // which the text reader uses to write the pixels.
    if (handle) *addr = static_cast<i32>(start);
    if (handle == nullptr) {
        debug::r_log("Could not create surface '" + name + "': memory req failed.");
        return nullptr;
    }
    auto* s = new surface_t;
    s->name = name;
    s->w = w;
    s->h = h;
    s->pixels = handle;
    s->chunk = memory::chkinfo(nullptr, nullptr, nullptr);
    s->addr = *addr;
    s->prot = false;
    return s;
}

void _delsrf_t(surface_t* s) {
    if (s == nullptr) return;
    // Released by handle, not by name: a surface named like a window's screen shares its request
    // name with that screen, whose request must stay.
    memory::unreq(s->pixels);
    // Records still pointing at s must be repointed before the delete below, or they would keep a
    // dangling target or sheet.
    state::reset_target(s);
    state::reset_spritesheet(s);
    delete s;
}

u8* _srfpixels(const surface_t* s) { return s && s->pixels ? *s->pixels : nullptr; }

bool _newsrf(u32 w, u32 h, const std::string& name, i32* addr) {
    surface_t* s = _newsrf_t(w, h, name, addr);
    if (s == nullptr) return false;
    // Assignment overwrites without freeing, so a name already in use must first be cleared by
    // _replace_srf; the unnamed newsrf avoids this by taking an unused name.
    __surfaces[name] = s;
    debug::log("Created the " + std::to_string(w) + " x " + std::to_string(h) + " surface '" + name + "'.");
    return true;
}

bool _replace_srf(const std::string& name) {
    const auto it = __surfaces.find(name);
    // An unknown name leaves nothing to clear, so creation may go ahead.
    if (it == __surfaces.end()) return true;
    // A window still shows its overlay at every presentation: it must not be freed under it.
    if (it->second->prot) {
        debug::w_log("Cannot replace protected surface '" + name + "'.");
        return false;
    }
    debug::w_log("Surface '" + name + "' already exists, deleting it.");
    surface_t* old = it->second;
    __surfaces.erase(it);
    _delsrf_t(old);
    return true;
}

std::string newsrf(u32 w, u32 h, const std::string& name, i32 addr) {
    if (!_replace_srf(name)) return "";
    return _newsrf(w, h, name, &addr) ? name : "";
}

std::string newsrf(u32 w, u32 h, i32 addr) {
    // A fresh name cannot clash, so no replacement step is needed.
    const std::string name = _newsrfname();
    return _newsrf(w, h, name, &addr) ? name : "";
}

void delsrf(const std::string& name) {
    const auto it = __surfaces.find(name);
    if (it == __surfaces.end()) {
        debug::w_log("Could not delete inexistant surface '" + name + "'.");
        return;
    }
    if (it->second->prot) {
        debug::w_log("Cannot delete protected surface '" + name + "'.");
        return;
    }
    surface_t* s = it->second;
    __surfaces.erase(it);
    _delsrf_t(s);
    debug::log("Deleted surface '" + name + "'.");
}

void _protect_srf(const std::string& name, bool on) {
    const auto it = __surfaces.find(name);
    if (it != __surfaces.end()) it->second->prot = on;
}

void target() {
    if (__state == nullptr) return;
    const window_t* win = __state->window;
    // The placeholder is used both without a window and with a window that has no screen.
    __state->target = win && win->screen ? win->screen : __placeholder;
    // The old clip may lie outside the new target, so the clip is reset to the whole new target.
    _whole_clip();
}

void target(const std::string& name) {
    const auto it = __surfaces.find(name);
    if (it == __surfaces.end()) {
        debug::r_log("Cannot target inexistant surface '" + name + "'.");
        return;
    }
    // An unknown name is logged even when there is no record, so the warning does not depend on
    // state.
    if (__state == nullptr) return;
    __state->target = it->second;
    _whole_clip();
}

bool _is_target_window() {
    return __state && __state->window && __state->target && __state->target == __state->window->screen;
}

std::string srfname() { return __state && __state->target ? __state->target->name : ""; }

void _srfmem(const surface_t* s, u32* addr, u32* size, std::string* chunk) {
    if (s == nullptr) return;
    if (addr) *addr = static_cast<u32>(s->addr);
    if (size) *size = s->w * s->h;  // fits: checked at creation
    if (chunk) *chunk = s->chunk;
}

void srfmem(u32* addr, u32* size, std::string* chunk) {
    if (__state) _srfmem(__state->target, addr, size, chunk);
}

void srfmem(const std::string& name, u32* addr, u32* size, std::string* chunk) {
    const auto it = __surfaces.find(name);
    if (it != __surfaces.end()) _srfmem(it->second, addr, size, chunk);
}

void _srfsize(const surface_t* s, u32* w, u32* h) {
    if (s == nullptr) return;
    if (w) *w = s->w;
    if (h) *h = s->h;
}

void srfsize(u32* w, u32* h) {
    if (__state) _srfsize(__state->target, w, h);
}

void srfsize(const std::string& name, u32* w, u32* h) {
    const auto it = __surfaces.find(name);
    if (it != __surfaces.end()) _srfsize(it->second, w, h);
}

}  // namespace bramo::gfx

#pragma once
// Surfaces: named images of one-byte palette indices held in requests of the virtual memory,
// their registry and the placeholder, the draw target, the surface text form and PNG images.
#include <string>
#include <unordered_map>

#include "core/types.h"
#include "gfx/types.h"

namespace bramo::gfx {

// Registered surfaces by name; window screens and the placeholder are never in it.
extern std::unordered_map<std::string, surface_t*> __surfaces;
// Sprite caches: the target's and the spritesheet's pixel address and width, filled by a sprite
// call at its start and read during that call only.
extern u8* __targ;
extern u32 __targw;
extern u8* __sprs;
extern u32 __sprsw;

// Records
// The smallest decimal name from "1" up that is not registered.
std::string _newsrfname();
// Makes a surface record with its request name + "_srf" in the current chunk (not registered).
// A negative *addr asks for the first place that fits and receives the chosen start.
surface_t* _newsrf_t(u32 w, u32 h, const std::string& name, i32* addr);
// Releases the surface's own request, repoints the records using it and destroys it.
void _delsrf_t(surface_t* s);
// Address of pixel (0, 0) of s, read anew through its handle; null when s has no pixels.
u8* _srfpixels(const surface_t* s);

// Registry
// _newsrf_t, then registers the surface and logs its creation.
bool _newsrf(u32 w, u32 h, const std::string& name, i32* addr);
// Clears the way for a new surface name: an unprotected one is destroyed with a warning, a
// protected one (a window's overlay) is kept and false returned.
bool _replace_srf(const std::string& name);
// Creates or replaces surface name; name, or "" on failure.
std::string newsrf(u32 w, u32 h, const std::string& name, i32 addr);
// Creates a surface under _newsrfname(); its name, or "" on failure.
std::string newsrf(u32 w, u32 h, i32 addr);
// Deletes a registered surface that is not protected.
void delsrf(const std::string& name);
// Sets the protected flag of a registered surface (a window's overlay).
void _protect_srf(const std::string& name, bool on);

// Draw target of the current record (the clip becomes the whole new target)
// The current window's screen, or the placeholder without a window.
void target();
// A registered surface.
void target(const std::string& name);
// True when the current record has a window and draws on its screen.
bool _is_target_window();

// Queries (outputs that are null are skipped; unknown names leave the outputs untouched)
// Name of the current target; empty when the record has none.
std::string srfname();
void _srfmem(const surface_t* s, u32* addr, u32* size, std::string* chunk);
void srfmem(u32* addr, u32* size, std::string* chunk);
void srfmem(const std::string& name, u32* addr, u32* size, std::string* chunk);
void _srfsize(const surface_t* s, u32* w, u32* h);
void srfsize(u32* w, u32* h);
void srfsize(const std::string& name, u32* w, u32* h);

// Text form and PNG images
// The current target as "h" + width + ":" + one digit per pixel when every pixel is 15 or
// less, else width + ":" + two digits per pixel.
std::string expsrf();
// Makes and registers surface name from a text form or a ".png" path; data loses its width part.
// With replace, a surface of that name is deleted once the input has been read, so that a damaged
// text or image leaves it in place.
bool _newsrf(std::string& data, const std::string& name, i32* addr, bool replace = false);
// Creates or replaces surface name from data; name, or "" on failure (the old surface kept when
// the data cannot be read).
std::string newsrf(const std::string& data, const std::string& name, i32 addr);
// The same under _newsrfname().
std::string newsrf(const std::string& data, i32 addr);
// Makes and registers surface name from a PNG image mapped onto the current palette.
bool _pngsrf(const std::string& path, const std::string& name, i32* addr, bool replace = false);

}  // namespace bramo::gfx

// The surface text form: the writer expsrf and the reader behind newsrf(data, ...).
#include <algorithm>
#include <limits>

#include "core/checked.h"
#include "core/debug.h"
#include "core/memory.h"
#include "core/state.h"
#include "gfx/surface.h"

namespace bramo::gfx {

std::string expsrf() {
    const surface_t* t = __state ? __state->target : nullptr;
    const u8* px = _srfpixels(t);
    if (px == nullptr) return "";
    const u32 n = t->w * t->h;  // fits: checked at creation
    const bool half = std::all_of(px, px + n, [](u8 c) { return c <= 15; });
    std::string text;
    {
        memory::chunk_guard own(t->chunk);
        text = memory::read(static_cast<u32>(t->addr), n, half);
    }
    std::string out = half ? "h" : "";
    out += std::to_string(t->w);
    out += ':';
    out += text;
    return out;
}

bool _newsrf(std::string& data, const std::string& name, i32* addr, bool replace) {
    if (data.size() > 4 && data.compare(data.size() - 4, 4, ".png") == 0) return _pngsrf(data, name, addr, replace);
    const std::size_t colon = data.find(':');
    if (colon == std::string::npos) {
        debug::r_log("Couldn't make surface '" + name + "': data string is misformatted.");
        return false;
    }
    const bool half = data[0] == 'h';
    const std::size_t from = half ? 1 : 0;
    // A width without digits, outside the int range, 0 or negative has no rows to give.
    const std::optional<i32> width = checked::parse_i32(std::string_view(data).substr(from, colon - from));
    if (!width || *width <= 0) {
        debug::r_log("Couldn't make surface '" + name + "': data string has an invalid width.");
        return false;
    }
    data.erase(0, colon + 1);
    const u64 w = static_cast<u64>(*width);
    const u64 row = half ? w : 2 * w;
    const u64 h = data.size() / row;
    if (h > std::numeric_limits<u32>::max()) {
        debug::r_log("Could not create surface '" + name + "': " + std::to_string(w) + " x " + std::to_string(h) +
                     " pixels is too big.");
        return false;
    }
    // Digits past the last whole row have no pixels: they are dropped, never written past the
    // surface into the requests that follow it.
    data.resize(h * row);
    if (replace && !_replace_srf(name)) return false;
    if (!_newsrf(static_cast<u32>(w), static_cast<u32>(h), name, addr)) return false;
    memory::write(static_cast<u32>(*addr), data, half);
    return true;
}

std::string newsrf(const std::string& data, const std::string& name, i32 addr) {
    std::string copy = data;
    return _newsrf(copy, name, &addr, true) ? name : "";
}

std::string newsrf(const std::string& data, i32 addr) {
    const std::string name = _newsrfname();
    std::string copy = data;
    return _newsrf(copy, name, &addr) ? name : "";
}

}  // namespace bramo::gfx

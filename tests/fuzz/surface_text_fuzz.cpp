// Surface text: a text that makes a surface exports a text that makes the same pixels.
#include <cstring>

#include "fuzz/harness.h"
#include "gfx/gfx.h"
#include "gfx/surface.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    // Texts that make no surface are skipped; only those that do are held to the round trip.
    if (gfx::newsrf(fuzz::text(data, size), "a", -1).empty()) return 0;
    // The argument-less expsrf below exports the target, so "a" is made the target first.
    gfx::target("a");
    const std::string out = gfx::expsrf();
    fuzz::check(gfx::newsrf(out, "b", -1) == "b", "an exported surface does not read back");
    const gfx::surface_t* a = gfx::__surfaces.at("a");
    const gfx::surface_t* b = gfx::__surfaces.at("b");
    fuzz::check(a->w == b->w && a->h == b->h, "an exported surface reads back at another size");
    // Pixels are one byte each, so w * h bytes cover the surface; the size check above makes both
    // counts equal.
    fuzz::check(std::memcmp(gfx::_srfpixels(a), gfx::_srfpixels(b), u64{a->w} * a->h) == 0,
                "an exported surface reads back with other pixels");
    // The target is reset before "a" is deleted so that it is not left on a removed surface.
    gfx::target();
    gfx::delsrf("a");
    gfx::delsrf("b");
    return 0;
}

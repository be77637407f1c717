// PNG images read as surfaces: a load either makes a surface of the image's size or keeps the
// one the name held.
#include "fuzz/harness.h"
#include "gfx/gfx.h"
#include "gfx/surface.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    if (gfx::__surfaces.find("keep") == gfx::__surfaces.end()) gfx::newsrf("h2:0123", "keep", -1);
    fuzz::put_file("in.png", fuzz::text(data, size));
    gfx::newsrf("in.png", "keep", -1);
    const auto it = gfx::__surfaces.find("keep");
    fuzz::check(it != gfx::__surfaces.end(), "a failed load lost the surface it replaces");
    const gfx::surface_t* s = it->second;
    u32 addr = 0, bytes = 0;
    std::string chunk;
    gfx::_srfmem(s, &addr, &bytes, &chunk);
    fuzz::check(static_cast<u64>(s->w) * s->h == bytes, "surface size and request disagree");
    // Touch every pixel, so a short buffer shows up under the address sanitizer.
    const u8* px = gfx::_srfpixels(s);
    unsigned sum = 0;
    for (u64 i = 0; i < bytes; ++i) sum += px[i];
    (void)sum;
    return 0;
}

// PNG images read as palettes, and the nearest-colour mapping of surfaces checked against a
// brute-force search over the palette that was installed.
#include <vector>

#include "fuzz/harness.h"
#include "gfx/gfx.h"
#include "gfx/palette.h"
#include "gfx/png.h"

using namespace bramo;

namespace {

u8 nearest(const u8* rgb, const std::vector<u32>& plt) {
    u64 best = ~u64{0};
    u8 index = 0;
    for (std::size_t i = 0; i < plt.size() && i < 256; ++i) {
        const i64 dr = i64{rgb[0]} - ((plt[i] >> 16) & 0xFF);
        const i64 dg = i64{rgb[1]} - ((plt[i] >> 8) & 0xFF);
        const i64 db = i64{rgb[2]} - (plt[i] & 0xFF);
        const u64 d = static_cast<u64>(dr * dr + dg * dg + db * db);
        if (d < best) {
            best = d;
            index = static_cast<u8>(i);
        }
    }
    return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    static const std::vector<u32> initial = gfx::palette();
    const std::vector<u32> before = gfx::palette();
    fuzz::put_file("in.png", fuzz::text(data, size));
    const u16 n = gfx::palette("in.png");
    const std::vector<u32> after = gfx::palette();
    if (n == 0) fuzz::check(after == before, "a failed palette load changed the palette");
    // The input's bytes, three at a time, as colours to map.
    const u64 pixels = size / 3;
    std::vector<u8> out(pixels);
    gfx::_map_to_palette(data, pixels, out.data());
    for (u64 i = 0; i < pixels; ++i) {
        if (out[i] != nearest(data + i * 3, after)) fuzz::fail("nearest colour differs from a brute-force search");
    }
    gfx::palette(initial);
    return 0;
}

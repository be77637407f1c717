// TrueType and OpenType files loaded at a small size, then drawn and measured.
#include "fuzz/harness.h"
#include "gfx/font.h"
#include "gfx/gfx.h"
#include "gfx/text.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    if (size < 1) return 0;
    // The first byte picks the size, the rest is the file.
    const int px = 1 + data[0] % 24;
    fuzz::put_file("in.ttf", fuzz::text(data + 1, size - 1));
    const std::string name = gfx::newfnt_ttf("in.ttf", px, "ttf", -1);
    if (name.empty()) return 0;
    gfx::font("ttf");
    gfx::print(u"Hamburgefonts 0123 \u00e9\u20ac\u4e2d", 0, 8);
    gfx::strwidth(u"Hamburgefonts");
    gfx::font();
    gfx::delfnt("ttf");
    return 0;
}

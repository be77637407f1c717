// PNG glyph strips: a strip image cut into glyphs for a list of characters.
#include "fuzz/harness.h"
#include "gfx/font.h"
#include "gfx/gfx.h"
#include "gfx/text.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    fuzz::put_file("in.png", fuzz::text(data, size));
    const std::string name = gfx::newfnt_png("in.png", u"ABCabc012 \u20ac", "strip", -1);
    if (name.empty()) return 0;
    gfx::font("strip");
    gfx::print(u"Abc 012 \u20ac?", 0, 0);
    gfx::font();
    gfx::delfnt("strip");
    return 0;
}

// Font spec strings: a damaged one never replaces the font of its name, and what a made font
// exports reads back as the same export.
#include "fuzz/harness.h"
#include "gfx/font.h"
#include "gfx/gfx.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    static const std::string seed(gfx::_default_font_spec());
    if (gfx::__fonts.find("keep") == gfx::__fonts.end()) gfx::newfnt(seed, "keep", -1);
    const std::string name = gfx::newfnt(fuzz::text(data, size), "keep", -1);
    fuzz::check(gfx::__fonts.find("keep") != gfx::__fonts.end(), "a failed load lost the font it replaces");
    if (name.empty()) return 0;
    gfx::font("keep");
    gfx::print(u"The quick fox 0123 \u00e9\u20ac", 0, 0);
    const std::string out = gfx::expfnt();
    fuzz::check(gfx::newfnt(out, "copy", -1) == "copy", "an exported font does not read back");
    gfx::font("copy");
    fuzz::check(gfx::expfnt() == out, "an exported font reads back as another font");
    gfx::font();
    gfx::delfnt("copy");
    return 0;
}

// Font spec strings: a damaged one never replaces the font of its name, and what a made font
// exports reads back as the same glyphs.
#include <cstring>

#include "fuzz/harness.h"
#include "gfx/font.h"
#include "gfx/gfx.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    static const std::string seed(gfx::_default_font_spec());
    // The seed font is made under "keep" only when absent, so each later input is loaded over a
    // font that already exists.
    if (gfx::__fonts.find("keep") == gfx::__fonts.end()) gfx::newfnt(seed, "keep", -1);
    const std::string name = gfx::newfnt(fuzz::text(data, size), "keep", -1);
    // Whether the load succeeds or not, "keep" must still be registered; an empty name returned
    // means the input was refused.
    fuzz::check(gfx::__fonts.find("keep") != gfx::__fonts.end(), "a failed load lost the font it replaces");
    if (name.empty()) return 0;
    gfx::font("keep");
    gfx::print(u"The quick fox 0123 \u00e9\u20ac", 0, 0);
    // The export comes right after selecting "keep" with font("keep").
    const std::string out = gfx::expfnt();
    fuzz::check(gfx::newfnt(out, "copy", -1) == "copy", "an exported font does not read back");
    const gfx::font_t* f = gfx::__fonts.at("keep");
    const gfx::font_t* c = gfx::__fonts.at("copy");
    // Equal counts plus finding each of keep's codes in copy shows both hold the same set of
    // codes.
    fuzz::check(c->wide.size() == f->wide.size(), "an exported font reads back with other characters");
    for (const auto& [code, g] : f->wide) {
        const auto it = c->wide.find(code);
        fuzz::check(it != c->wide.end(), "an exported font lost a character");
        const gfx::glyph_t& h = it->second;
        fuzz::check(h.w == g.w && h.h == g.h && h.x_offset == g.x_offset && h.y_offset == g.y_offset &&
                        h.advance == g.advance,
                    "an exported glyph reads back with other measures");
        // Pixels are compared only after the measures matched, each glyph read at its own offset
        // in its font's data.
        fuzz::check(std::memcmp(*c->data + h.offset, *f->data + g.offset, gfx::_glyph_bytes(g)) == 0,
                    "an exported glyph reads back with other pixels");
    }
    gfx::font();
    // Only "copy" is deleted; "keep" stays for the next input.
    gfx::delfnt("copy");
    return 0;
}

// Damaged font spec strings and damaged TrueType files. None may crash, read outside a font's
// glyph data when drawn, or lose the font a failed load would have replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>
#include <string>
#include <vector>

#include "gfx/text_fixture.h"
#include "storage/file.h"
#include "support/mutate.h"

using namespace bramo;
using test::logged;

namespace {

const char* const MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class FontFuzz : public test::TextEnv {
protected:
    static gfx::font_t* named(const std::string& name) {
        const auto it = gfx::__fonts.find(name);
        return it == gfx::__fonts.end() ? nullptr : it->second;
    }

    // Every glyph of the font lies inside its glyph request, and both maps agree.
    static void check_glyphs(const gfx::font_t* f) {
        for (const auto& [code, g] : f->wide) {
            EXPECT_LE(static_cast<u64>(g.offset) + gfx::_glyph_bytes(g), f->size) << "glyph " << code;
            if (code < 256) {
                ASSERT_NE(f->low[code], nullptr) << "glyph " << code;
                EXPECT_EQ(f->low[code]->offset, g.offset);
            }
        }
    }

    // Draws every code below 256 and a few wide ones with the font, at places that put glyphs
    // across each edge of the canvas.
    void draw_with(const std::string& name) {
        logged([&] {
            gfx::font(name);
            std::u16string all;
            for (char16_t c = 1; c < 256; ++c) all += c;
            all += u"\u20AC\uFFFF\u4E00";
            for (const int x : {-300, -5, 0, 7, 30})
                for (const int y : {-300, -3, 0, 9, 30}) gfx::print(all, x, y);
            gfx::bprint(all, -2, -2, 20);
            gfx::strwidth(all);
            gfx::font();
        });
    }

    // The positions of the 32-bit fields that locate a font file's tables: the table count,
    // each table's offset and length, and the first words of each table.
    static std::vector<std::size_t> ttf_fields(const std::string& ttf) {
        std::vector<std::size_t> f = {4};
        const auto be = [&](std::size_t at) {
            return (u32{static_cast<u8>(ttf[at])} << 24) | (u32{static_cast<u8>(ttf[at + 1])} << 16) |
                   (u32{static_cast<u8>(ttf[at + 2])} << 8) | u32{static_cast<u8>(ttf[at + 3])};
        };
        const u32 tables = (u32{static_cast<u8>(ttf[4])} << 8) | static_cast<u8>(ttf[5]);
        for (u32 i = 0; i < tables && 12 + 16 * (i + 1) <= ttf.size(); ++i) {
            const std::size_t rec = 12 + 16 * i;
            f.push_back(rec + 8);
            f.push_back(rec + 12);
            const u32 at = be(rec + 8);
            for (u32 k = 0; k < 24; k += 2)
                if (at + k + 4 <= ttf.size()) f.push_back(at + k);
        }
        return f;
    }
};

TEST_F(FontFuzz, DamagedSpecStrings) {
    canvas(24, 16);
    test::Mutator m(0x5EED0101u);
    const std::vector<std::string> seeds = {std::string(gfx::_default_font_spec()), test::dot_font_spec(),
                                            "0|41=0305FD0|42=08080A2|4E00=FFFF800|FFFF=0101000|00FF7F"};
    // Text-shaped damage: number fields at their edges, separators moved or dropped.
    const char* const edges[] = {"7FFFFFFF", "FFFFFFFF", "80000000", "-80000000", "-1", "0", "0x", "+", "",
                                 "FF",       "80",       "7F",       "|",         "=",  "||"};
    int made = 0;
    for (int i = 0; i < test::fuzz_rounds(1500); ++i) {
        std::string spec = seeds[m.below(seeds.size())];
        for (int k = 1 + static_cast<int>(m.below(3)); k-- > 0;) {
            const std::size_t at = m.below(spec.size() + 1);
            if (m.coin()) {
                spec.replace(at, m.below(9), edges[m.below(std::size(edges))]);
            } else {
                spec = m.damage(spec, 1);
            }
        }
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + spec.substr(0, 200));
        logged([] { gfx::newfnt(test::dot_font_spec(), "keep", -1); });
        std::string name;
        logged([&] { name = gfx::newfnt(spec, "keep", -1); });
        ASSERT_NE(named("keep"), nullptr) << "a failed load lost the font it replaces";
        if (name.empty()) continue;
        ++made;
        const gfx::font_t* f = named("keep");
        check_glyphs(f);
        draw_with("keep");

        // What expfnt writes reads back as the same glyphs.
        std::string out, copy;
        logged([&] {
            gfx::font("keep");
            out = gfx::expfnt();
            copy = gfx::newfnt(out, "copy", -1);
        });
        ASSERT_EQ(copy, "copy") << out.substr(0, 200);
        const gfx::font_t* c = named("copy");
        ASSERT_EQ(c->wide.size(), f->wide.size());
        for (const auto& [code, g] : f->wide) {
            const gfx::glyph_t& h = c->wide.at(code);
            EXPECT_EQ(std::make_tuple(h.w, h.h, h.y_offset, h.offset), std::make_tuple(g.w, g.h, g.y_offset, g.offset));
            EXPECT_EQ(0, std::memcmp(*c->data + h.offset, *f->data + g.offset, gfx::_glyph_bytes(g)));
        }
        logged([] {
            gfx::font();
            gfx::delfnt("copy");
        });
    }
    EXPECT_GT(made, 0);
}

TEST_F(FontFuzz, DamagedTrueTypeFiles) {
    canvas(40, 30);
    test::Mutator m(0x5EED0102u);
    const std::string ttf = test::read_file(MONO);
    ASSERT_GT(ttf.size(), 1000u);
    const std::vector<std::size_t> fields = ttf_fields(ttf);
    const std::filesystem::path dir = test::make_temp_dir("font_fuzz");
    const std::string path = (dir / "f.ttf").string();
    const int sizes[] = {1, 6, 16, 40};
    int made = 0;
    for (int i = 0; i < test::fuzz_rounds(250); ++i) {
        test::write_file(path, m.damage(ttf, 4, fields));
        const int size = sizes[m.below(std::size(sizes))];
        SCOPED_TRACE("iteration " + std::to_string(i) + ", size " + std::to_string(size));
        logged([] {
            if (named("keep") == nullptr) gfx::newfnt(test::dot_font_spec(), "keep", -1);
        });
        std::string name;
        logged([&] { name = gfx::newfnt_ttf(path, size, "keep", -1); });
        ASSERT_NE(named("keep"), nullptr) << "a failed load lost the font it replaces";
        if (name.empty()) continue;
        ++made;
        check_glyphs(named("keep"));
        draw_with("keep");
    }
    std::filesystem::remove_all(dir);
    EXPECT_GT(made, 0);
}

}  // namespace

// Damaged font spec strings and damaged TrueType files. None may crash, read outside a font's
// glyph data when drawn, or lose the font a failed load would have replaced.
#include <gtest/gtest.h>

#include <array>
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

// Big-endian bytes of v, n bytes wide.
std::string be(u64 v, int n) {
    std::string out;
    for (int i = n - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// The font file with its character map replaced by one Unicode (full repertoire) map of
// many-to-one groups (start, end, glyph), placed at the end of the file.
std::string with_cmap(std::string ttf, const std::vector<std::array<u32, 3>>& groups) {
    std::string sub = be(13, 2) + be(0, 2) + be(16 + 12 * groups.size(), 4) + be(0, 4) + be(groups.size(), 4);
    for (const auto& g : groups) sub += be(g[0], 4) + be(g[1], 4) + be(g[2], 4);
    const std::string cmap = be(0, 2) + be(1, 2) + be(3, 2) + be(10, 2) + be(12, 4) + sub;
    const u32 tables = (u32{static_cast<u8>(ttf[4])} << 8) | static_cast<u8>(ttf[5]);
    for (u32 i = 0; i < tables; ++i) {
        const std::size_t rec = 12 + 16 * i;
        if (ttf.compare(rec, 4, "cmap") != 0) continue;
        ttf.replace(rec + 8, 4, be(ttf.size(), 4));
        ttf.replace(rec + 12, 4, be(cmap.size(), 4));
        return ttf + cmap;
    }
    ADD_FAILURE() << "no cmap table";
    return ttf;
}

// A damaged character map can announce billions of characters. Codes whose 16 bits are taken
// are not rendered, and the walk ends once every code is taken or after as many characters as
// Unicode has.
TEST_F(FontFuzz, CharacterMapsOfBillionsOfCharactersEndTheWalk) {
    const std::string ttf = test::read_file(MONO);
    const std::filesystem::path dir = test::make_temp_dir("font_fuzz");
    const std::string path = (dir / "many.ttf").string();
    // Every code from 0x20 up: codes from 0x10000 on fill 0 to 0x1F, then all are taken.
    test::write_file(path, with_cmap(ttf, {{0x20, 0xFFFFFFFFu, 36}}));
    logged([&] { EXPECT_EQ(gfx::newfnt_ttf(path, 4, "all", -1), "all"); });
    ASSERT_NE(named("all"), nullptr);
    EXPECT_EQ(named("all")->wide.size(), 0x10000u);
    check_glyphs(named("all"));
    // Groups that never reach codes 0 to 0x1F of any 65536: the walk's own bound ends it.
    std::vector<std::array<u32, 3>> groups;
    for (u32 k = 0; k < 200; ++k) groups.push_back({k * 0x10000 + 0x20, k * 0x10000 + 0xFFFF, 36});
    test::write_file(path, with_cmap(ttf, groups));
    logged([&] { EXPECT_EQ(gfx::newfnt_ttf(path, 4, "most", -1), "most"); });
    ASSERT_NE(named("most"), nullptr);
    EXPECT_EQ(named("most")->wide.size(), 0x10000u - 0x20);
    std::filesystem::remove_all(dir);
}

}  // namespace

// Fonts: the built-in font, the spec string read and written, the registry, the default font and
// the font settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug.h"
#include "gfx/text_fixture.h"

using namespace bramo;
using test::logged;

namespace {

// Each test starts from TextEnv, in which the built-in font exists and is the current state's
// font.
class Font : public test::TextEnv {};

// Returns hex text for the given count of bytes, repeating pair once per byte: digits(3) is
// "000000" and digits(2, "5a") is "5a5a".
std::string digits(std::size_t bytes, const std::string& pair = "00") {
    std::string s;
    for (std::size_t i = 0; i < bytes; ++i) s += pair;
    return s;
}

gfx::font_t* font_named(const std::string& name) {
    const auto it = gfx::__fonts.find(name);
    return it == gfx::__fonts.end() ? nullptr : it->second;
}

// Log lines must match whole; their order does not matter.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

TEST_F(Font, BuiltInFontHasItsGlyphsMetricsAndPlace) {
    const gfx::font_t* f = gfx::__default_font;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, "default");
    EXPECT_EQ(__state->font, f);
    // The built-in font is read from a spec string of 2181 characters.
    EXPECT_EQ(gfx::_default_font_spec().size(), 2181u);
    EXPECT_EQ(f->space, 6);
    EXPECT_EQ(f->max_advance, 6);
    EXPECT_EQ(f->top, 0);
    EXPECT_EQ(f->bottom, 10);
    EXPECT_EQ(f->h, 12);
    EXPECT_EQ(f->dy, 0);
    EXPECT_EQ(f->chunk, "_bramo_");
    EXPECT_EQ(f->addr, 1);
    // The font's data starts at address 1 of the reserved chunk and takes 499 bytes, ending
    // exactly at the chunk's size of 500.
    EXPECT_EQ(f->size, 499u);
    EXPECT_EQ(memory::__chunks.at("_bramo_")->size, 500u);
    // 95 glyphs: the 94 printable codes 0x21 to 0x7E plus the soft hyphen 0xAD; space has no glyph
    // and is spaced by f->space.
    ASSERT_EQ(f->wide.size(), 95u);
    EXPECT_EQ(f->narrow.size(), 95u);

    // Heights go by character class: descenders and tall punctuation 10, top marks 4, the others
    // by their shape, all other glyphs 8.
    const std::string tall = "gjpqy,(){}[]/\\|_;", four = "'\"^`";
    for (const auto& [code, g] : f->wide) {
        int want = 8;
        if (code < 128 && tall.find(static_cast<char>(code)) != std::string::npos) want = 10;
        if (code < 128 && four.find(static_cast<char>(code)) != std::string::npos) want = 4;
        if (code == '-') want = 5;
        if (code == '=' || code == '*') want = 6;
        if (code == '+' || code == '#' || code == '~') want = 7;
        if (code == '@') want = 9;
        EXPECT_EQ(g.h, want) << "code " << code;
        EXPECT_EQ(g.w, 5);
        EXPECT_EQ(g.advance, 6);
        EXPECT_EQ(g.x_offset, 0);
        EXPECT_EQ(g.y_offset, 0);
        EXPECT_TRUE(code == 0xAD || (code >= 0x21 && code <= 0x7E));
    }
    EXPECT_EQ(f->wide.at('A').offset, 0u);
    EXPECT_EQ(f->wide.at('B').offset, 5u);
    // Offsets are the running byte totals of the glyphs before: g is 10 rows tall, 5 x 10 = 50
    // bits, rounded up to 7 bytes, so h starts at 160 + 7 = 167.
    EXPECT_EQ(f->wide.at('g').offset, 160u);
    EXPECT_EQ(f->wide.at('h').offset, 167u);
    // 0xAD is the last glyph: 8 rows, 40 bits, 5 bytes from 494, ending at 499, the font's size.
    EXPECT_EQ(f->wide.at(0xAD).offset, 494u);
    EXPECT_EQ(f->narrow.at(static_cast<char>(0xAD)).offset, 494u);
    EXPECT_EQ(f->wide.count(' '), 0u);
}

// freefonts(false) rebuilds the default font in the reserved chunk _bramo_ while "game" stays
// current with nothing used in it.
TEST_F(Font, DefaultFontIsBuiltInTheReservedChunkWhateverChunkIsCurrent) {
    memory::chunk("game");
    gfx::freefonts(false);
    EXPECT_EQ(gfx::__default_font->chunk, "_bramo_");
    EXPECT_EQ(memory::chkinfo(nullptr, nullptr, nullptr), "game");
    i32 used = 0;
    EXPECT_EQ(memory::chkinfo(nullptr, &used, nullptr), "game");
    EXPECT_EQ(used, 0);
}

struct spec_case {
    const char* what;
    std::string spec;
    u32 glyphs;
    int space, max_advance, bottom, h;
    // request is the expected data size in bytes.
    u32 request;
};

// A spec is the space field and a bar, then entries code=fields each followed by a bar, and the
// hex data last. In "41=0F0800A0" the code is 0x41, width 0x0F, height 8, y offset 0 and bitmap
// offset 0xA0; 15 x 8 = 120 bits is 15 bytes, so the data must reach 0xA0 + 15.
TEST_F(Font, SpecStringsGiveTheirGlyphsAndMetrics) {
    // Space is the field plus one within a byte: "5" gives 6, "7" gives 8, "FF" wraps to 0. h is
    // bottom + 2 throughout, and y offset -2 pulls bottom from 8 to 6. Codes 0x1F600 and 0xF600
    // share key 0xF600, yet the second entry, 10 x 10 = 100 bits or 13 bytes, still sets
    // max_advance 11, bottom 10 and the size. A glyph reaching past the data or with a negative
    // offset is dropped while the font is still made.
    const std::vector<spec_case> cases = {
        {"empty", "5|", 0, 6, 1, 0, 2, 0},
        {"space FF", "FF|", 0, 0, 1, 0, 2, 0},
        {"space 7", "7|", 0, 8, 1, 0, 2, 0},
        {"A 15 wide", "5|41=0F0800A0|" + digits(0xA0 + 15), 1, 6, 16, 8, 10, 0xA0 + 15},
        {"y offset -2", "5|41=0508FE0|" + digits(5), 1, 6, 6, 6, 8, 5},
        {"width 127", "5|41=7F01000|" + digits(16), 1, 6, 128, 1, 3, 16},
        {"repeated code counts for metrics", "5|1F600=0508000|F600=0A0A000|" + digits(13), 1, 6, 11, 10, 12, 13},
        {"odd digit", "5|41=0101000|ABC", 1, 6, 2, 1, 3, 1},
        {"lower case and 0x prefix", "5|0x61=0a08000|" + digits(10), 1, 6, 11, 8, 10, 10},
        {"glyph beyond the data refused", "5|41=0508000|42=050800A|" + digits(5), 1, 6, 6, 8, 10, 5},
        {"negative bitmap offset refused", "5|41=0508000|42=050800-1|" + digits(5), 1, 6, 6, 8, 10, 5},
    };
    // Each case makes font "t" and deletes it, so the next case can reuse the name.
    for (const spec_case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(gfx::newfnt(c.spec, "t", -1), "t");
        const gfx::font_t* f = font_named("t");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->wide.size(), c.glyphs);
        EXPECT_EQ(f->space, c.space);
        EXPECT_EQ(f->max_advance, c.max_advance);
        EXPECT_EQ(f->top, 0);
        EXPECT_EQ(f->bottom, c.bottom);
        EXPECT_EQ(f->h, c.h);
        EXPECT_EQ(f->size, c.request);
        gfx::delfnt("t");
    }
}

TEST_F(Font, SpecGlyphFieldsAndData) {
    // The data is 0xA0 zero bytes, then C3, then fourteen 5a pairs; the glyph's bytes begin at
    // 0xA0, and lower-case hex reads as 0x5A.
    ASSERT_EQ(gfx::newfnt("5|41=0F0800A0|" + digits(0xA0) + "C3" + digits(14, "5a"), "a", -1), "a");
    const gfx::glyph_t a = font_named("a")->wide.at('A');
    EXPECT_EQ(a.w, 15);
    EXPECT_EQ(a.h, 8);
    EXPECT_EQ(a.y_offset, 0);
    EXPECT_EQ(a.x_offset, 0);
    EXPECT_EQ(a.advance, 16);
    EXPECT_EQ(a.offset, 0xA0u);
    EXPECT_EQ((*font_named("a")->data)[0xA0], 0xC3);
    EXPECT_EQ((*font_named("a")->data)[0xA1], 0x5A);

    // FE in the y offset field is the byte -2.
    ASSERT_EQ(gfx::newfnt("5|41=0508FE0|" + digits(5), "b", -1), "b");
    EXPECT_EQ(font_named("b")->wide.at('A').y_offset, -2);

    ASSERT_EQ(gfx::newfnt("5|41=7F01000|" + digits(16), "c", -1), "c");
    EXPECT_EQ(font_named("c")->wide.at('A').advance, -128);

    // Both codes land on key 0xF600 and the first entry is the one kept; neither fits a char, so
    // narrow stays empty.
    ASSERT_EQ(gfx::newfnt("5|1F600=0508000|F600=0A0A000|" + digits(13), "d", -1), "d");
    const gfx::font_t* d = font_named("d");
    EXPECT_EQ(d->wide.at(0xF600).w, 5);
    EXPECT_EQ(d->narrow.size(), 0u);

    // The odd trailing digit C adds no byte: the data is the single byte 0xAB.
    ASSERT_EQ(gfx::newfnt("5|41=0101000|ABC", "e", -1), "e");
    EXPECT_EQ((*font_named("e")->data)[0], 0xAB);
    EXPECT_EQ(font_named("e")->narrow.at('A').w, 1);
}

// A damaged spec is refused as a whole, and unlike a valid one it leaves the font of that name
// registered, the same object.
TEST_F(Font, DamagedSpecStringsAreRefusedAndKeepTheFontOfThatName) {
    ASSERT_EQ(gfx::newfnt("5|41=0101000|01", "keep", -1), "keep");
    const gfx::font_t* kept = font_named("keep");
    // An entry needs a code, '=' and seven field digits with an offset that fits; a missing '=',
    // short fields, non-hex digits, an empty code or an overlong offset refuse it, and an empty
    // space field refuses the spec.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"no bar", "ERR Could not create font 'keep' with newfnt(): data format is wrong."},
        {"5|41|01", "ERR Could not create font 'keep': bad glyph entry '41'."},
        {"5|41=0101|01", "ERR Could not create font 'keep': bad glyph entry '41=0101'."},
        {"5|41=zz01000|01", "ERR Could not create font 'keep': bad glyph entry '41=zz01000'."},
        {"5|41=0101000|=0101000|01", "ERR Could not create font 'keep': bad glyph entry '=0101000'."},
        {"5|41=0101FFFFFFFFFF|01", "ERR Could not create font 'keep': bad glyph entry '41=0101FFFFFFFFFF'."},
        {"|", "ERR Could not create font 'keep': bad space field ''."},
    };
    for (const auto& [spec, line] : cases) {
        SCOPED_TRACE(spec);
        // got starts non-empty, so a call that never assigned it fails the check.
        std::string got = "x";
        const auto out = logged([&] { got = gfx::newfnt(spec, "keep", -1); });
        EXPECT_EQ(got, "");
        EXPECT_TRUE(has_line(out, line));
        EXPECT_EQ(font_named("keep"), kept);
    }
}

TEST_F(Font, ExportOfTheBuiltInFontReadsBackToTheSameFont) {
    const std::string spec = gfx::expfnt();
    ASSERT_EQ(spec.substr(0, 2), "5|");
    const std::size_t last = spec.rfind('|');
    // The data part is 998 hex digits, two per byte of the 499-byte font.
    EXPECT_EQ(spec.size() - last - 1, 998u);
    std::size_t bars = 0;
    for (char c : spec) bars += c == '|';
    // 96 bars: one after the space field and one after each of the 95 glyph entries.
    EXPECT_EQ(bars, 96u);

    ASSERT_EQ(gfx::newfnt(spec, "copy", -1), "copy");
    const gfx::font_t* a = gfx::__default_font;
    const gfx::font_t* b = font_named("copy");
    EXPECT_EQ(b->space, a->space);
    EXPECT_EQ(b->bottom, a->bottom);
    EXPECT_EQ(b->h, a->h);
    EXPECT_EQ(b->max_advance, a->max_advance);
    ASSERT_EQ(b->wide.size(), a->wide.size());
    for (const auto& [code, g] : a->wide) {
        const gfx::glyph_t& h = b->wide.at(code);
        EXPECT_EQ(h.w, g.w);
        EXPECT_EQ(h.h, g.h);
        EXPECT_EQ(h.y_offset, g.y_offset);
        EXPECT_EQ(h.advance, g.advance);
        EXPECT_EQ(h.offset, g.offset);
        for (u32 i = 0; i < gfx::_glyph_bytes(g); ++i)
            EXPECT_EQ((*b->data)[g.offset + i], (*a->data)[g.offset + i]) << "code " << code;
    }
    // The export reads the default font's own chunk, not the current one.
    memory::chunk("game");
    gfx::font();
    // With "game" current, exporting the default still reads its own chunk and leaves "game"
    // current.
    EXPECT_EQ(gfx::expfnt(), spec);
    EXPECT_EQ(memory::chkinfo(nullptr, nullptr, nullptr), "game");
}

TEST_F(Font, ExportWritesTheFormatsFields) {
    ASSERT_EQ(gfx::newfnt("FF|1F600=0102FE0a|" + digits(11, "a5"), "x", -1), "x");
    gfx::font("x");
    // Export writes the space field as read, the code cut to 16 bits, fields and data in
    // upper-case hex and the offset without leading zeros.
    EXPECT_EQ(gfx::expfnt(), "FF|F600=0102FEA|" + digits(11, "A5"));
    ASSERT_EQ(gfx::newfnt("0|", "y", -1), "y");
    gfx::font("y");
    // A font with no glyphs exports as the space field and one bar.
    EXPECT_EQ(gfx::expfnt(), "0|");
}

TEST_F(Font, NamesRegistrySelectionAndDeletion) {
    // Unnamed fonts are numbered from 1; after "1" is deleted, the next free name is "1" again.
    EXPECT_EQ(gfx::newfnt("5|", -1), "1");
    EXPECT_EQ(gfx::newfnt("5|", -1), "2");
    gfx::delfnt("1");
    EXPECT_EQ(gfx::_newfntname(), "1");

    gfx::font("2");
    EXPECT_EQ(gfx::fnt_name(), "2");
    // A failed selection keeps the current font.
    auto out = logged([] { gfx::font("nope"); });
    EXPECT_TRUE(has_line(out, "ERR Cannot use inexistant font 'nope'."));
    EXPECT_EQ(gfx::fnt_name(), "2");
    // With no argument, font() selects the default.
    gfx::font();
    EXPECT_EQ(gfx::fnt_name(), "default");

    out = logged([] { gfx::delfnt("nope"); });
    EXPECT_TRUE(has_line(out, "ERR Could not delete inexistant font 'nope'."));
    out = logged([] { gfx::delfnt("2"); });
    EXPECT_TRUE(has_line(out, "  . Deleted font '2'."));
    EXPECT_EQ(font_named("2"), nullptr);
}

TEST_F(Font, ReplacingAFontWarnsAndRecordsFallBackToTheDefault) {
    ASSERT_EQ(gfx::newfnt("5|", "a", -1), "a");
    gfx::font("a");
    state::newstate();  // record 1 shares font "a"
    state::state(0);
    // Replacing "a" deletes the old font; every record that used it, not only the current one,
    // falls back to the default rather than taking the new "a".
    const auto out = logged([] { gfx::newfnt("7|", "a", -1); });
    EXPECT_TRUE(has_line(out, " !! Font 'a' already exists, deleting it."));
    EXPECT_TRUE(has_line(out, "  . The 0 glyphs font 'a' was created."));
    EXPECT_EQ(state::__states[0].font, gfx::__default_font);
    EXPECT_EQ(state::__states[1].font, gfx::__default_font);
    EXPECT_EQ(font_named("a")->space, 8);
}

TEST_F(Font, DeletingTheDefaultFontBuildsItAgain) {
    state::newstate();
    state::state(0);
    // Deleting the default logs the deletion and then builds it again with all 95 glyphs; every
    // record is pointed at the new object.
    const auto out = logged([] { gfx::delfnt("default"); });
    EXPECT_TRUE(has_line(out, "  . Deleted font 'default'."));
    EXPECT_TRUE(has_line(out, "  . The 95 glyphs font 'default' was created."));
    ASSERT_NE(gfx::__default_font, nullptr);
    EXPECT_EQ(font_named("default"), gfx::__default_font);
    EXPECT_EQ(state::__states[0].font, gfx::__default_font);
    EXPECT_EQ(state::__states[1].font, gfx::__default_font);
    EXPECT_EQ(gfx::__default_font->chunk, "_bramo_");
}

TEST_F(Font, ReplacingTheDefaultFontMakesTheNewOneTheDefault) {
    state::newstate();
    state::state(0);
    // A font made under the name "default" becomes gfx::__default_font, and records that used the
    // old default move to it.
    ASSERT_EQ(gfx::newfnt("7|", "default", -1), "default");
    gfx::font_t* f = font_named("default");
    EXPECT_EQ(gfx::__default_font, f);
    EXPECT_EQ(f->space, 8);
    EXPECT_EQ(state::__states[0].font, f);
    EXPECT_EQ(state::__states[1].font, f);
}

TEST_F(Font, ResetGivesEveryRecordThatUsedAFontTheNewDefault) {
    ASSERT_EQ(gfx::newfnt("5|", "a", -1), "a");
    gfx::font("a");
    state::newstate();
    gfx::font();
    state::state(0);
    // freefonts(false) deletes every font and builds the default again, so only it remains and
    // records move to it.
    gfx::freefonts(false);
    ASSERT_EQ(gfx::__fonts.size(), 1u);
    EXPECT_EQ(state::__states[0].font, gfx::__default_font);
    EXPECT_EQ(state::__states[1].font, gfx::__default_font);

    // freefonts(true) does not rebuild the default, leaving no fonts and a null default pointer.
    gfx::freefonts(true);
    EXPECT_EQ(gfx::__default_font, nullptr);
    EXPECT_TRUE(gfx::__fonts.empty());
}

TEST_F(Font, SettingsBelongToTheFont) {
    gfx::fnt_space(300);
    // The space is kept as a byte: 300 stores as 300 - 256 = 44 and -1 as 255.
    EXPECT_EQ(gfx::fnt_space(), 44);
    gfx::fnt_space(-1);
    EXPECT_EQ(gfx::fnt_space(), 255);
    gfx::fnt_h(20);
    gfx::fnt_dy(-3);
    // The new record shares the font, so the height and dy set before carry over with it.
    state::newstate();
    EXPECT_EQ(gfx::fnt_h(), 20);
    EXPECT_EQ(gfx::fnt_dy(), -3);
    EXPECT_EQ(gfx::fnt_charcount(), 95);
    EXPECT_EQ(gfx::fnt_name(), "default");
}

TEST_F(Font, WithoutAFontTheSettingsReport) {
    // With no font set, each of the five calls below logs "ERR No font is set." once; getters give
    // empty or zero, and _check_font returns true.
    __state->font = nullptr;
    const auto out = logged([] {
        EXPECT_EQ(gfx::fnt_name(), "");
        EXPECT_EQ(gfx::fnt_h(), 0);
        gfx::fnt_dy(4);
        EXPECT_EQ(gfx::expfnt(), "");
        EXPECT_TRUE(gfx::_check_font());
    });
    EXPECT_EQ(out.size(), 5u);
    for (const std::string& l : out) EXPECT_EQ(l, "ERR No font is set.");
    // fnt_dy(4) reached no font, so the default's dy stays 0.
    EXPECT_EQ(gfx::__default_font->dy, 0);
}

TEST_F(Font, AFontPlacedAtAnAddressGrowsItsChunk) {
    memory::chunk("game");
    // At address 100 in the current chunk "game" the one data byte FF lands there and the chunk
    // grows to 101 bytes; deleting the font leaves nothing used.
    ASSERT_EQ(gfx::newfnt("5|41=0101000|FF", "a", 100), "a");
    const gfx::font_t* f = font_named("a");
    EXPECT_EQ(f->chunk, "game");
    EXPECT_EQ(f->addr, 100);
    EXPECT_EQ(memory::peek(100), 0xFF);
    i32 size = 0;
    memory::chkinfo(&size, nullptr, nullptr);
    EXPECT_EQ(size, 101);
    gfx::delfnt("a");
    i32 used = -1;
    memory::chkinfo(nullptr, &used, nullptr);
    EXPECT_EQ(used, 0);
}

}  // namespace

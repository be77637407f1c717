// Fonts from PNG glyph strips and from TrueType/OpenType files.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <lodepng.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gfx/text_fixture.h"
#include "storage/file.h"

using namespace bramo;
using test::logged;

namespace {

// Both TrueType tests and the OpenType copy read this system face; TrueTypeFaceAtSixteenPixels
// asserts it exists before using it.
const char* const MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A disk path as the loaders name it in their messages.
std::string shown(const std::string& path) { return file::get_path(path, false, false); }

// Each test runs on top of TextEnv with its own scratch directory for the PNG and font files it
// writes, and the directory is removed after TextEnv has torn down.
class FontLoad : public test::TextEnv {
protected:
    void SetUp() override {
        TextEnv::SetUp();
        dir_ = test::make_temp_dir("font_load");
    }
    void TearDown() override {
        TextEnv::TearDown();
        std::filesystem::remove_all(dir_);
    }

    // Writes a strip drawn as rows of text ('#' ink, anything else background) as an RGBA PNG.
    std::string strip(const std::string& file, const std::vector<std::string>& rows) {
        // Width is taken from the first row, so every row must be as long; AB gives a 13 x 10
        // image.
        const unsigned w = static_cast<unsigned>(rows[0].size()), h = static_cast<unsigned>(rows.size());
        std::vector<unsigned char> rgba;
        for (const std::string& r : rows)
            for (char c : r) {
                // Only '#' is ink; '.' and any other character become background.
                const bool ink = c == '#';
                // Ink is opaque black and background an opaque near-white (255, 250, 240), so
                // alpha alone cannot tell the two apart.
                rgba.insert(rgba.end(), {ink ? u8{0} : u8{255}, ink ? u8{0} : u8{250}, ink ? u8{0} : u8{240}, 255});
            }
        unsigned char* png = nullptr;
        size_t size = 0;
        // lodepng_encode32 writes 8-bit RGBA and returns 0 on success; the buffer it allocates is
        // released with std::free once its bytes are copied into the file.
        EXPECT_EQ(lodepng_encode32(&png, &size, rgba.data(), w, h), 0u);
        const std::string path = (dir_ / file).string();
        test::write_file(path, std::string(reinterpret_cast<char*>(png), size));
        std::free(png);
        return path;
    }

    // Looks the name up in the font registry directly and gives nullptr when no font has it, so
    // tests can check that a font is absent.
    static gfx::font_t* named(const std::string& name) {
        const auto it = gfx::__fonts.find(name);
        return it == gfx::__fonts.end() ? nullptr : it->second;
    }

    // The glyph's bitmap as rows of text.
    static std::vector<std::string> bits(const gfx::font_t* f, const gfx::glyph_t& g) {
        std::vector<std::string> rows;
        // Glyph bitmaps live in the font's shared byte buffer, starting at g.offset.
        const u8* b = *f->data + g.offset;
        for (u32 y = 0, i = 0; y < g.h; ++y) {
            std::string row;
            // Bits are packed least significant first, row after row with no padding at row ends:
            // pixel (x, y) is bit i = y * w + x, so in a 5-wide glyph pixel (0, 1) is bit 5 of
            // byte 0.
            for (u32 x = 0; x < g.w; ++x, ++i) row += (b[i >> 3] >> (i & 7)) & 1 ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    std::filesystem::path dir_;
};

// "A" in columns 1 to 5 reaching row 7, "B" in columns 7 to 11 reaching the bottom row 9.
const std::vector<std::string> AB = {
    ".............",  //
    "..###..####..",  //
    ".#...#.#...#.",  //
    ".#...#.#...#.",  //
    ".#####.####..",  //
    ".#...#.#...#.",  //
    ".#...#.#...#.",  //
    ".#...#.####..",  //
    ".............",  //
    "...........#.",  //
};

// A spans columns 1 to 5, so w is 5; its lowest ink is row 7, giving h 8 with the empty top row
// kept. B's lone pixel in row 9 makes h 10. A takes 5 x 8 = 40 bits, 5 bytes, so B starts at
// offset 5 and needs 50 bits, 7 bytes, for a size of 12.
TEST_F(FontLoad, StripGlyphsAndMetrics) {
    const std::string path = strip("ab.png", AB);
    std::vector<std::string> out;
    out = logged([&] { EXPECT_EQ(gfx::newfnt_png(path, u"AB", "ab", -1), "ab"); });
    EXPECT_EQ(out.back(), "  . The 2 glyphs font 'ab' was loaded from " + shown(path));
    const gfx::font_t* f = named("ab");
    ASSERT_NE(f, nullptr);
    const gfx::glyph_t a = f->wide.at('A'), b = f->wide.at('B');
    EXPECT_EQ(a.w, 5);
    EXPECT_EQ(a.h, 8);
    EXPECT_EQ(a.advance, 6);
    EXPECT_EQ(a.offset, 0u);
    EXPECT_EQ(b.w, 5);
    EXPECT_EQ(b.h, 10);
    EXPECT_EQ(b.advance, 6);
    EXPECT_EQ(b.offset, 5u);
    EXPECT_EQ(f->size, 12u);
    EXPECT_EQ(f->space, 6);
    EXPECT_EQ(f->max_advance, 6);
    EXPECT_EQ(f->top, 0);
    // bottom is the lowest glyph end, 10 from B; h is two more, as in every spec case of
    // font_test.
    EXPECT_EQ(f->bottom, 10);
    EXPECT_EQ(f->h, 12);
    // The narrow map, keyed by char, holds the same bitmap as the wide map for codes that fit a
    // byte.
    EXPECT_EQ(f->narrow.at('B').offset, 5u);
    const std::vector<std::string> want_a = {".....", ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    EXPECT_EQ(bits(f, a), want_a);
    const std::vector<std::string> want_b = {".....", "####.", "#...#", "#...#", "####.",
                                             "#...#", "#...#", "####.", ".....", "....#"};
    EXPECT_EQ(bits(f, b), want_b);
}

TEST_F(FontLoad, StripRunsAndCharactersPairUp) {
    std::vector<std::string> edge;  // B touches the right edge: its run never ends
    // Dropping the last column leaves B's ink in column 11, the strip's right edge.
    for (const std::string& r : AB) edge.push_back(r.substr(0, 12));
    const std::string ab = strip("ab.png", AB), cut = strip("cut.png", edge);
    // An 8 x 2 strip of background only.
    const std::string blank = strip("blank.png", {"........", "........"});
    struct row_t {
        std::string path;
        std::u16string chars;
        std::set<u16> glyphs;
        u32 size;
        int space;
    };
    // size is the bytes of bitmap data: 12 when both runs are stored (5 for A, 7 for B), 5 when
    // only A's is; in the AA case it stays 12 though only one code remains.
    const std::vector<row_t> cases = {
        {ab, u"ABC", {'A', 'B'}, 12, 6},   // more characters than runs
        {ab, u"A", {'A'}, 5, 6},           // more runs than characters
        {ab, u"AA", {'A'}, 12, 6},         // a repeated character keeps its first run
        {cut, u"AB", {'A'}, 5, 6},         // a run open at the right edge is not taken
        {blank, u"AB", {}, 0, 0},          // nothing but background
        {ab, u"\u00e9\u4e2d", {0xE9, 0x4E2D}, 12, 6},
    };
    for (const row_t& c : cases) {
        // Without a name argument the loader picks one; the checks below show the names run "1" to
        // "6" in case order, and that even the all-background strip yields a font.
        const std::string name = gfx::newfnt_png(c.path, c.chars, -1);
        ASSERT_FALSE(name.empty());
        const gfx::font_t* f = named(name);
        std::set<u16> got;
        for (const auto& [code, g] : f->wide) got.insert(code);
        EXPECT_EQ(got, c.glyphs) << name;
        EXPECT_EQ(f->size, c.size) << name;
        EXPECT_EQ(f->space, c.space) << name;
    }
    // The sixth font holds 0xE9 and 0x4E2D; narrow is keyed by char, so only 0xE9 is in it.
    const gfx::font_t* wide = named(std::to_string(cases.size()));
    EXPECT_EQ(wide->narrow.size(), 1u);
    // Font "5" is the blank strip from the fifth case.
    EXPECT_EQ(named("5")->h, 2);
}

// Unlike newfnt and newfnt_ttf, which delete a font of the same name and replace it, the PNG
// loader refuses a taken name and leaves the registered font object in place.
TEST_F(FontLoad, StripFailures) {
    const std::string ab = strip("ab.png", AB);
    ASSERT_EQ(gfx::newfnt_png(ab, u"AB", "ab", -1), "ab");
    const gfx::font_t* kept = named("ab");
    auto out = logged([&] { EXPECT_EQ(gfx::newfnt_png(ab, u"AB", "ab", -1), ""); });
    EXPECT_EQ(out.back(), "ERR Could not create font 'ab': name is already taken.");
    EXPECT_EQ(named("ab"), kept);

    const std::string bad = (dir_ / "bad.png").string();
    test::write_file(bad, "this is not a PNG file at all");
    out = logged([&] { EXPECT_EQ(gfx::newfnt_png(bad, u"AB", "bad", -1), ""); });
    const std::string head = "ERR Can't load " + shown(bad) + ": ";
    ASSERT_FALSE(out.empty());
    // Only the prefix is fixed; the reason after it comes from the PNG decoder, so the test asks
    // merely that some text follows.
    EXPECT_EQ(out.back().substr(0, head.size()), head);
    EXPECT_GT(out.back().size(), head.size());
    // A failed load registers nothing under the requested name.
    EXPECT_EQ(named("bad"), nullptr);
}

// What FreeType itself makes of the face at 16 pixels.
struct reference_t {
    // Each charmap code is cut to 16 bits, as the wide map's keys are, so the two counts compare.
    std::set<u16> codes;
    // space is the advance of ' ' in whole pixels; top is the highest ink as a negative offset
    // above the baseline, starting at 0 so it is never positive.
    int space = 0, top = 0;
    std::vector<std::string> a;  // the bitmap of "A"
};

// Builds the expected values with FreeType directly, apart from the loader: size 16 pixels, every
// charmap entry loaded and rendered in monochrome.
reference_t reference(const char* path) {
    reference_t r;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, path, 0, &face), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
    FT_UInt gi = 0;
    // Walks the charmap in code order; a glyph index of 0 from FT_Get_Next_Char ends it.
    for (FT_ULong c = FT_Get_First_Char(face, &gi); gi != 0; c = FT_Get_Next_Char(face, c, &gi)) {
        r.codes.insert(static_cast<u16>(c));
        // A code whose glyph fails to load or render still counts in codes but adds nothing to
        // top, space or the A bitmap.
        if (FT_Load_Glyph(face, gi, 0) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) continue;
        // bitmap_top counts rows from the baseline up to the bitmap's top, so its negation is that
        // top in y-down terms; the minimum over all glyphs is the font's top.
        r.top = std::min<int>(r.top, -face->glyph->bitmap_top);
        // advance.x is 26.6 fixed point; shifting by 6 gives whole pixels, so 448 becomes 7.
        if (c == ' ') r.space = static_cast<int>(face->glyph->advance.x >> 6);
        if (c == 'A') {
            const FT_Bitmap& bm = face->glyph->bitmap;
            for (unsigned y = 0; y < bm.rows; ++y) {
                std::string row;
                for (unsigned x = 0; x < bm.width; ++x)
                    row += (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
                r.a.push_back(row);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return r;
}

TEST_F(FontLoad, TrueTypeFaceAtSixteenPixels) {
    ASSERT_TRUE(std::filesystem::exists(MONO));
    const reference_t want = reference(MONO);
    std::vector<std::string> out;
    out = logged([&] { EXPECT_EQ(gfx::newfnt_ttf(MONO, 16, "mono", -1), "mono"); });
    const gfx::font_t* f = named("mono");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(out.back(), "  . The " + std::to_string(want.codes.size()) + " glyphs font 'mono' was loaded from " +
                              shown(MONO));
    EXPECT_EQ(f->wide.size(), want.codes.size());
    EXPECT_EQ(f->h, 16);
    EXPECT_EQ(f->dy, 0);
    // top is negative because glyphs rise above the baseline, and must equal FreeType's own
    // reading.
    EXPECT_LT(f->top, 0);
    EXPECT_EQ(f->top, want.top);
    EXPECT_GT(f->bottom, 0);
    EXPECT_EQ(f->space, want.space);
    EXPECT_EQ(bits(f, f->wide.at('A')), want.a);
    // 'A' fits a char, so narrow points at the same bitmap as wide.
    EXPECT_EQ(f->narrow.at('A').offset, f->wide.at('A').offset);
    // Every glyph lies inside the request, and the glyphs fill it.
    u64 bytes = 0;
    for (const auto& [code, g] : f->wide) {
        // Each glyph's bytes end within the font's data size.
        EXPECT_LE(g.offset + gfx::_glyph_bytes(g), f->size);
        bytes += gfx::_glyph_bytes(g);
    }
    EXPECT_LE(bytes, f->size);
}

// A copy of the same face under an .otf name loads to the same glyph count and data size, so the
// extension does not change how the file is read.
TEST_F(FontLoad, OpenTypeNameLoadsTheSameFace) {
    const std::filesystem::path otf = dir_ / "mono.otf";
    std::filesystem::copy_file(MONO, otf);
    ASSERT_EQ(gfx::newfnt_ttf(otf.string(), 16, "a", -1), "a");
    ASSERT_EQ(gfx::newfnt_ttf(MONO, 16, "b", -1), "b");
    EXPECT_EQ(named("a")->wide.size(), named("b")->wide.size());
    EXPECT_EQ(named("a")->size, named("b")->size);
}

TEST_F(FontLoad, TrueTypeFailuresAndReplacement) {
    const std::string bad = (dir_ / "bad.ttf").string();
    test::write_file(bad, "not a font");
    auto out = logged([&] { EXPECT_EQ(gfx::newfnt_ttf(bad, 16, "x", -1), ""); });
    EXPECT_EQ(out.back(), "ERR Could not open " + shown(bad) + " font: unknown file format");
    // Pixel sizes 0 and -5 are rejected with the same message.
    out = logged([&] { EXPECT_EQ(gfx::newfnt_ttf(MONO, 0, "x", -1), ""); });
    EXPECT_EQ(out.back(), "ERR Could not open " + shown(MONO) + " font: invalid pixel size");
    out = logged([&] { EXPECT_EQ(gfx::newfnt_ttf(MONO, -5, "x", -1), ""); });
    EXPECT_EQ(out.back(), "ERR Could not open " + shown(MONO) + " font: invalid pixel size");
    EXPECT_EQ(named("x"), nullptr);
    // A missing file also returns an empty name and registers nothing; its message is not checked.
    EXPECT_EQ(gfx::newfnt_ttf((dir_ / "missing.ttf").string(), 16, "x", -1), "");
    EXPECT_EQ(named("x"), nullptr);

    // Creates and selects a glyphless font named x, so the TrueType load below must replace a font
    // that is in use.
    ASSERT_EQ(gfx::newfnt("5|", "x", -1), "x");
    gfx::font("x");
    out = logged([&] { EXPECT_EQ(gfx::newfnt_ttf(MONO, 8, "x", -1), "x"); });
    // The warning is the first log line, before the load's own messages.
    EXPECT_EQ(out.front(), " !! Font 'x' already exists, deleting it.");
    EXPECT_EQ(named("x")->h, 8);
    // The record that used the replaced font falls back to the default, not on to the new x.
    EXPECT_EQ(__state->font, gfx::__default_font);
}

TEST_F(FontLoad, FreeTypeErrorTextsComeFromItsOwnTable) {
    // Texts come from the error table; a code it lacks is written in decimal, so 0xF7 shows as
    // 247.
    EXPECT_EQ(gfx::_ft_error_text(0), "no error");
    EXPECT_EQ(gfx::_ft_error_text(FT_Err_Unknown_File_Format), "unknown file format");
    EXPECT_EQ(gfx::_ft_error_text(0xF7), "unknown FreeType error 247.");
}

// A face that maps 1118 codes to one glyph renders it once: every character points at the same
// bitmap, and the font's data holds that bitmap alone.
TEST_F(FontLoad, CharactersOfOneGlyphShareItsBitmap) {
    // The fixture face lives in the source tree named by BRAMO_SOURCE_DIR.
    const std::string path = std::string(BRAMO_SOURCE_DIR) + "/tests/fixtures/one_glyph_many_codes.ttf";
    // At 200 pixels the shared glyph is over 100 pixels wide, so one copy per code would make the
    // data many times one bitmap.
    ASSERT_EQ(gfx::newfnt_ttf(path, 200, "one", -1), "one");
    const gfx::font_t* f = named("one");
    ASSERT_EQ(f->wide.size(), 1118u);
    const gfx::glyph_t& a = f->wide.at(u'A');
    EXPECT_GT(a.w, 100);
    for (const auto& [code, g] : f->wide) EXPECT_EQ(g.offset, a.offset) << code;
    // The data size is exactly one glyph's bytes, so no code got a copy of its own.
    EXPECT_EQ(f->size, gfx::_glyph_bytes(a));
}

}  // namespace

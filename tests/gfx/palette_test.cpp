// The palette: installing lists, presets and PNG colours, darkest and brightest, rgb and hsv.
#include <gtest/gtest.h>

#include "gfx/fixture.h"
#include "gfx/png_fixture.h"
#include "support/program.h"

using namespace bramo;
using test::logged;

namespace {

class Palette : public test::Gfx {};

// Each input colour gets its alpha byte replaced by 0xFF, and the 256 slots are filled cyclically,
// slot i taking colour i mod 3. Calling palette() with no argument returns only the __pltlen
// installed colours, not all 256 slots.
TEST_F(Palette, ThreeColoursRepeatOverAllSlotsWithAlphaForced) {
    const u32 rgb3[] = {0x12FF0000, 0x0000FF00, 0xAB0000FF};
    EXPECT_EQ(gfx::palette(rgb3, 3), 3);
    EXPECT_EQ(gfx::__pltlen, 3);
    EXPECT_EQ(gfx::__plt[0], 0xFFFF0000u);
    EXPECT_EQ(gfx::__plt[1], 0xFF00FF00u);
    EXPECT_EQ(gfx::__plt[2], 0xFF0000FFu);
    EXPECT_EQ(gfx::__plt[3], gfx::__plt[0]);
    EXPECT_EQ(gfx::__plt[255], gfx::__plt[0]);  // 255 mod 3 = 0
    EXPECT_EQ(gfx::__plt[254], gfx::__plt[2]);
    EXPECT_EQ(gfx::palette(), (std::vector<u32>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
}

TEST_F(Palette, ListLengthsAreLimitedTo256AndEmptyListsRefused) {
    std::vector<u32> many(300);
    // The product can reach the alpha byte: i = 255 gives 0x010100FD, and forcing alpha turns it
    // into 0xFF0100FD. So the expected values below OR in 0xFF000000 instead of comparing raw
    // inputs.
    for (u32 i = 0; i < many.size(); ++i) many[i] = i * 0x010203;
    EXPECT_EQ(gfx::palette(many), 256);
    for (u32 i = 0; i < 256; ++i) EXPECT_EQ(gfx::__plt[i], (i * 0x010203) | 0xFF000000u) << i;

    // Lengths from 65536 on are not narrowed into a short or empty list.
    for (std::size_t n : {std::size_t{65536}, std::size_t{65537}}) {
        std::vector<u32> huge(n, 0x123456);
        // A u16 count would wrap 65536 to 0 and 65537 to 1, so getting 256 shows the full size is
        // clamped before any narrowing.
        EXPECT_EQ(gfx::palette(huge), 256) << n;
        EXPECT_EQ(gfx::__plt[255], 0xFF123456u);
    }

    const std::vector<u32> before = gfx::palette();
    // r starts at 1 so the check below proves the call itself returned 0.
    u16 r = 1;
    auto log = logged([&] { r = gfx::palette(std::vector<u32>{}); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(log, std::vector<std::string>{"ERR Cannot use an empty palette."});
    // The pointer form with count 0 is refused the same way; only its result is checked, not its
    // log.
    log = logged([&] { r = gfx::palette(many.data(), 0); });
    EXPECT_EQ(r, 0);
    // Neither refused call changed the installed colours.
    EXPECT_EQ(gfx::palette(), before);
}

TEST_F(Palette, DefaultPaletteAfterStartUp) {
    const std::vector<u32> want = {
        0x000000, 0x4C006B, 0x1600FF, 0x0000E2, 0x002429, 0x002000, 0x2D0400, 0x830000, 0x8D0000,
        0xEA0BFF, 0x004BFF, 0x00B7FF, 0x00EB52, 0x2CAE00, 0xFF3A00, 0xFF0000, 0xFF009E, 0xEDC2FF,
        0x07FFFF, 0x00FFFF, 0x1FFF6B, 0xFFFF00, 0xFFAA01, 0xFF7690, 0xFF84FF, 0xCCFCFF, 0x84FFFF,
        0x83FFFF, 0xCDFFA3, 0xFFFA80, 0xFFD8A1, 0xFFCDFC, 0xFFDBFF, 0xFFFFFF};
    const std::vector<u32> have = gfx::palette();
    ASSERT_EQ(have.size(), 34u);
    // The expected table is written without alpha, so each entry is ORed with 0xFF000000 before
    // comparing.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(have[i], want[i] | 0xFF000000u) << i;
    u8 dark = 99, bright = 99;
    gfx::darkestbrightest(&dark, &bright);
    EXPECT_EQ(dark, 0);
    EXPECT_EQ(bright, 33);
    // Both output pointers may be null; the call only has to return.
    gfx::darkestbrightest(nullptr, nullptr);
}

TEST_F(Palette, PresetsByExactName) {
    struct preset {
        const char* name;
        u16 count;
        u32 first, last;
    };
    const preset table[] = {
        {"velmoran_gb", 4, 0x332C50, 0xE2F3E4},    {"gb_chocolate", 4, 0xFFE4C2, 0x422936},
        {"black_zero_gb", 4, 0x2E463D, 0x7E8416},  {"dravelt_gb", 4, 0x181010, 0xFFEFFF},
        {"blessing", 5, 0x74569B, 0xD8BFD8},       {"oil6", 6, 0xFBF5EF, 0x272744},
        {"nyx8", 8, 0x08141E, 0xF6D6BD},           {"equpix15", 15, 0x101024, 0xFFF8C0},
        {"tesk8", 16, 0x000000, 0xFFCCAA},         {"sweetie16", 16, 0x1A1C2C, 0x324056},
        {"grunge_shift", 16, 0x000000, 0xD86CB4},  {"bubblegum16", 16, 0x16171A, 0x002859},
        {"mail24", 24, 0x17111A, 0xFFFFFF},        {"arcade29", 29, 0xFF4D4D, 0x412F2F},
        {"tesk8+", 32, 0x000000, 0xFF9D81},        {"vob50", 32, 0xFFFFFF, 0x4430BA},
        {"famicube", 64, 0x000000, 0xFFFFFF},      {"zuk_splendor128", 128, 0x050403, 0x2A1E23},
    };
    // The table must cover every preset, so adding a preset without a row here fails this check.
    EXPECT_EQ(gfx::__pltpresets.size(), std::size(table));
    for (const preset& p : table) {
        EXPECT_EQ(gfx::palette(std::string(p.name)), p.count) << p.name;
        EXPECT_EQ(gfx::__plt[0], p.first | 0xFF000000u) << p.name;
        EXPECT_EQ(gfx::__plt[p.count - 1], p.last | 0xFF000000u) << p.name;
    }
    // "tesk8+" begins with the 16 colours of "tesk8".
    const auto& t = gfx::__pltpresets.at("tesk8");
    const auto& tp = gfx::__pltpresets.at("tesk8+");
    // The stored presets keep plain 0xRRGGBB values, as tp[16] compares without an alpha byte.
    EXPECT_TRUE(std::equal(t.begin(), t.end(), tp.begin()));
    EXPECT_EQ(tp[16], 0x291814u);

    const std::vector<u32> before = gfx::palette();
    // Lookup is case-sensitive, and names like ".png" or "" get the preset error rather than being
    // treated as files.
    for (const std::string name : {"TESK8", "Tesk8", ".png", ""}) {
        u16 r = 1;
        const auto log = logged([&] { r = gfx::palette(name); });
        EXPECT_EQ(r, 0) << name;
        EXPECT_EQ(log, std::vector<std::string>{"ERR '" + name + "' isn't a preset palette."});
    }
    // Every failed name leaves the previous palette installed.
    EXPECT_EQ(gfx::palette(), before);
}

TEST_F(Palette, DarkestAndBrightestPreferTheLowestIndex) {
    const u32 c[] = {0xFFFFFF, 0x000000, 0x000000};
    gfx::palette(c, 3);
    // Indices 1 and 2 are equally dark, and the lower index wins.
    EXPECT_EQ(gfx::__darkest, 1);
    EXPECT_EQ(gfx::__brightest, 0);
    const u32 one[] = {0x808080};
    gfx::palette(one, 1);
    EXPECT_EQ(gfx::__darkest, 0);
    EXPECT_EQ(gfx::__brightest, 0);
    // _oklab_L gives 0 for black and about 1 for white, the scale the darkest and brightest search
    // uses.
    EXPECT_EQ(gfx::_oklab_L(0, 0, 0), 0.0);
    EXPECT_NEAR(gfx::_oklab_L(255, 255, 255), 1.0, 1e-3);
}

// A failed install must not recompute darkest and brightest, so the values from the two-colour
// palette survive.
TEST_F(Palette, FailedInstallsKeepDarkestAndBrightest) {
    const u32 c[] = {0xFFFFFF, 0x000000};
    gfx::palette(c, 2);
    logged([] { gfx::palette(std::string("nope")); });
    EXPECT_EQ(gfx::__darkest, 1);
    EXPECT_EQ(gfx::__brightest, 0);
}

// Plain TEST with no fixture, since rgb and hsv only compute colours and install nothing.
TEST(PaletteColours, RgbAndHsv) {
    EXPECT_EQ(gfx::rgb(1, 2, 3), 0xFF010203u);
    struct hsv_case {
        u8 h, s, v;
        u32 want;
    };
    // Hue runs 0 to 255 around the circle, and results are not exact primaries. For example, 85
    // gives 0xFF01FF00, and 255 wraps back to red with blue 5.
    const hsv_case table[] = {
        {0, 0, 255, 0xFFFFFFFF},   {0, 255, 255, 0xFFFF0000},   {85, 255, 255, 0xFF01FF00},
        {43, 255, 255, 0xFFFDFF00}, {128, 255, 255, 0xFF00FFFF}, {255, 255, 255, 0xFFFF0005},
        {0, 0, 128, 0xFF808080},   {0, 255, 0, 0xFF000000},
    };
    for (const hsv_case& c : table)
        EXPECT_EQ(gfx::hsv(c.h, c.s, c.v), c.want) << int(c.h) << "," << int(c.s) << "," << int(c.v);
}

TEST_F(Palette, PngPalettesTakeDistinctColoursInRowOrder) {
    // dir switches the working directory to a fresh temporary folder, so the files below are
    // written and read there.
    test::PngDir dir;
    // The four pixels are red, red, blue, red. Distinct colours are kept in first-seen order,
    // giving red then blue.
    test::PngDir::rgb("two.png", 2, 2, {0xFF0000, 0xFF0000, 0x0000FF, 0xFF0000});
    EXPECT_EQ(gfx::palette(std::string("two.png")), 2);
    EXPECT_EQ(gfx::palette(), (std::vector<u32>{0xFFFF0000, 0xFF0000FF}));

    std::vector<u32> many;
    for (u32 i = 0; i < 300; ++i) many.push_back(0x100000 + i * 7);
    // 20 × 15 = 300 pixels, all distinct. Only the first 256 in row order are kept.
    test::PngDir::rgb("many.png", 20, 15, many);
    EXPECT_EQ(gfx::_pngpalette("many.png"), 256);
    for (u32 i = 0; i < 256; ++i) EXPECT_EQ(gfx::__plt[i], (0x100000 + i * 7) | 0xFF000000u) << i;

    // Alpha plays no part: a transparent pixel counts by its colour bytes.
    test::PngDir::rgba("alpha.png", 2, 1, {0x00123456, 0xFF123456});
    // The two pixels differ only in alpha, so they count as one colour.
    EXPECT_EQ(gfx::palette(std::string("alpha.png")), 1);
    EXPECT_EQ(gfx::__plt[0], 0xFF123456u);
}

TEST_F(Palette, UnreadablePngsLeaveThePaletteAlone) {
    test::PngDir dir;
    test::write_file("bad.png", "not a png at all");
    const std::vector<u32> before = gfx::palette();
    u16 r = 1;
    auto log = logged([&] { r = gfx::palette(std::string("bad.png")); });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 checks only the prefix, since the decoder's own message follows it.
    EXPECT_EQ(log[0].rfind("ERR Can't load bad.png for palette generation: ", 0), 0u) << log[0];
    log = logged([&] { r = gfx::palette(std::string("absent.png")); });
    EXPECT_EQ(r, 0);
    // A missing file gets a different message from one that exists but can't be decoded.
    EXPECT_EQ(log, std::vector<std::string>{"ERR Could not find 'absent.png'."});
    EXPECT_EQ(gfx::palette(), before);
}

}  // namespace

// The surface text form (both variants, malformed texts) and PNG images mapped to the palette.
#include <gtest/gtest.h>

#include <random>

#include "gfx/fixture.h"
#include "gfx/png_fixture.h"

using namespace bramo;
using test::logged;

namespace {

class SurfaceText : public test::Gfx {};

TEST_F(SurfaceText, BothFormsRoundTrip) {
    struct form {
        std::string text;
        std::string picture;
        std::string written;  // what expsrf gives back
    };
    const form table[] = {
        {"h3:012345", "012/345", "h3:012345"},
        {"3:100102030405", "G12/345", "3:100102030405"},
        {"2:ff0a0b0c", "?A/BC", "2:FF0A0B0C"},  // lower-case digits read, upper case written
        {"2:0F0E", "FE", "h2:FE"},              // every pixel at most 15: the half form
        {" +2:0102", "12", "h2:12"},            // white space and a sign before the width
        {"h3:", "", "h3:"},                     // no digits: no rows
    };
    for (const form& f : table) {
        std::string name;
        logged([&] { name = gfx::newsrf(f.text, "s", -1); });
        ASSERT_EQ(name, "s") << f.text;
        EXPECT_EQ(picture(srf("s")), f.picture) << f.text;
        gfx::target("s");
        EXPECT_EQ(gfx::expsrf(), f.written) << f.text;
    }
}

TEST_F(SurfaceText, DigitsPastTheLastWholeRowAreDropped) {
    logged([] {
        memory::newchk(0, "c");
        EXPECT_EQ(gfx::newsrf("h4:0123456", "a", -1), "a");
        EXPECT_EQ(gfx::newsrf("2:0102030", "b", -1), "b");  // 7 digits of a 4-digit row
    });
    EXPECT_EQ(picture(srf("a")), "0123");
    EXPECT_EQ(picture(srf("b")), "12");
    // Nothing was written past a's four bytes into b's request, nor past b.
    i32 size = 0;
    memory::chkinfo(&size, nullptr, nullptr);
    EXPECT_EQ(size, 6);

    // The same with a neighbour already in place right after the surface.
    logged([] {
        gfx::newsrf("h2:77", "next", 20);
        gfx::newsrf("h2:123", "first", 18);  // the dropped digit would land on next
    });
    EXPECT_EQ(picture(srf("first")), "12");
    EXPECT_EQ(picture(srf("next")), "77");
}

TEST_F(SurfaceText, MalformedTextsAreRefusedWithoutThrowing) {
    const std::string misformatted = "ERR Couldn't make surface 's': data string is misformatted.";
    const std::string bad_width = "ERR Couldn't make surface 's': data string has an invalid width.";
    struct malformed {
        std::string text, error;
    };
    const malformed table[] = {
        {"12", misformatted},
        {"", misformatted},
        {"h:00", bad_width},
        {"x:00", bad_width},
        {"0:00", bad_width},
        {"h0:", bad_width},
        {"-2:0000", bad_width},
        {"h-1:0", bad_width},
        {"2147483648:00", bad_width},
        {"h99999999999999999999:0", bad_width},
    };
    for (const malformed& m : table) {
        std::vector<std::string> log;
        EXPECT_NO_THROW(log = logged([&] { EXPECT_EQ(gfx::newsrf(m.text, "s", -1), "") << m.text; }));
        EXPECT_EQ(log, std::vector<std::string>{m.error}) << m.text;
        EXPECT_TRUE(gfx::__surfaces.empty()) << m.text;
    }
}

TEST_F(SurfaceText, ReplacementAutomaticNamesAndAddresses) {
    logged([] { gfx::newsrf("h1:1", "a", -1); });
    auto log = logged([] { EXPECT_EQ(gfx::newsrf("h1:2", "a", -1), "a"); });
    EXPECT_TRUE(has_line(log, " !! Surface 'a' already exists, deleting it."));
    EXPECT_EQ(picture(srf("a")), "2");
    // A text or image that cannot be read leaves the old surface in place.
    {
        test::PngDir dir;
        test::write_file("bad.png", "not a png");
        for (const char* bad : {"oops", "h:00", "bad.png", "missing.png"}) {
            log = logged([&] { EXPECT_EQ(gfx::newsrf(bad, "a", -1), "") << bad; });
            EXPECT_FALSE(has_line(log, " !! Surface 'a' already exists, deleting it.")) << bad;
            ASSERT_NE(srf("a"), nullptr) << bad;
            EXPECT_EQ(picture(srf("a")), "2") << bad;
        }
    }

    logged([] { EXPECT_EQ(gfx::newsrf("h2:0123", 600), "1"); });
    u32 addr = 0;
    gfx::srfmem("1", &addr, nullptr, nullptr);
    EXPECT_EQ(addr, 600u);
    EXPECT_EQ(memory::peek(603), 3);
}

TEST_F(SurfaceText, AnyTargetCanBeWritten) {
    memory::poke(0, 0x2C);
    EXPECT_EQ(gfx::expsrf(), "1:2C");  // the placeholder: byte 0 of the reserved chunk
    memory::poke(0, 0x0C);
    EXPECT_EQ(gfx::expsrf(), "h1:C");
    // Written from the surface's own chunk, whichever chunk is current.
    logged([] {
        memory::newchk(0, "other");
        gfx::newsrf("h2:5678", "a", -1);
        memory::newchk(4, "third");
    });
    gfx::target("a");
    EXPECT_EQ(gfx::expsrf(), "h2:5678");
    EXPECT_EQ(memory::chkinfo(nullptr, nullptr, nullptr), "third");
}

TEST_F(SurfaceText, PngPixelsTakeTheNearestColourAndTheLowerIndexOnTies) {
    test::PngDir dir;
    const u32 plt[] = {0x000000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFF00FF, 0x102030};
    gfx::palette(plt, 6);
    // Exact colours; the duplicate FF00FF gives index 2; white is equally near 1, 2 and 3;
    // 0x112233 is nearest to 5; a transparent pixel counts by its colour bytes.
    test::PngDir::rgba("pic.png", 4, 2,
                       {0xFF000000, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF, 0xFF112233, 0x00102030,
                        0xFF0A0A0A});
    std::vector<std::string> log = logged([] { EXPECT_EQ(gfx::newsrf("pic.png", "p", -1), "p"); });
    EXPECT_TRUE(has_line(log, "  . Correctly loaded 'pic.png' into 'p' surface.")) << log.back();
    EXPECT_EQ(picture(srf("p")), "0123/1550");
}

TEST_F(SurfaceText, PngMappingMatchesAFullSearchForEveryPixel) {
    test::PngDir dir;
    std::mt19937 gen(7);
    // A palette of random colours, and a coarse one full of duplicates and equal distances.
    std::vector<u32> random_plt(200), coarse_plt(256);
    for (u32& c : random_plt) c = gen() & 0xFFFFFF;
    const u32 level[] = {0, 64, 128, 192, 255};
    for (u32& c : coarse_plt) c = level[gen() % 5] << 16 | level[gen() % 5] << 8 | level[gen() % 5];
    for (const std::vector<u32>* plt : {&random_plt, &coarse_plt}) {
        std::vector<u32> px(96 * 80);
        // Mostly a few repeated colours, with unique ones between them.
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = (i % 5 == 0) ? gen() & 0xFFFFFF : (*plt)[gen() % 16] ^ static_cast<u32>(i % 3);
        gfx::palette(plt->data(), static_cast<u16>(plt->size()));
        test::PngDir::rgb("rand.png", 96, 80, px);
        logged([] { gfx::newsrf("rand.png", "r", -1); });
        const u8* got = gfx::_srfpixels(srf("r"));
        ASSERT_NE(got, nullptr);
        for (std::size_t i = 0; i < px.size(); ++i) {
            int best = -1;
            long best_d = 0;
            for (std::size_t j = 0; j < plt->size(); ++j) {
                const u32 c = (*plt)[j];
                const long dr = long(px[i] >> 16 & 255) - long(c >> 16 & 255);
                const long dg = long(px[i] >> 8 & 255) - long(c >> 8 & 255);
                const long db = long(px[i] & 255) - long(c & 255);
                const long d = dr * dr + dg * dg + db * db;
                if (best < 0 || d < best_d) best = int(j), best_d = d;
            }
            ASSERT_EQ(got[i], best) << "pixel " << i;
        }
    }
}

TEST_F(SurfaceText, PackedPngsComeBeforeTheDisk) {
    test::PngDir dir;
    const u32 plt[] = {0x000000, 0xFFFFFF, 0xFF0000};
    gfx::palette(plt, 3);
    test::PngDir::pack({{"img/pic.png", test::PngDir::png_bytes(2, 1, {0xFF0000, 0xFFFFFF})}});
    std::filesystem::create_directory("img");
    test::PngDir::rgb("img/pic.png", 1, 1, {0x000000});  // the disk's copy differs
    const auto log = logged([] { EXPECT_EQ(gfx::newsrf("img/pic.png", "p", -1), "p"); });
    EXPECT_TRUE(has_line(log, "  . Correctly loaded 'img/pic.png' into 'p' surface."));
    EXPECT_EQ(picture(srf("p")), "21");
    // Palettes too.
    EXPECT_EQ(gfx::palette(std::string("img/pic.png")), 2);
    EXPECT_EQ(gfx::palette(), (std::vector<u32>{0xFFFF0000, 0xFFFFFFFF}));
}

TEST_F(SurfaceText, MissingOrDamagedPngsMakeNothing) {
    test::PngDir dir;
    auto log = logged([] { EXPECT_EQ(gfx::newsrf("pic.png", "a", -1), ""); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR Could not find 'pic.png'."});
    EXPECT_TRUE(gfx::__surfaces.empty());
    test::write_file("bad.png", "\x89PNG broken");
    log = logged([] { EXPECT_EQ(gfx::newsrf("bad.png", -1), ""); });
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("ERR Can't load bad.png: ", 0), 0u) << log.back();
    EXPECT_TRUE(gfx::__surfaces.empty());
}

}  // namespace

// Damaged PNG images given to every PNG reader: surfaces, palettes and glyph strips. None may
// crash or read out of bounds, and a load that fails keeps what the name held before.
#include <gtest/gtest.h>

#include <lodepng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/fixture.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/png_fixture.h"
#include "gfx/text.h"
#include "support/mutate.h"

using namespace bramo;
using test::logged;

namespace {

// A w x h image of `channels` channels of `depth` bits, with pixels from the bytes 0, 1, 2, ...
// scrambled, encoded in colour type `type`; interlaced when asked.
std::string encode(unsigned w, unsigned h, LodePNGColorType type, unsigned depth, bool interlace) {
    LodePNGState st;
    lodepng_state_init(&st);
    st.info_raw.colortype = type;
    st.info_raw.bitdepth = depth;
    st.info_png.color.colortype = type;
    st.info_png.color.bitdepth = depth;
    st.info_png.interlace_method = interlace ? 1 : 0;
    st.encoder.auto_convert = 0;
    if (type == LCT_PALETTE) {
        for (unsigned i = 0; i < (1u << depth); ++i) {
            lodepng_palette_add(&st.info_png.color, i * 40, 255 - i * 30, i * 7, 255);
            lodepng_palette_add(&st.info_raw, i * 40, 255 - i * 30, i * 7, 255);
        }
    }
    const std::size_t bytes = lodepng_get_raw_size(w, h, &st.info_raw);
    std::vector<unsigned char> raw(bytes);
    // Palette images only use indices their palette has: their pixel bytes stay at 0.
    for (std::size_t i = 0; i < bytes; ++i) raw[i] = type == LCT_PALETTE ? 0 : static_cast<unsigned char>(i * 37 + 11);
    unsigned char* out = nullptr;
    std::size_t size = 0;
    const unsigned err = lodepng_encode(&out, &size, raw.data(), w, h, &st);
    lodepng_state_cleanup(&st);
    EXPECT_EQ(err, 0u) << lodepng_error_text(err);
    std::string png(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return png;
}

// A strip of three glyphs on a white background, as RGBA.
std::string strip() {
    const char* rows[] = {"........", ".#.##.#.", ".#.#..#.", ".#.##.##"};
    std::vector<unsigned char> px;
    for (const char* r : rows)
        for (const char* c = r; *c; ++c) px.insert(px.end(), {*c == '#' ? u8{0} : u8{255}, 255, 255, 255});
    unsigned char* out = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(lodepng_encode32(&out, &size, px.data(), 8, 4), 0u);
    std::string png(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return png;
}

class PngFuzz : public test::Gfx {
protected:
    std::vector<std::string> seeds() {
        return {
            test::PngDir::png_bytes(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x808080}),
            encode(5, 3, LCT_RGBA, 8, false),
            encode(9, 2, LCT_GREY, 1, false),
            encode(3, 3, LCT_RGB, 16, true),
            encode(4, 5, LCT_GREY_ALPHA, 8, true),
            encode(6, 2, LCT_PALETTE, 2, false),
            strip(),
        };
    }

    // A damaged copy of one of the seeds: anywhere, or inside chunk data with the checksums
    // made right again so that the damage reaches the decoder.
    static std::string damaged(test::Mutator& m, const std::vector<std::string>& seeds) {
        const std::string& seed = seeds[m.below(seeds.size())];
        std::string png = m.damage(seed, 3, test::png_fields(seed));
        if (m.below(4) != 0) test::png_fix_crcs(png);
        return png;
    }
};

TEST_F(PngFuzz, DamagedImagesAsSurfacesPalettesAndStrips) {
    test::PngDir dir;
    test::Mutator m(0x5EED0001u);
    const std::vector<std::string> base = seeds();
    logged([] { EXPECT_EQ(gfx::newsrf("h2:0123", "keep", -1), "keep"); });
    const std::vector<u32> plt = gfx::palette();
    int surfaces = 0, palettes = 0, fonts = 0;
    for (int i = 0; i < test::fuzz_rounds(2000); ++i) {
        const std::string png = damaged(m, base);
        test::write_file("f.png", png);
        // The header's size, read without decoding (a damaged header may announce any size).
        unsigned w = 0, h = 0;
        LodePNGState st;
        lodepng_state_init(&st);
        const bool header = lodepng_inspect(&w, &h, &st, reinterpret_cast<const unsigned char*>(png.data()),
                                            png.size()) == 0;
        lodepng_state_cleanup(&st);
        SCOPED_TRACE("iteration " + std::to_string(i));

        // A surface under a taken name: replaced when the image loads, kept when it does not.
        std::string made;
        logged([&] { made = gfx::newsrf("f.png", "keep", -1); });
        if (made.empty()) {
            ASSERT_NE(srf("keep"), nullptr) << "a failed load lost the surface it replaces";
        } else {
            ++surfaces;
            ASSERT_TRUE(header);
            EXPECT_EQ(srf("keep")->w, w);
            EXPECT_EQ(srf("keep")->h, h);
        }

        // A palette from the image, or the palette as it was.
        u16 n = 0;
        logged([&] { n = gfx::palette("f.png"); });
        if (n == 0) {
            EXPECT_EQ(gfx::palette(), plt);
        } else {
            ++palettes;
            logged([&] { gfx::palette(plt); });
        }

        // A glyph strip, drawn from when it loads.
        std::string f;
        logged([&] { f = gfx::newfnt_png("f.png", u"ABC\u20ACx", "strip", -1); });
        if (!f.empty()) {
            ++fonts;
            logged([] {
                gfx::font("strip");
                gfx::target();
                gfx::print(u"ABC\u20ACxyz", -3, -2);
                gfx::print("ABCxyz", 1, 1);
                gfx::font();
                gfx::delfnt("strip");
            });
        }
    }
    // The damage left some images readable: the loaders' success paths ran too.
    EXPECT_GT(surfaces, 0);
    EXPECT_GT(palettes, 0);
    EXPECT_GT(fonts, 0);
}

// The faults a PNG reader finds in a header laid over the image data of two rows of two 8-bit
// RGB pixels (14 bytes inflated, filter bytes included), numbered as lodepng numbers them: zero
// size 93, unknown colour type 31, a depth the type does not allow 37, unknown interlacing 34,
// a palette type without a palette 106, and image data of another size than the header needs
// 91. None: the image loads.
std::vector<unsigned> header_faults(u32 w, u32 h, u8 depth, u8 type, u8 interlace) {
    std::vector<unsigned> faults;
    if (w == 0 || h == 0) faults.push_back(93);
    const std::vector<u8> allowed = type == 0 ? std::vector<u8>{1, 2, 4, 8, 16}
                                    : type == 3 ? std::vector<u8>{1, 2, 4, 8}
                                    : type == 2 || type == 4 || type == 6 ? std::vector<u8>{8, 16}
                                                                          : std::vector<u8>{};
    if (allowed.empty()) faults.push_back(31);
    else if (std::find(allowed.begin(), allowed.end(), depth) == allowed.end()) faults.push_back(37);
    if (interlace > 1) faults.push_back(34);
    if (!faults.empty()) return faults;
    if (type == 3) faults.push_back(106);
    // Bytes the header needs: per pass, rows of a filter byte and the packed pixels. A row wider
    // than 112 pixels or more than 14 rows already need more than there are.
    const u64 bpp = u64{depth} * (type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1);
    u64 needed = 15;
    if (w <= 112 && h <= 14) {
        static const u32 pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        needed = 0;
        for (int k = 0; k < 7; ++k) {
            const u32* p = pass[k];
            const u64 pw = interlace == 0 ? (k == 0 ? w : 0) : (w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0);
            const u64 ph = interlace == 0 ? (k == 0 ? h : 0) : (h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0);
            if (pw > 0 && ph > 0) needed += ph * (1 + (pw * bpp + 7) / 8);
        }
    }
    if (needed != 14) faults.push_back(91);
    return faults;
}

// Images whose header announces edge sizes, depths and colour types, over image data of a
// size that rarely matches; now and then the bytes are damaged as well. Every reader refuses or
// loads as the header and data say: a refusal is one report of the load with a reason the
// header explains, a load has the header's size. Damaged bytes may go either way, but only so.
TEST_F(PngFuzz, HeadersWithEdgeValues) {
    test::PngDir dir;
    test::Mutator m(0x5EED0002u);
    const std::string good = test::PngDir::png_bytes(2, 2, {1, 2, 3, 4});
    const u32 dims[] = {0, 1, 2, 255, 256, 65535, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    const u8 depths[] = {0, 1, 2, 4, 8, 16, 3, 255};
    const u8 types[] = {0, 2, 3, 4, 6, 1, 7, 255};
    std::vector<std::string> reasons;
    for (unsigned code = 0; code < 256; ++code) reasons.push_back(lodepng_error_text(code));
    const auto is_reason = [&](const std::string& r) {
        return r != "unknown error code" && std::find(reasons.begin(), reasons.end(), r) != reasons.end();
    };
    int loaded = 0, refused = 0;
    for (int i = 0; i < test::fuzz_rounds(1000); ++i) {
        std::string png = good;
        // IHDR data: width, height, depth, colour type, compression, filter, interlace. Half the
        // fields keep the good image's value, so that some headers fit the data.
        const u32 w = m.coin() ? 2 : dims[m.below(std::size(dims))];
        const u32 h = m.coin() ? 2 : dims[m.below(std::size(dims))];
        const u8 depth = m.coin() ? 8 : depths[m.below(std::size(depths))];
        const u8 type = m.coin() ? 2 : types[m.below(std::size(types))];
        const u8 interlace = static_cast<u8>(m.below(3));
        test::Mutator::put32(png, 16, w, true);
        test::Mutator::put32(png, 20, h, true);
        png[24] = static_cast<char>(depth);
        png[25] = static_cast<char>(type);
        png[28] = static_cast<char>(interlace);
        const bool damaged = m.coin();
        if (damaged) png = m.damage(png, 2, test::png_fields(png));
        test::png_fix_crcs(png);
        test::write_file("g.png", png);
        const std::string shown = file::get_path("g.png", false, false);
        const std::vector<unsigned> faults = header_faults(w, h, depth, type, interlace);
        SCOPED_TRACE("iteration " + std::to_string(i) + ": " + std::to_string(w) + " x " + std::to_string(h) +
                     ", depth " + std::to_string(depth) + ", type " + std::to_string(type) + ", interlace " +
                     std::to_string(interlace) + (damaged ? ", damaged" : ""));
        // The report of a refusal is "Can't load " + what + ": " + a reason the faults explain.
        const auto refusal = [&](const std::vector<std::string>& log, const std::string& what) {
            ASSERT_EQ(log.size(), 1u);
            const std::string head = "ERR Can't load " + what + ": ";
            ASSERT_EQ(log[0].substr(0, head.size()), head);
            const std::string reason = log[0].substr(head.size());
            if (damaged) {
                EXPECT_TRUE(is_reason(reason)) << reason;
            } else {
                bool explained = false;
                for (const unsigned f : faults) explained = explained || reason == lodepng_error_text(f);
                EXPECT_TRUE(explained) << reason;
            }
        };
        // The header's size; after damage, as read without decoding.
        unsigned hw = w, hh = h;
        if (damaged) {
            LodePNGState st;
            lodepng_state_init(&st);
            lodepng_inspect(&hw, &hh, &st, reinterpret_cast<const unsigned char*>(png.data()), png.size());
            lodepng_state_cleanup(&st);
        }

        std::string made;
        std::vector<std::string> log = logged([&] { made = gfx::newsrf("g.png", "s", -1); });
        if (!damaged) {
            EXPECT_EQ(made.empty(), !faults.empty());
        }
        if (made.empty()) {
            ++refused;
            refusal(log, shown);
        } else {
            ++loaded;
            ASSERT_NE(srf("s"), nullptr);
            EXPECT_EQ(srf("s")->w, hw);
            EXPECT_EQ(srf("s")->h, hh);
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), "  . Correctly loaded '" + shown + "' into 's' surface.");
            logged([] { gfx::delsrf("s"); });
        }

        u16 n = 0;
        log = logged([&] { n = gfx::palette("g.png"); });
        EXPECT_EQ(n == 0, made.empty());
        if (n == 0) refusal(log, shown + " for palette generation");

        std::string font;
        log = logged([&] { font = gfx::newfnt_png("g.png", u"ab", "g", -1); });
        if (made.empty()) {
            EXPECT_EQ(font, "");
            refusal(log, shown);
        }
        if (!font.empty()) logged([] { gfx::delfnt("g"); });
    }
    // Both ways were taken.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// A header announcing far more pixels than the image data can hold is refused before decoding
// (the decoder would reserve the announced size first), with the decoder's size error, by every
// PNG reader; the small image itself still loads.
TEST_F(PngFuzz, HeaderLargerThanItsDataIsRefusedBeforeDecoding) {
    test::PngDir dir;
    const std::string good = test::PngDir::png_bytes(2, 2, {1, 2, 3, 4});
    std::string big = good;
    // 2^20 x 2^20 RGB pixels: three terabytes announced over a few bytes of data.
    test::Mutator::put32(big, 16, 0x100000, true);
    test::Mutator::put32(big, 20, 0x100000, true);
    test::png_fix_crcs(big);
    test::write_file("big.png", big);
    test::write_file("good.png", good);
    const std::string why = lodepng_error_text(91);
    std::vector<std::string> log = logged([] { EXPECT_EQ(gfx::newsrf("big.png", "s", -1), ""); });
    EXPECT_TRUE(has_line(log, "ERR Can't load " + file::get_path("big.png", false, false) + ": " + why));
    log = logged([] { EXPECT_EQ(gfx::palette("big.png"), 0); });
    EXPECT_TRUE(has_line(log, "ERR Can't load " + file::get_path("big.png", false, false) + " for palette generation: " + why));
    log = logged([] { EXPECT_EQ(gfx::newfnt_png("big.png", u"a", "f", -1), ""); });
    EXPECT_TRUE(has_line(log, "ERR Can't load " + file::get_path("big.png", false, false) + ": " + why));
    // From the project data as well.
    test::PngDir::pack({{"big.png", big}});
    log = logged([] { EXPECT_EQ(gfx::newsrf("big.png", "s", -1), ""); });
    EXPECT_TRUE(has_line(log, "ERR Can't load big.png: " + why));
    logged([] { EXPECT_EQ(gfx::newsrf("good.png", "s", -1), "s"); });
    EXPECT_EQ(picture(srf("s")), "00/00");
}

// A valid image of more pixels than the largest screen is refused before decoding by every PNG
// reader: 16385 x 16384 one-bit pixels are 33 KB of file and would be a gigabyte decoded.
TEST_F(PngFuzz, ImagesOfMorePixelsThanTheLargestScreenAreRefused) {
    test::PngDir dir;
    const u32 w = 16385, h = 16384;
    const std::string raw(static_cast<std::size_t>(h) * (1 + (w + 7) / 8), '\0');
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string idat(packed_size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(idat.data()), &packed_size,
                        reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9),
              Z_OK);
    idat.resize(packed_size);
    auto chunk = [](const std::string& type, const std::string& data) {
        std::string c(4, '\0');
        test::Mutator::put32(c, 0, static_cast<u32>(data.size()), true);
        return c + type + data + std::string(4, '\0');
    };
    std::string header(13, '\0');
    test::Mutator::put32(header, 0, w, true);
    test::Mutator::put32(header, 4, h, true);
    header[8] = 1;  // one-bit grey
    std::string png = "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", idat) + chunk("IEND", "");
    test::png_fix_crcs(png);
    test::write_file("huge.png", png);
    const std::string path = file::get_path("huge.png", false, false);
    const std::string why = lodepng_error_text(92);
    std::vector<std::string> log = logged([] { EXPECT_EQ(gfx::newsrf("huge.png", "s", -1), ""); });
    EXPECT_TRUE(has_line(log, "ERR Can't load " + path + ": " + why));
    log = logged([] { EXPECT_EQ(gfx::palette("huge.png"), 0); });
    EXPECT_TRUE(has_line(log, "ERR Can't load " + path + " for palette generation: " + why));
    log = logged([] { EXPECT_EQ(gfx::newfnt_png("huge.png", u"a", "f", -1), ""); });
    EXPECT_TRUE(has_line(log, "ERR Can't load " + path + ": " + why));
}

}  // namespace

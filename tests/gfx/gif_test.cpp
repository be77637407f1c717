// GIF recording: the ring of frames, playback into the target, and the files it writes, read back
// with giflib (an independent decoder) and, for the blocks giflib hides, byte by byte.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gfx/draw_fixture.h"
#include "gfx/fixture.h"
#include "gfx/gif.h"
#include "support/full_disk.h"
#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace bramo::test {
namespace {

// A file as giflib reads it, with every frame composited over the ones before (disposal 1:
// transparent pixels keep what was there).
struct decoded_t {
    bool ok = false;
    int w = 0, h = 0;
    int colours = 0, bits = 0;
    std::vector<GifColorType> table;
    struct frame_t {
        int left, top, width, height;
        int delay, transparent, disposal;
        std::vector<int> canvas;  // w * h after this frame
    };
    std::vector<frame_t> frames;
};

decoded_t decode(const fs::path& path) {
    decoded_t d;
    int err = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &err);
    if (g == nullptr) return d;
    if (DGifSlurp(g) != GIF_OK) {
        DGifCloseFile(g, &err);
        return d;
    }
    d.w = g->SWidth;
    d.h = g->SHeight;
    if (g->SColorMap != nullptr) {
        d.colours = g->SColorMap->ColorCount;
        d.bits = g->SColorMap->BitsPerPixel;
        d.table.assign(g->SColorMap->Colors, g->SColorMap->Colors + d.colours);
    }
    std::vector<int> canvas(static_cast<std::size_t>(d.w) * d.h, -1);
    for (int i = 0; i < g->ImageCount; ++i) {
        const SavedImage& im = g->SavedImages[i];
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(g, i, &gcb);
        decoded_t::frame_t f{im.ImageDesc.Left, im.ImageDesc.Top, im.ImageDesc.Width, im.ImageDesc.Height,
                             gcb.DelayTime,     gcb.TransparentColor, gcb.DisposalMode, {}};
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const int v = im.RasterBits[y * f.width + x];
                if (v != f.transparent) canvas[static_cast<std::size_t>(f.top + y) * d.w + f.left + x] = v;
            }
        f.canvas = canvas;
        d.frames.push_back(std::move(f));
    }
    DGifCloseFile(g, &err);
    d.ok = true;
    return d;
}

// What a decoder must show for a recorded frame at a scale: each stored index modulo the
// palette length, every pixel repeated scale times both ways.
std::vector<int> expected_canvas(const std::vector<u8>& frame, u32 w, u32 h, u32 scale, u32 pltlen) {
    std::vector<int> out;
    for (u32 y = 0; y < h * scale; ++y)
        for (u32 x = 0; x < w * scale; ++x) out.push_back(frame[(y / scale) * w + x / scale] % pltlen);
    return out;
}

// The images of a file as its bytes hold them: the descriptor's place and size, the transparent
// index of the graphic control block before it (-1 for none), the minimum code size and the data
// sub-blocks joined. Only the blocks this writer uses are known.
struct raw_image_t {
    int left = 0, top = 0, width = 0, height = 0, min_size = 0;
    int transparent = -1;
    std::string data;
};
std::vector<raw_image_t> raw_images(const std::string& b) {
    std::vector<raw_image_t> out;
    if (b.size() < 13) return out;
    std::size_t at = 13 + 3 * (std::size_t{2} << (static_cast<u8>(b[10]) & 7));
    int transparent = -1;
    while (at < b.size() && b[at] != '\x3B') {
        if (b[at] == '\x21') {  // extension: label, then sub-blocks
            if (at + 7 < b.size() && b[at + 1] == '\xF9' && b[at + 2] == '\x04')
                transparent = (b[at + 3] & 1) != 0 ? static_cast<u8>(b[at + 6]) : -1;
            at += 2;
            while (at < b.size() && b[at] != '\0') at += 1 + static_cast<u8>(b[at]);
            ++at;
            continue;
        }
        if (b[at] != '\x2C' || at + 11 > b.size()) return {};
        raw_image_t im;
        im.left = static_cast<u8>(b[at + 1]) | static_cast<u8>(b[at + 2]) << 8;
        im.top = static_cast<u8>(b[at + 3]) | static_cast<u8>(b[at + 4]) << 8;
        im.transparent = transparent;
        im.width = static_cast<u8>(b[at + 5]) | static_cast<u8>(b[at + 6]) << 8;
        im.height = static_cast<u8>(b[at + 7]) | static_cast<u8>(b[at + 8]) << 8;
        im.min_size = static_cast<u8>(b[at + 10]);
        at += 11;
        while (at < b.size() && b[at] != '\0') {
            const std::size_t n = static_cast<u8>(b[at]);
            im.data += b.substr(at + 1, n);
            at += 1 + n;
        }
        ++at;
        out.push_back(im);
    }
    return out;
}

// An image decoded by a strict LZW reader: the pixels, and the codes read after the last pixel
// up to the end code (clear codes included). fault names the first thing a strict reader refuses:
// an undefined code, more pixels than the image has, a missing end code, or more than the last
// byte's padding after it.
struct lzw_image_t {
    std::vector<int> pixels;
    std::vector<u32> tail;
    std::string fault;
};

lzw_image_t read_lzw(const raw_image_t& im) {
    lzw_image_t out;
    const u32 clear = 1u << im.min_size, end = clear + 1;
    const std::size_t want = static_cast<std::size_t>(im.width) * im.height;
    // Entry e is the string of entry prefix[e] followed by the pixel suffix[e]; roots have no prefix.
    std::vector<i32> prefix(4096, -1);
    std::vector<u8> suffix(4096, 0);
    for (u32 c = 0; c < clear; ++c) suffix[c] = static_cast<u8>(c);
    const auto first_of = [&](u32 e) {
        while (prefix[e] >= 0) e = static_cast<u32>(prefix[e]);
        return suffix[e];
    };
    u32 size = im.min_size + 1, next = clear + 2;
    i64 prev = -1;
    std::vector<u8> str;
    std::size_t bit = 0;
    const std::size_t bits = im.data.size() * 8;
    while (bit + size <= bits) {
        u32 code = 0;
        for (u32 i = 0; i < size; ++i, ++bit) code |= ((static_cast<u8>(im.data[bit / 8]) >> (bit % 8)) & 1u) << i;
        if (out.pixels.size() == want) out.tail.push_back(code);
        if (code == clear) {
            size = im.min_size + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == end) {
            if (out.pixels.size() != want)
                out.fault = std::to_string(out.pixels.size()) + " pixels, not " + std::to_string(want);
            else if (bits - bit >= 8)
                out.fault = std::to_string(bits - bit) + " bits after the end code";
            return out;
        }
        if (out.pixels.size() == want) {
            out.fault = "code " + std::to_string(code) + " at " + std::to_string(size) + " bits after the last pixel";
            return out;
        }
        if ((prev < 0 && code >= clear) || code > next) {
            out.fault = "code " + std::to_string(code) + " not yet defined";
            return out;
        }
        if (prev >= 0 && next < 4096) {
            // The entry made on reading this code: the previous string and this string's first pixel.
            prefix[next] = static_cast<i32>(prev);
            suffix[next] = code == next ? first_of(static_cast<u32>(prev)) : first_of(code);
            ++next;
            if (next == (1u << size) && size < 12) ++size;
        }
        str.clear();
        for (i32 e = static_cast<i32>(code); e >= 0; e = prefix[e]) str.push_back(suffix[e]);
        if (out.pixels.size() + str.size() > want) {
            out.fault = "more than " + std::to_string(want) + " pixels";
            return out;
        }
        out.pixels.insert(out.pixels.end(), str.rbegin(), str.rend());
        prev = code;
    }
    out.fault = "no end code";
    return out;
}

std::vector<u32> grey_palette(u32 n) {
    std::vector<u32> p;
    for (u32 i = 0; i < n; ++i) p.push_back(0xFF000000u | (i << 16) | ((255 - i) << 8) | (i * 7 & 0xFF));
    return p;
}

class Gif : public Gfx {
protected:
    void SetUp() override {
        Gfx::SetUp();
        dir_ = make_temp_dir("gif");
        logged([] {
            gfx::newsrf(64, 48, "t", -1);
            gfx::target("t");
        });
    }
    void TearDown() override {
        logged([] { gfx::newgif(0, 0, 0, 0); });
        Gfx::TearDown();
        fs::remove_all(dir_);
    }

    static gfx::surface_t* tgt() { return __state->target; }
    static u8* px() { return gfx::_srfpixels(tgt()); }
    static void fill_target(u8 v) { std::memset(px(), v, static_cast<std::size_t>(tgt()->w) * tgt()->h); }
    // Puts a w x h frame into the target's top-left corner and records it.
    static void record(const std::vector<u8>& frame, u32 w, u32 h) {
        for (u32 y = 0; y < h; ++y) std::memcpy(px() + y * tgt()->w, frame.data() + y * w, w);
        gfx::gifframe(0, 0);
    }
    // The held frame i as the ring stores it.
    static std::vector<u8> ring_frame(i32 i) {
        fill_target(0xEE);
        gfx::gifstream(i, 0, 0);
        std::vector<u8> out;
        for (u32 y = 0; y < gfx::__gif_h; ++y)
            for (u32 x = 0; x < gfx::__gif_w; ++x) out.push_back(px()[y * tgt()->w + x]);
        return out;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(Gif, RefusedStartsKeepTheRecordingThereWas) {
    ASSERT_TRUE(gfx::newgif(4, 4, 3, 0.05));
    record(std::vector<u8>(16, 7), 4, 4);
    struct refusal {
        u32 w, h, n;
        std::string warning;
    };
    const refusal cases[] = {
        {16, 16, 0, " !! Couldn't make gif buffer, max frame count cannot be 0."},
        // w x h does not fit 32 bits.
        {65536, 65536, 1,
         " !! Could not allocate memory for 1 frames of size 65536 x 65536. Maybe try with a lower max frame count."},
        // w x h x n does not fit 64 bits.
        {65535, 65535, 4294967295u,
         " !! Could not allocate memory for 4294967295 frames of size 65535 x 65535. Maybe try with a lower max "
         "frame count."},
        // Beyond the 4 GiB a ring may take.
        {65535, 65535, 2,
         " !! Could not allocate memory for 2 frames of size 65535 x 65535. Maybe try with a lower max frame count."},
        {1024, 1024, 4097,
         " !! Could not allocate memory for 4097 frames of size 1024 x 1024. Maybe try with a lower max frame count."},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.warning);
        bool ok = true;
        const auto log = logged([&] { ok = gfx::newgif(c.w, c.h, c.n, 0.1); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(log, std::vector<std::string>{c.warning});
        EXPECT_EQ(gfx::giflen(), 1);
        EXPECT_EQ(gfx::__gif_w, 4u);
        EXPECT_EQ(gfx::__gif_mf, 3u);
        EXPECT_EQ(gfx::__gif_ft, 5u);
        EXPECT_EQ(ring_frame(0), std::vector<u8>(16, 7));
    }
}

TEST_F(Gif, EndingTheRecordingLeavesNothingToWrite) {
    ASSERT_TRUE(gfx::newgif(4, 4, 3, 0.03));
    gfx::gifframe(0, 0);
    EXPECT_TRUE(gfx::newgif(0, 0, 0, 0));
    EXPECT_EQ(gfx::__gif_buf, nullptr);
    EXPECT_EQ(gfx::giflen(), 0);
    fill_target(9);
    gfx::gifframe(0, 0);
    gfx::gifstream(0, 0, 0);
    gfx::gifstream(0, 0, 0, 8, 8);
    gfx::gifstream(0, 0, 0, 8, 8, 0, 0, 2, 2);
    EXPECT_EQ(px()[0], 9);
    const auto log = logged([&] { gfx::endgif(path("none"), 1); });
    EXPECT_EQ(log, std::vector<std::string>{" !! No gif to end, no gif buffer was allocated."});
    EXPECT_FALSE(fs::exists(path("none.gif")));
}

TEST_F(Gif, TheRingHoldsTheLastFramesOldestFirst) {
    ASSERT_TRUE(gfx::newgif(2, 2, 240, 0.03));
    // Slots never recorded into show zeros.
    record(std::vector<u8>(4, 200), 2, 2);
    EXPECT_EQ(ring_frame(1), std::vector<u8>(4, 0));
    EXPECT_EQ(ring_frame(239), std::vector<u8>(4, 0));

    ASSERT_TRUE(gfx::newgif(2, 2, 240, 0.03));
    for (u32 k = 0; k < 300; ++k) record(std::vector<u8>(4, static_cast<u8>(k % 250 + 1)), 2, 2);
    EXPECT_EQ(gfx::giflen(), 240);
    // Recorded frame k holds k % 250 + 1; the oldest held one is frame 60.
    EXPECT_EQ(ring_frame(0), std::vector<u8>(4, 61));
    EXPECT_EQ(ring_frame(239), std::vector<u8>(4, 299 % 250 + 1));
    // Indices past the held frames wrap round the ring.
    EXPECT_EQ(ring_frame(240), ring_frame(0));
    EXPECT_EQ(ring_frame(-1), ring_frame(239));
}

// Negative indices count back round the ring from the oldest held frame, whichever slot the
// newest frame took: -1 is the newest.
TEST_F(Gif, NegativeIndicesCountBackFromTheNewestWhereverTheRingStands) {
    struct back {
        i32 index;
        u32 behind_newest;
    };
    const back cases[] = {{-1, 0}, {-2, 1}, {-5, 4}, {-6, 0}, {-12, 1}, {std::numeric_limits<i32>::min(), 2}};
    // Five held frames after 6 to 15 recorded: the newest in every slot, twice.
    for (u32 recorded = 6; recorded <= 15; ++recorded) {
        ASSERT_TRUE(gfx::newgif(2, 2, 5, 0.03));
        for (u32 k = 1; k <= recorded; ++k) record(std::vector<u8>(4, static_cast<u8>(k)), 2, 2);
        for (const back& c : cases)
            EXPECT_EQ(ring_frame(c.index), std::vector<u8>(4, static_cast<u8>(recorded - c.behind_newest)))
                << c.index << " after " << recorded << " frames";
    }
}

// The count of recorded frames goes on past 2^32 without wrapping: the held frames stay the last
// ones, oldest first, and are written in that order.
TEST_F(Gif, TheFrameCountGoesOnPast32Bits) {
    ASSERT_TRUE(gfx::newgif(2, 2, 5, 0.03));
    gfx::__gif_fnum = 0xFFFFFFFEu;
    for (u8 k = 1; k <= 6; ++k) record(std::vector<u8>(4, k), 2, 2);
    EXPECT_EQ(gfx::giflen(), 5);
    for (i32 i = 0; i < 5; ++i) EXPECT_EQ(ring_frame(i), std::vector<u8>(4, static_cast<u8>(2 + i))) << i;
    logged([&] { gfx::endgif(path("long"), 1); });
    const decoded_t d = decode(path("long.gif"));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.frames.size(), 5u);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(d.frames[j].canvas, std::vector<int>(4, 2 + j)) << j;
}

TEST_F(Gif, FramesCopyTheTargetRawWithZerosOutsideIt) {
    // Target 8 x 4 with pixel (x, y) = 10 y + x + 1.
    logged([] {
        gfx::newsrf(8, 4, "small", -1);
        gfx::target("small");
    });
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 8; ++x) px()[y * 8 + x] = static_cast<u8>(10 * y + x + 1);
    // Camera, clip and the draw map play no part.
    gfx::camera(3, 1);
    gfx::clip(1, 1, 2, 2, false);
    gfx::pal(1, 9, false);
    ASSERT_TRUE(gfx::newgif(6, 3, 2, 0.03));
    gfx::gifframe(-4, 0);
    gfx::gifframe(5, 2);
    const u8* ring = gfx::__gif_buf;
    const std::vector<u8> left(ring, ring + 18), corner(ring + 18, ring + 36);
    EXPECT_EQ(left, (std::vector<u8>{0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 11, 12, 0, 0, 0, 0, 21, 22}));
    EXPECT_EQ(corner, (std::vector<u8>{26, 27, 28, 0, 0, 0, 36, 37, 38, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Gif, PlaybackWritesRawIndicesThroughCameraClipAndScale) {
    logged([] {
        gfx::newsrf(8, 6, "view", -1);
        gfx::target("view");
    });
    // The frame, 4 x 3.
    const std::vector<u8> frame = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    struct play {
        const char* what;
        i32 cam_x, cam_y;
        i32 clip[4];  // x, y, w, h
        std::vector<i32> args;
        std::string picture;
    };
    const play cases[] = {
        {"unscaled", 0, 0, {0, 0, 8, 6}, {0, 2, 1},
         pic({"........", "..1234..", "..5678..", "..9abc..", "........", "........"})},
        {"left of the clip", 0, 0, {0, 0, 8, 6}, {0, -3, 0},
         pic({"4.......", "8.......", "c.......", "........", "........", "........"})},
        {"camera and clip", 2, 1, {1, 1, 3, 2}, {0, 2, 1},
         pic({"........", ".678....", ".abc....", "........", "........", "........"})},
        {"doubled", 0, 0, {0, 0, 8, 6}, {0, 0, 0, 8, 6},
         pic({"11223344", "11223344", "55667788", "55667788", "99aabbcc", "99aabbcc"})},
        {"halved across", 0, 0, {0, 0, 8, 6}, {0, 1, 1, 2, 3},
         pic({"........", ".13.....", ".57.....", ".9b.....", "........", "........"})},
        {"scaled, clipped left", 0, 0, {2, 0, 6, 6}, {0, 0, 0, 8, 2},
         pic({"..223344", "..667788", "........", "........", "........", "........"})},
        {"height 0", 0, 0, {0, 0, 8, 6}, {0, 0, 0, 8, 0},
         pic({"........", "........", "........", "........", "........", "........"})},
        {"sub-rectangle", 0, 0, {0, 0, 8, 6}, {0, 0, 0, 4, 4, 1, 1, 2, 2},
         pic({"6677....", "6677....", "aabb....", "aabb....", "........", "........"})},
        // Half the rectangle lies left of the frame: the block loses that half, keeping the scale.
        {"sub-rectangle off the left", 0, 0, {0, 0, 8, 6}, {0, 0, 0, 4, 3, -1, 0, 2, 3},
         pic({"..11....", "..55....", "..99....", "........", "........", "........"})},
        // ... the top half above it,
        {"sub-rectangle off the top", 0, 0, {0, 0, 8, 6}, {0, 0, 0, 4, 4, 0, -1, 2, 2},
         pic({"........", "........", "1122....", "1122....", "........", "........"})},
        // ... and off the bottom right.
        {"sub-rectangle off the corner", 0, 0, {0, 0, 8, 6}, {0, 0, 0, 4, 4, 3, 2, 2, 2},
         pic({"cc......", "cc......", "........", "........", "........", "........"})},
        {"sub-rectangle beyond the frame", 0, 0, {0, 0, 8, 6}, {0, 0, 0, 4, 4, 5, 0, 2, 2},
         pic({"........", "........", "........", "........", "........", "........"})},
    };
    ASSERT_TRUE(gfx::newgif(4, 3, 1, 0.03));
    std::memcpy(gfx::__gif_buf, frame.data(), frame.size());
    gfx::__gif_fnum = 1;
    for (const play& c : cases) {
        SCOPED_TRACE(c.what);
        fill_target(0);
        gfx::camera(c.cam_x, c.cam_y);
        gfx::clip(c.clip[0], c.clip[1], c.clip[2], c.clip[3], false);
        const auto& a = c.args;
        if (a.size() == 3) gfx::gifstream(a[0], a[1], a[2]);
        if (a.size() == 5) gfx::gifstream(a[0], a[1], a[2], a[3], a[4]);
        if (a.size() == 9) gfx::gifstream(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
        std::string got;
        for (u32 y = 0; y < 6; ++y) {
            got += '\n';
            for (u32 x = 0; x < 8; ++x) got += index_char(px()[y * 8 + x]);
        }
        EXPECT_EQ(got, c.picture);
    }
}

// Far-off positions and sizes at the ends of the 32-bit range never write outside the target.
TEST(GifPlayback, ExtremeArgumentsStayInsideTheTarget) {
    test_surface ts(24, 16, 0);
    fresh_draw_state(&ts.srf);
    ASSERT_TRUE(logged([] { gfx::newgif(10, 7, 2, 0.03); }).empty());
    std::memset(gfx::__gif_buf, 9, 70);
    gfx::gifframe(0, 0);
    constexpr i32 lo = std::numeric_limits<i32>::min(), hi = std::numeric_limits<i32>::max();
    const i32 values[] = {lo, lo + 1, -70000, -11, -1, 0, 1, 3, 10, 23, 70000, hi - 1, hi};
    std::mt19937 rng(11);
    const auto pick = [&] { return values[rng() % std::size(values)]; };
    for (int k = 0; k < 4000; ++k) {
        __state->camera_x = k % 3 == 0 ? pick() : 0;
        __state->camera_y = k % 5 == 0 ? pick() : 0;
        gfx::gifstream(pick(), pick(), pick());
        gfx::gifstream(pick(), pick(), pick(), pick(), pick());
        gfx::gifstream(pick(), pick(), pick(), pick(), pick(), pick(), pick(), pick(), pick());
        gfx::gifframe(pick(), pick());
    }
    EXPECT_TRUE(ts.guards_intact());
    logged([] { gfx::newgif(0, 0, 0, 0); });
}

TEST_F(Gif, FileLayoutHeaderLoopAndDelays) {
    // 34 colours: depth 6, a 64-entry table with (c, 0, c) after the palette, 63 transparent.
    ASSERT_TRUE(gfx::newgif(16, 16, 3, 0.03));
    for (u8 k = 1; k <= 5; ++k) record(std::vector<u8>(256, k), 16, 16);
    std::vector<std::string> log;
    log = logged([&] { gfx::endgif(path("clip"), 2); });
    ASSERT_EQ(log, (std::vector<std::string>{"  . palette bit depth: 6",
                                             "  . Done writing gif file " + path("clip.gif") + "!"}));
    const decoded_t d = decode(path("clip.gif"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, 32);
    EXPECT_EQ(d.h, 32);
    EXPECT_EQ(d.colours, 64);
    for (int c = 0; c < 64; ++c) {
        const u32 want = c < 34 ? gfx::__plt[c] : (0xFF000000u | (c << 16) | c);
        EXPECT_EQ(d.table[c].Red, (want >> 16) & 0xFF) << c;
        EXPECT_EQ(d.table[c].Green, (want >> 8) & 0xFF) << c;
        EXPECT_EQ(d.table[c].Blue, want & 0xFF) << c;
    }
    // The 3rd, 4th and 5th recorded frames, in that order.
    ASSERT_EQ(d.frames.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(d.frames[j].delay, 3);
        EXPECT_EQ(d.frames[j].transparent, 63);
        EXPECT_EQ(d.frames[j].disposal, DISPOSE_DO_NOT);
        EXPECT_EQ(d.frames[j].canvas, std::vector<int>(32 * 32, 3 + j));
    }
    // The looping block follows the colour table.
    const std::string bytes = read_file(path("clip.gif"));
    ASSERT_GT(bytes.size(), 13u + 192 + 19);
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    EXPECT_EQ(bytes.substr(13 + 192, 19), std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19));

    // Frame time 0: no looping block and delay 0; a path already ending in ".gif" is kept, and a
    // ".GIF" ending is not the same.
    ASSERT_TRUE(gfx::newgif(4, 4, 2, 0));
    gfx::gifframe(0, 0);
    logged([&] {
        gfx::endgif(path("still.gif"), 1);
        gfx::endgif(path("a.GIF"), 1);
    });
    const std::string still = read_file(path("still.gif"));
    EXPECT_EQ(still.substr(13 + 192, 3), "\x21\xF9\x04");
    EXPECT_EQ(decode(path("still.gif")).frames.at(0).delay, 0);
    EXPECT_TRUE(fs::exists(path("a.GIF.gif")));
    EXPECT_FALSE(fs::exists(path("a.GIF")));
}

TEST_F(Gif, ColourTableAndPixelsForEveryPaletteSize) {
    struct size_case {
        u32 colours;
        int table, bits;
        int transparent;
    };
    const size_case cases[] = {
        {1, 2, 1, 1},   {2, 4, 2, 3},     {3, 4, 2, 3},     {4, 8, 3, 7},
        {34, 64, 6, 63}, {128, 256, 8, 255}, {255, 256, 8, 255}, {256, 256, 8, NO_TRANSPARENT_COLOR},
    };
    std::mt19937 rng(5);
    for (const size_case& c : cases) {
        SCOPED_TRACE("palette of " + std::to_string(c.colours));
        logged([&] { gfx::palette(grey_palette(c.colours)); });
        // Frames use every stored index, also those past the palette, changing from frame to frame.
        ASSERT_TRUE(gfx::newgif(12, 9, 4, 0.02));
        std::vector<std::vector<u8>> frames;
        for (int j = 0; j < 4; ++j) {
            std::vector<u8> f(12 * 9);
            for (auto& v : f) v = static_cast<u8>(rng());
            if (j == 2) f = frames[1];
            if (j == 3) f[40] ^= 1;
            frames.push_back(f);
            record(f, 12, 9);
        }
        const std::string name = path("p" + std::to_string(c.colours));
        logged([&] { gfx::endgif(name, 1); });
        const decoded_t d = decode(name + ".gif");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.colours, c.table);
        EXPECT_EQ(d.bits, c.bits);
        ASSERT_EQ(d.frames.size(), 4u);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(d.frames[j].transparent, c.transparent);
            EXPECT_EQ(d.frames[j].canvas, expected_canvas(frames[j], 12, 9, 1, c.colours)) << "frame " << j;
        }
        // A frame identical to its predecessor is one transparent pixel at (0, 0).
        const auto& same = d.frames[2];
        EXPECT_EQ((std::vector<int>{same.left, same.top, same.width, same.height}), (std::vector<int>{0, 0, 1, 1}));
    }
}

TEST_F(Gif, OnlyTheChangedRectangleIsWritten) {
    ASSERT_TRUE(gfx::newgif(20, 12, 3, 0.03));
    std::vector<u8> a(240, 4);
    record(a, 20, 12);
    a[7 * 20 + 5] = 9;
    record(a, 20, 12);
    // Two changes far apart: the box spans both.
    a[2 * 20 + 15] = 1;
    a[10 * 20 + 3] = 2;
    record(a, 20, 12);
    logged([&] { gfx::endgif(path("rect"), 2); });
    const decoded_t d = decode(path("rect.gif"));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.frames.size(), 3u);
    const auto box = [](const decoded_t::frame_t& f) { return std::vector<int>{f.left, f.top, f.width, f.height}; };
    EXPECT_EQ(box(d.frames[0]), (std::vector<int>{0, 0, 40, 24}));
    EXPECT_EQ(box(d.frames[1]), (std::vector<int>{10, 14, 2, 2}));
    EXPECT_EQ(box(d.frames[2]), (std::vector<int>{6, 4, 26, 18}));
    EXPECT_EQ(d.frames[2].canvas, expected_canvas(a, 20, 12, 2, 34));
}

TEST_F(Gif, NoisyFramesGrowTheCodeSizeAndResetTheDictionary) {
    // Random pixels fill the 4096-code dictionary many times over in each frame.
    for (const u32 colours : {256u, 34u, 2u}) {
        SCOPED_TRACE(colours);
        logged([&] { gfx::palette(grey_palette(colours)); });
        logged([] {
            gfx::newsrf(160, 120, "noise", -1);
            gfx::target("noise");
        });
        std::mt19937 rng(colours);
        ASSERT_TRUE(gfx::newgif(160, 120, 3, 0.03));
        std::vector<std::vector<u8>> frames;
        for (int j = 0; j < 3; ++j) {
            std::vector<u8> f(160 * 120);
            for (auto& v : f) v = static_cast<u8>(rng() % colours);
            frames.push_back(f);
            record(f, 160, 120);
        }
        logged([&] { gfx::endgif(path("noise"), 2); });
        const decoded_t d = decode(path("noise.gif"));
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.frames.size(), 3u);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(d.frames[j].canvas, expected_canvas(frames[j], 160, 120, 2, colours));
        // Past the pixels, a strict reader finds clear codes at the size it reads them and the end.
        const auto images = raw_images(read_file(path("noise.gif")));
        ASSERT_EQ(images.size(), 3u);
        for (const raw_image_t& im : images) EXPECT_EQ(read_lzw(im).fault, "");
    }
}

// Pictures of many sizes, scales and palettes, each image read by the strict reader above: the
// pixels it gives, composited, are the recording, and past the last pixel it finds the two clear
// codes and the end code at the widths it reads them, whatever width the codes had grown to.
TEST_F(Gif, EveryImageEndsWithCodesAReaderReadsAtItsOwnWidth) {
    logged([] {
        gfx::newsrf(128, 128, "sweep", -1);
        gfx::target("sweep");
    });
    std::mt19937 rng(2024);
    const auto below = [&](u32 n) { return static_cast<u32>(rng() % n); };
    int images = 0;
    for (const u32 colours : {5u, 16u, 34u, 200u, 256u}) {
        logged([&] { gfx::palette(grey_palette(colours)); });
        // The colour table has 2^depth entries, depth = floor(log2(colours)) + 1 up to 8; the
        // codes start at twice the table, or at 4 at the least.
        const u32 depth = std::min<u32>(static_cast<u32>(std::bit_width(colours)), 8);
        const u32 clear = 1u << std::max<u32>(depth, 2);
        for (int k = 0; k < 30; ++k) {
            const u32 w = 1 + below(128), h = 1 + below(128), scale = 1 + below(3);
            SCOPED_TRACE(std::to_string(colours) + " colours, " + std::to_string(w) + " x " + std::to_string(h) +
                         " at scale " + std::to_string(scale));
            ASSERT_TRUE(gfx::newgif(w, h, 3, 0.03));
            // A random picture, then one with a random block redrawn, then one wholly new; some
            // pictures use few values, so that long runs make long strings.
            std::vector<std::vector<u8>> frames;
            std::vector<u8> f(static_cast<std::size_t>(w) * h);
            const u32 spread = below(2) == 0 ? 3 : 256;
            for (auto& v : f) v = static_cast<u8>(below(spread));
            frames.push_back(f);
            const u32 bx = below(w), by = below(h), bw = 1 + below(w - bx), bh = 1 + below(h - by);
            for (u32 y = by; y < by + bh; ++y)
                for (u32 x = bx; x < bx + bw; ++x) f[y * w + x] = static_cast<u8>(below(256));
            frames.push_back(f);
            for (auto& v : f) v = static_cast<u8>(below(256));
            frames.push_back(f);
            for (const auto& frame : frames) record(frame, w, h);
            logged([&] { gfx::endgif(path("sweep"), scale); });

            const auto raw = raw_images(read_file(path("sweep.gif")));
            ASSERT_EQ(raw.size(), 3u);
            const u32 W = w * scale;
            std::vector<int> canvas(static_cast<std::size_t>(W) * h * scale, -1);
            for (std::size_t j = 0; j < raw.size(); ++j) {
                SCOPED_TRACE("frame " + std::to_string(j));
                const raw_image_t& im = raw[j];
                const lzw_image_t got = read_lzw(im);
                ++images;
                ASSERT_EQ(got.fault, "");
                EXPECT_EQ(got.tail, (std::vector<u32>{clear, clear, clear + 1}));
                for (int y = 0; y < im.height; ++y)
                    for (int x = 0; x < im.width; ++x) {
                        const int v = got.pixels[static_cast<std::size_t>(y) * im.width + x];
                        if (v != im.transparent) canvas[static_cast<std::size_t>(im.top + y) * W + im.left + x] = v;
                    }
                EXPECT_EQ(canvas, expected_canvas(frames[j], w, h, scale, colours));
            }
        }
    }
    EXPECT_EQ(images, 450);
}

TEST_F(Gif, RefusedWritesLeaveNoFile) {
    struct refusal {
        u32 w, scale;
        std::string file;
        std::string warning;
    };
    const refusal cases[] = {
        {8, 0, "zero", " !! Couldn't make gif, gif scale cannot be 0."},
        {40000, 2, "wide", " !! Couldn't make gif, scaled size is too big."},
        {8, 4294967295u, "huge", " !! Couldn't make gif, scaled size is too big."},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(gfx::newgif(c.w, 1, 1, 0.03));
        gfx::gifframe(0, 0);
        const auto log = logged([&] { gfx::endgif(path(c.file), c.scale); });
        EXPECT_EQ(log, std::vector<std::string>{c.warning});
        EXPECT_FALSE(fs::exists(path(c.file + ".gif")));
        EXPECT_EQ(gfx::giflen(), 1);
    }
}

TEST_F(Gif, AFileThatCannotBeWrittenIsNotReportedAsWritten) {
    // A device that takes no bytes, a missing folder, and a disk that fills up under a recording of
    // noise: each is a warning with its reason, no "Done", and an existing file stays as it was.
    fs::create_symlink("/dev/full", dir_ / "full.gif");
    test::write_file(dir_ / "old.gif", "old recording");
    logged([] {
        gfx::newsrf(128, 128, "noise", -1);
        gfx::target("noise");
    });
    std::mt19937 rng(7);
    ASSERT_TRUE(gfx::newgif(128, 128, 1, 0.03));
    std::vector<u8> f(128 * 128);
    for (auto& v : f) v = static_cast<u8>(rng() % 64);
    record(f, 128, 128);
    struct Case {
        std::string file, reason;
        bool full;
    } cases[] = {
        {"full", "No space left on device", false},
        {"missing/folder/x", "No such file or directory", false},
        {"old", "File too large", true},
        {"new", "File too large", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> log;
        {
            std::optional<test::full_disk> disk;
            if (c.full) disk.emplace(4096);
            log = logged([&] { gfx::endgif(path(c.file), 1); });
        }
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), " !! Failed to write gif file " + path(c.file + ".gif") + ": " + c.reason + ".");
        for (const auto& l : log) EXPECT_EQ(l.find("Done"), std::string::npos) << l;
    }
    EXPECT_EQ(test::read_file(dir_ / "old.gif"), "old recording");
    EXPECT_FALSE(fs::exists(path("new.gif")));
    EXPECT_FALSE(fs::exists(path("missing")));
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".bramo-tmp-"), std::string::npos) << e.path();
}

TEST_F(Gif, FramesWithoutPixelsAreWrittenWithoutReadingAny) {
    for (const auto& [w, h] : {std::pair<u32, u32>{0, 0}, {0, 5}, {7, 0}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ASSERT_TRUE(gfx::newgif(w, h, 240, 0.03));
        for (int k = 0; k < 3; ++k) gfx::gifframe(0, 0);
        EXPECT_EQ(gfx::giflen(), 3);
        fill_target(5);
        gfx::gifstream(0, 0, 0);
        gfx::gifstream(0, 0, 0, 4, 4);
        gfx::gifstream(0, 0, 0, 4, 4, 0, 0, 1, 1);
        EXPECT_EQ(px()[0], 5);
        logged([&] { gfx::endgif(path("empty"), 3); });
        const std::string bytes = read_file(path("empty.gif"));
        ASSERT_GE(bytes.size(), 13u);
        EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
        EXPECT_EQ(static_cast<u8>(bytes[6]) | static_cast<u8>(bytes[7]) << 8, static_cast<int>(w * 3));
        EXPECT_EQ(static_cast<u8>(bytes[8]) | static_cast<u8>(bytes[9]) << 8, static_cast<int>(h * 3));
        EXPECT_EQ(bytes.back(), '\x3B');
        // Three image descriptors of no pixels.
        std::size_t at = 13 + 192 + 19, images = 0;
        while (at + 10 <= bytes.size() && bytes[at] == '\x21') {
            at += 8;  // graphic control extension
            ASSERT_EQ(bytes[at], '\x2C');
            EXPECT_EQ(bytes.substr(at + 5, 4), std::string(4, '\0'));
            at += 11;  // descriptor and minimum code size
            while (bytes[at] != '\0') at += 1 + static_cast<u8>(bytes[at]);
            ++at;
            ++images;
        }
        EXPECT_EQ(images, 3u);
        EXPECT_EQ(at + 1, bytes.size());
    }
}

// The real program records frames drawn by a script and writes them; giflib reads them back.
TEST(GifProgram, AScriptsRecordingDecodesFrameByFrame) {
    const fs::path dir = make_temp_dir("gifprog");
    const std::string script =
        "newsrf(16, 8, 'c') target('c')\n"
        "newgif(16, 8, 10, 0.1)\n"
        "for k = 0, 4 do cls(k) pset(k, 1, 20) gifframe() end\n"
        "endgif('anim', 3)\n"
        "stop()\n";
    ASSERT_TRUE(write_kwz(dir / "data.kwz", "main.lua", {{"main.lua", script}}));
    const run_result r = run_program(dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("  . Done writing gif file anim.gif!"), std::string::npos);
    const decoded_t d = decode(dir / "anim.gif");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, 48);
    EXPECT_EQ(d.h, 24);
    ASSERT_EQ(d.frames.size(), 5u);
    for (u8 k = 0; k < 5; ++k) {
        std::vector<u8> frame(16 * 8, k);
        frame[16 + k] = 20;
        EXPECT_EQ(d.frames[k].delay, 10);
        EXPECT_EQ(d.frames[k].canvas, expected_canvas(frame, 16, 8, 3, 34)) << "frame " << int(k);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace bramo::test

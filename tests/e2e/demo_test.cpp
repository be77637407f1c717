// The demo game in examples/demo end to end, as scripts/run-demo.sh runs it: packed from its
// export-info file by kwzpack with the system's DejaVu font added, run headless with a replay of
// moves, its last screenshot compared pixel by pixel with the expected picture, and the files of
// its screenshot and GIF keys decoded.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <lodepng.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

const fs::path source_dir = BRAMO_SOURCE_DIR;
const std::string kwzpack = std::string(BRAMO_BINARY_DIR) + "/kwzpack";
const fs::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct picture {
    unsigned w = 0, h = 0;
    std::vector<unsigned char> rgba;
    unsigned pixel(unsigned x, unsigned y) const {
        const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        return static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2];
    }
};

picture decode_png(const fs::path& path) {
    picture p;
    const std::string bytes = test::read_file(path);
    const std::vector<unsigned char> data(bytes.begin(), bytes.end());
    if (lodepng::decode(p.rgba, p.w, p.h, data) != 0) p = {};
    return p;
}

// The demo's folder with the font beside its files, packed into run/data.kwz; the game then runs
// in run/, which holds nothing but the data file, so every file it loads comes from the pack.
// Without the font, its line is left out of the export-info list, as a game maker would pack it.
fs::path pack_demo(const fs::path& dir, bool with_font = true) {
    const fs::path stage = dir / "src";
    const fs::path run = dir / "run";
    fs::create_directories(run);
    fs::copy(source_dir / "examples/demo", stage, fs::copy_options::recursive);
    if (with_font) {
        fs::copy_file(font, stage / font.filename());
    } else {
        std::string kept;
        for (const std::string& line : test::lines(test::read_file(stage / "main_export_info")))
            if (line.find(font.filename().string()) == std::string::npos) kept += line + "\n";
        test::write_file(stage / "main_export_info", kept);
    }
    const auto packed = test::run_program(stage, {"--info", "main.lua", (run / "data.kwz").string()}, 60000, {},
                                          kwzpack);
    EXPECT_EQ(packed.status, 0) << packed.out << packed.err;
    return run;
}

TEST(Demo, ReplayedMovesGiveTheExpectedPictureAndTheKeysSaveTheirFiles) {
    ASSERT_TRUE(fs::exists(font)) << "fonts-dejavu-core is missing (scripts/setup.sh installs it)";
    const fs::path dir = test::make_temp_dir("demo");
    const fs::path run = pack_demo(dir);
    ASSERT_TRUE(fs::exists(run / "data.kwz"));

    // Walk left onto a gem, press the screenshot key, wander into a slime, press the GIF key and
    // walk on: 190 frames, then the screenshot "final".
    const auto r = test::run_program(
        run,
        {"--frames", "190", "--shot", "final", "--replay",
         "left:26,wait:10,shot:1,down:10,left:6,down:20,gif:1,right:30,up+right:20"},
        120000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = test::read_file(run / "log.txt");
    // Every file the game asks for is in the pack: no warning, no error.
    EXPECT_EQ(log.find(" !! "), std::string::npos) << log;
    EXPECT_EQ(log.find("ERR "), std::string::npos) << log;
    std::string missing;
    EXPECT_TRUE(test::in_order(test::lines(log),
                               {"  . Found 'main.lua' chunk.", "  . Found 'sprites.png' chunk.",
                                "  . Found 'DejaVuSans-Bold.ttf' chunk.", "  . Found 'music.mp3' chunk.",
                                "  . Saved srfshot at shot_000.png", "  . Done writing gif file clip_000.gif!",
                                "  . Saved srfshot at final.png", "  . Quitting required."},
                               &missing))
        << missing << "\n" << log;

    // The last frame, four times the 160 x 120 screen, as the expected picture shows it.
    const picture have = decode_png(run / "final.png");
    const picture want = decode_png(source_dir / "tests/fixtures/demo_expected.png");
    ASSERT_EQ(want.w, 640u);
    ASSERT_EQ(want.h, 480u);
    ASSERT_EQ(have.w, want.w);
    ASSERT_EQ(have.h, want.h);
    int differ = 0;
    std::string first;
    for (unsigned y = 0; y < want.h; ++y) {
        for (unsigned x = 0; x < want.w; ++x) {
            if (have.pixel(x, y) == want.pixel(x, y)) continue;
            if (differ++ == 0) {
                char at[96];
                std::snprintf(at, sizeof at, "first at (%u, %u): %06X, expected %06X", x, y, have.pixel(x, y),
                              want.pixel(x, y));
                first = at;
            }
        }
    }
    EXPECT_EQ(differ, 0) << first << " (the picture is kept in " << run << ")";

    // The screenshot key: the same size, the top bar in the palette's navy (0x29366F).
    const picture shot = decode_png(run / "shot_000.png");
    EXPECT_EQ(shot.w, 640u);
    EXPECT_EQ(shot.h, 480u);
    if (shot.w == 640 && shot.h == 480) {
        EXPECT_EQ(shot.pixel(0, 0), 0x29366Fu);
    }

    // The GIF key: the frames recorded so far (every second frame), twice the screen's size.
    int err = 0;
    GifFileType* gif = DGifOpenFileName((run / "clip_000.gif").c_str(), &err);
    ASSERT_NE(gif, nullptr) << "GIF error " << err;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 240);
    EXPECT_GE(gif->ImageCount, 30);
    DGifCloseFile(gif, &err);

    if (!HasFailure()) fs::remove_all(dir);
}

// Packed without its title font, the demo looks the font up before loading it and writes the
// title in the default font instead of stopping at the missing file.
TEST(Demo, WithoutTheTitleFontTheGameRunsOnInTheDefaultFont) {
    const fs::path dir = test::make_temp_dir("demo_nofont");
    const fs::path run = pack_demo(dir, false);
    ASSERT_TRUE(fs::exists(run / "data.kwz"));
    const auto r = test::run_program(run, {"--frames", "20", "--shot", "final"}, 120000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = test::read_file(run / "log.txt");
    EXPECT_EQ(log.find("ERR "), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(run / "crash_log_000.txt"));
    std::string missing;
    EXPECT_TRUE(test::in_order(test::lines(log),
                               {" !! Could not open file 'DejaVuSans-Bold.ttf': No such file or directory.",
                                "  . Saved srfshot at final.png", "  . Quitting required."},
                               &missing))
        << missing << "\n" << log;

    // The title at the left of the top bar: yellow letters (0xFFD079), and none of the plum
    // (0x572956) drop shadow that only the TrueType title has.
    const picture shot = decode_png(run / "final.png");
    ASSERT_EQ(shot.w, 640u);
    ASSERT_EQ(shot.h, 480u);
    int yellow = 0, plum = 0;
    for (unsigned y = 0; y < 60; ++y) {
        for (unsigned x = 0; x < 360; ++x) {
            yellow += shot.pixel(x, y) == 0xFFD079u;
            plum += shot.pixel(x, y) == 0x572956u;
        }
    }
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(plum, 0);

    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace

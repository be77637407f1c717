// Opening the audio device when the default driver does not work.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

TEST(AudioDevice, FallbackNeverPicksTheDiskDriver) {
    // The disk driver would write the whole sound output into the game's folder.
    const fs::path dir = test::make_temp_dir("audio");
    const auto r = test::run_program(dir, {}, 60000, {{"SDL_AUDIODRIVER", "no-such-driver"}});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(dir / "sdlaudio.raw"));
    // On a machine without sound hardware the dummy driver is the one that works.
    const auto log = test::lines(r.out);
    EXPECT_EQ(std::count(log.begin(), log.end(), "  . Driver: disk"), 0) << r.out;
    EXPECT_TRUE(test::in_order(log, {"  . Successfully opened audio device", "  . Audio system initialized."}))
        << r.out;
    fs::remove_all(dir);
}

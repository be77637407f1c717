// Graphics starts after the reserved chunk and stops between the console and input at shutdown.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/program.h"

using namespace bramo;

TEST(GfxStartup, StartsAndStopsInOrder) {
    const std::filesystem::path dir = test::make_temp_dir("gfx_startup");
    const auto r = test::run_program(dir);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto have = test::lines(test::read_file(dir / "log.txt"));
    // At startup the reserved '_bramo_' chunk must be created before graphics starts, and at
    // shutdown graphics must stop after shutdown begins and before input stops; other log lines
    // may fall between these.
    const std::vector<std::string> wanted = {
        "  . Created new memory chunk '_bramo_'.",
        "  . GFX system initialized.",
        "  . Input system initialized.",
        "  . Initiating shutdown.",
        "  . GFX system shut down.",
        "  . Input system shut down.",
    };
    std::string missing;
    EXPECT_TRUE(test::in_order(have, wanted, &missing)) << "missing in order: " << missing;
    // The order check alone would not catch graphics starting twice, so this count requires that
    // line exactly once.
    EXPECT_EQ(std::count(have.begin(), have.end(), "  . GFX system initialized."), 1);
    std::filesystem::remove_all(dir);
}

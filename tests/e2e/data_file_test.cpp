// The real program with a data file beside it: it indexes the file and selects its main script;
// with a damaged one it loads nothing and ends cleanly.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

TEST(DataFile, StartUpLoadsThePackedProject) {
    const fs::path dir = test::make_temp_dir("datafile");
    ASSERT_TRUE(test::write_kwz(dir / "data.kwz", "main.lua", {{"main.lua", "stop()"}, {"gfx/a.png", "png"}}));
    // What the game does is not the point here: a program whose game does not end is stopped by
    // the time limit, and only the start-up lines are checked. The usual limit: a short one cut a
    // busy machine's start-up short before these lines.
    const auto r = test::run_program(dir);
    if (!r.timed_out) {
        EXPECT_EQ(r.status, 0) << r.err;
    }
    const std::string log = test::read_file(dir / "log.txt");
    std::string missing;
    EXPECT_TRUE(test::in_order(test::lines(log),
                               {"  . All systems initialized.", "  . ", "  . Found 'main.lua' chunk.",
                                "  . Found 'gfx/a.png' chunk.", "  . Successfully loaded data.kwz."},
                               &missing))
        << missing << "\n" << log;
    EXPECT_EQ(log.find("Can't run: nothing is loaded."), std::string::npos) << log;
    fs::remove_all(dir);
}

TEST(DataFile, DamagedDataFileLoadsNothingAndTheProgramEndsCleanly) {
    const fs::path dir = test::make_temp_dir("datafile");
    std::string bytes = test::kwz_bytes("main.lua", {{"main.lua", "-- game"}});
    test::write_file(dir / "data.kwz", bytes.substr(0, bytes.size() - 5));
    const auto r = test::run_program(dir);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = test::read_file(dir / "log.txt");
    std::string missing;
    EXPECT_TRUE(test::in_order(test::lines(log),
                               {"ERR Failed to uncompress export data with error code -3",
                                "ERR Can't run: nothing is loaded.", "  . main loop exit"},
                               &missing))
        << missing << "\n" << log;
    EXPECT_EQ(log.find("Found '"), std::string::npos) << log;
    fs::remove_all(dir);
}

}  // namespace

// The real program on a disk that is full, or fills up: the reason it gives is the real one, the
// old save survives, and nothing claims a write that did not happen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// Runs the program with no file allowed past `blocks` 512-byte blocks; writes past that fail with
// "File too large" instead of killing it.
test::run_result run_on_full_disk(const fs::path& dir, int blocks) {
    const std::string script = "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\"";
    return test::run_program(dir, {"-c", script, BRAMO_PROGRAM}, 60000, {}, "/bin/sh");
}

TEST(FullDisk, StartUpNamesTheRealReasonAndLeavesNoTornLine) {
    const fs::path dir = test::make_temp_dir("fulldisk");
    ASSERT_TRUE(test::write_kwz(dir / "data.kwz", "main.lua", {{"main.lua", "stop()"}}));
    const auto r = run_on_full_disk(dir, 0);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" !! Could not write to log file 'log.txt': File too large."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(": Success."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  . main loop exit"), std::string::npos) << r.out;
    EXPECT_EQ(fs::file_size(dir / "log.txt"), 0u);
    fs::remove_all(dir);
}

TEST(FullDisk, ASaveThatDoesNotFitKeepsTheOldOne) {
    const fs::path dir = test::make_temp_dir("fulldisk");
    ASSERT_TRUE(test::write_kwz(dir / "data.kwz", "main.lua",
                                {{"main.lua", "local s = 'n'\nfor i = 1, 20 do s = s .. s end\nfile('save.dat', s)\nstop()\n"}}));
    const std::string old(1000, 'o');
    test::write_file(dir / "save.dat", old);
    const auto r = run_on_full_disk(dir, 64);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = test::read_file(dir / "log.txt");
    EXPECT_NE(log.find("ERR Could not write file 'save.dat': File too large."), std::string::npos) << log;
    EXPECT_EQ(log.find("Successfully wrote"), std::string::npos) << log;
    EXPECT_EQ(test::read_file(dir / "save.dat"), old);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".bramo-tmp-"), std::string::npos) << e.path();
    fs::remove_all(dir);
}

}  // namespace

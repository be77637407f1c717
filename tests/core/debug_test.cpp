// The standard assert macro is brought in first on purpose: the engine's assert must still work.
#include <cassert>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/full_disk.h"
#include "support/program.h"
#include "core/debug.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// Runs the test body in a fresh folder and returns there afterwards.
class DebugLog : public ::testing::Test {
protected:
    // Remembers the working folder before moving into a fresh temporary one, so that relative
    // names such as "log.txt" and the numbered copies are created there and TearDown can go back.
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = test::make_temp_dir("debug");
        fs::current_path(dir_);
    }
    // Both log streams are closed before the folder is removed, so the next test starts with them
    // closed even if this one never called end_log.
    void TearDown() override {
        debug::__log_file.close();
        debug::__log_dupe.close();
        fs::current_path(old_);
        // The error_code form of remove_all reports a failure in ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path old_, dir_;
};

// One expected text is checked against both stdout and the file, so every line goes to both. Each
// level has its own four-character prefix; an empty message still gets its prefix and newline, and
// an embedded newline is written as is, with no prefix on the second line.
TEST_F(DebugLog, EachLevelWritesItsLineToStdoutAndFile) {
    testing::internal::CaptureStdout();
    debug::start_log("log.txt");
    debug::log("info");
    debug::w_log("careful");
    debug::r_log("broken");
    debug::log("");
    debug::log("two\nlines");
    debug::end_log();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string expected =
        "  . Starting log.\n"
        "  . Writing to log.txt\n"
        "  . info\n"
        " !! careful\n"
        "ERR broken\n"
        "  . \n"
        "  . two\nlines\n"
        "  . Ending Log.\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(test::read_file("log.txt"), expected);
}

// The failure is written with the "ERR " prefix and the system's error text; later lines still
// reach stdout while __log_file stays closed.
TEST_F(DebugLog, LogFileThatCannotBeCreatedIsReportedAndLoggingGoesOn) {
    testing::internal::CaptureStdout();
    debug::start_log("missing_folder/log.txt");
    debug::log("still here");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "  . Starting log.\n"
              "ERR Could not create file 'missing_folder/log.txt': No such file or directory.\n"
              "  . still here\n");
    EXPECT_FALSE(debug::__log_file.is_open());
}

// The first copy is numbered 000 and the second 001. Each copy begins with the whole log so far,
// including its own "Duplicating" line. The second call closes the first copy, whose last line is
// "Closing previous dupe.", while the second copy keeps receiving lines and ends up equal to
// log.txt.
TEST_F(DebugLog, LogdupeNumbersCopiesAndKeepsWriting) {
    testing::internal::CaptureStdout();
    debug::start_log("log.txt");
    debug::log("first");
    debug::logdupe("base");
    debug::log("second");
    debug::logdupe("base");
    debug::log("third");
    debug::end_log();
    testing::internal::GetCapturedStdout();

    const auto d0 = test::lines(test::read_file("base_000.txt"));
    const auto d1 = test::lines(test::read_file("base_001.txt"));
    const std::vector<std::string> want0 = {
        "  . Starting log.",       "  . Writing to log.txt",   "  . first",
        "  . Duplicating log to base_000.txt", "  . second", "  . Duplicating log to base_001.txt",
        "  . Closing previous dupe."};
    EXPECT_EQ(d0, want0);
    const std::vector<std::string> want1 = {
        "  . Starting log.", "  . Writing to log.txt", "  . first", "  . Duplicating log to base_000.txt",
        "  . second", "  . Duplicating log to base_001.txt", "  . Closing previous dupe.", "  . third",
        "  . Ending Log."};
    EXPECT_EQ(d1, want1);
    EXPECT_EQ(test::lines(test::read_file("log.txt")), want1);
}

// The copy cannot start from the log's contents, so it holds only the lines written after logdupe.
TEST_F(DebugLog, LogdupeOfAnUnreadableLogStillReceivesLaterLines) {
    // A folder in the log's place: the log cannot be created, and reading it back gives nothing.
    fs::create_directory("log.txt");
    testing::internal::CaptureStdout();
    debug::start_log("log.txt");
    debug::logdupe("crash_log");
    debug::log("later");
    debug::w_log("warned");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::read_file("crash_log_000.txt"), "  . later\n !! warned\n");
}

// Only the first failed write adds a warning to stdout; the second failure is silent there. Once
// writing works again, the file holds the earlier text intact, then one line counting the lost
// lines, then the new line.
TEST_F(DebugLog, AFailedWriteIsReportedOnceAndTheLogResumesWithoutATornLine) {
    // The log is made long first, so that the full disk hits it and not the captured output.
    testing::internal::CaptureStdout();
    debug::start_log("log.txt");
    debug::log(std::string(3000, 'x'));
    testing::internal::GetCapturedStdout();
    const std::string before = test::read_file("log.txt");
    testing::internal::CaptureStdout();
    {
        // Each lost line is longer than the 10 spare bytes. The limit lasts only to the end of
        // this block, which is why "after" is written again.
        test::full_disk disk(before.size() + 10);
        debug::log("this line does not fit");
        debug::w_log("nor does this one");
    }
    debug::log("after");
    const std::string out = testing::internal::GetCapturedStdout();
    debug::end_log();
    EXPECT_EQ(out,
              "  . this line does not fit\n"
              " !! Could not write to log file 'log.txt': File too large. Its lines are lost until it can be "
              "written again.\n"
              " !! nor does this one\n"
              "  . after\n");
    EXPECT_EQ(test::read_file("log.txt"), before +
                                              " !! 2 log lines were lost here: File too large.\n"
                                              "  . after\n"
                                              "  . Ending Log.\n");
}

TEST_F(DebugLog, ALogCopyThatCannotBeMadeSaysSo) {
    testing::internal::CaptureStdout();
    debug::start_log("log.txt");
    testing::internal::GetCapturedStdout();
    // The first free name leads into a folder that does not exist.
    fs::create_symlink("missing/x.txt", "crash_log_000.txt");
    testing::internal::CaptureStdout();
    debug::logdupe("crash_log");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "  . Duplicating log to crash_log_000.txt\n"
              " !! Could not create log copy 'crash_log_000.txt': No such file or directory.\n");
    EXPECT_NE(test::read_file("log.txt").find(" !! Could not create log copy 'crash_log_000.txt'"), std::string::npos);
    EXPECT_FALSE(debug::__log_dupe.is_open());

    // A copy that cannot hold the log so far is removed, not left cut.
    fs::remove("crash_log_000.txt");
    testing::internal::CaptureStdout();
    debug::log(std::string(3000, 'x'));
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    {
        // The log so far is over 3000 bytes, more than this 1000-byte limit, so copying it fails
        // partway and the partial copy is expected to be deleted.
        test::full_disk disk(1000);
        debug::logdupe("crash_log");
    }
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" !! Could not write log copy 'crash_log_000.txt': File too large.\n"), std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists("crash_log_000.txt"));
    EXPECT_FALSE(debug::__log_dupe.is_open());
}

TEST_F(DebugLog, FailedAssertAbortsWithShutdownAndStatusOne) {
    // A passing assert must print nothing and return.
    debug::assert(true, "never shown");
    // EXPECT_EXIT runs the block in a child process, so the log file it leaves is read afterwards
    // in the parent. in_order requires these lines in this order but not next to each other.
    EXPECT_EXIT(
        {
            debug::start_log("log.txt");
            debug::assert(false, "x is 3");
        },
        testing::ExitedWithCode(1), "");
    const auto log = test::lines(test::read_file("log.txt"));
    std::string missing;
    EXPECT_TRUE(test::in_order(log, {"ABORT Assert Failed: x is 3", "  . Initiating shutdown.",
                                     "  . All systems shut down.", "  . Ending Log."},
                               &missing))
        << missing;
}

TEST_F(DebugLog, FatalReportDuringShutdownExitsAtOnce) {
    // With the shutting-down flag already set, abort writes its line and ends the log. No shutdown
    // sequence is started, and the status is still 1.
    EXPECT_EXIT(
        {
            debug::start_log("log.txt");
            debug::_set_shutting_down(true);
            debug::abort("inside shutdown");
        },
        testing::ExitedWithCode(1), "");
    const auto log = test::lines(test::read_file("log.txt"));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "ABORT inside shutdown");
    EXPECT_EQ(log.back(), "  . Ending Log.");
    for (const auto& l : log) EXPECT_NE(l, "  . Initiating shutdown.");
}

// With whole set, output is padded to an even number of digits: 256 gives "0100" and 0xABC gives
// "0ABC". Without it, 1024 gives "400". The value -1 prints as eight F digits, and prefix puts
// "0x" before the digits.
TEST(Hex, Table) {
    struct {
        long long value;
        bool whole, prefix;
        const char* text;
    } cases[] = {
        {0, false, false, "0"},       {0, true, false, "00"},        {255, true, false, "FF"},
        {256, true, false, "0100"},   {1024, true, false, "0400"},   {1024, false, false, "400"},
        {-1, true, false, "FFFFFFFF"}, {1024, true, true, "0x0400"}, {65536, true, true, "0x010000"},
        {0x12345678, false, true, "0x12345678"}, {0xABC, true, false, "0ABC"},
    };
    for (const auto& c : cases) EXPECT_EQ(debug::hex(c.value, c.whole, c.prefix), c.text) << c.value;
}

}  // namespace

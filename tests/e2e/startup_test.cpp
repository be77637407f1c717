// The program started in a folder without a data file: it starts, finds nothing to run,
// performs one frame step and shuts down cleanly.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

TEST(Startup, EmptyFolderStartsReportsNothingLoadedAndEndsWithZero) {
    const fs::path dir = test::make_temp_dir("startup");
    const auto r = test::run_program(dir);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;

    const std::string log_txt = test::read_file(dir / "log.txt");
    EXPECT_EQ(r.out, log_txt);

    const std::string sdl = std::to_string(SDL_MAJOR_VERSION) + "." + std::to_string(SDL_MINOR_VERSION) + "." +
                            std::to_string(SDL_PATCHLEVEL);
    const std::vector<std::string> wanted = {
        "  . Starting log.",
        "  . Writing to log.txt",
        "  . Initializing BRAMO v0.0.6.",
        "  . Running on Linux.",
        "  . Using SDL " + sdl,
        "  . Using LuaJIT 2.1.0-beta3",
        "  . Using Lua 5.1.4",
        "  . Video driver: x11",
        "  . Created new memory chunk '_bramo_'.",
        "  . GFX system initialized.",
        "  . Time system initialized.",
        "  . Input system initialized.",
        "  . Audio system initialized.",
        "  . All systems initialized.",
        "  . ",
        "ERR Can't run: nothing is loaded.",
        "  . Quitting required.",
        "  . main loop exit",
        "  . ",
        "  . Initiating shutdown.",
        "  . GFX system shut down.",
        "  . Input system shut down.",
        "  . Audio system shut down.",
        "  . Deleted memory chunk '_bramo_'.",
        "  . All systems shut down.",
        "  . Ending Log.",
    };
    const auto have = test::lines(log_txt);
    std::string missing;
    EXPECT_TRUE(test::in_order(have, wanted, &missing)) << "missing in order: " << missing << "\n" << log_txt;
    ASSERT_FALSE(have.empty());
    EXPECT_EQ(have.front(), "  . Starting log.");
    EXPECT_EQ(have.back(), "  . Ending Log.");
    // Exactly one line each for the single frame step and the single quit request.
    EXPECT_EQ(std::count(have.begin(), have.end(), "  . Quitting required."), 1);
    EXPECT_EQ(std::count(have.begin(), have.end(), "  . main loop exit"), 1);
    // "Application ran for S seconds." with six digits after the point.
    // It comes after memory is freed and before SDL quits.
    bool ran_for = false;
    for (size_t i = 0; i < have.size(); ++i) {
        const std::string& l = have[i];
        if (l.rfind("  . Application ran for ", 0) == 0) {
            const auto dot = l.find('.', 24);
            ran_for = dot != std::string::npos && l.substr(dot + 7) == " seconds." && i > 0 &&
                      have[i - 1] == "  . Deleted memory chunk '_bramo_'." && i + 1 < have.size() &&
                      have[i + 1] == "  . All systems shut down.";
        }
    }
    EXPECT_TRUE(ran_for) << log_txt;
    fs::remove_all(dir);
}

namespace {

struct video_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    const char* line;  // the whole line, or null for any driver other than x11
};

void PrintTo(const video_case& c, std::ostream* out) { *out << c.what; }

const video_case video_cases[] = {
    {"the test's X display", {}, "  . Video driver: x11"},
    {"offscreen asked for", {{"SDL_VIDEODRIVER", "offscreen"}}, "  . Video driver: offscreen"},
    {"no display", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, nullptr},
};

// One test per way of starting, which ctest runs side by side.
class StartupVideo : public ::testing::TestWithParam<video_case> {};

}  // namespace

// Without a display SDL runs on a driver whose windows nobody sees; the log says which one runs.
TEST_P(StartupVideo, LogsTheVideoDriverInUse) {
    const video_case& c = GetParam();
    const fs::path dir = test::make_temp_dir("startup_video");
    const auto r = test::run_program(dir, {}, 60000, c.env);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto have = test::lines(test::read_file(dir / "log.txt"));
    const auto at = std::find_if(have.begin(), have.end(),
                                 [](const std::string& l) { return l.rfind("  . Video driver: ", 0) == 0; });
    ASSERT_NE(at, have.end());
    if (c.line != nullptr) {
        EXPECT_EQ(*at, c.line);
    } else {
        EXPECT_NE(*at, "  . Video driver: x11");
        EXPECT_GT(at->size(), std::string("  . Video driver: ").size());
    }
    // Beside the other start-up facts, before the subsystems start.
    std::string missing;
    EXPECT_TRUE(test::in_order(have, {"  . Using Lua 5.1.4", *at, "  . GFX system initialized."}, &missing))
        << missing;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EachCase, StartupVideo, ::testing::ValuesIn(video_cases), test::case_name());

TEST(Startup, LogFileThatCannotBeCreatedIsReportedAndTheProgramGoesOn) {
    const fs::path dir = test::make_temp_dir("startup_nolog");
    fs::create_directory(dir / "log.txt");  // a folder where the log file should go
    const auto r = test::run_program(dir);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto have = test::lines(r.out);
    std::string missing;
    EXPECT_TRUE(test::in_order(have,
                               {"  . Starting log.", "ERR Could not create file 'log.txt': Is a directory.",
                                "  . Initializing BRAMO v0.0.6.", "  . All systems initialized.",
                                "ERR Can't run: nothing is loaded.", "  . main loop exit", "  . All systems shut down.",
                                "  . Ending Log."},
                               &missing))
        << "missing in order: " << missing << "\n" << r.out;
    EXPECT_EQ(std::count(have.begin(), have.end(), "  . Writing to log.txt"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "log.txt"));
    fs::remove_all(dir);
}

TEST(Startup, StandardOutputWithoutAReaderDoesNotEndTheProgram) {
    const fs::path dir = test::make_temp_dir("startup_nostdout");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);  // nobody will ever read: every write to the pipe fails
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::signal(SIGPIPE, SIG_DFL);  // as a program started from a shell gets it
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        execl(BRAMO_PROGRAM, BRAMO_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 6000 && done == 0; ++i) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "timed out";
    }
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The log file still receives every line.
    const auto have = test::lines(test::read_file(dir / "log.txt"));
    ASSERT_FALSE(have.empty());
    EXPECT_EQ(have.back(), "  . Ending Log.");
    fs::remove_all(dir);
}

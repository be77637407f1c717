// The X server goes away under a game that plays music and sound effects (a logout, a crash of the
// server): the program shuts down as after a quit, without the display, and its mixer stops before
// the sounds it plays are freed. Each case runs on an X server of its own, ended by the test.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_fixture.h"
#include "support/display.h"
#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// Only a hang guard: every wait below ends on the program's own output or end.
constexpr int GUARD_MS = 60000;

const char* const PLAYING = "  . music playing";

// n stereo frames of a tone at 44100 Hz.
std::string tone_wav(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) {
        const int s = static_cast<int>(8000 * std::sin(i * 0.05));
        v.push_back(s);
        v.push_back(-s);
    }
    return test::wav_bytes(2, 44100, 16, test::s16(v));
}

// The program running in a folder with its output in pipes, on the display `display`.
class running_program {
public:
    running_program(const fs::path& dir, const std::string& display) {
        int out[2];
        int err[2];
        if (pipe(out) != 0) return;
        if (pipe(err) != 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
            if (chdir(dir.c_str()) != 0) _exit(127);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("DISPLAY", display.c_str(), 1);
            execl(BRAMO_PROGRAM, BRAMO_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        fds_[0] = out[0];
        fds_[1] = err[0];
    }
    ~running_program() {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    running_program(const running_program&) = delete;
    running_program& operator=(const running_program&) = delete;

    bool started() const { return pid_ > 0; }

    // Reads the output until standard output holds the line `line`, or to the end of both outputs
    // when `line` is empty. False when the output ended first, or on the guard's expiry.
    bool read_until(const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(GUARD_MS);
        for (;;) {
            if (!line.empty() && has_line(line)) return true;
            if (fds_[0] < 0 && fds_[1] < 0) return line.empty();
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
            if (poll(p, 2, static_cast<int>(left.count())) < 0) return false;
            for (int i = 0; i < 2; ++i) {
                if (fds_[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[65536];
                const ssize_t n = read(fds_[i], buf, sizeof buf);
                if (n > 0) {
                    (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
                } else {
                    close(fds_[i]);
                    fds_[i] = -1;
                }
            }
        }
    }

    // The exit status once both outputs have ended (128 + the signal when killed by one); -1 when
    // the program did not end.
    int wait() {
        if (pid_ <= 0 || !read_until("")) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }

    std::string out;
    std::string err;

private:
    bool has_line(const std::string& line) const {
        for (const auto& l : test::lines(out))
            if (l == line) return true;
        return false;
    }

    pid_t pid_ = -1;
    int fds_[2] = {-1, -1};
};

struct lost_case {
    const char* what;
    std::string once_playing;  // script run once the music has played
};

class DisplayLost : public ::testing::TestWithParam<lost_case> {};

TEST_P(DisplayLost, EndsAsAfterAQuitWithTheMixerStoppedFirst) {
    const lost_case& c = GetParam();
    auto server = std::make_unique<test::private_display>();
    if (server->name().empty()) GTEST_SKIP() << "Xvfb could not be started";

    // Music loops on channel 0 and a sound effect starts every frame on the others, so the mixer
    // reads the sounds right up to the end. chnlprog moves once the mixer has played the music.
    const std::string game =
        "newmus('music.wav', 'm')\n"
        "newsfx('beep.wav', 'b')\n"
        "music('m', 0, true)\n"
        "local said = false\n"
        "function _update()\n"
        "  sfx('b')\n"
        "  if not said and chnlprog(0) > 0 then\n" +
        c.once_playing +
        "\n    log('music playing')\n"
        "    said = true\n"
        "  end\n"
        "end\n"
        // It may draw: without the display it is not called.
        "function _shutdown() log('shutdown called') end\n";
    const fs::path dir = test::make_temp_dir("display_lost");
    ASSERT_TRUE(test::write_kwz(dir / "data.kwz", "main.lua",
                                {{"main.lua", game}, {"music.wav", tone_wav(44100)}, {"beep.wav", tone_wav(4410)}}));

    running_program p(dir, server->name());
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.read_until(PLAYING)) << p.out << p.err;
    server.reset();  // ends the X server
    const int status = p.wait();

    const std::string text = test::read_file(dir / "log.txt");
    EXPECT_EQ(status, 1) << p.err << text;
    EXPECT_EQ(p.err.find("Sanitizer"), std::string::npos) << p.err;
    EXPECT_EQ(p.err.find("runtime error"), std::string::npos) << p.err;
    const auto log = test::lines(text);
    std::string missing;
    EXPECT_TRUE(test::in_order(log,
                               {PLAYING, " !! Lost the connection to the window system.", "  . Initiating shutdown.",
                                "  . Audio system shut down.", "  . All systems shut down.", "  . Ending Log."},
                               &missing))
        << missing << "\n" << text;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "  . Ending Log.") << text;
    for (const auto& l : log) EXPECT_NE(l, "  . shutdown called") << text;
    if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    EachCase, DisplayLost,
    ::testing::Values(lost_case{"music and sound effects playing", ""},
                      // The main thread holds the mixer's lock as the process ends: it is released
                      // before the device closes, which waits for the audio thread.
                      lost_case{"inside a lockaudio span", "    lockaudio()"}),
    test::case_name());

}  // namespace

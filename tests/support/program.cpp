/*
 * Test helpers for running the built program and checking what it prints. run_program forks a
 * child with both output streams piped back, and collects them with poll until the deadline. The
 * other functions make fresh folders, read and write whole files, split text into lines and match
 * lines in order.
 */
#include "support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace bramo::test {

namespace fs = std::filesystem;

fs::path make_temp_dir(const std::string& tag) {
    std::random_device rd;
    // Each failed creation, such as when the name already exists, draws a new random suffix and
    // tries again.
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("bramo_" + tag + "_" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
    }
}

run_result run_program(const fs::path& dir, const std::vector<std::string>& args, int timeout_ms,
                       const std::vector<std::pair<std::string, std::string>>& env, const std::string& program) {
    run_result r;
    int out_pipe[2];
    int err_pipe[2];
    // With no pipes, the result keeps status -1 and no child is started.
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return r;
    const pid_t pid = fork();
    // The child sends its output streams into the pipes and closes all four original ends, so the
    // parent reads end-of-file once the child is gone. A failed chdir or execv exits with 127.
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        // An overwrite flag of 0 keeps any SDL_AUDIODRIVER the child inherited, while the entries
        // in `env` then override with 1.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its write ends, or read never returns 0 and the loop would run until
    // the deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        // The time left is worked out again on each round, so poll never waits past the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            } else {
                // A read of 0 or an error closes that pipe, and the loop ends once both are
                // closed.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by SIGKILL at the deadline reports 128 + 9 = 137.
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.status = 128 + WTERMSIG(status);
    return r;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Text after the last newline counts as a line: "a\n\nb" gives {"a", "", "b"}, while "a\n"
    // gives {"a"}.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool in_order(const std::vector<std::string>& have, const std::vector<std::string>& wanted, std::string* missing) {
    size_t i = 0;
    for (const auto& w : wanted) {
        while (i < have.size() && have[i] != w) ++i;
        if (i == have.size()) {
            if (missing) *missing = w;
            return false;
        }
        ++i;
    }
    return true;
}

std::string case_test_name(const char* what) {
    std::string name;
    for (const char* c = what; *c != '\0'; ++c) {
        // Leading non-alphanumerics are dropped and trailing ones leave a single '_': "Bad size:
        // 0x10!" gives "Bad_size_0x10_".
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}

}  // namespace bramo::test

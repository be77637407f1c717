#include "core/debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/core.h"
#include "lua/lua.h"
#include "storage/file.h"
#include "tool/console.h"

namespace bramo::debug {

log_sink_t __log_file;
log_sink_t __log_dupe;
std::string __logpath;

bool log_sink_t::open(const std::string& at) {
    close();
    path = at;
    fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    return fd >= 0;
}

void log_sink_t::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    failed = 0;
    dropped = 0;
}

namespace {

// True from the start of shutdown (or of a fatal exit) to the end of the process: a fatal
// report in that span must not start shutdown again.
bool __shutting_down = false;

// Appends `text` whole or not at all: what a failing write put down is cut off again, so the file
// never ends in a torn line. 0 or the system error number.
int append(int fd, std::string_view text) {
    const off_t start = ::lseek(fd, 0, SEEK_END);
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, p, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            const int err = put < 0 ? errno : EIO;
            if (start >= 0) (void)::ftruncate(fd, start);
            return err;
        }
        p += put;
        left -= static_cast<std::size_t>(put);
    }
    return 0;
}

void put(log_sink_t& s, const std::string& line) {
    if (!s.is_open()) return;
    if (s.failed != 0) {
        const std::string gap = " !! " + std::to_string(s.dropped) + " log lines were lost here: " +
                                std::strerror(s.failed) + ".\n";
        if (append(s.fd, gap) != 0) {
            ++s.dropped;
            return;
        }
        s.failed = 0;
        s.dropped = 0;
    }
    const int err = append(s.fd, line);
    if (err == 0) return;
    s.failed = err;
    s.dropped = 1;
    const std::string note = " !! Could not write to log file '" + s.path + "': " + std::strerror(err) +
                             ". Its lines are lost until it can be written again.\n";
    std::fwrite(note.data(), 1, note.size(), stdout);
    std::fflush(stdout);
}

void write_line(const char* prefix, const std::string& message) {
    std::string line = prefix;
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    put(__log_file, line);
    put(__log_dupe, line);
}

}  // namespace

void _set_shutting_down(bool on) { __shutting_down = on; }

void log(const std::string& message) { write_line("  . ", message); }

void w_log(const std::string& message) { write_line(" !! ", message); }

void r_log(const std::string& message) {
    // Inside a script call this raises a Lua error and does not return.
    if (lua::error(message)) return;
    write_line("ERR ", message);
    tool::console_print(message, nullptr);
}

void start_log(const std::string& path) {
    __logpath = path;
    const bool opened = __log_file.open(path);
    const int err = errno;
    log("Starting log.");
    if (!opened) {
        r_log("Could not create file '" + path + "': " + std::strerror(err) + ".");
        return;
    }
    log("Writing to " + path);
}

void end_log() {
    log("Ending Log.");
    __log_file.close();
    __log_dupe.close();
}

void logdupe(const std::string& base) {
    const std::string name = file::namefind(base + "_", ".txt", 3);
    const std::string path = file::write_path(name);
    log("Duplicating log to " + path);
    if (__log_dupe.is_open()) {
        log("Closing previous dupe.");
        __log_dupe.close();
    }
    // An unreadable log copies as nothing: the copy still receives every later line.
    std::string text;
    int err = 0;
    if (file::_read_whole(__logpath, text, err) != file::io_e::ok) text.clear();
    if (!__log_dupe.open(path)) {
        err = errno;
        w_log("Could not create log copy '" + path + "': " + std::strerror(err) + ".");
        return;
    }
    err = append(__log_dupe.fd, text);
    if (err != 0) {
        // A copy without the lines so far is no copy: it goes.
        __log_dupe.close();
        ::unlink(path.c_str());
        w_log("Could not write log copy '" + path + "': " + std::strerror(err) + ".");
    }
}

void abort(const std::string& message) {
    write_line("ABORT ", message);
    abort();
}

void abort() {
    if (__shutting_down) {
        // A fatal report while shutting down: close the log and leave at once.
        end_log();
        std::fflush(stdout);
        std::_Exit(1);
    }
    shutdown_bramo();
    std::fflush(stdout);
    std::exit(1);
}

void(assert)(bool condition, const std::string& message) {
    if (!condition) abort("Assert Failed: " + message);
}

void abort_brutal() { std::abort(); }

std::string hex(i64 value, bool whole_bytes, bool prefix) {
    static const char digits[] = "0123456789ABCDEF";
    const u32 v = static_cast<u32>(value);
    int n = 8;
    while (n > 1 && ((v >> ((n - 1) * 4)) & 0xF) == 0) --n;
    if (whole_bytes && (n & 1)) ++n;
    std::string out = prefix ? "0x" : "";
    for (int i = n - 1; i >= 0; --i) out += digits[(v >> (i * 4)) & 0xF];
    return out;
}

}  // namespace bramo::debug

void _abort() { bramo::debug::abort_brutal(); }

#include "core/debug.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/core.h"
#include "lua/lua.h"
#include "storage/file.h"
#include "tool/console.h"

namespace bramo::debug {

std::ofstream __log_file;
std::ofstream __log_dupe;
std::string __logpath;

namespace {

// True from the start of shutdown (or of a fatal exit) to the end of the process: a fatal
// report in that span must not start shutdown again.
bool __shutting_down = false;

void write_line(const char* prefix, const std::string& message) {
    std::string line = prefix;
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (__log_file.is_open()) {
        __log_file.write(line.data(), static_cast<std::streamsize>(line.size()));
        __log_file.flush();
    }
    if (__log_dupe.is_open()) {
        __log_dupe.write(line.data(), static_cast<std::streamsize>(line.size()));
        __log_dupe.flush();
    }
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
    __log_file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    const int err = errno;
    log("Starting log.");
    if (!__log_file.is_open() || __log_file.fail()) {
        r_log("Could not create file '" + path + "': " + std::strerror(err) + ".");
        __log_file.close();
        __log_file.clear();
        return;
    }
    log("Writing to " + path);
}

void end_log() {
    log("Ending Log.");
    __log_file.close();
    if (__log_dupe.is_open()) __log_dupe.close();
}

void logdupe(const std::string& base) {
    const std::string name = file::namefind(base + "_", ".txt", 3);
    const std::string path = file::get_path(name, false, true);
    log("Duplicating log to " + path);
    if (__log_dupe.is_open()) {
        log("Closing previous dupe.");
        __log_dupe.close();
    }
    __log_dupe.clear();
    __log_dupe.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    std::ifstream in(__logpath, std::ios::in | std::ios::binary);
    if (in.is_open() && __log_dupe.is_open()) {
        __log_dupe << in.rdbuf();
        // Copying nothing (an empty or unreadable log) marks the stream failed; the duplicate must
        // still receive every later line.
        __log_dupe.clear();
        __log_dupe.flush();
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

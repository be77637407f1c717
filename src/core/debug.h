#pragma once
// Log and error reports: the three report levels, the log file, duplicate logs, fatal exits
// and hex text.
#include <cassert>  // brought in here so that the standard assert macro can be dropped below
#include <string>

#include "core/types.h"

// The standard assert macro would swallow calls to bramo::debug::assert; the engine reports
// through its own fatal path instead. A file that includes <cassert> again after this header
// gets the macro back, and a call with two arguments then fails to compile rather than
// silently vanishing; the declaration and definition are written so the macro never reaches them.
#undef assert

namespace bramo::debug {

// An appending log file. Every write is checked: a write that fails is taken back whole (no torn
// line stays), reported once on standard output with its reason, and later lines are tried again,
// led by a line that says how many were lost.
struct log_sink_t {
    int fd = -1;
    std::string path;
    int failed = 0;        // reason of the failed write that no good write has followed yet
    u64 dropped = 0;       // lines lost since then
    bool is_open() const { return fd >= 0; }
    // Creates or empties the file; false with errno set.
    bool open(const std::string& at);
    void close();
};

// Log files and the path the log was opened at.
extern log_sink_t __log_file;
extern log_sink_t __log_dupe;
extern std::string __logpath;

// Report levels: information, warning, error (handed to the script runtime first).
void log(const std::string& message);
void w_log(const std::string& message);
void r_log(const std::string& message);

// Log file life cycle and duplicate logs (the crash log is one), which go to the current folder.
void start_log(const std::string& path);
void end_log();
void logdupe(const std::string& base);

// Fatal reports: the line, then an orderly shutdown and exit status 1.
[[noreturn]] void abort(const std::string& message);
[[noreturn]] void abort();
void(assert)(bool condition, const std::string& message);
// Immediate abnormal termination without shutdown.
[[noreturn]] void abort_brutal();

// Upper-case hex text of a value taken as an unsigned 32-bit number.
std::string hex(i64 value, bool whole_bytes = true, bool prefix = true);

// Marks shutdown as under way, so that a fatal report inside it exits at once.
void _set_shutting_down(bool on);

}  // namespace bramo::debug

// Same as bramo::debug::abort_brutal, outside the engine's namespace.
[[noreturn]] void _abort();

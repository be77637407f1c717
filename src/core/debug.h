#pragma once
// Log and error reports: the three report levels, the log file, duplicate logs, fatal exits
// and hex text.
#include <cassert>  // brought in here so that the standard assert macro can be dropped below
#include <fstream>
#include <string>

#include "core/types.h"

// The standard assert macro would swallow calls to bramo::debug::assert; the engine reports
// through its own fatal path instead. A file that includes <cassert> again after this header
// gets the macro back, and a call with two arguments then fails to compile rather than
// silently vanishing; the declaration and definition are written so the macro never reaches them.
#undef assert

namespace bramo::debug {

// Log streams and the path the log was opened at.
extern std::ofstream __log_file;
extern std::ofstream __log_dupe;
extern std::string __logpath;

// Report levels: information, warning, error (handed to the script runtime first).
void log(const std::string& message);
void w_log(const std::string& message);
void r_log(const std::string& message);

// Log file life cycle and duplicate logs (the crash log is one).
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

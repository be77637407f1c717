#pragma once
// What every fuzz target shares: an engine core with graphics started once per process, a
// private scratch folder as the current folder, and the log kept off standard output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace bramo::fuzz {

// Starts the core (record 0, the reserved chunk, graphics without a window) on the first call.
void start_engine();
// Starts the video subsystem and input once: input names come from the keyboard map of the
// video subsystem, as in the running engine (needs a display).
void start_input();
// The scratch folder, the current folder of the file functions.
const std::string& scratch();
// Writes bytes to `name` in the scratch folder.
void put_file(const std::string& name, std::string_view bytes);
// The input as text.
inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}
// A failed invariant: print it and abort, so libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what);
inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

}  // namespace bramo::fuzz

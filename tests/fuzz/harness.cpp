/*
 * Sets up the process-wide state that the fuzz targets share. start_engine runs once: it silences
 * standard output, makes a temporary folder for the file functions, then creates a state, the
 * "_bramo_" chunk and graphics. start_input likewise runs once and starts SDL video before input.
 * put_file writes into that folder, and fail aborts after printing to standard error.
 */
#include "fuzz/harness.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/memory.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "input/input.h"
#include "storage/file.h"

namespace bramo::fuzz {

namespace {
std::string __scratch;
}

void start_engine() {
    // Later calls return at once, so every fuzz run reuses one engine and one folder.
    static bool started = false;
    if (started) return;
    started = true;
    // Log lines go to standard output; libFuzzer reports on standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    // mkdtemp rewrites the trailing XXXXXX in place, so the name must be a writable array.
    char dir[] = "/tmp/bramo_fuzz_XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    __scratch = dir;
    // Joining an empty part leaves a trailing separator on the folder path.
    file::__path = std::filesystem::path(__scratch) / "";
    state::newstate();
    memory::newchk(1, "_bramo_");
    gfx::init_gfx();
}

void start_input() {
    static bool started = false;
    if (started) return;
    started = true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail(std::string("no display: ") + SDL_GetError());
    input::init_input();
}

const std::string& scratch() { return __scratch; }

void put_file(const std::string& name, std::string_view bytes) {
    // Truncating stops a short input from keeping the tail of a longer earlier one.
    std::ofstream out(__scratch + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void fail(const std::string& what) {
    std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
    std::abort();
}

}  // namespace bramo::fuzz

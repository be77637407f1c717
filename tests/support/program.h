#pragma once
// Running the real program in a folder of its own, as end-to-end tests do.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bramo::test {

struct run_result {
    int status = -1;         // exit status, or 128 + signal when killed by one
    bool timed_out = false;  // killed after the time limit
    std::string out;         // everything written to standard output
    std::string err;         // everything written to standard error
};

// A fresh empty folder under the system's temporary folder; removed by the caller or left for
// inspection when a test fails.
std::filesystem::path make_temp_dir(const std::string& tag);

// Runs the program (by default the built `bramo`) with `dir` as working directory, SDL's dummy
// audio driver and the given extra environment, and waits at most timeout_ms.
run_result run_program(const std::filesystem::path& dir, const std::vector<std::string>& args = {},
                       int timeout_ms = 60000,
                       const std::vector<std::pair<std::string, std::string>>& env = {},
                       const std::string& program = BRAMO_PROGRAM);

// Whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Text split into lines (without their newlines).
std::vector<std::string> lines(const std::string& text);

// Whether `wanted` appears in `have` in the same order (other lines may sit between them).
// On failure, `missing` names the first wanted line not found in order.
bool in_order(const std::vector<std::string>& have, const std::vector<std::string>& wanted,
              std::string* missing = nullptr);

// A test name made of a case's description: its letters and digits, other runs as one '_'.
std::string case_test_name(const char* what);

// Names each instance of a parameterised test after its case's `what`, so that ctest lists and
// runs every case as a test of its own.
struct case_name {
    template <class Info>
    std::string operator()(const Info& info) const {
        return case_test_name(info.param.what);
    }
};

}  // namespace bramo::test

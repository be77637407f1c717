// Runs one Lua test script through the real program: the script is packed as the main script of
// a "data.kwz" in a fresh folder, the program runs there with a time limit, and the run passes
// when the exit status, the ERR lines, the expected log lines and the crash log all agree with
// the script's header (see tests/scripts/README.md).
//
//   bramo_script_runner PROGRAM PACKER SCRIPT
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/display.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace {

struct header_t {
    int exit_status = 0;
    int timeout_s = 60;
    bool crash_log = false;
    bool own_display = false;                                // the program runs on an X server of its own
    std::vector<std::string> errs;                           // texts that ERR lines must contain, one line each
    std::vector<std::string> logs;                           // whole log lines expected in this order
    std::vector<std::pair<int, std::string>> counts;         // lines expected an exact number of times
    std::vector<std::string> files;                          // files the run must leave in its folder
    std::vector<std::string> no_logs;                        // information lines that must not appear
    std::vector<std::pair<std::string, std::string>> packs;  // stored path, source path
    std::vector<std::string> disk;                           // files copied beside the data file, not packed
    std::vector<std::string> args;
};

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The header: the comment lines at the top of the script, "-- key: value" or "-- key".
bool read_header(const std::string& text, header_t& h, std::string& problem) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("--", 0) != 0) break;
        std::string body = line.substr(2);
        if (!body.empty() && body[0] == ' ') body.erase(0, 1);
        const auto colon = body.find(':');
        const std::string key = trim(colon == std::string::npos ? body : body.substr(0, colon));
        // The value keeps inner spaces; one space after the colon is dropped.
        std::string value = colon == std::string::npos ? "" : body.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        if (!value.empty() && value.back() == '\r') value.pop_back();
        if (key == "exit") {
            h.exit_status = std::atoi(value.c_str());
        } else if (key == "timeout") {
            h.timeout_s = std::atoi(value.c_str());
        } else if (key == "crash-log") {
            h.crash_log = true;
        } else if (key == "own-display") {
            h.own_display = true;
        } else if (key == "err") {
            h.errs.push_back(value);
        } else if (key == "log") {
            h.logs.push_back("  . " + value);
        } else if (key == "warn") {
            h.logs.push_back(" !! " + value);
        } else if (key == "abort") {
            h.logs.push_back("ABORT " + value);
        } else if (key == "count") {
            const auto space = value.find(' ');
            if (space == std::string::npos) {
                problem = "bad count line: " + line;
                return false;
            }
            h.counts.emplace_back(std::atoi(value.substr(0, space).c_str()), "  . " + value.substr(space + 1));
        } else if (key == "file") {
            for (const auto& w : words(value)) h.files.push_back(w);
        } else if (key == "no-log") {
            h.no_logs.push_back(value);
        } else if (key == "pack") {
            const auto w = words(value);
            if (w.empty() || w.size() > 2) {
                problem = "bad pack line: " + line;
                return false;
            }
            h.packs.emplace_back(w[0], w.size() == 2 ? w[1] : w[0]);
        } else if (key == "disk") {
            for (const auto& w : words(value)) h.disk.push_back(w);
        } else if (key == "args") {
            for (const auto& w : words(value)) h.args.push_back(w);
        }
        // Any other comment line is prose.
    }
    return true;
}

// The run's folder, kept for inspection when the run fails.
fs::path __dir;

int fail(const std::string& why, const bramo::test::run_result* r = nullptr, const std::string& log = {}) {
    std::fprintf(stderr, "FAIL: %s\n", why.c_str());
    if (!__dir.empty()) std::fprintf(stderr, "--- folder %s\n", __dir.c_str());
    if (r) {
        std::fprintf(stderr, "--- exit status %d%s\n", r->status, r->timed_out ? " (timed out)" : "");
        std::fprintf(stderr, "--- log\n%s\n--- stderr\n%s\n", log.c_str(), r->err.c_str());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: bramo_script_runner PROGRAM PACKER SCRIPT");
    const fs::path program = fs::absolute(argv[1]);
    const fs::path packer = fs::absolute(argv[2]);
    const fs::path script = fs::absolute(argv[3]);
    const fs::path script_dir = script.parent_path();

    const std::string text = bramo::test::read_file(script);
    if (text.empty()) return fail("cannot read " + script.string());
    header_t h;
    std::string problem;
    if (!read_header(text, h, problem)) return fail(problem);

    const fs::path dir = bramo::test::make_temp_dir("script");
    __dir = dir;
    std::vector<std::string> pack_args = {"data.kwz", "main.lua", "--as", "main.lua", script.string()};
    for (const auto& [stored, source] : h.packs) {
        pack_args.insert(pack_args.end(), {"--as", stored, (script_dir / source).string()});
    }
    const auto packed = bramo::test::run_program(dir, pack_args, 60000, {}, packer.string());
    if (packed.status != 0) return fail("packing failed: " + packed.err);
    for (const auto& f : h.disk) {
        std::error_code ec;
        fs::create_directories((dir / f).parent_path(), ec);
        fs::copy_file(script_dir / f, dir / f, fs::copy_options::overwrite_existing, ec);
        if (ec) return fail("cannot copy " + f + ": " + ec.message());
    }

    std::optional<bramo::test::private_display> x;
    std::vector<std::pair<std::string, std::string>> env;
    if (h.own_display) {
        x.emplace();
        if (x->name().empty()) return fail("Xvfb gave no display");
        env.emplace_back("DISPLAY", x->name());
    }
    const auto r = bramo::test::run_program(dir, h.args, h.timeout_s * 1000, env, program.string());
    std::string log = bramo::test::read_file(dir / "log.txt");
    if (log.empty()) log = r.out;
    const auto lines = bramo::test::lines(log);

    if (r.timed_out) return fail("timed out", &r, log);
    if (r.status != h.exit_status)
        return fail("exit status " + std::to_string(r.status) + ", expected " + std::to_string(h.exit_status), &r, log);
    for (const char* sign : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        if (r.err.find(sign) != std::string::npos) return fail(std::string("sanitizer report: ") + sign, &r, log);
    }

    // Each ERR line must be one of the expected ones, and each expected one must be met once.
    std::vector<bool> met(h.errs.size(), false);
    for (const auto& l : lines) {
        if (l.rfind("ERR ", 0) != 0) continue;
        bool matched = false;
        for (size_t i = 0; i < h.errs.size() && !matched; ++i) {
            if (!met[i] && l.find(h.errs[i]) != std::string::npos) met[i] = matched = true;
        }
        if (!matched) return fail("unexpected error line: " + l, &r, log);
    }
    for (size_t i = 0; i < h.errs.size(); ++i) {
        if (!met[i]) return fail("no error line with: " + h.errs[i], &r, log);
    }

    std::string missing;
    if (!bramo::test::in_order(lines, h.logs, &missing)) return fail("missing in order: " + missing, &r, log);
    for (const auto& [n, l] : h.counts) {
        const auto have = std::count(lines.begin(), lines.end(), l);
        if (have != n) return fail(std::to_string(have) + " times, expected " + std::to_string(n) + ": " + l, &r, log);
    }
    for (const auto& f : h.files) {
        if (!fs::exists(dir / f)) return fail("no file " + f, &r, log);
    }
    for (const auto& l : h.no_logs) {
        for (const auto& have : lines) {
            if (have == "  . " + l) return fail("unwanted log line: " + have, &r, log);
        }
    }

    const bool has_crash_log = fs::exists(dir / "crash_log_000.txt");
    if (has_crash_log != h.crash_log) return fail(has_crash_log ? "unexpected crash log" : "no crash log", &r, log);

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

// Paths and the current folder: the resolver that every loader and writer goes through.
#include <algorithm>
#include <cstdio>
#include <system_error>

#include "core/debug.h"
#include "platform/desktop.h"
#include "storage/file.h"
#include "storage/saved.h"
#include "tool/console.h"

namespace bramo::file {

namespace fs = std::filesystem;

fs::path __path;
fs::path __load_path;

namespace {

enum class kind_e { none, folder, other, failed };

// What stands at `p`, following symbolic links. A query that fails for a reason other than
// absence (no access, a name too long, a link loop) is `failed`, never an exception.
kind_e kind_of(const fs::path& p, std::error_code& ec) {
    if (_has_nul(p.native())) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return kind_e::failed;
    }
    const fs::file_status st = fs::status(p, ec);
    if (st.type() == fs::file_type::not_found) {
        ec.clear();
        return kind_e::none;
    }
    if (ec) return kind_e::failed;
    return st.type() == fs::file_type::directory ? kind_e::folder : kind_e::other;
}

// A candidate passes when something that is not a folder exists there. A candidate that cannot be
// queried does not pass, so the search goes on as if it were absent.
bool passes(const fs::path& p) {
    std::error_code ec;
    return kind_of(p, ec) == kind_e::other;
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return kind_of(p, ec) == kind_e::folder;
}

// `name` with `ext` (with or without its dot) appended unless it already ends with it.
std::string with_ext(const std::string& name, const std::string& ext) {
    const std::string dotted = (!ext.empty() && ext[0] == '.') ? ext : "." + ext;
    const bool has_ext = name.size() >= dotted.size() &&
                         name.compare(name.size() - dotted.size(), dotted.size(), dotted) == 0;
    return has_ext ? name : name + dotted;
}

bool has_dotdot(const fs::path& p) {
    return std::any_of(p.begin(), p.end(), [](const fs::path& e) { return e == ".."; });
}

// The system walks a path element by element, so a ".." after an element it cannot enter (missing,
// not a folder, no access) is never reached and the path names nothing; the canonical form would
// cancel that ".." as text against the element before it and name another file. For the absolute
// path `a`: true when it is such a path, with `head`, the longest leading part that exists, `tail`,
// the rest, and `why`, the system's error for the rest's first element.
bool dead_end(const fs::path& a, fs::path& head, fs::path& tail, std::error_code& why) {
    if (!has_dotdot(a)) return false;
    head = a.root_path();
    tail.clear();
    for (const fs::path& e : a.relative_path()) {
        if (!tail.empty()) {
            tail /= e;
            continue;
        }
        std::error_code st;
        if (fs::exists(fs::status(head / e, st))) {
            head /= e;
        } else {
            why = st ? st : std::make_error_code(std::errc::no_such_file_or_directory);
            tail = e;
        }
    }
    return has_dotdot(tail);
}

// Step shared by both forms of get_path once a file was found.
std::string found_path(const fs::path& found, bool set_load_path) {
    if (set_load_path) {
        __load_path = found.parent_path();
        if (!__load_path.empty()) __load_path /= "";
    }
    return _relative(found);
}

}  // namespace

bool _has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// The relative text of a path: UTF-8, from the working directory. When the working directory or the
// canonical form cannot be obtained, the absolute form stands in: it opens the same file.
std::string _relative(const fs::path& p) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) return p.string();
    // Made absolute first: a relative path whose first element does not exist keeps no common
    // root with the working directory in its canonical form.
    const fs::path a = p.is_absolute() ? p : cwd / p;
    fs::path head, tail;
    std::error_code why;
    if (dead_end(a, head, tail, why)) {
        // Kept as written from where the system stops: whatever opens, makes or removes the path
        // meets the system's own error.
        std::error_code hc, cc;
        const fs::path base = fs::canonical(head, hc);
        const fs::path home = fs::weakly_canonical(cwd, cc);
        const fs::path full = (hc ? head : base) / tail;
        const fs::path r = full.lexically_relative(cc ? cwd : home);
        return r.empty() ? full.string() : r.string();
    }
    const fs::path r = fs::relative(a, cwd, ec);
    if (!ec && !r.empty()) return r.string();
    // Normal form only where it cannot change the file named: without a "..".
    return has_dotdot(a) ? a.string() : a.lexically_normal().string();
}

std::error_code _dead_end(const fs::path& p) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) return {};
    fs::path head, tail;
    std::error_code why;
    return dead_end(p.is_absolute() ? p : cwd / p, head, tail, why) ? why : std::error_code();
}

void init_files() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) {
        debug::r_log("Could not get current filepath: " + ec.message());
        return;
    }
    __path = cwd;
    __path /= "";  // a trailing separator, so joining a name appends it
    debug::log("Running from: " + __path.string());
}

fs::path _at_path(const std::string& name) {
    fs::path p = (__path / name).lexically_normal();
    if (p.has_filename()) p /= "";
    return p;
}

fs::path _find_existing(const std::string& name) {
    fs::path c = __path / name;
    if (passes(c)) return c;
    if (!__load_path.empty()) {
        c = __load_path / name;
        if (passes(c)) return c;
    }
    c = name;
    if (passes(c)) return c;
    return {};
}

std::string get_path(const std::string& name, bool set_load_path, bool allow_missing) {
    if (name.empty()) return __path.string();
    const fs::path found = _find_existing(name);
    if (!found.empty()) return found_path(found, set_load_path);
    if (!allow_missing) {
        debug::r_log("Could not find '" + name + "'.");
        return {};
    }
    // The system would take such a name only up to its zero byte, so it would name another file.
    if (_has_nul(name)) return {};
    return _relative(__path / name);
}

std::string get_path(const std::string& name, const std::string& ext, bool set_load_path, bool allow_missing) {
    const fs::path found = _find_existing(name);
    if (!found.empty()) return found_path(found, set_load_path);
    return get_path(with_ext(name, ext), set_load_path, allow_missing);
}

std::string write_path(const std::string& name) {
    if (name.empty()) return __path.string();
    if (_has_nul(name)) return {};
    const fs::path p = __path / name;
    const fs::path leaf = p.filename();
    if (leaf.empty() || leaf == "." || leaf == "..") return _relative(p);
    // Only the folder is resolved: a link under the name itself stays that link, which rm removes
    // and a write follows, rather than becoming the file it points to.
    const std::string folder = _relative(p.parent_path());
    return folder == "." ? leaf.string() : (fs::path(folder) / leaf).string();
}

std::string write_path(const std::string& name, const std::string& ext) {
    // A file of exactly this name in the current folder is the one meant; another folder's is not.
    return write_path(passes(__path / name) ? name : with_ext(name, ext));
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    const kind_e k = kind_of(path, ec);
    return k == kind_e::folder || k == kind_e::other;
}

std::string cd() {
    const std::string rel = _relative(__path);
    tool::console_print("Directory: " + rel, nullptr);
    return rel;
}

std::string cd(const std::string& name) {
    const fs::path target = _at_path(name);
    // The folder is found in normal form, but a name that goes up out of a missing folder is no
    // way there, for the system as for the writes that would follow.
    if (is_folder(target.parent_path()) && !_dead_end(__path / name)) {
        __path = target;
        const std::string rel = cd();
        debug::log("Moved to directory: " + rel);
        // Remembered in the saved-data set "memory" (only while that set is open).
        setdat("memory", "last_cd", rel, true);
        return rel;
    }
    const std::string rel = _relative(__path);
    debug::log("Directory '" + name + "' not found from " + rel);
    tool::console_print("Directory not found.", nullptr);
    return rel;
}

std::string namefind(const std::string& prefix, const std::string& suffix, int digits) {
    // A negative width would turn the zero fill into left alignment; a file name cannot hold
    // more than 255 bytes, so a wider fill could never name a file.
    const int width = std::clamp(digits, 0, 255);
    char num[300];
    for (long long i = 0;; ++i) {
        std::snprintf(num, sizeof num, "%0*lld", width, i);
        std::string candidate = prefix + num + suffix;
        std::error_code ec;
        const kind_e k = kind_of(__path / candidate, ec);
        if (k == kind_e::none) return candidate;
        if (k == kind_e::failed) {
            // Every further candidate would fail alike (no access, names too long): stop here.
            debug::w_log("Could not look up '" + candidate + "': " + ec.message());
            return {};
        }
    }
}

std::string desktop_path() { return platform::desktop_folder(); }

void folder() { platform::open_folder(__path.string()); }

}  // namespace bramo::file

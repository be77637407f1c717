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

// How the system walks the absolute path `a`, element by element. A ".." goes up from the folder
// reached so far: for a link, from the link's target, not from the folder that holds the link,
// and after an element the system cannot enter (missing, not a folder, no access) it is never
// reached. The canonical form would cancel either ".." as text against the element before it and
// name another folder.
struct walk_t {
    fs::path head;        // the leading part the system enters, as a path whose ".." it cancels
    fs::path tail;        // the rest as written, from the first element it cannot enter
    std::error_code why;  // the system's error for that element
    bool turned = false;  // a ".." went up out of a link: `head` is resolved from there on
};

walk_t walk(const fs::path& a) {
    walk_t w;
    w.head = a.root_path();
    for (const fs::path& e : a.relative_path()) {
        if (!w.tail.empty()) {
            w.tail /= e;
            continue;
        }
        std::error_code st;
        if (!fs::exists(fs::status(w.head / e, st))) {
            w.why = st ? st : std::make_error_code(std::errc::no_such_file_or_directory);
            w.tail = e;
            continue;
        }
        if (e.empty() || e == ".") continue;  // the folder itself, which it has just entered
        if (e != "..") {
            w.head /= e;
            continue;
        }
        std::error_code lk;
        if (!fs::is_symlink(fs::symlink_status(w.head, lk))) {
            w.head = w.head.parent_path();  // a folder's ".." is the one that holds it
            continue;
        }
        std::error_code cc;
        fs::path up = fs::canonical(w.head / e, cc);
        if (cc) {
            w.why = cc;
            w.tail = e;
            continue;
        }
        w.head = std::move(up);
        w.turned = true;
    }
    return w;
}

// True when the absolute path `a` goes up ("..") out of an element the system cannot enter, and
// so names nothing; `w` is its walk.
bool dead_end(const fs::path& a, walk_t& w) {
    if (!has_dotdot(a)) return false;
    w = walk(a);
    return has_dotdot(w.tail);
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
    walk_t w;
    if (dead_end(a, w)) {
        // Kept as written from where the system stops: whatever opens, makes or removes the path
        // meets the system's own error.
        std::error_code hc, cc;
        const fs::path base = fs::canonical(w.head, hc);
        const fs::path home = fs::weakly_canonical(cwd, cc);
        const fs::path full = (hc ? w.head : base) / w.tail;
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
    walk_t w;
    return dead_end(p.is_absolute() ? p : cwd / p, w) ? w.why : std::error_code();
}

fs::path _reached(const fs::path& p, std::error_code& why) {
    why.clear();
    std::error_code ec;
    const fs::path a = p.is_absolute() ? p : fs::current_path(ec) / p;
    if (ec) {
        why = ec;
        return {};
    }
    const walk_t w = walk(a);
    if (has_dotdot(w.tail)) {
        why = w.why;
        return {};
    }
    const fs::path base = fs::canonical(w.head, ec);
    if (ec) {
        why = ec;
        return {};
    }
    return (base / w.tail).lexically_normal();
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
    const fs::path joined = __path / name;
    fs::path p = joined.lexically_normal();
    // The normal form cancels a ".." against the element before it. After a link the system goes
    // up from the link's target instead, and after an element it cannot enter it goes nowhere:
    // the folder named here is the one the system reaches, or a path that names nothing.
    if (joined.is_absolute() && has_dotdot(joined) && !_has_nul(name)) {
        const walk_t w = walk(joined);
        if (w.turned || has_dotdot(w.tail)) p = w.head / w.tail;
    }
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

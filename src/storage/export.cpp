// The export-info list and the exporter.
#include "storage/export.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/debug.h"
#include "core/time.h"
#include "storage/file.h"
#include "storage/saved.h"
#include "tool/console.h"

namespace bramo::file {

std::vector<prj_entry_t> __files;

namespace {

struct word_t {
    const char* word;
    char letter;
    const char* written;
};

constexpr word_t modes[] = {
    {"include", 'i', "include : "},
    {"copy", 'c', "   copy : "},
    {"ignore", 'e', " ignore : "},
};

struct type_t {
    const char* word;
    char letter;
    const char* written;
    const char* ext;
};

constexpr type_t types[] = {
    {"lua", 'l', "lua : ", ".lua"},   {"png", 'p', "png : ", ".png"}, {"ttf", 'a', "ttf : ", ".ttf"},
    {"wav", 'w', "wav : ", ".wav"},   {"mp3", 'm', "mp3 : ", ".mp3"}, {"shd", 's', "shd : ", ".shader"},
    {"bnk", 'b', "bnk : ", ".bnk"},   {"txt", 't', "txt : ", ""},     {"fil", 'f', "fil : ", ""},
};

const char* defaults[] = {
    " These are the files used by the project and what should be done with them when exporting the project. Some "
    "of these files may not be used anymore, in which case you can safely remove their lines in this file.",
    " Files set as 'include' will effectively be read-only in the export. Change to 'copy' if you wish the export to "
    "be able to write to them.",
    " Set files to 'ignore' if you don't want them to be added to the export at all.",
    " You can add comments like these to this file by starting a new line with '#'.",
};

bool blank(char c) { return c == ' ' || c == '\t'; }

// A word starts at the first character at or after `from` that is no blank and ends before the
// next blank, tab or ":" after its first character. npos when the line has no such character.
std::size_t word_start(const std::string& line, std::size_t from) {
    while (from < line.size() && blank(line[from])) ++from;
    return from < line.size() ? from : std::string::npos;
}
std::size_t word_end(const std::string& line, std::size_t start) {
    std::size_t i = start + 1;
    while (i < line.size() && !blank(line[i]) && line[i] != ':') ++i;
    return i;
}

// One entry line (not a comment, not empty); false when a field is missing.
bool parse_line(const std::string& line, std::string& mode, std::string& type, std::string& path) {
    const std::size_t m = word_start(line, 0);
    if (m == std::string::npos) return false;
    const std::size_t m_end = word_end(line, m);
    const std::size_t c1 = line.find(':', m_end);
    if (c1 == std::string::npos) return false;
    const std::size_t t = word_start(line, c1 + 1);
    if (t == std::string::npos) return false;
    const std::size_t t_end = word_end(line, t);
    const std::size_t c2 = line.find(':', t_end);
    if (c2 == std::string::npos) return false;
    const std::size_t p = word_start(line, c2 + 1);
    if (p == std::string::npos) return false;
    // A carriage return at the path's end is taken off with the blanks: the written line ends
    // right after the path, and its line end would drop it on the next read.
    std::size_t p_end = line.size();
    while (p_end > p && (blank(line[p_end - 1]) || line[p_end - 1] == '\r')) --p_end;
    if (p_end == p) return false;
    mode = line.substr(m, m_end - m);
    type = line.substr(t, t_end - t);
    path = line.substr(p, p_end - p);
    return true;
}

}  // namespace

std::vector<prj_entry_t> _parse_export_info(const std::string& text) {
    std::vector<prj_entry_t> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // The file is text: a line end written as CR LF reads as LF, as the system that wrote it meant.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        // Further returns at the end would be written back in front of the line end and read
        // as it: they go now, so that the list reads the same once written.
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (line[0] == '#') {
            out.push_back({line.substr(1), '#', ' '});
            continue;
        }
        std::string mode, type, path;
        if (!parse_line(line, mode, type, path)) {
            // Fields are never taken from the lines that follow: the line is kept, as a comment.
            debug::w_log("export info line '" + line + "' is missing a field, ignoring it.");
            out.push_back({line, '#', ' '});
            continue;
        }
        prj_entry_t e{path, '#', ' '};
        for (const type_t& t : types)
            if (type == t.word) e.type = t.letter;
        for (const word_t& m : modes)
            if (mode == m.word) e.mode = m.letter;
        if (e.mode == '#') debug::w_log("export info '" + mode + "' wasn't recognized for file '" + path + "'.");
        out.push_back(std::move(e));
    }
    return out;
}

std::string _export_info_text(const std::vector<prj_entry_t>& files) {
    std::string text;
    for (const prj_entry_t& e : files) {
        const char* mode = "#";
        for (const word_t& m : modes)
            if (e.mode == m.letter) mode = m.written;
        text += mode;
        bool typed = false;
        for (const type_t& t : types) {
            if (e.type == t.letter) {
                text += t.written;
                typed = true;
            }
        }
        // A type word that was not recognised is packed as "fil" is (binary, no extension); written
        // as "fil" the line reads back with both its separators.
        if (!typed && e.mode != '#') text += "fil : ";
        text += e.path;
        text += '\n';
    }
    return text;
}

void _readprj() {
    __files.clear();
    const std::string text = file(__name + "_export_info");
    if (!text.empty()) {
        __files = _parse_export_info(text);
        return;
    }
    debug::log("No export info file was found for project " + __name);
    for (const char* d : defaults) __files.push_back({d, '#', ' '});
    __files.push_back({__root, 'i', 'l'});
    debug::log("Added to export info: " + __root);
}

void _writeprj() {
    if (__name.empty()) return;
    file(__name + "_export_info", _export_info_text(__files));
}

void addprj(const std::string& path, char type, char mode) {
    for (const prj_entry_t& e : __files)
        if (e.path == path) return;
    __files.push_back({path, mode, type});
    _writeprj();
}

const char* _type_ext(char type) {
    for (const type_t& t : types)
        if (type == t.letter) return t.ext;
    return "";
}

std::string _entry_source(const prj_entry_t& e) {
    const char* ext = _type_ext(e.type);
    return *ext ? get_path(e.path, ext, false, true) : get_path(e.path, false, true);
}

bool _copy_file(const std::string& src, const std::string& dst) {
    const auto fail = [&](const std::string& what, int err) {
        debug::r_log("Export failed when trying to copy '" + src + "' to '" + dst + "': " + what + ": " +
                     std::strerror(err) + ".");
        return false;
    };
    if (src.empty() || _has_nul(src)) return fail("reading", EINVAL);
    if (dst.empty() || _has_nul(dst)) return fail("writing", EINVAL);
    std::string bytes;
    int err = 0;
    switch (_read_whole(src, bytes, err)) {
        case io_e::ok:
            break;
        case io_e::too_large:
            return fail("reading", ENOMEM);
        default:
            return fail("reading", err);
    }
    if (_write_whole(dst, bytes, err) != io_e::ok) return fail("writing", err);
    return true;
}

bool _leaves_folder(const std::string& path) {
    if (path.empty()) return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    if (path.size() >= 2 && path[1] == ':') return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t sep = path.find_first_of("/\\", start);
        const std::size_t end = sep == std::string::npos ? path.size() : sep;
        if (path.compare(start, end - start, "..") == 0) return true;
        if (sep == std::string::npos) return false;
        start = sep + 1;
    }
}

bool _pack_project(const std::string& root, const std::vector<prj_entry_t>& files, std::string& out,
                   const copy_fn& copy, bool strict) {
    out.clear();
    std::string blob;
    if (_prj_begin(blob, root) != Z_OK) {
        debug::r_log("Export failed: the main script path is longer than 65535 bytes.");
        return false;
    }
    for (const prj_entry_t& e : files) {
        if (e.mode == '#') {
            if (!strict) debug::log("treating " + e.path);
            continue;
        }
        debug::log("treating " + e.path);
        if (e.mode == 'e') {
            debug::log("excluding " + e.path);
            continue;
        }
        if (e.mode == 'c' && _leaves_folder(e.path)) {
            std::string line = _export_info_text({e});
            line.pop_back();
            line.erase(0, line.find_first_not_of(' '));
            debug::w_log("export info line '" + line + "' names a path outside the export folder, leaving it out.");
            continue;
        }
        const std::string source = _entry_source(e);
        if (!file_exists(source)) {
            if (strict && e.mode == 'i') {
                debug::r_log("Export failed when trying to read " + e.path + ": " + std::strerror(ENOENT) + ".");
                return false;
            }
            continue;
        }
        if (e.mode == 'c') {
            if (copy && !copy(e, source)) return false;
            continue;
        }
        std::string content;
        int err = 0;
        if (_read_whole(source, content, err) != io_e::ok) {
            debug::r_log("Export failed when trying to read " + e.path + ": " +
                         (err != 0 ? std::strerror(err) : "it does not fit in memory") + ".");
            return false;
        }
        const int rc = _prj_add(blob, e.path, std::move(content));
        if (rc == prj_unfit) {
            debug::r_log("Export failed: " + e.path + " does not fit in a data file (a path over 65535 bytes or a "
                         "file over 4 GiB).");
            return false;
        }
        if (rc != Z_OK) {
            debug::r_log("Export failed when trying to compress " + e.path + " with error code " + std::to_string(rc));
            return false;
        }
    }
    const int rc = _prj_seal(blob, out);
    if (rc != Z_OK) {
        debug::r_log("Export failed when trying to compress final data file, with error code " + std::to_string(rc));
        return false;
    }
    return true;
}

namespace {

// Whether the existing folder `dir` is `inside` or a folder above it. Both the path as written
// and its form with links resolved are walked up, so neither a link in `inside` nor one in `dir`
// hides the match; `equivalent` compares the folders themselves.
bool holds(const std::filesystem::path& dir, const std::filesystem::path& inside) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(inside, ec);
    for (fs::path p : {inside.lexically_normal(), ec ? fs::path() : resolved}) {
        if (!p.empty() && !p.has_filename()) p = p.parent_path();  // a trailing separator
        while (!p.empty()) {
            std::error_code eq;
            if (fs::equivalent(dir, p, eq)) return true;
            if (!p.has_relative_path()) break;  // the root
            p = p.parent_path();
        }
    }
    return false;
}

// What mkdir does, on a folder already resolved: `at` and its missing parents are made, after
// `at` is removed with everything in it when `wipe`. Reports name the folder as `shown`, the name
// the game gave. False, reported, when no folder (a link to one neither) stands at `at` afterwards.
bool make_folder(const std::filesystem::path& at, const std::string& shown, bool wipe) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (wipe) {
        fs::remove_all(at, ec);
        ec.clear();
        time::sleep(0.1);  // lets the system finish releasing the removed entries
    }
    fs::create_directories(at, ec);
    // What stands there must be a folder itself: a link planted since the wipe would lead the
    // writes below to a place nothing here checked.
    if (!ec) {
        const fs::file_status st = fs::symlink_status(at, ec);
        if (!ec && st.type() != fs::file_type::directory) ec = std::make_error_code(std::errc::file_exists);
    }
    if (ec) {
        debug::r_log("Could not create folder '" + shown + "': " + ec.message());
        return false;
    }
    return true;
}

}  // namespace

const char* _wipe_forbidden(const std::filesystem::path& at) {
    std::error_code ec;
    if (!std::filesystem::exists(at, ec)) return nullptr;  // nothing there to wipe
    const std::filesystem::path game = std::filesystem::current_path(ec);
    if (!ec && holds(at, game)) return "the game's folder";
    if (holds(at, __path)) return "the current folder";
    return nullptr;
}

void expprj(const std::string& name) {
    namespace fs = std::filesystem;
    if (__root.empty()) {
        debug::r_log("No loaded project to export.");
        return;
    }
    const std::string dir = name + export_suffix;
    if (_has_nul(dir)) {
        debug::r_log("Could not export to '" + dir + "': " + std::strerror(EINVAL) + ".");
        return;
    }
    // The export folder's path is found once, before anything is removed, and every step below
    // goes by that path: the folders above it as the system reaches them now, links resolved (a
    // ".." after a link goes up from its target; a link above changed later changes nothing of the
    // path), and its own name as written, so that a link standing there is removed, not followed.
    // The wipe, the folders and the copies still go by path, so a folder on that path swapped for
    // a link, or a link put deeper, by someone who may write there, is followed; each file itself
    // is written by the whole-file writer, which holds the folder it writes in. A name that goes up
    // out of a folder that does not exist is refused as the system refuses it: made first, that
    // folder would lead the ".." past the checks below.
    const fs::path joined = __path / dir;
    std::error_code why;
    const fs::path above = _reached(joined.parent_path(), why);
    if (above.empty()) {
        debug::r_log("Could not export to '" + dir + "': " + why.message() + ".");
        return;
    }
    const fs::path out = above / joined.filename();
    // The export folder is wiped whole below: never when the game or the current folder is in it.
    if (const char* what = _wipe_forbidden(out)) {
        debug::r_log("Could not export to '" + dir + "': it is or holds " + what +
                     ", which the export would wipe. Nothing was removed.");
        return;
    }
    _readprj();
    if (!make_folder(out, dir, true)) return;
    const std::string base = out.string();
    const std::string data_path = write_path(base + "/data.kwz");

    const copy_fn copy = [&](const prj_entry_t& e, const std::string& source) {
        const std::size_t sep = e.path.find_last_of("/\\");
        if (sep != std::string::npos) {
            const std::string folder = e.path.substr(0, sep);
            if (!make_folder(base + "/" + folder, dir + "/" + folder, false)) return false;
        }
        return _copy_file(source, write_path(base + "/" + e.path));
    };
    std::string bytes;
    if (!_pack_project(__root, __files, bytes, copy)) return;

    int err = 0;
    switch (_write_whole(data_path, bytes, err)) {
        case io_e::ok:
            break;
        case io_e::open_failed:
        case io_e::link_refused:  // an entry the writer would not follow or write: the file was never opened
        case io_e::in_place_refused:
            debug::r_log("Couldn't create data file, opening failed.");
            return;
        default:
            debug::r_log("Couldn't write data file '" + data_path + "': " + std::strerror(err) + ".");
            return;
    }
    for (const engine_file_t& f : engine_files) {
        const std::string target = base + "/" + (*f.file ? f.file : name);
        if (!dattofile("bramo", f.key, target)) return;
    }
    debug::log("Export done!");
    tool::console_print("Exported to " + dir + "!", nullptr);
}

}  // namespace bramo::file

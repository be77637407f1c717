// Whole-file and folder operations on top of the path resolver.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/debug.h"
#include "core/time.h"
#include "storage/file.h"
#include "storage/project.h"
#include "tool/console.h"

namespace bramo::file {

namespace fs = std::filesystem;

namespace {

// Closes the stream when a file_ptr goes out of scope, so each early return below closes what it
// opened; a null file_ptr never reaches it.
struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

std::string sys_text(int err) { return std::strerror(err); }

}  // namespace

// Clears out and err first, so a failure leaves out empty and err 0 unless a step sets it. For a
// regular file it reads its reported size in one piece, then always reads on in 64 KiB chunks
// until a short read. Memory failures become too_large and stream errors become read_failed.
io_e _read_whole(const std::string& path, std::string& out, int& err) {
    out.clear();
    err = 0;
    if (_has_nul(path)) {
        err = EINVAL;
        return io_e::open_failed;
    }
    file_ptr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        err = errno;
        return io_e::open_failed;
    }
    struct stat st {};
    // If fstat fails, st stays zeroed, so neither S_ISDIR nor S_ISREG holds and the read goes
    // straight to the chunk loop below.
    if (fstat(fileno(f.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
        // Opening a folder for reading succeeds on this system; reading it would not.
        err = EISDIR;
        return io_e::open_failed;
    }
    try {
        // The size is a hint only: special files report 0 and files may grow while read.
        if (S_ISREG(st.st_mode) && st.st_size > 0) {
            // Refuses a size the string could never hold before allocating; the catch blocks below
            // handle sizes that fit max_size but not memory.
            if (static_cast<unsigned long long>(st.st_size) >= out.max_size()) return io_e::too_large;
            out.resize(static_cast<std::size_t>(st.st_size));
            const std::size_t got = std::fread(out.data(), 1, out.size(), f.get());
            // Trims the buffer to what was actually read, for a file that shrank since fstat;
            // growth is picked up by the loop. For a 100,000-byte file this reads 100,000, then
            // the loop's first fread returns 0 and ends.
            out.resize(got);
        }
        char buf[65536];
        for (;;) {
            const std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
            out.append(buf, got);
            // A short count ends the loop both at end of file and on an error; ferror below tells
            // them apart. For a pipe that reports size 0 and yields 70,000 bytes, the loop appends
            // 65,536, then 4,464, and stops.
            if (got < sizeof buf) break;
        }
    } catch (const std::bad_alloc&) {
        out = std::string();
        return io_e::too_large;
    } catch (const std::length_error&) {
        out = std::string();
        return io_e::too_large;
    }
    if (std::ferror(f.get())) {
        err = errno;
        out = std::string();
        return io_e::read_failed;
    }
    return io_e::ok;
}

namespace {

// What held the temporary names of a write that gave up waiting, as "a, b and c".
std::string holders(const refusal_t& held) {
    // Kinds keep this fixed order in the report, and only those with a nonzero count are named.
    // With live 2 and not_files 1 the text is "other saves of this file and entries that are not
    // regular files".
    const std::pair<unsigned, const char*> kinds[] = {
        {held.live, "other saves of this file"},
        {held.unchecked, "files of another user that this save cannot check"},
        {held.foreign, "files of another user that this save may not remove"},
        {held.not_files, "entries that are not regular files"},
    };
    std::vector<const char*> named;
    for (const auto& [count, what] : kinds)
        if (count > 0) named.push_back(what);
    // Names that were free at the clean-up and taken before this write could make its file.
    if (named.empty()) named.push_back(kinds[0].second);
    std::string out;
    for (std::size_t i = 0; i < named.size(); ++i) {
        // Every separator is ", " except the one before the last name, which is " and ".
        if (i > 0) out += i + 1 == named.size() ? " and " : ", ";
        out += named[i];
    }
    return out;
}

// How long a write waits in all, as its reports say it.
std::string waited() { return std::to_string(wait_ms / 1000) + " seconds in all"; }

}  // namespace

// Writes to __path / name through _write_whole, passing a refusal record so each failure result
// gets its own report. Only the success path returns true.
bool file(const std::string& name, const std::string& content) {
    int err = 0;
    const std::string path = (__path / name).string();
    refusal_t why;
    const io_e r = _write_whole(path, content, err, &why);
    if (r == io_e::ok) {
        debug::log("Successfully wrote '" + name + "'.");
        return true;
    }
    if (r == io_e::owner_only) {
        debug::r_log("Could not create file '" + name +
                     "': it belongs to another user, and in this folder only its owner may replace it.");
    } else if (r == io_e::link_refused) {
        // When the refused link is the path itself, the report shows the name as the caller gave
        // it; otherwise it shows the entry reached through earlier links.
        debug::r_log("Could not create file '" + name + "': the link '" + (why.entry == path ? name : why.entry) +
                     "' belongs to another user in a shared sticky folder, so the save did not follow it.");
    } else if (r == io_e::in_place_refused) {
        const char* kind = why.socket ? "socket '" : "named pipe or device '";
        debug::r_log("Could not create file '" + name + "': the " + kind + (why.entry == path ? name : why.entry) +
                     "' belongs to another user in a shared sticky folder, so the save did not write to it.");
    } else if (r == io_e::attrs_unlisted) {
        debug::r_log("Could not write file '" + name + "': its attributes could not be listed (" + sys_text(err) +
                     "), so the save cannot tell whether it has an ACL to keep.");
    } else if (r == io_e::replaced) {
        debug::r_log("Could not write file '" + name +
                     "': it was removed, or something else was put in its place, at each try while the save waited, " +
                     waited() + ".");
    } else if (r == io_e::attrs_unsettled) {
        debug::r_log("Could not write file '" + name + "': its mode, owner or attributes changed each time the save "
                     "read them, " + std::to_string(attr_reads) + " times.");
    } else if (r == io_e::leased) {
        debug::r_log("Could not write file '" + name + "': another program holds a lease on it and did not let go "
                     "of it while the save waited, " + waited() + ".");
    } else if (r == io_e::slots_foreign) {
        debug::r_log("Could not create file '" + name + "': files of another user hold all " +
                     std::to_string(tmp_slots) + " of its temporary names, and this save may not remove them.");
    } else if (r == io_e::slots_not_files) {
        debug::r_log("Could not create file '" + name +
                     "': entries that are not regular files (links, folders, pipes or devices) hold all " +
                     std::to_string(tmp_slots) + " of its temporary names, and a save never removes those.");
    } else if (r == io_e::slots_mixed) {
        debug::r_log("Could not create file '" + name + "': files of another user that this save may not remove, " +
                     "and entries that are not regular files, hold all " + std::to_string(tmp_slots) +
                     " of its temporary names.");
    } else if (r == io_e::slots_busy) {
        // slots_busy is the one result whose report depends on the counts in `why`, through
        // holders.
        debug::r_log("Could not create file '" + name + "': " + holders(why) + " held all " +
                     std::to_string(tmp_slots) + " of its temporary names while the save waited, " + waited() + ".");
    } else if (r == io_e::open_failed) {
        // Only open_failed says "create": the target was refused or no temporary file could be
        // made. Every other system error says "write".
        debug::r_log("Could not create file '" + name + "': " + sys_text(err) + ".");
    } else {
        debug::r_log("Could not write file '" + name + "': " + sys_text(err) + ".");
    }
    return false;
}

// A name with a zero byte is refused before any lookup. Otherwise get_path resolves it with
// allow_missing, and any failure of the read is a warning plus empty text, the same as an empty
// file.
std::string file(const std::string& name) {
    if (_has_nul(name)) {
        debug::w_log("Could not open file '" + name + "': " + sys_text(EINVAL) + ".");
        return {};
    }
    const std::string path = get_path(name, false, true);
    // An empty path gives empty content with no further warning here.
    if (path.empty()) return {};
    std::string out;
    int err = 0;
    switch (_read_whole(path, out, err)) {
        case io_e::ok:
            return out;
        case io_e::open_failed:
            debug::w_log("Could not open file '" + path + "': " + sys_text(err) + ".");
            break;
        case io_e::too_large:
            debug::w_log("Could not read file '" + path + "': it does not fit in memory.");
            break;
        default:
            debug::w_log("Could not read file '" + path + "': " + sys_text(err) + ".");
            break;
    }
    return {};
}

// An empty packed entry cannot be told from a missing one, so a packed empty file is read from the
// disk instead.
std::string prjfile(const std::string& name) {
    std::string packed = getprj(name);
    if (!packed.empty()) return packed;
    return file(name);
}

// p is built first, but no filesystem call happens before the zero-byte check.
void mkdir(const std::string& name, bool wipe) {
    const fs::path p = __path / name;
    std::error_code ec;
    if (_has_nul(name)) {
        debug::r_log("Could not create folder '" + name + "': " + sys_text(EINVAL));
        return;
    }
    if (wipe) {
        // A failure of the wipe is dropped, so the creation is still tried; only its error is
        // reported.
        fs::remove_all(p, ec);
        ec.clear();
        time::sleep(0.1);  // lets the system finish releasing the removed entries
    }
    // An already existing folder is not an error here, so mkdir on an existing name without wipe
    // does nothing.
    fs::create_directories(p, ec);
    if (ec) debug::r_log("Could not create folder '" + name + "': " + ec.message());
}

void rm(const std::string& name) {
    // An empty name is refused without touching the system, since write_path would give the
    // current folder itself.
    if (name.empty()) {
        debug::w_log("Couldn't remove file '" + name + "': file wasn't found.");
        return;
    }
    if (_has_nul(name)) {
        debug::w_log("Couldn't remove file '" + name + "': " + sys_text(EINVAL));
        return;
    }
    // The name in the current folder only: a same-named file of the game's folder is not this one.
    const std::string path = write_path(name);
    // unlink removes files only; the runtime's remove() would also delete an empty folder.
    if (::unlink(path.c_str()) == 0) {
        debug::log("Removed file '" + name + "'.");
    } else {
        debug::w_log("Couldn't remove file '" + name + "': " + sys_text(errno));
    }
}

std::list<std::string> ls() {
    // cd() shows the current folder on the console before its names are listed.
    cd();
    return _ls(__path, false);
}

std::list<std::string> ls(const std::string& name, bool quiet) {
    // _at_path ends with a separator, so parent_path is the folder itself: "sub" gives ".../sub/",
    // whose parent is ".../sub".
    const fs::path target = _at_path(name);
    const fs::path dir = target.parent_path();
    std::error_code ec;
    // The folder is listed only if the name has no zero byte, reaches a folder, and goes up
    // through no element the system cannot enter.
    if (!_has_nul(name) && fs::is_directory(dir, ec) && !_dead_end(__path / name)) {
        if (!quiet) tool::console_print("Directory: " + _relative(dir), nullptr);
        return _ls(dir, quiet);
    }
    debug::log("Directory '" + name + "' not found from " + _relative(__path));
    if (!quiet) tool::console_print("Directory not found.", nullptr);
    return {};
}

std::list<std::string> _ls(const fs::path& folder, bool quiet) {
    // An empty folder path prints "[empty]" even when quiet.
    if (folder.empty()) {
        tool::console_print("[empty]", nullptr);
        return {};
    }
    std::list<std::string> names;
    std::string line;
    std::error_code ec;
    // Testing ec in the condition stops the loop on a failure of both the constructor and
    // increment.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        line += n;
        line += "   ";
        names.push_back(std::move(n));
    }
    // On any listing error the names gathered so far are dropped, so the caller gets an empty list
    // and nothing is printed.
    if (ec) {
        debug::r_log("Could not list folder '" + folder.string() + "': " + ec.message());
        return {};
    }
    if (!quiet) tool::console_print(line, nullptr);
    return names;
}

}  // namespace bramo::file

#pragma once
// Paths and the current folder, and whole-file and folder operations. Names are byte strings
// holding UTF-8 text; they resolve against the current folder. Filesystem failures never throw
// out of these functions: they become the operation's report and its neutral result.
#include <filesystem>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <system_error>

namespace bramo::file {

// The current folder (always ends with a separator once set) and the load folder.
extern std::filesystem::path __path;
extern std::filesystem::path __load_path;

// --- Paths and the current folder ---
// The current folder becomes the working directory; logs it.
void init_files();
// The folder that `name` names from the current folder, in normal form, ending with a separator.
// A ".." goes up as the system goes: after a link, from the link's target (the path is then
// resolved up to there); after an element the system cannot enter, nowhere (the path is then kept
// as written from that element, naming nothing).
std::filesystem::path _at_path(const std::string& name);
// The first existing non-folder candidate for `name` (current folder, load folder, the name
// itself), or an empty path.
std::filesystem::path _find_existing(const std::string& name);
// The path of `name` for opening, relative to the working directory; for a missing name, the
// path in the current folder when allow_missing, else an error report and empty text.
std::string get_path(const std::string& name, bool set_load_path, bool allow_missing);
// The same, but a name that is not found gets `ext` appended first unless it already ends with it.
std::string get_path(const std::string& name, const std::string& ext, bool set_load_path, bool allow_missing);
// The path at which to create, write or remove `name`: that name in the current folder (an
// absolute name as it is), relative to the working directory like get_path's. Nothing else is
// searched, so a write never reaches a same-named file in the working directory or the load
// folder. The current folder itself for an empty name; empty for a name with a zero byte. A
// name through a folder that does not exist ("nosuch/../a.txt") names nothing, as for the system:
// what writes or removes it fails with the system's error.
std::string write_path(const std::string& name);
// The same, but `ext` is appended unless the current folder holds a file named `name` or the
// name already ends with it.
std::string write_path(const std::string& name, const std::string& ext);
// `p` relative to the working directory as UTF-8 text (its absolute form when no relative one
// can be computed), naming what the system reaches through `p`: a ".." after an element that the
// system cannot enter (missing, not a folder, no access) stays as written, so the text names
// nothing rather than the file that cancelling it would name.
std::string _relative(const std::filesystem::path& p);
// The system's error for a path that goes up ("..") out of an element the system cannot enter
// (missing, not a folder, no access), and so names nothing; no error for any other path.
std::error_code _dead_end(const std::filesystem::path& p);
// The absolute path at which the system finds `p` now: the part that exists with every link in it
// resolved, then the rest as written, in normal form. Empty, with the system's error in `why`,
// when `p` goes up out of an element the system cannot enter, or the part cannot be resolved.
std::filesystem::path _reached(const std::filesystem::path& p, std::error_code& why);
// Whether anything (folders too) exists at `path`, taken unchanged.
bool file_exists(const std::string& path);
// The current folder relative to the working directory; also shown on the console.
std::string cd();
// Moves the current folder to the folder `name` when it exists; the current folder afterwards.
std::string cd(const std::string& name);
// The first name prefix + counter + suffix that does not exist in the current folder.
std::string namefind(const std::string& prefix, const std::string& suffix, int digits);
// The user's desktop folder as UTF-8 text, or empty.
std::string desktop_path();
// Shows the current folder in the system's file browser.
void folder();

// --- Files and folders ---
// Writes `content` to the file `name` in the current folder, replacing it; false (reported) when
// the file could not be written.
bool file(const std::string& name, const std::string& content);
// The whole content of the file found for `name`, or empty with a warning.
std::string file(const std::string& name);
// The file `name` from the loaded project data when packed and not empty, else from the disk.
std::string prjfile(const std::string& name);
// Creates the folder `name` and its missing parents; with `wipe`, removes it and its content first.
void mkdir(const std::string& name, bool wipe);
// Removes the file `name` in the current folder (files only, never folders).
void rm(const std::string& name);
// The names in the current folder, also shown on the console.
std::list<std::string> ls();
// The names in the folder `name`; console lines unless `quiet`.
std::list<std::string> ls(const std::string& name, bool quiet);
// The names in `folder`: the shared step of both forms.
std::list<std::string> _ls(const std::filesystem::path& folder, bool quiet);

// Whether a name holds a zero byte. The system would read such a name only up to that byte, so
// it would name another file: every operation refuses it as an invalid argument.
bool _has_nul(std::string_view s);

// --- Whole-file input and output (shared with the project data file and the exporter) ---
// How a whole-file read or write ended; `err` gets the system error number where one applies.
// owner_only, link_refused, in_place_refused, attrs_unlisted, slots_busy, the three results of
// names held for good (slots_foreign, slots_not_files, slots_mixed), replaced, attrs_unsettled and
// leased come from writes only, with err EPERM, EACCES, EACCES, the listing's or the opening's own,
// EBUSY, EEXIST, EAGAIN, EAGAIN and EWOULDBLOCK for callers that show the system's text.
enum class io_e {
    ok,
    open_failed,
    read_failed,
    write_failed,
    too_large,
    owner_only,
    link_refused,
    in_place_refused,
    attrs_unlisted,
    slots_busy,
    slots_foreign,
    slots_not_files,
    slots_mixed,
    replaced,
    attrs_unsettled,
    leased
};
// What a refused write found, for a report that says more than the system's text: the link it did
// not follow (link_refused) or the pipe, device or socket it did not write (in_place_refused), as
// the path given when that is the entry, else the entry's path as the links before it led there,
// with `socket` set for a socket; and how many of the temporary names each kind held in the last
// round before it gave up waiting (slots_busy).
struct refusal_t {
    std::string entry;
    bool socket = false;
    unsigned live = 0;       // live writes of the file, or its user's files that may be
    unsigned unchecked = 0;  // another user's files that the process may not open to check
    unsigned foreign = 0;    // another user's files that the process may not remove
    unsigned not_files = 0;  // entries that are not regular files
};
// Reads the file at `path` (taken unchanged) whole, in binary. A folder is an open failure (EISDIR).
io_e _read_whole(const std::string& path, std::string& out, int& err);
// Writes `bytes` to `path` (taken unchanged), creating or replacing the file: the one way the
// engine writes a whole file. docs/reference.md (`file(name, content)`) says what a save does for
// the player; what a maintainer needs beside it:
// - A regular file is replaced: the bytes go to a locked temporary file in the target's folder
//   ("<name>.bramo-tmp-<hash>-<slot>"), which is written, synced, closed and renamed over the
//   target, so a failure at any moment leaves the whole old file or the whole new one. A pipe or a
//   device is written in place. Left-overs of interrupted writes are cleaned up, never a link.
// - Every step works on the name inside the folder held open from the start, and what the new file
//   keeps (mode, owner, ACL, attributes) comes from one descriptor of the file found there, on
//   which the write checks are made too: never from a path looked up again.
// - Where a step finds the name changed, nothing is written yet and the write looks again, from
//   the name as given: looks_at_once times at once, then after a pause each time.
// - In a sticky folder that everyone may write, links, pipes, devices and sockets of other users
//   (but the folder owner's) are refused (link_refused, in_place_refused), whatever the system's
//   settings.
// - The waits (for temporary names, for leases, before the later looks again) pause 1 ms doubling
//   to 16 ms, and all of them end by one deadline: wait_ms after the write's first pause, on the
//   monotonic clock (then slots_busy, leased or replaced, for what it was waiting for then).
// open_failed when the target is refused or the temporary file cannot be made (or the target is a
// folder), write_failed for any later step.
io_e _write_whole(const std::string& path, std::string_view bytes, int& err, refusal_t* why = nullptr);
// How many temporary names each file has.
constexpr unsigned tmp_slots = 16;
// How long after its first pause all the waits of one write end, in milliseconds.
constexpr long wait_ms = 10000;
// How many times a write looks at the name again at once, after tries that found it changed,
// before it pauses ahead of each further look.
constexpr unsigned looks_at_once = 3;
// How many times in all, at most, a write reads what it keeps of the file it replaces, where the
// file changes while it reads (then attrs_unsettled, unless a reading saw only the change time move).
constexpr unsigned attr_reads = 4;
// For tests: when set, _write_whole calls it at each try that replaces a file or makes a new one,
// once it holds the target's folder open and has looked at the name there, right before it reads
// what the save keeps of the replaced file.
extern void (*__write_whole_hook)();
// For tests: when set, the clock that the writer's deadline is measured on, in nanoseconds, in
// place of the system's monotonic clock.
extern std::int64_t (*__write_whole_clock)();

}  // namespace bramo::file

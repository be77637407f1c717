#pragma once
// Paths and the current folder, and whole-file and folder operations. Names are byte strings
// holding UTF-8 text; they resolve against the current folder. Filesystem failures never throw
// out of these functions: they become the operation's report and its neutral result.
#include <filesystem>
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
// owner_only, link_refused, attrs_unlisted, slots_busy, the three results of names held for
// good (slots_foreign, slots_not_files, slots_mixed), replaced, attrs_unsettled and leased come
// from writes only, with err EPERM, EACCES, the listing's or the opening's own, EBUSY, EEXIST,
// EAGAIN, EAGAIN and EWOULDBLOCK for callers that show the system's text.
enum class io_e {
    ok,
    open_failed,
    read_failed,
    write_failed,
    too_large,
    owner_only,
    link_refused,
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
// not follow (link_refused: the path as given when that is the link, else the link's path as the
// links before it led there), and how many of the temporary names each kind held in the last round
// before it gave up waiting (slots_busy).
struct refusal_t {
    std::string link;
    unsigned live = 0;       // live writes of the file, or its user's files that may be
    unsigned unchecked = 0;  // another user's files that the process may not open to check
    unsigned foreign = 0;    // another user's files that the process may not remove
    unsigned not_files = 0;  // entries that are not regular files
};
// Reads the file at `path` (taken unchanged) whole, in binary. A folder is an open failure (EISDIR).
io_e _read_whole(const std::string& path, std::string& out, int& err);
// Writes `bytes` to `path` (taken unchanged), creating or replacing the file: the one way the
// engine writes a whole file. The bytes go to a temporary file in the target's folder, named
// "<name>.bramo-tmp-<8 hex digits: a hash of the name>-<1 hex digit>" (a long name is cut so that
// this fits the folder's name limit, also where only the create finds the whole one too long),
// which is written, synced, closed and renamed over the target, so a kill, a crash or a full disk
// at any moment leaves the whole old file or the whole new one; on failure the temporary file is
// removed and the old file stays byte for byte. While it is written, the temporary file is locked
// (flock); before each write, the target's unlocked temporary files that interrupted writes left
// behind are removed, never a link. Several processes may write one file at once: each replaces
// it whole, the last rename wins.
// What the new file keeps comes from one descriptor of the file that the target's name holds in
// the folder the write holds open, opened without following a link, for reading or, where the
// process may only write it, for writing; never from a path looked up again, so a folder above
// that is renamed or exchanged meanwhile lends the new file nothing. The write checks are made on
// that file: one the process may not write is refused (EACCES), and so is another user's file in a
// sticky folder that is not the process's own (owner_only), which only its owner (or a process with
// CAP_FOWNER) may replace there; a file the process may neither read nor write, found under the
// name meanwhile, is refused with EACCES too. Where the system cannot check a descriptor's file
// (faccessat without AT_EMPTY_PATH, before Linux 5.8), the name is checked, and must hold that file
// afterwards. The new file gets that file's permission bits and owner, read from the descriptor
// (a new one gets 0666 less the umask, or what the folder's default ACL gives), its ACL exactly
// (none where it has none, whatever the folder's default; a failure there fails the write), its
// other extended attributes as far as the process may read and set them, its owner and group as far
// as the process may give them (with CAP_CHOWN both; without, a group it belongs to), its
// set-user-id bit only where it kept the owner and its set-group-id bit only where it kept the
// group, where the process may still set them then (as the owner, or with CAP_FOWNER). The file's
// status is read before and after the attributes; where the mode, owner, group or change time
// differ, or an ACL read does not give the mode's permission bits, all is read again, attr_reads
// times at most. Where only the change time moved each time (the file renamed, linked or written
// all along), the last reading is kept; where the rest changed each time, the write fails
// (attrs_unsettled, with EAGAIN). So mode, ACL and owner are of one moment, but for changes made
// and undone between two status reads that leave the mode, owner and group as they were, where
// the change time does not show them (kept only to a tick of the clock, as before Linux 6.13, or
// moved at each reading): the ACL may then be of a moment between. An attribute removed between its
// listing and its reading was not there. Attributes that cannot be listed (but on a file system
// without them, ENOTSUP), or a file of which no descriptor can be had, leave it unknown whether the
// file has an ACL: the write fails (attrs_unlisted, with the listing's or the opening's error)
// rather than drop one. A lease that another program holds on the file is asked to go by that open,
// as by a plain write's; the write waits for it, for at most lease_wait_ms of pauses (then leased).
// A write acts as if it began at the moment it reads what it keeps: a file put under the name
// before then (another write, or a program, replaced it) gives what it keeps, and a file put there
// afterwards is still replaced. Where a step finds that the name holds no regular file any more
// (removed, even for a moment, or a link, a pipe or anything else put there), or that a pipe or a
// device to be written in place is no longer the entry looked at, nothing is written yet: the
// write looks again, from the name as given in the folder it holds, and goes on as a write begun
// then would: a new file, the link followed, the pipe written in place. Where that happens at each
// of save_rounds tries, it fails (replaced, with EAGAIN).
// When all 16 temporary names are held by live writes of the file, or by another user's files that
// the process may not open to check whether they are that user's live writes, the write waits for
// one to end, for at most 10 seconds of pauses (then slots_busy, with `why` counting what held
// them). Names held by another user's files that it may not remove, or by entries that are not
// regular files (which the clean-up leaves, whoever's they are), are not waited for: when they are
// all 16, it fails at once (slots_foreign, slots_not_files, or slots_mixed for both kinds).
// Links are followed from their own folder, at most 40 (then ELOOP), and the file they reach is
// written; in a sticky folder that everyone may write, only a link of the process's user or of
// the folder's owner is followed (else link_refused, whatever the system's own setting, with the
// refused link in `why`). A target that is not a regular file (a device, a pipe) is written in
// place, opened without following a link and without waiting for a reader (a pipe without one
// fails with ENXIO). open_failed when the target is refused or the temporary file cannot be made
// (or the target is a folder), write_failed for any later step.
io_e _write_whole(const std::string& path, std::string_view bytes, int& err, refusal_t* why = nullptr);
// How many temporary names each file has, and how long in all a write pauses for one of them to be
// free before it gives up (slots_busy).
constexpr unsigned tmp_slots = 16;
constexpr long slot_wait_ms = 10000;
// How many tries a write makes, looking at the name again after each that found it changed,
// before the write fails (replaced).
constexpr unsigned save_rounds = 8;
// How many times a write reads what it keeps of the file it replaces, where the file changes while
// it reads, before the write fails (attrs_unsettled).
constexpr unsigned attr_reads = 4;
// How long in all a write pauses for another program to let go of its lease on the file before it
// gives up (leased).
constexpr long lease_wait_ms = 10000;
// For tests: when set, _write_whole calls it at each try that replaces a file or makes a new one,
// once it holds the target's folder open and has looked at the name there, right before it reads
// what the save keeps of the replaced file.
extern void (*__write_whole_hook)();

}  // namespace bramo::file

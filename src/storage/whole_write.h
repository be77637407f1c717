#pragma once
// What the three parts of the whole-file writer share: the save's flow (whole_write.cpp), its
// temporary names (whole_write_temp.cpp) and what a save keeps of the file it replaces
// (whole_write_keep.cpp). Only those files include it.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/file.h"

namespace bramo::file::writer {

// A descriptor that its guard closes; moved, never copied, so that it is closed once.
struct fd_guard {
    int fd = -1;
    fd_guard() = default;
    explicit fd_guard(int held) : fd(held) {}
    fd_guard(fd_guard&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    fd_guard& operator=(fd_guard&& other) noexcept {
        if (this != &other) {
            if (fd >= 0) ::close(fd);
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    ~fd_guard() {
        if (fd >= 0) ::close(fd);
    }
    // The close is where some file systems report a failed write: it is checked.
    int close() {
        const int r = ::close(fd);
        fd = -1;
        return r;
    }
};

// Whether two statuses are of one file.
inline bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether two statuses are of one entry: one file, of one type.
inline bool same_entry(const struct stat& a, const struct stat& b) {
    return same_file(a, b) && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// The ids that decide what the process may do: its effective user, and the flag that makes an
// access check use the effective ids, as opening does. Where they are the real ones, the plain
// check is the same and needs no newer system call.
struct ids_t {
    uid_t euid = 0;
    int as_opened = 0;
};

// Where a write goes: the folder of the name as given, held from the start; the held folder that
// holds the target (the last one that links led to, else the first); the target's name in it; and
// what that name held when the writer looked, or, once the save has read what it keeps, the file
// it replaces. The folder's path as the links led to it serves the reports only; `followed` tells
// whether a link led there.
struct place_t {
    fd_guard first;
    fd_guard hop;
    int dir = -1;
    std::string at;
    std::string base;
    struct stat st {};
    bool exists = false;
    bool followed = false;
};

// The temporary file: made and locked in the held folder `dir` under `name`, with `made` its
// status when made. It is written through `f`, whose close is checked before the rename; `lock`
// holds the lock from that close to the rename. Unless renamed over the target, it is removed
// when it goes, while its lock is still held, so that another writer's clean-up cannot have put
// a file of that writer's under the name meanwhile.
struct temp_t {
    int dir = -1;
    fd_guard f;
    fd_guard lock;
    std::string name;
    struct stat made {};
    bool named = false;  // the name still holds this write's file
    temp_t() = default;
    temp_t(const temp_t&) = delete;
    temp_t& operator=(const temp_t&) = delete;
    ~temp_t() {
        if (named) ::unlinkat(dir, name.c_str(), 0);
    }
};

// The extended attributes that a save keeps of a file, each name with its value, all read before
// any is set; `acl` is the index of the ACL among them, or -1. `grew` tells that the ACL's value
// grew between the reads of its size and of itself.
struct attrs_t {
    std::vector<std::pair<std::string, std::string>> values;
    long acl = -1;
    bool grew = false;
};

// The one deadline of a save's waits. Its first pause sets it, wait_ms later on the monotonic
// clock, and every later pause of the save ends by it, whatever it waits for: a temporary name, a
// lease, the name to stop changing. The time between pauses counts too, so what is put under the
// name meanwhile, or a loaded machine, cannot make the save wait longer. Each wait keeps its own
// pacing in `step`: pauses of 1 ms, doubling up to 16 ms.
struct deadline_t {
    std::int64_t end = -1;  // nanoseconds on the clock; -1 before the first pause
    // Pauses for the next step of `step` (0 before its first), cut at the deadline, and goes on
    // where a signal cuts it short; false, without pausing, once the deadline has passed.
    bool pause(long& step);
};

// --- The save's flow (whole_write.cpp) ---
// Whether a call on the name, which failed with `e` (or 0), met a change under the name: it was
// missing then (ENOENT), or a link was there (ELOOP, where links are not followed), or the name
// holds another entry now than `held`.
bool changed(const place_t& to, const struct stat& held, int e);

// --- Temporary names (whole_write_temp.cpp) ---
// Choosing a temporary name in the held folder and making the file under it, locked.
// Left-overs of writes of this file that were interrupted go first; a live write's file stays.
// Then the first free slot. A slot is taken while another process writes the same file, and a
// file just made can be lost to that process's clean-up before it is locked: then the next slot
// is tried, going round twice. When every slot stays taken, the writer pauses and starts again
// from the clean-up, which also takes the left-overs of writes that ended meanwhile. Names held
// for good, by another user's files that this process may not remove or by entries that are not
// regular files, are not waited for: when they are all 16, the write fails at once. The pauses end
// by the save's `deadline`.
io_e make_temporary(const place_t& to, uid_t euid, deadline_t& deadline, temp_t& tmp, int& err, refusal_t* why);

// --- What a save keeps (whole_write_keep.cpp) ---
// Whether the rename over the file `target` in the folder `dir` by the effective user `me` would be
// refused by the folder's sticky bit: there only the file's owner, the folder's owner or a process
// with CAP_FOWNER may replace a file.
bool owner_only(int dir, const struct stat& target, uid_t me);
// Reading what the save keeps, before anything is made: the attributes, mode and owner of the file
// that the name holds in the held folder. They all come from one descriptor of that file, opened
// from the held folder, never through its path again, where a user who may rename a folder above
// could have put another folder meanwhile; and the checks that the save may replace it are made on
// that very file. Where another file stands under the name by then (another save, or a program,
// replaced it), the save keeps that one, as a save begun then would; where the name holds no
// regular file any more, the save ends replaced, and the caller looks again. What is read is of
// one moment: the file's status is read before and after, and where the file changed meanwhile,
// all is read again, attr_reads times in all at most. Where the file is still changing at the last
// read, the last reading in which only the change time moved (a file renamed or written all along)
// is kept; without one, the save ends attrs_unsettled. An ACL that does not give the mode at two
// readings in a row of a status that did not move is the file's own, and kept; the ACL and the mode
// that the save keeps then both give each class the narrower of their rights. The waits for a
// lease end by the save's `deadline`. `to.st` becomes the status read, with the mode kept.
io_e read_kept(place_t& to, const ids_t& ids, deadline_t& deadline, attrs_t& attrs, int& err);
// Copying what the save keeps to the temporary file: the attributes, mode and owner, in that order
// and before the content, so that a kill leaves a left-over the target's owner may remove. Only the
// file's owner (or CAP_FOWNER) may set its ACL and mode, so they go while this process still owns
// it; the attributes first, while the file is the owner's to write.
io_e keep_attributes(const place_t& to, const attrs_t& attrs, const temp_t& tmp, int& err);
// The set-id and sticky bits of the replaced file (status `old`) that the new file `fd` keeps:
// the set-user-id bit only where it kept the old file's owner, and the set-group-id bit only where
// it kept its group, as a plain write by anyone else leaves them to the old file.
mode_t special_bits(int fd, const struct stat& old);

}  // namespace bramo::file::writer

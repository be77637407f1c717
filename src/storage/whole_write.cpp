// The whole-file writer: the bytes go to a temporary file beside the target, which keeps what the
// save keeps of the replaced file and is renamed over it.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "storage/file.h"

namespace bramo::file {

namespace {

// A temporary file is named after its target: the target's name (cut, at a character boundary,
// so that the whole name fits the folder's name limit) + tmp_mark + eight hex digits of a hash of
// the whole target name + "-" + one hex digit, its slot. The slots are few and known, so the
// clean-up looks up exactly those names instead of scanning the folder, and takes no name that the
// writer itself does not make.
constexpr std::string_view tmp_mark = ".bramo-tmp-";
constexpr std::size_t tmp_tail = tmp_mark.size() + 8 + 2;
// When every slot is held by a live write, the writer pauses and tries again: pauses of 1 ms,
// doubling up to 16 ms, as long as their sum stays within slot_wait_ms. A live write ends within
// its own write time; a slot held longer belongs to a stopped process or to another user's
// left-over that this one may not remove.
constexpr long first_pause_ms = 1;
constexpr long longest_pause_ms = 16;
// As many links as the system follows when it opens a path.
constexpr int link_hops = 40;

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
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Writes all of `bytes`; 0 or the system error number.
int put_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, p, left);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += put;
        left -= static_cast<std::size_t>(put);
    }
    return 0;
}

// Splits a path at its last separator: "a/b/c" gives "a/b" and "c", "/c" gives "/" and "c", "c"
// gives "" (the folder it is relative to) and "c".
void split(const std::string& path, std::string& folder, std::string& base) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        base = path;
    } else {
        folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
}

// The path `to` from the folder `from`, as the system would resolve it: `to` itself when it is
// absolute or `from` is empty (the working directory), else the two joined. Nothing is cancelled.
std::string join(const std::string& from, const std::string& to) {
    if (from.empty() || (!to.empty() && to[0] == '/')) return to;
    if (to.empty()) return from;
    return from.back() == '/' ? from + to : from + "/" + to;
}

// Opens the folder `folder` relative to the folder `at`. A folder that may be written and entered
// but not listed is still opened, for the operations on its entries.
int open_folder(int at, const std::string& folder) {
    const char* name = folder.empty() ? "." : folder.c_str();
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
}


// The temporary name of `base` without its slot digit, in a folder whose names may be `limit`
// bytes long.
std::string tmp_stem(std::string_view base, long limit) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : base) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    const std::size_t room = limit > static_cast<long>(tmp_tail) ? static_cast<std::size_t>(limit) - tmp_tail : 1;
    std::size_t keep = std::min(base.size(), room);
    while (keep > 1 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    char tail[16];
    std::snprintf(tail, sizeof tail, "%08x-", static_cast<unsigned>(h));
    std::string stem(base.substr(0, keep));
    stem += tmp_mark;
    stem += tail;
    return stem;
}

// Takes the exclusive lock of a temporary file just made, which it holds until it is renamed, and
// reads the file's status into `st`. A clean-up may have taken it between the creation and the
// lock: false when a clean-up holds it or has removed it; the caller then makes another. A file
// system without locks has no clean-up that could take it.
bool hold(int fd, struct stat& st) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// Whether the process may replace and remove other users' files in a sticky folder (CAP_FOWNER).
bool may_replace_any() {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &head, caps) != 0) return ::geteuid() == 0;
    return (caps[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Whether the rename over the file `target` in the folder `dir` by the effective user `me` would be
// refused by the folder's sticky bit: there only the file's owner, the folder's owner or a process
// with CAP_FOWNER may replace a file.
bool owner_only(int dir, const struct stat& target, uid_t me) {
    if (target.st_uid == me) return false;
    struct stat folder {};
    if (::fstat(dir, &folder) != 0 || (folder.st_mode & S_ISVTX) == 0 || folder.st_uid == me) return false;
    return !may_replace_any();
}

// Gives the temporary file `fd` (now `made`) the owner and group of the file it replaces, as far
// as the process may: with CAP_CHOWN both, without it only a group the process belongs to. A file
// system that allows neither keeps the new file's own; the content is written all the same.
void keep_owner(int fd, const struct stat& made, const struct stat& target) {
    if (made.st_uid == target.st_uid && made.st_gid == target.st_gid) return;
    if (::fchown(fd, target.st_uid, target.st_gid) == 0 || errno != EPERM) return;
    if (made.st_gid != target.st_gid) ::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
}

// Copies the extended attributes of the replaced file, read from its descriptor `from`, to the
// temporary file `fd`, as far as the process may read and set them: a file system without them,
// or an attribute the process may not read or set, or one whose value changes size while it is
// copied, leaves that attribute out; one that is gone when it is read (ENODATA) was not there.
// File capabilities are not copied: new content never inherits them, as a plain write drops them
// (an empty one too). The ACL (system.posix_acl_access) decides who may read and write the file,
// so the new file gets exactly the old one's: the copy, or none where the old file has none,
// although the new file inherits the folder's default ACL when it has one. Any failure there is
// the write's: 0 or the system error number. A listing that fails says nothing of the ACL, so it
// fails the write too, with `unlisted` set; only a file system without attributes (ENOTSUP) has
// none to keep. `touched` is set when an attribute was set on the temporary file, which may have
// changed its mode (an ACL sets the group bits from its mask).
int copy_attrs(int from, int fd, bool& unlisted, bool& touched) {
    static constexpr char acl_name[] = "system.posix_acl_access";
    std::string names(1024, '\0');
    ssize_t len = ::flistxattr(from, names.data(), names.size());
    if (len < 0 && errno == ERANGE) {
        len = ::flistxattr(from, nullptr, 0);
        if (len > 0) {
            names.resize(static_cast<std::size_t>(len));
            len = ::flistxattr(from, names.data(), names.size());
        }
    }
    if (len < 0 && errno != ENOTSUP) {
        unlisted = true;
        return errno;
    }
    names.resize(len > 0 ? static_cast<std::size_t>(len) : 0);
    bool acl = false;
    std::string value(4096, '\0');
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        if (std::strcmp(name, "security.capability") == 0) continue;
        const bool is_acl = std::strcmp(name, acl_name) == 0;
        ssize_t n = ::fgetxattr(from, name, value.data(), value.size());
        if (n < 0 && errno == ERANGE) {
            n = ::fgetxattr(from, name, nullptr, 0);
            if (n > 0) {
                value.resize(std::max(value.size(), static_cast<std::size_t>(n)));
                n = ::fgetxattr(from, name, value.data(), value.size());
            }
        }
        // Removed since the listing: the file has it no more.
        if (n < 0 && errno == ENODATA) continue;
        // A value that grew between the calls (ERANGE again) is left out.
        int failed = 0;
        if (n < 0)
            failed = errno == ERANGE ? EAGAIN : errno;
        else if (static_cast<std::size_t>(n) > value.size())
            failed = EAGAIN;
        else if (::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(n), 0) != 0)
            failed = errno;
        // Whatever the new file would hold in place of the ACL (the folder's default, or none)
        // could let others in.
        if (failed != 0 && is_acl) return failed;
        touched = touched || failed == 0;
        acl = acl || is_acl;
    }
    // Removing an ACL leaves the mode bits as they are.
    if (!acl && ::fremovexattr(fd, acl_name) != 0 && errno != ENODATA && errno != ENOTSUP) return errno;
    return 0;
}

// One pause of the wait for a slot, in milliseconds.
void pause_ms(long ms) {
    const timespec t{ms / 1000, (ms % 1000) * 1000000};
    ::nanosleep(&t, nullptr);
}

// What holds a temporary name after the clean-up: nothing; a live write, or a file of the
// process's user that may be one; another user's file that the process may not open, so cannot
// tell from that user's live write, but that the folder would let it remove; another user's file
// that is no live write and that this process may not remove; or an entry that is not a regular
// file (a link, a folder, a pipe, a device), which no write makes and the clean-up leaves alone,
// whoever it belongs to. No wait frees the last two. too_long: the name is too long for the
// folder.
enum class slot_e { free, live, unchecked, foreign, not_file, too_long };

// What holds a name whose entry is `st` and whose lock cannot be tried: an entry that is not a
// regular file; another user's file that the folder keeps from being removed, or that may be
// that user's live write; or else a file of the process's user, which may be a live write.
slot_e unlockable(int dir, const struct stat& st, uid_t me) {
    if (!S_ISREG(st.st_mode)) return slot_e::not_file;
    if (st.st_uid == me) return slot_e::live;
    return owner_only(dir, st, me) ? slot_e::foreign : slot_e::unchecked;
}

// Removes the temporary file `name` in `dir` when it is a left-over: a regular file (never a
// link) whose lock no live write holds, still under that name. Says what holds the name then.
slot_e clear_slot(int dir, const std::string& name, uid_t me) {
    fd_guard f{::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0 && errno == EACCES) f.fd = ::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat held {}, now {};
    if (f.fd < 0) {
        if (errno == ENOENT) return slot_e::free;
        if (errno == ENAMETOOLONG) return slot_e::too_long;
        if (::fstatat(dir, name.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? slot_e::free : slot_e::live;
        return unlockable(dir, held, me);
    }
    if (::fstat(f.fd, &held) != 0) return slot_e::live;
    if (!S_ISREG(held.st_mode)) return slot_e::not_file;
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return slot_e::live;
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(now, held)) return slot_e::live;
    if (::unlinkat(dir, name.c_str(), 0) == 0) return slot_e::free;
    // This process holds its lock, so no write is under way in it.
    return held.st_uid != me ? slot_e::foreign : slot_e::live;
}

// The clean-up of the temporary names of `stem` in `dir`: removes the left-overs of interrupted
// writes, and counts in `held` what holds each name afterwards. False, with nothing removed, when
// the names are too long for the folder.
bool clean_up(int dir, const std::string& stem, uid_t me, refusal_t& held) {
    static constexpr char hex[] = "0123456789abcdef";
    held = {};
    for (unsigned s = 0; s < tmp_slots; ++s) {
        switch (clear_slot(dir, stem + hex[s], me)) {
            case slot_e::free: break;
            case slot_e::live: ++held.live; break;
            case slot_e::unchecked: ++held.unchecked; break;
            case slot_e::foreign: ++held.foreign; break;
            case slot_e::not_file: ++held.not_files; break;
            case slot_e::too_long: return false;
        }
    }
    return true;
}

// A file that is not a regular one (a device, a pipe) cannot be replaced: it is written in place.
// It is opened without waiting, so a pipe without a reader fails at once (ENXIO); the bytes are
// then written as usual.
io_e write_in_place(int dir, const std::string& base, std::string_view bytes, int& err) {
    fd_guard f{::openat(dir, base.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) {
        err = errno;
        return io_e::open_failed;
    }
    const int flags = ::fcntl(f.fd, F_GETFL);
    if (flags == -1 || ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
    if (err == 0) err = put_all(f.fd, bytes);
    if (f.close() != 0 && err == 0) err = errno;
    return err == 0 ? io_e::ok : io_e::write_failed;
}

// The ids that decide what the process may do: its effective user, and the flag that makes an
// access check use the effective ids, as opening does. Where they are the real ones, the plain
// check is the same and needs no newer system call.
struct ids_t {
    uid_t euid = 0;
    int as_opened = 0;
};

ids_t process_ids() {
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    ::getresuid(&ruid, &euid, &suid);
    ::getresgid(&rgid, &egid, &sgid);
    return {euid, euid == ruid && egid == rgid ? 0 : AT_EACCESS};
}

// Where a write goes: the held folder that holds the target (the last one that links led to), the
// target's name in it, and what that name held when the writer looked. The folder's path as the
// links led to it serves the reports only; `followed` tells whether a link led there.
struct place_t {
    fd_guard dir;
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

// Looking at what the name `to.base` holds in the held folder: follows links, each from its own
// folder, as a plain write would, rather than replace them by a file. In a sticky folder that
// everyone may write (/tmp), a link is followed only when it is the process's own or the folder
// owner's, as the system does for the links it follows itself where it protects them: another
// user could have put it there to lead the write to a file of the process's user. `given` is the
// name the write was given, which names a refused link that no other link led to.
io_e look(place_t& to, const std::string& given, uid_t euid, int& err, refusal_t* why) {
    to.exists = false;
    for (int hops = 0;; ++hops) {
        if (to.base.empty() || to.base == "." || to.base == "..") {
            err = EISDIR;
            return io_e::open_failed;
        }
        if (::fstatat(to.dir.fd, to.base.c_str(), &to.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return io_e::ok;
            err = errno;
            return io_e::open_failed;
        }
        if (!S_ISLNK(to.st.st_mode)) break;
        if (hops == link_hops) {
            err = ELOOP;
            return io_e::open_failed;
        }
        if (to.st.st_uid != euid) {
            struct stat in {};
            if (::fstat(to.dir.fd, &in) != 0) {
                err = errno;
                return io_e::open_failed;
            }
            if ((in.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && to.st.st_uid != in.st_uid) {
                err = EACCES;
                if (why != nullptr) why->link = to.followed ? join(to.at, to.base) : given;
                return io_e::link_refused;
            }
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlinkat(to.dir.fd, to.base.c_str(), link, sizeof link);
        if (n < 0 || n == static_cast<ssize_t>(sizeof link)) {
            err = n < 0 ? errno : ENAMETOOLONG;
            return io_e::open_failed;
        }
        std::string folder;
        split(std::string(link, static_cast<std::size_t>(n)), folder, to.base);
        fd_guard next{open_folder(to.dir.fd, folder)};
        if (next.fd < 0) {
            err = errno;
            return io_e::open_failed;
        }
        to.dir = std::move(next);
        to.at = join(to.at, folder);
        to.followed = true;
    }
    to.exists = true;
    if (S_ISDIR(to.st.st_mode)) {
        err = EISDIR;
        return io_e::open_failed;
    }
    return io_e::ok;
}

// Reaching the folder: opens the folder of `given`, then looks at the name in it.
io_e reach(const std::string& given, uid_t euid, place_t& to, int& err, refusal_t* why) {
    std::string folder;
    split(given, folder, to.base);
    to.at = folder;
    to.dir = fd_guard(open_folder(AT_FDCWD, folder));
    if (to.dir.fd < 0) {
        err = errno;
        return io_e::open_failed;
    }
    return look(to, given, euid, err, why);
}

// Whether the save may replace the file that the name holds: a file the process may not write is
// refused, as opening it would be, although the folder would let it be replaced; where the folder
// would refuse the rename (owner_only), nothing is made, and the report says why.
io_e may_replace(const place_t& to, const ids_t& ids, int& err) {
    if (::faccessat(to.dir.fd, to.base.c_str(), W_OK, ids.as_opened) != 0) {
        err = errno;
        return io_e::open_failed;
    }
    if (owner_only(to.dir.fd, to.st, ids.euid)) {
        err = EPERM;
        return io_e::owner_only;
    }
    return io_e::ok;
}

// Choosing a temporary name in the held folder and making the file under it, locked.
// Left-overs of writes of this file that were interrupted go first; a live write's file stays.
// Then the first free slot. A slot is taken while another process writes the same file, and a
// file just made can be lost to that process's clean-up before it is locked: then the next slot
// is tried, going round twice. When every slot stays taken, the writer pauses and starts again
// from the clean-up, which also takes the left-overs of writes that ended meanwhile. Names held
// for good, by another user's files that this process may not remove or by entries that are not
// regular files, are not waited for: when they are all 16, the write fails at once.
io_e make_temporary(const place_t& to, uid_t euid, temp_t& tmp, int& err, refusal_t* why) {
    static constexpr char hex[] = "0123456789abcdef";
    const int dir = to.dir.fd;
    tmp.dir = dir;
    // The whole name first: the folder's name limit is asked only when that is too long there.
    std::string stem = tmp_stem(to.base, LONG_MAX);
    for (long waited = 0, pause = first_pause_ms;; waited += pause, pause = std::min(2 * pause, longest_pause_ms)) {
        refusal_t held;
        if (!clean_up(dir, stem, euid, held)) {
            stem = tmp_stem(to.base, ::fpathconf(dir, _PC_NAME_MAX));
            if (!clean_up(dir, stem, euid, held)) {
                err = ENAMETOOLONG;
                return io_e::open_failed;
            }
        }
        if (held.foreign + held.not_files == tmp_slots) {
            err = EEXIST;
            if (held.not_files == 0) return io_e::slots_foreign;
            return held.foreign == 0 ? io_e::slots_not_files : io_e::slots_mixed;
        }
        for (unsigned attempt = 0; attempt < 2 * tmp_slots; ++attempt) {
            tmp.name = stem + hex[attempt % tmp_slots];
            // A new file gets the mode a plain create gives; a replaced one keeps its own, set later.
            tmp.f = fd_guard(::openat(dir, tmp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                      to.exists ? 0600 : 0666));
            if (tmp.f.fd < 0) {
                if (errno == EEXIST) continue;
                err = errno;
                return io_e::open_failed;
            }
            if (hold(tmp.f.fd, tmp.made)) {
                tmp.named = true;
                return io_e::ok;
            }
            tmp.f.close();
        }
        if (waited + pause > slot_wait_ms) {
            err = EBUSY;
            if (why != nullptr) *why = held;
            return io_e::slots_busy;
        }
        pause_ms(pause);
    }
}

// Opens what the name holds now in the held folder, to read what the save keeps: not followed
// when it is a link, without waiting (a lease, a pipe's other end) and without becoming the
// process's terminal; for reading, or for writing where the process may only write it. `now` is
// its status. replaced when the name holds no regular file now (it is gone, or a link or anything
// else stands there); attrs_unlisted, with the error, when it still holds the file looked at
// and that file cannot be opened.
io_e open_replaced(const place_t& to, fd_guard& f, struct stat& now, int& err) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const char* name = to.base.c_str();
    f = fd_guard(::openat(to.dir.fd, name, O_RDONLY | flags));
    if (f.fd < 0 && errno == EACCES) f = fd_guard(::openat(to.dir.fd, name, O_WRONLY | flags));
    if (f.fd >= 0) {
        if (::fstat(f.fd, &now) != 0) {
            err = errno;
            return io_e::attrs_unlisted;
        }
        return S_ISREG(now.st_mode) ? io_e::ok : io_e::replaced;
    }
    err = errno;
    const bool same = ::fstatat(to.dir.fd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, to.st);
    return same ? io_e::attrs_unlisted : io_e::replaced;
}

// Copying what the save keeps: the attributes, mode and owner of the file that the name holds in
// the held folder go to the temporary file, in that order and before the content, so that a kill
// leaves a left-over the target's owner may remove. Only the file's owner (or CAP_FOWNER) may set
// its ACL and mode, so they go while this process still owns it; the attributes first, while the
// file is the owner's to write. They are all read from one descriptor of that file, opened from
// the held folder, never through its path again, where a user who may rename a folder above could
// have put another folder meanwhile. Where another file stands under the name by then (another
// save, or a program, replaced it), the save keeps that one, as a save begun then would, checked
// as the first was; where the name holds no regular file any more, the save ends replaced, and
// the caller looks again.
io_e keep_attributes(place_t& to, const ids_t& ids, const temp_t& tmp, int& err) {
    fd_guard own;
    struct stat now {};
    io_e r = open_replaced(to, own, now, err);
    if (r != io_e::ok) return r;
    if (!same_file(now, to.st)) {
        to.st = now;
        r = may_replace(to, ids, err);
        if (r != io_e::ok) return r;
    }
    bool unlisted = false, touched = false;
    err = copy_attrs(own.fd, tmp.f.fd, unlisted, touched);
    if (err != 0) return unlisted ? io_e::attrs_unlisted : io_e::write_failed;
    // An ACL gives the group bits its mask, which need not be those of the file the writer looked
    // at: whatever the attributes did, the new file ends no wider than that file.
    struct stat made = tmp.made;
    if ((touched && ::fstat(tmp.f.fd, &made) != 0) ||
        ((made.st_mode & 07777) != (to.st.st_mode & 0777) && ::fchmod(tmp.f.fd, to.st.st_mode & 0777) != 0)) {
        err = errno;
        return io_e::write_failed;
    }
    keep_owner(tmp.f.fd, tmp.made, to.st);
    return io_e::ok;
}

// Replacing: writes `bytes` to the temporary file (which keeps the set-id bits of the replaced
// file), syncs and closes it, and renames it over the target.
io_e replace(const place_t& to, temp_t& tmp, std::string_view bytes, int& err) {
    // The lock belongs to the open file, so a second descriptor keeps it past the checked close
    // until the rename is done.
    tmp.lock = fd_guard(::fcntl(tmp.f.fd, F_DUPFD_CLOEXEC, 0));
    if (tmp.lock.fd < 0) {
        err = errno;
        return io_e::write_failed;
    }
    err = put_all(tmp.f.fd, bytes);
    // The set-id bits last: a change of owner strips them, and so does a write by a process
    // without CAP_FSETID. A process that gave the file away without CAP_FOWNER may not set them.
    const mode_t mode = to.exists ? to.st.st_mode : 0;
    if (err == 0 && (mode & 07000) != 0 && ::fchmod(tmp.f.fd, mode & 07777) != 0 && errno != EPERM) err = errno;
    if (err == 0 && ::fsync(tmp.f.fd) != 0) err = errno;
    if (tmp.f.close() != 0 && err == 0) err = errno;
    if (err == 0 && ::renameat(tmp.dir, tmp.name.c_str(), to.dir.fd, to.base.c_str()) != 0) err = errno;
    if (err != 0) return io_e::write_failed;
    tmp.named = false;
    tmp.lock.close();
    // Makes the new name itself last through a power loss; a folder that cannot be synced still
    // holds the whole new file or the whole old one.
    ::fsync(to.dir.fd);
    return io_e::ok;
}

// One save from the writer's look at the name. It ends replaced, leaving nothing made behind,
// when the name holds no regular file any more by the time the save reads what it keeps.
io_e save(place_t& to, const ids_t& ids, std::string_view bytes, int& err, refusal_t* why) {
    if (to.exists && !S_ISREG(to.st.st_mode)) return write_in_place(to.dir.fd, to.base, bytes, err);
    io_e r = to.exists ? may_replace(to, ids, err) : io_e::ok;
    temp_t tmp;
    if (r == io_e::ok) r = make_temporary(to, ids.euid, tmp, err, why);
    if (r == io_e::ok && __write_whole_hook != nullptr) __write_whole_hook();
    if (r == io_e::ok && to.exists) r = keep_attributes(to, ids, tmp, err);
    if (r == io_e::ok) r = replace(to, tmp, bytes, err);
    return r;
}

}  // namespace

void (*__write_whole_hook)() = nullptr;

io_e _write_whole(const std::string& given, std::string_view bytes, int& err, refusal_t* why) {
    err = 0;
    if (given.empty() || _has_nul(given)) {
        err = given.empty() ? EISDIR : EINVAL;
        return io_e::open_failed;
    }
    // Every step works on the target's name inside the folder held open here, so the length of the
    // folder's path never limits the temporary file's, and a folder renamed meanwhile changes
    // nothing of what the write reads or replaces. A save acts as if it happened at one moment:
    // where the name holds something else by the time it reads what it keeps, it looks again, from
    // the same folder, as a save begun then would.
    const ids_t ids = process_ids();
    place_t to;
    io_e r = reach(given, ids.euid, to, err, why);
    for (unsigned round = 1; r == io_e::ok; ++round) {
        err = 0;
        r = save(to, ids, bytes, err, why);
        if (r != io_e::replaced) return r;
        if (round == save_rounds) {
            err = EAGAIN;
            return r;
        }
        r = look(to, given, ids.euid, err, why);
    }
    return r;
}

}  // namespace bramo::file

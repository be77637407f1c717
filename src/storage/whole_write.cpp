// The whole-file writer: the bytes go to a temporary file beside the target, which keeps what the
// save keeps of the replaced file and is renamed over it.
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

struct fd_guard {
    int fd = -1;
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

// The temporary name of `base` without its slot digit.
std::string tmp_stem(int dir, std::string_view base) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (const char c : base) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    const long limit = ::fpathconf(dir, _PC_NAME_MAX);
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

// Where the attributes of the replaced file are read: its name in the held folder, through that
// folder's entry in /proc and not followed when it is a link, or a descriptor of the file itself.
struct attr_source {
    std::string path;
    int fd = -1;
    ssize_t list(char* names, std::size_t size) const {
        return fd >= 0 ? ::flistxattr(fd, names, size) : ::llistxattr(path.c_str(), names, size);
    }
    ssize_t get(const char* name, char* value, std::size_t size) const {
        return fd >= 0 ? ::fgetxattr(fd, name, value, size) : ::lgetxattr(path.c_str(), name, value, size);
    }
};

// Copies the extended attributes of the replaced file, read from `from`, to the temporary file
// `fd`, as far as the process may read and set them: a file system without them, or an attribute
// the process may not read or set, or one whose value changes size while it is copied, leaves that
// attribute out; one that is gone when it is read (ENODATA) was not there. File capabilities are
// not copied: new content never inherits them, as a plain write drops them (an empty one too).
// The ACL (system.posix_acl_access) decides who may read and write the file, so the new file gets
// exactly the old one's: the copy, or none where the old file has none, although the new file
// inherits the folder's default ACL when it has one. Any failure there is the write's: 0 or the
// system error number. A listing that fails says nothing of the ACL, so it fails the write too,
// with `unlisted` set; only a file system without attributes (ENOTSUP) has none to keep.
// `touched` is set when an attribute was set on the temporary file, which may have changed its
// mode (an ACL sets the group bits from its mask).
int copy_attrs(const attr_source& from, int fd, bool& unlisted, bool& touched) {
    static constexpr char acl_name[] = "system.posix_acl_access";
    std::string names(1024, '\0');
    ssize_t len = from.list(names.data(), names.size());
    if (len < 0 && errno == ERANGE) {
        len = from.list(nullptr, 0);
        if (len > 0) {
            names.resize(static_cast<std::size_t>(len));
            len = from.list(names.data(), names.size());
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
        ssize_t n = from.get(name, value.data(), value.size());
        if (n < 0 && errno == ERANGE) {
            n = from.get(name, nullptr, 0);
            if (n > 0) {
                value.resize(std::max(value.size(), static_cast<std::size_t>(n)));
                n = from.get(name, value.data(), value.size());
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
// whoever it belongs to. No wait frees the last two.
enum class slot_e { free, live, unchecked, foreign, not_file };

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
        if (::fstatat(dir, name.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? slot_e::free : slot_e::live;
        return unlockable(dir, held, me);
    }
    if (::fstat(f.fd, &held) != 0) return slot_e::live;
    if (!S_ISREG(held.st_mode)) return slot_e::not_file;
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return slot_e::live;
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != held.st_dev ||
        now.st_ino != held.st_ino)
        return slot_e::live;
    if (::unlinkat(dir, name.c_str(), 0) == 0) return slot_e::free;
    // This process holds its lock, so no write is under way in it.
    return held.st_uid != me ? slot_e::foreign : slot_e::live;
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

// Whether /proc/self/fd is the system's own process file system, checked once. A folder of that
// name on another file system (an empty one in a sandbox, or one that a user could fill) could
// lead the reads of its entries anywhere; the system's own cannot be put in its place without
// privileges that this process does not use.
bool proc_fds() {
    static std::atomic<int> known{-1};
    int real = known.load(std::memory_order_relaxed);
    if (real < 0) {
        struct statfs fs {};
        real = ::statfs("/proc/self/fd", &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC ? 1 : 0;
        known.store(real, std::memory_order_relaxed);
    }
    return real == 1;
}

// Opens the file `base` in the held folder `dir` for its attributes, checked to be the file `st`
// that the writer looked at: not followed when it is a link, without waiting (a lease) and without
// becoming the process's terminal; for reading, or for writing where the process may only write
// it. 0 or the system error number; ENOENT when the name holds another file now.
int open_replaced(int dir, const std::string& base, const struct stat& st, fd_guard& f) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    f.fd = ::openat(dir, base.c_str(), O_RDONLY | flags);
    if (f.fd < 0 && errno == EACCES) f.fd = ::openat(dir, base.c_str(), O_WRONLY | flags);
    struct stat now {};
    if (f.fd < 0 || ::fstat(f.fd, &now) != 0) return errno;
    return now.st_dev == st.st_dev && now.st_ino == st.st_ino ? 0 : ENOENT;
}

// Where a write goes: the held folder that holds the target (the last one that links led to), the
// target's name in it, and what that name held when the writer looked. The folder's path as the
// links led to it serves the reports only.
struct place_t {
    fd_guard dir;
    std::string at;
    std::string base;
    struct stat st {};
    bool exists = false;
};

// Reaching the folder: opens the folder of `given`, then follows links, each from its own folder,
// as a plain write would, rather than replace them by a file. In a sticky folder that everyone may
// write (/tmp), a link is followed only when it is the process's own or the folder owner's, as the
// system does for the links it follows itself where it protects them: another user could have put
// it there to lead the write to a file of the process's user.
io_e reach(const std::string& given, uid_t euid, place_t& to, int& err, refusal_t* why) {
    std::string folder;
    split(given, folder, to.base);
    to.at = folder;
    to.dir.fd = open_folder(AT_FDCWD, folder);
    if (to.dir.fd < 0) {
        err = errno;
        return io_e::open_failed;
    }
    for (int hops = 0;; ++hops) {
        if (to.base.empty() || to.base == "." || to.base == "..") {
            err = EISDIR;
            return io_e::open_failed;
        }
        if (::fstatat(to.dir.fd, to.base.c_str(), &to.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                err = errno;
                return io_e::open_failed;
            }
            break;
        }
        if (!S_ISLNK(to.st.st_mode)) {
            to.exists = true;
            break;
        }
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
                if (why != nullptr) why->link = hops == 0 ? given : join(to.at, to.base);
                return io_e::link_refused;
            }
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlinkat(to.dir.fd, to.base.c_str(), link, sizeof link);
        if (n < 0 || n == static_cast<ssize_t>(sizeof link)) {
            err = n < 0 ? errno : ENAMETOOLONG;
            return io_e::open_failed;
        }
        split(std::string(link, static_cast<std::size_t>(n)), folder, to.base);
        fd_guard next{open_folder(to.dir.fd, folder)};
        if (next.fd < 0) {
            err = errno;
            return io_e::open_failed;
        }
        std::swap(to.dir.fd, next.fd);
        to.at = join(to.at, folder);
    }
    if (to.exists && S_ISDIR(to.st.st_mode)) {
        err = EISDIR;
        return io_e::open_failed;
    }
    return io_e::ok;
}

// Choosing a temporary name in the held folder `dir` and making the file `f` under it, locked;
// `made` is its status.
// Left-overs of writes of this file that were interrupted go first; a live write's file stays.
// Then the first free slot. A slot is taken while another process writes the same file, and a
// file just made can be lost to that process's clean-up before it is locked: then the next slot
// is tried, going round twice. When every slot stays taken, the writer pauses and starts again
// from the clean-up, which also takes the left-overs of writes that ended meanwhile. Names held
// for good, by another user's files that this process may not remove or by entries that are not
// regular files, are not waited for: when they are all 16, the write fails at once.
io_e make_temporary(int dir, const std::string& base, bool exists, uid_t euid, fd_guard& f, std::string& tmp,
                    struct stat& made, int& err, refusal_t* why) {
    const std::string stem = tmp_stem(dir, base);
    static constexpr char hex[] = "0123456789abcdef";
    for (long waited = 0, pause = first_pause_ms;; waited += pause, pause = std::min(2 * pause, longest_pause_ms)) {
        refusal_t held;
        for (unsigned s = 0; s < tmp_slots; ++s) {
            switch (clear_slot(dir, stem + hex[s], euid)) {
                case slot_e::free: break;
                case slot_e::live: ++held.live; break;
                case slot_e::unchecked: ++held.unchecked; break;
                case slot_e::foreign: ++held.foreign; break;
                case slot_e::not_file: ++held.not_files; break;
            }
        }
        if (held.foreign + held.not_files == tmp_slots) {
            err = EEXIST;
            if (held.not_files == 0) return io_e::slots_foreign;
            return held.foreign == 0 ? io_e::slots_not_files : io_e::slots_mixed;
        }
        for (unsigned attempt = 0; f.fd < 0 && attempt < 2 * tmp_slots; ++attempt) {
            tmp = stem + hex[attempt % tmp_slots];
            // A new file gets the mode a plain create gives; a replaced one keeps its own, set later.
            f.fd = ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
            if (f.fd < 0) {
                if (errno == EEXIST) continue;
                err = errno;
                return io_e::open_failed;
            }
            if (!hold(f.fd, made)) f.close();
        }
        if (f.fd >= 0) return io_e::ok;
        if (waited + pause > slot_wait_ms) {
            err = EBUSY;
            if (why != nullptr) *why = held;
            return io_e::slots_busy;
        }
        pause_ms(pause);
    }
}

// Copying what the save keeps: the attributes, mode and owner of the file `st` that the name
// `base` in the held folder `dir` holds go to the temporary file `fd` (made as `made`), in that
// order and before the content, so that a kill leaves a left-over the target's owner may remove.
// Only the file's owner (or CAP_FOWNER) may set its ACL and mode, so they go while this process
// still owns it; the attributes first, while the file is the owner's to write. 0 or the system
// error number, with `failed` set to attrs_unlisted when the attributes could not be listed.
// They are read through the held folder, never through its path again, where a user who may
// rename a folder above could have put another folder meanwhile. Where /proc is the system's, the
// folder's entry there names the file at no extra cost: it is looked up in the held folder, where
// only a user who may write that folder could put another file under the name, and that user may
// put any file there before a save anyway. Elsewhere, or where that entry fails, a descriptor of
// the file itself is read, checked to be the file that the writer looked at.
int keep_attributes(int dir, const std::string& base, const struct stat& st, int fd, const struct stat& made,
                    io_e& failed) {
    bool unlisted = true, touched = false;
    int err = 0;
    if (proc_fds()) {
        unlisted = false;
        err = copy_attrs({"/proc/self/fd/" + std::to_string(dir) + "/" + base}, fd, unlisted, touched);
    }
    fd_guard own;
    if (unlisted) {
        unlisted = false;
        err = open_replaced(dir, base, st, own);
        if (err != 0)
            unlisted = true;
        else
            err = copy_attrs({{}, own.fd}, fd, unlisted, touched);
    }
    if (unlisted) failed = io_e::attrs_unlisted;
    if (err != 0) return err;
    // An ACL gives the group bits its mask, which need not be those of the file the writer looked
    // at: whatever the attributes did, the new file ends no wider than that file.
    struct stat now = made;
    if (touched && ::fstat(fd, &now) != 0) return errno;
    if ((now.st_mode & 07777) != (st.st_mode & 0777) && ::fchmod(fd, st.st_mode & 0777) != 0) return errno;
    keep_owner(fd, made, st);
    return 0;
}

// Replacing: writes `bytes` to the temporary file `f` (which keeps the set-id bits of `mode`),
// syncs and closes it, and renames it over `base` in the held folder `dir`. An error `err` of an
// earlier step, or of any here, removes the temporary file instead, while its lock is held, and
// gives `failed`.
io_e replace(int dir, const std::string& tmp, const std::string& base, fd_guard& f, std::string_view bytes,
             mode_t mode, int& err, io_e failed) {
    // The lock belongs to the open file, so a second descriptor keeps it past the checked close
    // until the rename is done.
    fd_guard lock{::fcntl(f.fd, F_DUPFD_CLOEXEC, 0)};
    if (lock.fd < 0 && err == 0) err = errno;
    if (err == 0) err = put_all(f.fd, bytes);
    // The set-id bits last: a change of owner strips them, and so does a write by a process
    // without CAP_FSETID. A process that gave the file away without CAP_FOWNER may not set them.
    if (err == 0 && (mode & 07000) != 0 && ::fchmod(f.fd, mode & 07777) != 0 && errno != EPERM) err = errno;
    if (err == 0 && ::fsync(f.fd) != 0) err = errno;
    if (f.close() != 0 && err == 0) err = errno;
    if (err == 0 && ::renameat(dir, tmp.c_str(), dir, base.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlinkat(dir, tmp.c_str(), 0);
        return failed;
    }
    lock.close();
    // Makes the new name itself last through a power loss; a folder that cannot be synced still
    // holds the whole new file or the whole old one.
    ::fsync(dir);
    return io_e::ok;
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
    // nothing of what the write reads or replaces.
    const uid_t euid = ::geteuid();
    place_t to;
    io_e r = reach(given, euid, to, err, why);
    if (r != io_e::ok) return r;
    const int dir = to.dir.fd;
    if (to.exists && !S_ISREG(to.st.st_mode)) return write_in_place(dir, to.base, bytes, err);
    // A file the process may not write is refused, as opening it would be, although the folder
    // would let it be replaced. Opening checks the effective ids; where they are the real ones,
    // the plain check is the same and needs no newer system call.
    const int as_opened = euid == ::getuid() && ::getegid() == ::getgid() ? 0 : AT_EACCESS;
    if (to.exists && ::faccessat(dir, to.base.c_str(), W_OK, as_opened) != 0) {
        err = errno;
        return io_e::open_failed;
    }
    // The folder would refuse the rename: nothing is made, and the report says why.
    if (to.exists && owner_only(dir, to.st, euid)) {
        err = EPERM;
        return io_e::owner_only;
    }

    fd_guard f;
    std::string tmp;
    struct stat made {};
    r = make_temporary(dir, to.base, to.exists, euid, f, tmp, made, err, why);
    if (r != io_e::ok) return r;
    if (__write_whole_hook != nullptr) __write_whole_hook();
    io_e failed = io_e::write_failed;
    if (to.exists) err = keep_attributes(dir, to.base, to.st, f.fd, made, failed);
    return replace(dir, tmp, to.base, f, bytes, to.exists ? to.st.st_mode : 0, err, failed);
}

}  // namespace bramo::file

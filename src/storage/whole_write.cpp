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
#include <string_view>
#include <utility>
#include <vector>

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
// When every slot is held by a live write, or another program's lease holds the file, the writer
// pauses and tries again: pauses of 1 ms, doubling up to 16 ms, as long as their sum stays within
// the wait's bound. A live write ends within its own write time; a slot held longer belongs to a
// stopped process or to another user's left-over that this one may not remove.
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

// The attribute that holds a file's ACL.
constexpr char acl_name[] = "system.posix_acl_access";

// The extended attributes that a save keeps of a file, each name with its value, all read before
// any is set; `acl` is the index of the ACL among them, or -1. `grew` tells that the ACL's value
// grew between the reads of its size and of itself.
struct attrs_t {
    std::vector<std::pair<std::string, std::string>> values;
    long acl = -1;
    bool grew = false;
};

// Reads the extended attributes of the file `from` that a save keeps, as far as the process may
// read them: a file system without them has none; one the process may not read, or whose value
// grows while it is read, is left out; one that is gone when it is read (ENODATA) was not there.
// File capabilities are not kept: new content never inherits them, as a plain write drops them
// (an empty one too). The ACL decides who may read and write the file, so a failure to read it is
// the save's: 0 or the system error number. A listing that fails says nothing of the ACL, so it
// fails the save too, with `unlisted` set; only a file system without attributes (ENOTSUP) has
// none to keep.
int read_attrs(int from, attrs_t& out, bool& unlisted) {
    out = attrs_t{};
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
        if (n < 0 || static_cast<std::size_t>(n) > value.size()) {
            if (!is_acl) continue;
            // An ACL that grew again is read again with everything else.
            if (n >= 0 || errno == ERANGE) {
                out.grew = true;
                continue;
            }
            return errno;
        }
        if (is_acl) out.acl = static_cast<long>(out.values.size());
        out.values.emplace_back(name, value.substr(0, static_cast<std::size_t>(n)));
    }
    return 0;
}

// Sets the attributes read to the temporary file `fd`, as far as the process may: one it may not
// set is left out, but the ACL, which the new file gets exactly: the copy, or none where the old
// file has none, although the new file inherits the folder's default ACL when it has one. Any
// failure there is the save's: 0 or the system error number. `touched` is set when an attribute
// was set, which may have changed the file's mode (an ACL sets the group bits from its mask).
int put_attrs(int fd, const attrs_t& attrs, bool& touched) {
    for (std::size_t i = 0; i < attrs.values.size(); ++i) {
        const auto& [name, value] = attrs.values[i];
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0) {
            touched = true;
        } else if (static_cast<long>(i) == attrs.acl) {
            // Whatever the new file would hold in place of the ACL (the folder's default, or
            // none) could let others in.
            return errno;
        }
    }
    // Removing an ACL leaves the mode bits as they are.
    if (attrs.acl < 0 && ::fremovexattr(fd, acl_name) != 0 && errno != ENODATA && errno != ENOTSUP) return errno;
    return 0;
}

// The permission bits that an ACL in the system's form (version 2, then entries of a 16-bit tag,
// 16-bit permissions and a 32-bit id, little-endian) gives its file: its owner's entry, its mask's
// or, without one, its owning group's, and others'. -1 for a value not in that form.
int acl_mode(std::string_view acl) {
    const auto le16 = [&](std::size_t at) {
        return static_cast<int>(static_cast<unsigned char>(acl[at]) | static_cast<unsigned char>(acl[at + 1]) << 8);
    };
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0 || le16(0) != 2 || le16(2) != 0) return -1;
    int owner = -1, group = -1, mask = -1, other = -1;
    for (std::size_t at = 4; at < acl.size(); at += 8) {
        const int perm = le16(at + 2) & 7;
        switch (le16(at)) {
            case 0x01: owner = perm; break;
            case 0x04: group = perm; break;
            case 0x10: mask = perm; break;
            case 0x20: other = perm; break;
            default: break;
        }
    }
    if (owner < 0 || group < 0 || other < 0) return -1;
    return owner << 6 | (mask >= 0 ? mask : group) << 3 | other;
}

// How sure it is that what was read of a file between its statuses `before` and `after` is of one
// moment: changed, when the file's mode, owner or group differ, or an ACL read does not give the
// mode's permission bits (as the system keeps them at any moment), or the ACL grew as it was read;
// one, when its change time stayed as it was too; else likely: only the change time moved, as a
// rename, a link or a write of the file moves it, but so would changes of the mode or the ACL that
// were undone by then.
enum class moment_e { changed, likely, one };

moment_e read_moment(const struct stat& before, const struct stat& after, const attrs_t& attrs) {
    if (attrs.grew || before.st_mode != after.st_mode || before.st_uid != after.st_uid ||
        before.st_gid != after.st_gid)
        return moment_e::changed;
    if (attrs.acl >= 0) {
        const int bits = acl_mode(attrs.values[static_cast<std::size_t>(attrs.acl)].second);
        if (bits >= 0 && static_cast<mode_t>(bits) != (after.st_mode & 0777)) return moment_e::changed;
    }
    return before.st_ctim.tv_sec == after.st_ctim.tv_sec && before.st_ctim.tv_nsec == after.st_ctim.tv_nsec
               ? moment_e::one
               : moment_e::likely;
}

// A wait of pauses, for at most `bound_ms` milliseconds of them in all.
struct pauses_t {
    long bound_ms;
    long waited = 0;
    long next = first_pause_ms;
    // Pauses once; false, without pausing, when that pause would pass the bound.
    bool pause() {
        if (waited + next > bound_ms) return false;
        const timespec t{next / 1000, (next % 1000) * 1000000};
        ::nanosleep(&t, nullptr);
        waited += next;
        next = std::min(2 * next, longest_pause_ms);
        return true;
    }
};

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

// Whether two statuses are of one entry: one file, of one type.
bool same_entry(const struct stat& a, const struct stat& b) {
    return same_file(a, b) && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// Whether a call on the name, which failed with `e` (or 0), met a change under the name: it was
// missing then (ENOENT), or a link was there (ELOOP, where links are not followed), or the name
// holds another entry now than `held`.
bool changed(const place_t& to, const struct stat& held, int e) {
    if (e == ENOENT || e == ELOOP) return true;
    struct stat now {};
    return ::fstatat(to.dir, to.base.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_entry(now, held);
}

// A file that is not a regular one (a device, a pipe) cannot be replaced: it is written in place.
// It is opened without following a link, without waiting (a pipe without a reader fails at once,
// ENXIO) and without becoming the process's terminal, and written only when it is still the entry
// that the writer looked at: else the name has changed (replaced), and nothing was written.
io_e write_in_place(const place_t& to, std::string_view bytes, int& err) {
    fd_guard f{::openat(to.dir, to.base.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (f.fd < 0) {
        err = errno;
        return changed(to, to.st, err) ? io_e::replaced : io_e::open_failed;
    }
    struct stat now {};
    if (::fstat(f.fd, &now) != 0) {
        err = errno;
        return io_e::open_failed;
    }
    if (!same_entry(now, to.st)) return io_e::replaced;
    const int flags = ::fcntl(f.fd, F_GETFL);
    if (flags == -1 || ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
    if (err == 0) err = put_all(f.fd, bytes);
    if (f.close() != 0 && err == 0) err = errno;
    return err == 0 ? io_e::ok : io_e::write_failed;
}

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

// Looking at what the name holds: each look starts from the name as given, in the folder held
// first, and follows links, each from its own folder, as a plain write would, rather than replace
// them by a file. In a sticky folder that everyone may write (/tmp), a link is followed only when
// it is the process's own or the folder owner's, as the system does for the links it follows
// itself where it protects them: another user could have put it there to lead the write to a file
// of the process's user. `given` also names a refused link that no other link led to. replaced
// when a link seen there is gone by the time it is read.
io_e look(place_t& to, const std::string& given, uid_t euid, int& err, refusal_t* why) {
    split(given, to.at, to.base);
    to.hop = fd_guard();
    to.dir = to.first.fd;
    to.exists = false;
    to.followed = false;
    for (int hops = 0;; ++hops) {
        if (to.base.empty() || to.base == "." || to.base == "..") {
            err = EISDIR;
            return io_e::open_failed;
        }
        if (::fstatat(to.dir, to.base.c_str(), &to.st, AT_SYMLINK_NOFOLLOW) != 0) {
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
            if (::fstat(to.dir, &in) != 0) {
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
        const ssize_t n = ::readlinkat(to.dir, to.base.c_str(), link, sizeof link);
        if (n < 0 && (errno == ENOENT || errno == EINVAL)) return io_e::replaced;
        if (n < 0 || n == static_cast<ssize_t>(sizeof link)) {
            err = n < 0 ? errno : ENAMETOOLONG;
            return io_e::open_failed;
        }
        std::string folder;
        split(std::string(link, static_cast<std::size_t>(n)), folder, to.base);
        fd_guard next{open_folder(to.dir, folder)};
        if (next.fd < 0) {
            err = errno;
            return io_e::open_failed;
        }
        to.hop = std::move(next);
        to.dir = to.hop.fd;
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

// Reaching the folder: opens and holds the folder of `given`, then looks at the name in it.
io_e reach(const std::string& given, uid_t euid, place_t& to, int& err, refusal_t* why) {
    std::string folder, base;
    split(given, folder, base);
    to.first = fd_guard(open_folder(AT_FDCWD, folder));
    if (to.first.fd < 0) {
        err = errno;
        return io_e::open_failed;
    }
    return look(to, given, euid, err, why);
}

// Whether the save may replace the file that it holds open as `f`, with status `st`, checked on
// that very file rather than on whatever the name holds by then: a file the process may not write
// is refused, as opening it would be, although the folder would let it be replaced; where the
// folder would refuse the rename (owner_only), the report says why. A system that cannot check a
// descriptor's file (Linux before 5.8, without AT_EMPTY_PATH there) has it checked by name, and the
// name must hold that file afterwards (else replaced).
io_e may_write(const place_t& to, int f, const struct stat& st, const ids_t& ids, int& err) {
    if (::faccessat(f, "", W_OK, AT_EMPTY_PATH | ids.as_opened) != 0) {
        err = errno;
        if (err != EINVAL && err != ENOSYS) return io_e::open_failed;
        err = ::faccessat(to.dir, to.base.c_str(), W_OK, ids.as_opened) == 0 ? 0 : errno;
        if (changed(to, st, err)) return io_e::replaced;
        if (err != 0) return io_e::open_failed;
    }
    if (owner_only(to.dir, st, ids.euid)) {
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
    const int dir = to.dir;
    tmp.dir = dir;
    // The whole name first. The folder's name limit is asked only when that is too long there: at
    // the clean-up's lookups, or at the create alone, as some file systems (FUSE ones) answer.
    std::string stem = tmp_stem(to.base, LONG_MAX);
    bool cut = false;
    const auto shorten = [&] {
        if (cut) return false;
        stem = tmp_stem(to.base, ::fpathconf(dir, _PC_NAME_MAX));
        cut = true;
        return true;
    };
    for (pauses_t wait{slot_wait_ms};;) {
        refusal_t held;
        if (!clean_up(dir, stem, euid, held)) {
            if (shorten()) continue;
            err = ENAMETOOLONG;
            return io_e::open_failed;
        }
        if (held.foreign + held.not_files == tmp_slots) {
            err = EEXIST;
            if (held.not_files == 0) return io_e::slots_foreign;
            return held.foreign == 0 ? io_e::slots_not_files : io_e::slots_mixed;
        }
        bool too_long = false;
        for (unsigned attempt = 0; attempt < 2 * tmp_slots && !too_long; ++attempt) {
            tmp.name = stem + hex[attempt % tmp_slots];
            // A new file gets the mode a plain create gives; a replaced one keeps its own, set later.
            tmp.f = fd_guard(::openat(dir, tmp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                      to.exists ? 0600 : 0666));
            if (tmp.f.fd < 0) {
                if (errno == EEXIST) continue;
                if (errno == ENAMETOOLONG && !cut) {
                    too_long = true;
                    continue;
                }
                err = errno;
                return io_e::open_failed;
            }
            if (hold(tmp.f.fd, tmp.made)) {
                tmp.named = true;
                return io_e::ok;
            }
            tmp.f.close();
        }
        if (too_long) {
            shorten();
            continue;
        }
        if (!wait.pause()) {
            err = EBUSY;
            if (why != nullptr) *why = held;
            return io_e::slots_busy;
        }
    }
}

// Opens what the name holds now in the held folder, to read what the save keeps: not followed
// when it is a link, without waiting (a pipe's other end) and without becoming the process's
// terminal; for reading, or for writing where the process may only write it. `now` is its status.
// replaced when the name holds no regular file now (it is gone, even for a moment, or a link or
// anything else stands there). A regular file that cannot be opened gives its own error: EACCES
// (neither readable nor writable) as the refusal of a file that the process may not write, any
// other as attrs_unlisted. A lease that another program holds on the file is asked to go by the
// open, as by a plain write's: the save waits for it to go, pausing as for a temporary name, for
// at most lease_wait_ms of pauses (then leased).
io_e open_replaced(const place_t& to, fd_guard& f, struct stat& now, int& err) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const char* name = to.base.c_str();
    for (pauses_t wait{lease_wait_ms};;) {
        f = fd_guard(::openat(to.dir, name, O_RDONLY | flags));
        if (f.fd < 0 && errno == EACCES) f = fd_guard(::openat(to.dir, name, O_WRONLY | flags));
        if (f.fd >= 0) {
            if (::fstat(f.fd, &now) != 0) {
                err = errno;
                return io_e::attrs_unlisted;
            }
            return S_ISREG(now.st_mode) ? io_e::ok : io_e::replaced;
        }
        err = errno;
        if (err == ENOENT || err == ELOOP || err == ENXIO || err == ENODEV || err == EISDIR) return io_e::replaced;
        if (::fstatat(to.dir, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(now.st_mode)) return io_e::replaced;
        if (err == EACCES) return io_e::open_failed;
        if (err != EWOULDBLOCK) return io_e::attrs_unlisted;
        if (!wait.pause()) return io_e::leased;
    }
}

// Reading what the save keeps, before anything is made: the attributes, mode and owner of the file
// that the name holds in the held folder. They all come from one descriptor of that file, opened
// from the held folder, never through its path again, where a user who may rename a folder above
// could have put another folder meanwhile; and the checks that the save may replace it are made on
// that very file. Where another file stands under the name by then (another save, or a program,
// replaced it), the save keeps that one, as a save begun then would; where the name holds no
// regular file any more, the save ends replaced, and the caller looks again. What is read is of
// one moment: the file's status is read before and after, and where the file changed meanwhile,
// all is read again, attr_reads times at most. The last reading is kept where only the change time
// moved each time (a file renamed or written all along); where the mode, owner or group changed
// each time, the save ends attrs_unsettled. `to.st` becomes the status read.
io_e read_kept(place_t& to, const ids_t& ids, attrs_t& attrs, int& err) {
    fd_guard own;
    struct stat now {};
    io_e r = open_replaced(to, own, now, err);
    if (r != io_e::ok) return r;
    for (unsigned read = 1;; ++read) {
        r = may_write(to, own.fd, now, ids, err);
        if (r != io_e::ok) return r;
        bool unlisted = false;
        err = read_attrs(own.fd, attrs, unlisted);
        if (err != 0) return unlisted ? io_e::attrs_unlisted : io_e::write_failed;
        struct stat after {};
        if (::fstat(own.fd, &after) != 0) {
            err = errno;
            return io_e::write_failed;
        }
        const moment_e m = read_moment(now, after, attrs);
        if (m == moment_e::one || (m == moment_e::likely && read == attr_reads)) break;
        now = after;
        if (read == attr_reads) {
            err = EAGAIN;
            return io_e::attrs_unsettled;
        }
    }
    to.st = now;
    return io_e::ok;
}

// Copying what the save keeps to the temporary file: the attributes, mode and owner, in that order
// and before the content, so that a kill leaves a left-over the target's owner may remove. Only the
// file's owner (or CAP_FOWNER) may set its ACL and mode, so they go while this process still owns
// it; the attributes first, while the file is the owner's to write.
io_e keep_attributes(const place_t& to, const attrs_t& attrs, const temp_t& tmp, int& err) {
    bool touched = false;
    err = put_attrs(tmp.f.fd, attrs, touched);
    if (err != 0) return io_e::write_failed;
    // The permission bits of the moment read: an ACL copied gave them already.
    struct stat made = tmp.made;
    if ((touched && ::fstat(tmp.f.fd, &made) != 0) ||
        ((made.st_mode & 07777) != (to.st.st_mode & 0777) && ::fchmod(tmp.f.fd, to.st.st_mode & 0777) != 0)) {
        err = errno;
        return io_e::write_failed;
    }
    keep_owner(tmp.f.fd, tmp.made, to.st);
    return io_e::ok;
}

// The set-id and sticky bits of the replaced file (status `old`) that the new file `fd` keeps:
// the set-user-id bit only where it kept the old file's owner, and the set-group-id bit only where
// it kept its group, as a plain write by anyone else leaves them to the old file.
mode_t special_bits(int fd, const struct stat& old) {
    mode_t bits = old.st_mode & 07000;
    if ((bits & (S_ISUID | S_ISGID)) == 0) return bits;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return bits & S_ISVTX;
    if (now.st_uid != old.st_uid) bits &= ~static_cast<mode_t>(S_ISUID);
    if (now.st_gid != old.st_gid) bits &= ~static_cast<mode_t>(S_ISGID);
    return bits;
}

// Replacing: writes `bytes` to the temporary file (which keeps the set-id bits of the replaced
// file, as far as it may), syncs and closes it, and renames it over the target. A folder put under
// the name meanwhile ends the try (replaced).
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
    const mode_t bits = to.exists ? special_bits(tmp.f.fd, to.st) : 0;
    if (err == 0 && bits != 0 && ::fchmod(tmp.f.fd, (to.st.st_mode & 0777) | bits) != 0 && errno != EPERM) err = errno;
    if (err == 0 && ::fsync(tmp.f.fd) != 0) err = errno;
    if (tmp.f.close() != 0 && err == 0) err = errno;
    if (err == 0 && ::renameat(tmp.dir, tmp.name.c_str(), to.dir, to.base.c_str()) != 0) {
        err = errno;
        if (err == EISDIR) return io_e::replaced;
    }
    if (err != 0) return io_e::write_failed;
    tmp.named = false;
    tmp.lock.close();
    // Makes the new name itself last through a power loss; a folder that cannot be synced still
    // holds the whole new file or the whole old one.
    ::fsync(to.dir);
    return io_e::ok;
}

// One save from the writer's look at the name. It reads what it keeps right after the look, so
// that the two see the name as near one moment as they can, and ends replaced, leaving nothing
// made behind, when it finds that the name holds something else than it looked at, or nothing for
// a moment.
io_e save(place_t& to, const ids_t& ids, std::string_view bytes, int& err, refusal_t* why) {
    if (to.exists && !S_ISREG(to.st.st_mode)) return write_in_place(to, bytes, err);
    if (__write_whole_hook != nullptr) __write_whole_hook();
    attrs_t attrs;
    io_e r = to.exists ? read_kept(to, ids, attrs, err) : io_e::ok;
    temp_t tmp;
    if (r == io_e::ok) r = make_temporary(to, ids.euid, tmp, err, why);
    if (r == io_e::ok && to.exists) r = keep_attributes(to, attrs, tmp, err);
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
    // nothing of what the write reads or replaces. Where a step finds the name changed (gone for a
    // moment, or holding something else than the save looked at), the save looks again, from the
    // name as given in the same folder, as a save begun then would: save_rounds tries in all.
    const ids_t ids = process_ids();
    place_t to;
    io_e r = reach(given, ids.euid, to, err, why);
    for (unsigned round = 1;; ++round) {
        if (r == io_e::ok) {
            err = 0;
            r = save(to, ids, bytes, err, why);
        }
        if (r != io_e::replaced) return r;
        if (round == save_rounds) {
            err = EAGAIN;
            return r;
        }
        r = look(to, given, ids.euid, err, why);
    }
}

}  // namespace bramo::file

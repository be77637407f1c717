// Whole-file and folder operations on top of the path resolver.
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

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

std::string sys_text(int err) { return std::strerror(err); }

}  // namespace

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
    if (fstat(fileno(f.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
        // Opening a folder for reading succeeds on this system; reading it would not.
        err = EISDIR;
        return io_e::open_failed;
    }
    try {
        // The size is a hint only: special files report 0 and files may grow while read.
        if (S_ISREG(st.st_mode) && st.st_size > 0) {
            if (static_cast<unsigned long long>(st.st_size) >= out.max_size()) return io_e::too_large;
            out.resize(static_cast<std::size_t>(st.st_size));
            const std::size_t got = std::fread(out.data(), 1, out.size(), f.get());
            out.resize(got);
        }
        char buf[65536];
        for (;;) {
            const std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
            out.append(buf, got);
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

// A temporary file is named after its target: the target's name (cut, at a character boundary,
// so that the whole name fits the folder's name limit) + tmp_mark + eight hex digits of a hash of
// the whole target name + "-" + one hex digit, its slot. The slots are few and known, so the
// clean-up looks up exactly those names instead of scanning the folder, and takes no name that the
// writer itself does not make.
constexpr std::string_view tmp_mark = ".bramo-tmp-";
constexpr unsigned tmp_slots = 16;
constexpr std::size_t tmp_tail = tmp_mark.size() + 8 + 2;
// When every slot is held by a live write, the writer pauses and tries again: pauses of 1 ms,
// doubling up to 16 ms, as long as their sum stays within 10 seconds. A live write ends within
// its own write time; a slot held longer belongs to a stopped process or to another user's
// left-over that this one may not remove.
constexpr long first_pause_ms = 1;
constexpr long longest_pause_ms = 16;
constexpr long slot_wait_ms = 10000;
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

// Copies the extended attributes of the file at `target` (not followed when it is a link) to the
// temporary file `fd`, as far as the process may read and set them: a file system without them,
// or an attribute the process may not read or set, or one whose value changes size while it is
// copied, leaves that attribute out. File capabilities are not copied: new content never inherits
// them, as a plain write drops them (an empty one too).
// The ACL (system.posix_acl_access) decides who may read and write the file, so the new file gets
// exactly the old one's: the copy, or none where the old file has none, although the new file
// inherits the folder's default ACL when it has one. Any failure there is the write's: 0 or the
// system error number. A listing that fails says nothing of the ACL, so it fails the write too,
// with `unlisted` set; only a file system without attributes (ENOTSUP) has none to keep.
int copy_attrs(const std::string& target, int fd, bool& unlisted) {
    static constexpr char acl_name[] = "system.posix_acl_access";
    const char* const path = target.c_str();
    std::string names(1024, '\0');
    ssize_t len = ::llistxattr(path, names.data(), names.size());
    if (len < 0 && errno == ERANGE) {
        len = ::llistxattr(path, nullptr, 0);
        if (len > 0) {
            names.resize(static_cast<std::size_t>(len));
            len = ::llistxattr(path, names.data(), names.size());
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
        ssize_t n = ::lgetxattr(path, name, value.data(), value.size());
        if (n < 0 && errno == ERANGE) {
            n = ::lgetxattr(path, name, nullptr, 0);
            if (n > 0) {
                value.resize(std::max(value.size(), static_cast<std::size_t>(n)));
                n = ::lgetxattr(path, name, value.data(), value.size());
            }
        }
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
        acl = acl || is_acl;
    }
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

}  // namespace

io_e _write_whole(const std::string& given, std::string_view bytes, int& err, refusal_t* why) {
    err = 0;
    if (given.empty() || _has_nul(given)) {
        err = given.empty() ? EISDIR : EINVAL;
        return io_e::open_failed;
    }
    // Everything below works on the target's name inside its opened folder, so the length of the
    // folder's path never limits the temporary file's. The folder's path as the links lead to it
    // is kept too, for the calls that take no folder (the attributes') and for reports.
    std::string folder, base;
    split(given, folder, base);
    std::string at = folder;
    fd_guard dir{open_folder(AT_FDCWD, folder)};
    if (dir.fd < 0) {
        err = errno;
        return io_e::open_failed;
    }
    // A link is written where it points, as a plain write would, rather than replaced by a file; a
    // relative link starts from its own folder. In a sticky folder that everyone may write (/tmp),
    // a link is followed only when it is the process's own or the folder owner's, as the system
    // does for the links it follows itself where it protects them: another user could have put it
    // there to lead the write to a file of the process's user.
    const uid_t euid = ::geteuid();
    struct stat st {};
    bool exists = false;
    for (int hops = 0;; ++hops) {
        if (base.empty() || base == "." || base == "..") {
            err = EISDIR;
            return io_e::open_failed;
        }
        if (::fstatat(dir.fd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                err = errno;
                return io_e::open_failed;
            }
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        if (hops == link_hops) {
            err = ELOOP;
            return io_e::open_failed;
        }
        if (st.st_uid != euid) {
            struct stat in {};
            if (::fstat(dir.fd, &in) != 0) {
                err = errno;
                return io_e::open_failed;
            }
            if ((in.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && st.st_uid != in.st_uid) {
                err = EACCES;
                if (why != nullptr) why->link = hops == 0 ? given : join(at, base);
                return io_e::link_refused;
            }
        }
        char to[PATH_MAX];
        const ssize_t n = ::readlinkat(dir.fd, base.c_str(), to, sizeof to);
        if (n < 0 || n == static_cast<ssize_t>(sizeof to)) {
            err = n < 0 ? errno : ENAMETOOLONG;
            return io_e::open_failed;
        }
        split(std::string(to, static_cast<std::size_t>(n)), folder, base);
        fd_guard next{open_folder(dir.fd, folder)};
        if (next.fd < 0) {
            err = errno;
            return io_e::open_failed;
        }
        std::swap(dir.fd, next.fd);
        at = join(at, folder);
    }
    if (exists && S_ISDIR(st.st_mode)) {
        err = EISDIR;
        return io_e::open_failed;
    }
    if (exists && !S_ISREG(st.st_mode)) return write_in_place(dir.fd, base, bytes, err);
    // A file the process may not write is refused, as opening it would be, although the folder
    // would let it be replaced. Opening checks the effective ids; where they are the real ones,
    // the plain check is the same and needs no newer system call.
    const int as_opened = euid == ::getuid() && ::getegid() == ::getgid() ? 0 : AT_EACCESS;
    if (exists && ::faccessat(dir.fd, base.c_str(), W_OK, as_opened) != 0) {
        err = errno;
        return io_e::open_failed;
    }

    // The folder would refuse the rename: nothing is made, and the report says why.
    if (exists && owner_only(dir.fd, st, euid)) {
        err = EPERM;
        return io_e::owner_only;
    }

    // Left-overs of writes of this file that were interrupted go first; a live write's file stays.
    // Then the first free slot. A slot is taken while another process writes the same file, and a
    // file just made can be lost to that process's clean-up before it is locked: then the next
    // slot is tried, going round twice. When every slot stays taken, the writer pauses and starts
    // again from the clean-up, which also takes the left-overs of writes that ended meanwhile.
    // Names held for good, by another user's files that this process may not remove or by entries
    // that are not regular files, are not waited for: when they are all 16, the write fails at once.
    const std::string stem = tmp_stem(dir.fd, base);
    static constexpr char hex[] = "0123456789abcdef";
    fd_guard f;
    std::string tmp;
    struct stat made {};
    for (long waited = 0, pause = first_pause_ms;; waited += pause, pause = std::min(2 * pause, longest_pause_ms)) {
        refusal_t held;
        for (unsigned s = 0; s < tmp_slots; ++s) {
            switch (clear_slot(dir.fd, stem + hex[s], euid)) {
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
            // A new file gets the mode a plain create gives; a replaced one keeps its own, set below.
            f.fd = ::openat(dir.fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
            if (f.fd < 0) {
                if (errno == EEXIST) continue;
                err = errno;
                return io_e::open_failed;
            }
            if (!hold(f.fd, made)) f.close();
        }
        if (f.fd >= 0) break;
        if (waited + pause > slot_wait_ms) {
            err = EBUSY;
            if (why != nullptr) *why = held;
            return io_e::slots_busy;
        }
        pause_ms(pause);
    }
    // The replaced file's attributes, mode and owner, in that order and before the content, so
    // that a kill leaves a left-over the target's owner may remove. Only the file's owner (or
    // CAP_FOWNER) may set its ACL and mode, so they go while this process still owns it; the
    // attributes first, while the file is the owner's to write.
    // The attributes are read through the target's path where the system takes it whole, which
    // needs no /proc; a longer one through the folder's entry in /proc.
    io_e failed = io_e::write_failed;
    if (exists) {
        std::string path = join(at, base);
        if (path.size() >= PATH_MAX) path = "/proc/self/fd/" + std::to_string(dir.fd) + "/" + base;
        bool unlisted = false;
        err = copy_attrs(path, f.fd, unlisted);
        if (unlisted) failed = io_e::attrs_unlisted;
        if (err == 0 && (made.st_mode & 07777) != (st.st_mode & 0777) && ::fchmod(f.fd, st.st_mode & 0777) != 0)
            err = errno;
        if (err == 0) keep_owner(f.fd, made, st);
    }
    // The lock belongs to the open file, so a second descriptor keeps it past the checked close
    // until the rename is done.
    fd_guard lock{::fcntl(f.fd, F_DUPFD_CLOEXEC, 0)};
    if (lock.fd < 0 && err == 0) err = errno;
    if (err == 0) err = put_all(f.fd, bytes);
    // The set-id bits last: a change of owner strips them, and so does a write by a process
    // without CAP_FSETID. A process that gave the file away without CAP_FOWNER may not set them.
    if (err == 0 && exists && (st.st_mode & 07000) != 0 && ::fchmod(f.fd, st.st_mode & 07777) != 0 && errno != EPERM)
        err = errno;
    if (err == 0 && ::fsync(f.fd) != 0) err = errno;
    if (f.close() != 0 && err == 0) err = errno;
    if (err == 0 && ::renameat(dir.fd, tmp.c_str(), dir.fd, base.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlinkat(dir.fd, tmp.c_str(), 0);
        return failed;
    }
    lock.close();
    // Makes the new name itself last through a power loss; a folder that cannot be synced still
    // holds the whole new file or the whole old one.
    ::fsync(dir.fd);
    return io_e::ok;
}

namespace {

// What held the temporary names of a write that gave up waiting, as "a, b and c".
std::string holders(const refusal_t& held) {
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
        if (i > 0) out += i + 1 == named.size() ? " and " : ", ";
        out += named[i];
    }
    return out;
}

}  // namespace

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
        debug::r_log("Could not create file '" + name + "': the link '" + (why.link == path ? name : why.link) +
                     "' belongs to another user in a shared sticky folder, so the save did not follow it.");
    } else if (r == io_e::attrs_unlisted) {
        debug::r_log("Could not write file '" + name + "': its attributes could not be listed (" + sys_text(err) +
                     "), so the save cannot tell whether it has an ACL to keep.");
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
        debug::r_log("Could not create file '" + name + "': " + holders(why) + " held all " +
                     std::to_string(tmp_slots) + " of its temporary names for " +
                     std::to_string(slot_wait_ms / 1000) + " seconds.");
    } else if (r == io_e::open_failed) {
        debug::r_log("Could not create file '" + name + "': " + sys_text(err) + ".");
    } else {
        debug::r_log("Could not write file '" + name + "': " + sys_text(err) + ".");
    }
    return false;
}

std::string file(const std::string& name) {
    if (_has_nul(name)) {
        debug::w_log("Could not open file '" + name + "': " + sys_text(EINVAL) + ".");
        return {};
    }
    const std::string path = get_path(name, false, true);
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

std::string prjfile(const std::string& name) {
    std::string packed = getprj(name);
    if (!packed.empty()) return packed;
    return file(name);
}

void mkdir(const std::string& name, bool wipe) {
    const fs::path p = __path / name;
    std::error_code ec;
    if (_has_nul(name)) {
        debug::r_log("Could not create folder '" + name + "': " + sys_text(EINVAL));
        return;
    }
    if (wipe) {
        fs::remove_all(p, ec);
        ec.clear();
        time::sleep(0.1);  // lets the system finish releasing the removed entries
    }
    fs::create_directories(p, ec);
    if (ec) debug::r_log("Could not create folder '" + name + "': " + ec.message());
}

void rm(const std::string& name) {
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
    cd();
    return _ls(__path, false);
}

std::list<std::string> ls(const std::string& name, bool quiet) {
    const fs::path target = _at_path(name);
    const fs::path dir = target.parent_path();
    std::error_code ec;
    if (!_has_nul(name) && fs::is_directory(dir, ec) && !_dead_end(__path / name)) {
        if (!quiet) tool::console_print("Directory: " + _relative(dir), nullptr);
        return _ls(dir, quiet);
    }
    debug::log("Directory '" + name + "' not found from " + _relative(__path));
    if (!quiet) tool::console_print("Directory not found.", nullptr);
    return {};
}

std::list<std::string> _ls(const fs::path& folder, bool quiet) {
    if (folder.empty()) {
        tool::console_print("[empty]", nullptr);
        return {};
    }
    std::list<std::string> names;
    std::string line;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        line += n;
        line += "   ";
        names.push_back(std::move(n));
    }
    if (ec) {
        debug::r_log("Could not list folder '" + folder.string() + "': " + ec.message());
        return {};
    }
    if (!quiet) tool::console_print(line, nullptr);
    return names;
}

}  // namespace bramo::file

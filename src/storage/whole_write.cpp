// The whole-file writer: the bytes go to a temporary file beside the target, which keeps what the
// save keeps of the replaced file and is renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "storage/whole_write.h"

namespace bramo::file {

namespace writer {

namespace {

// As many links as the system follows when it opens a path.
constexpr int link_hops = 40;

// The pacing of every wait: pauses of 1 ms, doubling up to 16 ms.
constexpr long first_pause_ms = 1;
constexpr long longest_pause_ms = 16;
constexpr std::int64_t ns_per_ms = 1000000;

std::int64_t now_ns() {
    if (__write_whole_clock != nullptr) return __write_whole_clock();
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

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

ids_t process_ids() {
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    ::getresuid(&ruid, &euid, &suid);
    ::getresgid(&rgid, &egid, &sgid);
    return {euid, euid == ruid && egid == rgid ? 0 : AT_EACCESS};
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

// Whether the entry `st` in the folder `dir` was put there by another user in a sticky folder that
// everyone may write (/tmp): it is neither the process's user's nor the folder owner's. 1 or 0, or
// -1 (with errno) where the folder's status cannot be read.
int planted(int dir, const struct stat& st, uid_t euid) {
    if (st.st_uid == euid) return 0;
    struct stat in {};
    if (::fstat(dir, &in) != 0) return -1;
    return (in.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && st.st_uid != in.st_uid ? 1 : 0;
}

// The refusal `r` of the entry the look stands at, which planted() found planted (1) or could not
// tell (-1): `why` names it as given, or by its path where a link led to it.
io_e refuse_planted(const place_t& to, const std::string& given, int found, io_e r, int& err, refusal_t* why) {
    if (found < 0) {
        err = errno;
        return io_e::open_failed;
    }
    err = EACCES;
    if (why != nullptr) why->entry = to.followed ? join(to.at, to.base) : given;
    return r;
}

// Looking at what the name holds: each look starts from the name as given, in the folder held
// first, and follows links, each from its own folder, as a plain write would, rather than replace
// them by a file. In a sticky folder that everyone may write (/tmp), a link is followed, and a pipe
// or a device written, only when it is the process's user's or the folder owner's, whatever the
// system's own settings: another user could have put it there to lead the write to a file of the
// process's user, or to take the save. replaced when a link seen there is gone by the time it is
// read.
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
        if (const int found = planted(to.dir, to.st, euid); found != 0)
            return refuse_planted(to, given, found, io_e::link_refused, err, why);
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
    if (!S_ISREG(to.st.st_mode)) {
        if (const int found = planted(to.dir, to.st, euid); found != 0) {
            if (why != nullptr) why->socket = S_ISSOCK(to.st.st_mode);
            return refuse_planted(to, given, found, io_e::in_place_refused, err, why);
        }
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
io_e save(place_t& to, const ids_t& ids, deadline_t& deadline, std::string_view bytes, int& err, refusal_t* why) {
    if (to.exists && !S_ISREG(to.st.st_mode)) return write_in_place(to, bytes, err);
    if (__write_whole_hook != nullptr) __write_whole_hook();
    attrs_t attrs;
    io_e r = to.exists ? read_kept(to, ids, deadline, attrs, err) : io_e::ok;
    temp_t tmp;
    if (r == io_e::ok) r = make_temporary(to, ids.euid, deadline, tmp, err, why);
    if (r == io_e::ok && to.exists) r = keep_attributes(to, attrs, tmp, err);
    if (r == io_e::ok) r = replace(to, tmp, bytes, err);
    return r;
}

}  // namespace

bool deadline_t::pause(long& step) {
    std::int64_t now = now_ns();
    if (end < 0) end = now + wait_ms * ns_per_ms;
    if (now >= end) return false;
    step = step == 0 ? first_pause_ms : std::min(2 * step, longest_pause_ms);
    const std::int64_t until = std::min(now + step * ns_per_ms, end);
    // By the clock: a pause that a signal cuts short goes on for the rest.
    for (; now < until; now = now_ns()) {
        const std::int64_t left = until - now;
        const timespec t{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        ::nanosleep(&t, nullptr);
    }
    return true;
}

bool changed(const place_t& to, const struct stat& held, int e) {
    if (e == ENOENT || e == ELOOP) return true;
    struct stat now {};
    return ::fstatat(to.dir, to.base.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_entry(now, held);
}

}  // namespace writer

void (*__write_whole_hook)() = nullptr;
std::int64_t (*__write_whole_clock)() = nullptr;

io_e _write_whole(const std::string& given, std::string_view bytes, int& err, refusal_t* why) {
    err = 0;
    if (given.empty() || _has_nul(given)) {
        err = given.empty() ? EISDIR : EINVAL;
        return io_e::open_failed;
    }
    using namespace writer;
    // Every step works on the target's name inside the folder held open here, so the length of the
    // folder's path never limits the temporary file's, and a folder renamed meanwhile changes
    // nothing of what the write reads or replaces. Where a step finds the name changed (gone for a
    // moment, or holding something else than the save looked at), the save looks again, from the
    // name as given in the same folder, as a save begun then would. The first looks again come at
    // once, right after the change was seen: another save's rename or an editor's is done by then.
    // Later ones pause first, so that a program that changes the name in step with the save's own
    // calls does not meet every try, and end with the save's other waits, by its deadline.
    const ids_t ids = process_ids();
    deadline_t deadline;
    long step = 0;
    place_t to;
    io_e r = reach(given, ids.euid, to, err, why);
    for (unsigned tries = 1;; ++tries) {
        if (r == io_e::ok) {
            err = 0;
            r = save(to, ids, deadline, bytes, err, why);
        }
        if (r != io_e::replaced) return r;
        if (tries > looks_at_once && !deadline.pause(step)) {
            err = EAGAIN;
            return r;
        }
        r = look(to, given, ids.euid, err, why);
    }
}

}  // namespace bramo::file

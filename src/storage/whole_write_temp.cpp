// The whole-file writer's temporary names: their stem, the clean-up of left-overs and the slots.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "storage/whole_write.h"

namespace bramo::file::writer {

namespace {

// A temporary file is named after its target: the target's name (cut, at a character boundary,
// so that the whole name fits the folder's name limit) + tmp_mark + eight hex digits of a hash of
// the whole target name + "-" + one hex digit, its slot. The slots are few and known, so the
// clean-up looks up exactly those names instead of scanning the folder, and takes no name that the
// writer itself does not make.
constexpr std::string_view tmp_mark = ".bramo-tmp-";
constexpr std::size_t tmp_tail = tmp_mark.size() + 8 + 2;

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

}  // namespace

io_e make_temporary(const place_t& to, uid_t euid, deadline_t& deadline, temp_t& tmp, int& err, refusal_t* why) {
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
    // A live write ends within its own write time; a slot held longer belongs to a stopped process
    // or to another user's left-over that this one may not remove.
    long step = 0;
    for (;;) {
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
        if (!deadline.pause(step)) {
            err = EBUSY;
            if (why != nullptr) *why = held;
            return io_e::slots_busy;
        }
    }
}

}  // namespace bramo::file::writer

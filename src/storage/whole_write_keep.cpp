// What a save keeps of the file it replaces: opening that file, the checks that the save may
// replace it, its attributes and ACL read at one moment, and its mode, owner and set-id bits.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "storage/whole_write.h"

namespace bramo::file::writer {

namespace {

// Whether the process may replace and remove other users' files in a sticky folder (CAP_FOWNER).
bool may_replace_any() {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &head, caps) != 0) return ::geteuid() == 0;
    return (caps[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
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

// The 16-bit little-endian number at `at` in `s`.
int le16(std::string_view s, std::size_t at) {
    return static_cast<int>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// The tags of an ACL's entries for the file's owner, owning group, mask and others.
constexpr int acl_owner = 0x01, acl_group = 0x04, acl_mask = 0x10, acl_other = 0x20;

// The permission bits that an ACL in the system's form (version 2, then entries of a 16-bit tag,
// 16-bit permissions and a 32-bit id, little-endian) gives its file: its owner's entry, its mask's
// or, without one, its owning group's, and others'. -1 for a value not in that form.
int acl_mode(std::string_view acl) {
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0 || le16(acl, 0) != 2 || le16(acl, 2) != 0) return -1;
    int owner = -1, group = -1, mask = -1, other = -1;
    for (std::size_t at = 4; at < acl.size(); at += 8) {
        const int perm = le16(acl, at + 2) & 7;
        switch (le16(acl, at)) {
            case acl_owner: owner = perm; break;
            case acl_group: group = perm; break;
            case acl_mask: mask = perm; break;
            case acl_other: other = perm; break;
            default: break;
        }
    }
    if (owner < 0 || group < 0 || other < 0) return -1;
    return owner << 6 | (mask >= 0 ? mask : group) << 3 | other;
}

// How sure it is that what was read of a file between its statuses `before` and `after` is of one
// moment: changed, when the file's mode, owner or group differ, or the ACL grew as it was read;
// unlike, when the status stayed as it was, change time too, but the ACL read does not give the
// mode's permission bits, which the system keeps in step with it at any moment (where the change
// time moved too, that is changed); one, when the change time stayed as it was and the ACL agrees;
// else likely: only the change time moved, as a rename, a link or a write of the file moves it, but
// so would changes of the mode or the ACL that were undone by then.
enum class moment_e { changed, unlike, likely, one };

moment_e read_moment(const struct stat& before, const struct stat& after, const attrs_t& attrs) {
    if (attrs.grew || before.st_mode != after.st_mode || before.st_uid != after.st_uid ||
        before.st_gid != after.st_gid)
        return moment_e::changed;
    const bool same_time =
        before.st_ctim.tv_sec == after.st_ctim.tv_sec && before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
    if (attrs.acl >= 0) {
        const int bits = acl_mode(attrs.values[static_cast<std::size_t>(attrs.acl)].second);
        if (bits >= 0 && static_cast<mode_t>(bits) != (after.st_mode & 0777))
            return same_time ? moment_e::unlike : moment_e::changed;
    }
    return same_time ? moment_e::one : moment_e::likely;
}

// What the reads of a file's attributes have seen so far: how the one before the last ended, and
// the last in which only the change time moved (its attributes, and the status read before it),
// which the save keeps where the file is still changing at its last read.
struct readings_t {
    moment_e last = moment_e::changed;
    attrs_t likely_attrs;
    struct stat likely_st {};
    bool have_likely = false;

    // Whether a reading that ended as `m` is of one moment. An ACL unlike the mode at two readings
    // in a row over a status that did not move is the file's steady state, as on a file system
    // that keeps the ACL apart from the mode.
    bool settled(moment_e m) const { return m == moment_e::one || (m == moment_e::unlike && last == moment_e::unlike); }
    void note(moment_e m, const attrs_t& attrs, const struct stat& before) {
        if (m == moment_e::likely) {
            likely_attrs = attrs;
            likely_st = before;
            have_likely = true;
        }
        last = m;
    }
};

// Narrows an ACL in the system's form and the mode `mode` to the rights that both give: the
// owner's entry, the mask's (or, without a mask, the owning group's, which then stands for the
// group class) and others' lose what the mode's bits do not give, and the mode's bits what those
// entries do not give. Named users and groups are held by the mask. Nothing changes where the ACL
// gives the mode, as it does but on a file system that keeps the two apart; there, whichever of
// the two the file system goes by lets nobody do more than both allowed.
void narrow(std::string& acl, mode_t& mode) {
    const int bits = acl_mode(acl);
    if (bits < 0) return;
    const mode_t both = mode & static_cast<mode_t>(bits) & 0777;
    bool masked = false;
    for (std::size_t at = 4; at < acl.size(); at += 8) masked = masked || le16(acl, at) == acl_mask;
    for (std::size_t at = 4; at < acl.size(); at += 8) {
        const int tag = le16(acl, at);
        int shift = -1;
        if (tag == acl_owner) shift = 6;
        else if (tag == acl_mask || (tag == acl_group && !masked)) shift = 3;
        else if (tag == acl_other) shift = 0;
        if (shift < 0) continue;
        // The permissions' low byte holds the bits of read, write and run.
        const unsigned kept = (both >> shift) & 7u;
        acl[at + 2] = static_cast<char>(static_cast<unsigned char>(acl[at + 2]) & ~(7u & ~kept));
    }
    mode = (mode & ~static_cast<mode_t>(0777)) | both;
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

// Opens what the name holds now in the held folder, to read what the save keeps: not followed
// when it is a link, without waiting (a pipe's other end) and without becoming the process's
// terminal; for reading, or for writing where the process may only write it. `now` is its status.
// replaced when the name holds no regular file now (it is gone, even for a moment, or a link or
// anything else stands there). A regular file that cannot be opened gives its own error: EACCES
// (neither readable nor writable) as the refusal of a file that the process may not write, any
// other as attrs_unlisted. A lease that another program holds on the file is asked to go by the
// open, as by a plain write's. What the save would refuse once it has gone is refused at once:
// another user's file in a sticky folder (owner_only), and a file the process may not write,
// checked by name as no descriptor of it can be had yet. Else the save waits for it to go, by its
// deadline (then leased).
io_e open_replaced(const place_t& to, const ids_t& ids, deadline_t& deadline, fd_guard& f, struct stat& now, int& err) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const char* name = to.base.c_str();
    long step = 0;
    for (;;) {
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
        if (owner_only(to.dir, now, ids.euid)) {
            err = EPERM;
            return io_e::owner_only;
        }
        if (::faccessat(to.dir, name, W_OK, ids.as_opened) != 0) {
            err = errno;
            return changed(to, now, err) ? io_e::replaced : io_e::open_failed;
        }
        if (!deadline.pause(step)) {
            err = EWOULDBLOCK;
            return io_e::leased;
        }
    }
}

}  // namespace

bool owner_only(int dir, const struct stat& target, uid_t me) {
    if (target.st_uid == me) return false;
    struct stat folder {};
    if (::fstat(dir, &folder) != 0 || (folder.st_mode & S_ISVTX) == 0 || folder.st_uid == me) return false;
    return !may_replace_any();
}

io_e read_kept(place_t& to, const ids_t& ids, deadline_t& deadline, attrs_t& attrs, int& err) {
    fd_guard own;
    struct stat now {};
    io_e r = open_replaced(to, ids, deadline, own, now, err);
    if (r != io_e::ok) return r;
    readings_t seen;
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
        if (seen.settled(m)) break;
        seen.note(m, attrs, now);
        if (read == attr_reads) {
            if (!seen.have_likely) {
                err = EAGAIN;
                return io_e::attrs_unsettled;
            }
            attrs = std::move(seen.likely_attrs);
            now = seen.likely_st;
            break;
        }
        now = after;
    }
    if (attrs.acl >= 0) narrow(attrs.values[static_cast<std::size_t>(attrs.acl)].second, now.st_mode);
    to.st = now;
    return io_e::ok;
}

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

mode_t special_bits(int fd, const struct stat& old) {
    mode_t bits = old.st_mode & 07000;
    if ((bits & (S_ISUID | S_ISGID)) == 0) return bits;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return bits & S_ISVTX;
    if (now.st_uid != old.st_uid) bits &= ~static_cast<mode_t>(S_ISUID);
    if (now.st_gid != old.st_gid) bits &= ~static_cast<mode_t>(S_ISGID);
    return bits;
}

}  // namespace bramo::file::writer

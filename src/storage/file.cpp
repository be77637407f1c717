// Whole-file and folder operations on top of the path resolver.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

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

constexpr std::string_view tmp_mark = ".bramo-tmp-";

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

// Temporary files that an interrupted write of the file `base` left in `folder`: "<base>" +
// tmp_mark + the six characters mkstemp adds.
void remove_stale(const fs::path& folder, const std::string& base) {
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() != base.size() + tmp_mark.size() + 6 || n.compare(0, base.size(), base) != 0 ||
            n.compare(base.size(), tmp_mark.size(), tmp_mark) != 0)
            continue;
        std::error_code ec2;
        if (it->is_regular_file(ec2) && !it->is_symlink(ec2)) ::unlink(it->path().c_str());
    }
}

// A file that is not a regular one (a device, a pipe) cannot be replaced: it is written in place.
io_e write_in_place(const std::string& path, std::string_view bytes, int& err) {
    fd_guard f{::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)};
    if (f.fd < 0) {
        err = errno;
        return io_e::open_failed;
    }
    err = put_all(f.fd, bytes);
    if (f.close() != 0 && err == 0) err = errno;
    return err == 0 ? io_e::ok : io_e::write_failed;
}

}  // namespace

io_e _write_whole(const std::string& given, std::string_view bytes, int& err) {
    err = 0;
    if (given.empty() || _has_nul(given)) {
        err = given.empty() ? EISDIR : EINVAL;
        return io_e::open_failed;
    }
    // A link is written where it points, as a plain write would, rather than replaced by a file.
    fs::path path(given);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
        const fs::path to = fs::read_symlink(path, ec);
        if (ec) break;
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        err = EISDIR;
        return io_e::open_failed;
    }
    if (exists && !S_ISREG(st.st_mode)) return write_in_place(path.string(), bytes, err);

    const fs::path folder = path.parent_path();
    const std::string base = path.filename().string();
    if (base.empty() || base == "." || base == "..") {
        err = EISDIR;
        return io_e::open_failed;
    }
    remove_stale(folder, base);
    std::string tmp = (folder / base).string();
    tmp += tmp_mark;
    tmp += "XXXXXX";
    fd_guard f{::mkostemp(tmp.data(), O_CLOEXEC)};
    if (f.fd < 0) {
        err = errno;
        return io_e::open_failed;
    }
    // mkstemp makes the file private: the new file keeps the mode of the one it replaces, or gets
    // the mode a newly created file would have.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    err = put_all(f.fd, bytes);
    if (err == 0 && ::fchmod(f.fd, mode) != 0) err = errno;
    if (err == 0 && ::fsync(f.fd) != 0) err = errno;
    if (f.close() != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return io_e::write_failed;
    }
    // Makes the new name itself last through a power loss; a folder that cannot be synced still
    // holds the whole new file or the whole old one.
    fd_guard dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    return io_e::ok;
}

bool file(const std::string& name, const std::string& content) {
    int err = 0;
    const io_e r = _write_whole((__path / name).string(), content, err);
    if (r == io_e::ok) {
        debug::log("Successfully wrote '" + name + "'.");
        return true;
    }
    if (r == io_e::open_failed) {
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
    const std::string path = get_path(name, false, true);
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
    if (!_has_nul(name) && fs::is_directory(dir, ec)) {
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

// The system calls that io_faults.h replaces (and openat, which notes the temporary files made).
// They reach the system's own through dlsym(RTLD_NEXT), which also finds the sanitizers' versions
// where those exist.
#include "support/io_faults.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

namespace bramo::test::io_faults {

namespace {

std::atomic<mode> current{mode::off};
constexpr int max_events = 64;
event recorded[max_events];
std::atomic<int> count{0};

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The system's own functions, looked up before main. A lookup on first use would hold a lock
// (the guard of a local static, the loader's) that a child forked by another thread meanwhile
// inherits taken: its next close() would wait for ever.
using fsync_t = int (*)(int);
using openat_t = int (*)(int, const char*, int, ...);
using close_t = int (*)(int);
using renameat_t = int (*)(int, const char*, int, const char*);
std::atomic<fsync_t> real_fsync{nullptr};
std::atomic<openat_t> real_openat{nullptr};
std::atomic<close_t> real_close{nullptr};
std::atomic<renameat_t> real_renameat{nullptr};

// Also right for a call that comes before the lookup below, from another library's constructor.
template <typename F>
F real(std::atomic<F>& slot, const char* name) {
    F f = slot.load();
    if (f == nullptr) {
        f = next<F>(name);
        slot.store(f);
    }
    return f;
}

__attribute__((constructor(101))) void look_up_the_system_functions() {
    real(real_fsync, "fsync");
    real(real_openat, "openat");
    real(real_close, "close");
    real(real_renameat, "renameat");
}

bool tmp_name(const char* s) { return std::strstr(s, ".bramo-tmp-") != nullptr; }

// The descriptors that are open temporary files of the writer, noted when they are made.
constexpr int max_fds = 4096;
std::atomic<bool> tmp_fds[max_fds];

bool tmp_fd(int fd) { return fd >= 0 && fd < max_fds && tmp_fds[fd].load(); }

void note(char what, ino_t ino, bool tmp) {
    const int i = count.fetch_add(1);
    if (i < max_events) recorded[i] = {what, ino, tmp};
}

}  // namespace

scope::scope(mode m) {
    count = 0;
    current = m;
}
scope::~scope() { current = mode::off; }

std::vector<event> events() {
    const int n = count.load() < max_events ? count.load() : max_events;
    return std::vector<event>(recorded, recorded + n);
}

}  // namespace bramo::test::io_faults

using namespace bramo::test::io_faults;

extern "C" int fsync(int fd) {
    const auto real = ::bramo::test::io_faults::real(real_fsync, "fsync");
    const mode m = current.load();
    if (m == mode::record) {
        struct stat st {};
        if (fstat(fd, &st) == 0) note('s', st.st_ino, tmp_fd(fd));
    } else if (m == mode::exit_at_tmp_fsync && tmp_fd(fd)) {
        _exit(0);
    }
    return real(fd);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
    const auto real = ::bramo::test::io_faults::real(real_openat, "openat");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    const int fd = real(dir, path, flags, mode);
    if (fd >= 0 && fd < max_fds) tmp_fds[fd] = (flags & O_CREAT) != 0 && tmp_name(path);
    return fd;
}

extern "C" int close(int fd) {
    const auto real = ::bramo::test::io_faults::real(real_close, "close");
    const bool tmp = tmp_fd(fd);
    if (tmp) tmp_fds[fd] = false;
    if (tmp && current.load() == mode::fail_tmp_close) {
        current = mode::off;
        real(fd);
        errno = EIO;
        return -1;
    }
    return real(fd);
}

extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    const auto real = ::bramo::test::io_faults::real(real_renameat, "renameat");
    if (current.load() == mode::record) {
        struct stat st {};
        if (fstatat(from_dir, from, &st, AT_SYMLINK_NOFOLLOW) == 0) note('r', st.st_ino, tmp_name(from));
    }
    return real(from_dir, from, to_dir, to);
}

// The system calls that io_faults.h replaces (and openat, which notes the temporary files made and
// opened).
// They reach the system's own through dlsym(RTLD_NEXT), which also finds the sanitizers' versions
// where those exist.
#include "support/io_faults.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "storage/file.h"

namespace bramo::test::io_faults {

namespace {

std::atomic<mode> current{mode::off};
std::function<void()> hook;
std::string around_name;
std::function<void(call, bool)> around;
// Set while `around` runs, so that its own calls pass through.
thread_local bool in_around = false;
std::atomic<bool> no_fd_access{false};
// The thread that switched the fault on: only its pauses are the writer's.
std::thread::id hook_thread;
constexpr int max_events = 64;
event recorded[max_events];
std::atomic<int> count{0};
std::atomic<long long> paused_ns{0};
// The test clock, in nanoseconds, and where it stood when the scope began.
std::atomic<std::int64_t> clock_ns{1000000000000};
std::atomic<std::int64_t> scope_start{0};
std::atomic<bool> cutting{false};
std::atomic<unsigned> answered{0};

std::int64_t test_clock() { return clock_ns.load(); }

// The writer goes by the test clock while its pauses are answered here.
void use_test_clock(mode m) {
    const bool on = m == mode::hook_for_pauses || m == mode::hook_around_name;
    file::__write_whole_clock = on ? &test_clock : nullptr;
}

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
using flock_t = int (*)(int, int);
using nanosleep_t = int (*)(const timespec*, timespec*);
using faccessat_t = int (*)(int, const char*, int, int);
using readlinkat_t = ssize_t (*)(int, const char*, char*, size_t);
std::atomic<fsync_t> real_fsync{nullptr};
std::atomic<openat_t> real_openat{nullptr};
std::atomic<close_t> real_close{nullptr};
std::atomic<renameat_t> real_renameat{nullptr};
std::atomic<flock_t> real_flock{nullptr};
std::atomic<nanosleep_t> real_nanosleep{nullptr};
std::atomic<faccessat_t> real_faccessat{nullptr};
std::atomic<readlinkat_t> real_readlinkat{nullptr};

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
    real(real_flock, "flock");
    real(real_nanosleep, "nanosleep");
    real(real_faccessat, "faccessat");
    real(real_readlinkat, "readlinkat");
}

bool tmp_name(const char* s) { return std::strstr(s, ".bramo-tmp-") != nullptr; }

// Runs `around` for a call on `path` when it is the scope's name.
void around_call(call c, const char* path, bool before) {
    if (in_around || current.load() != mode::hook_around_name || path == nullptr || around_name != path) return;
    in_around = true;
    if (around) around(c, before);
    in_around = false;
}

// Makes the system's call `f` on `path` within `around`; the call's errno stays.
template <typename F>
auto around_made(call c, const char* path, F f) {
    around_call(c, path, true);
    const auto r = f();
    const int saved = errno;
    around_call(c, path, false);
    errno = saved;
    return r;
}

// The descriptors that are open temporary files of the writer, noted when they are opened:
// made by a write, or opened as they were (by a clean-up).
enum class kind : char { other, made, opened };
constexpr int max_fds = 4096;
std::atomic<kind> tmp_fds[max_fds];

kind fd_kind(int fd) { return fd >= 0 && fd < max_fds ? tmp_fds[fd].load() : kind::other; }
bool tmp_fd(int fd) { return fd_kind(fd) == kind::made; }

// Runs the hook of a one-time fault `m` when it is on; the calls it makes pass through.
void run_once(mode m) {
    mode expected = m;
    if (current.compare_exchange_strong(expected, mode::off) && hook) hook();
}

void note(char what, ino_t ino, bool tmp) {
    const int i = count.fetch_add(1);
    if (i < max_events) recorded[i] = {what, ino, tmp};
}

}  // namespace

scope::scope(mode m, std::function<void()> h) {
    count = 0;
    paused_ns = 0;
    scope_start = clock_ns.load();
    hook = std::move(h);
    hook_thread = std::this_thread::get_id();
    use_test_clock(m);
    current = m;
}
scope::scope(std::string name, std::function<void(call, bool)> a, bool no_descriptor_access) {
    count = 0;
    paused_ns = 0;
    scope_start = clock_ns.load();
    use_test_clock(mode::hook_around_name);
    no_fd_access = no_descriptor_access;
    around_name = std::move(name);
    around = std::move(a);
    hook_thread = std::this_thread::get_id();
    current = mode::hook_around_name;
}
scope::~scope() {
    current = mode::off;
    use_test_clock(mode::off);
    cutting = false;
    no_fd_access = false;
    hook = nullptr;
    around = nullptr;
    around_name.clear();
}

long paused_ms() { return static_cast<long>(paused_ns.load() / 1000000); }
long clock_ms() { return static_cast<long>((clock_ns.load() - scope_start.load()) / 1000000); }
void advance_ms(long ms) { clock_ns += static_cast<std::int64_t>(ms) * 1000000; }
void cut_pauses(bool on) {
    answered = 0;
    cutting = on;
}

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
    if (current.load() == mode::long_names_looked_up && (flags & O_CREAT) == 0 && tmp_name(path) &&
        std::strlen(path) > 255) {
        errno = ENOENT;
        return -1;
    }
    const call c = (flags & O_ACCMODE) == O_RDONLY ? call::open_read : call::open_write;
    const int fd = around_made(c, path, [&] { return real(dir, path, flags, mode); });
    if (fd >= 0 && fd < max_fds) {
        const bool made = (flags & O_CREAT) != 0;
        tmp_fds[fd] = !tmp_name(path) ? kind::other : made ? kind::made : kind::opened;
        struct stat st {};
        if (made && tmp_name(path) && current.load() == mode::record && fstat(fd, &st) == 0) note('c', st.st_ino, true);
    }
    return fd;
}

extern "C" int close(int fd) {
    const auto real = ::bramo::test::io_faults::real(real_close, "close");
    const bool tmp = tmp_fd(fd);
    if (fd >= 0 && fd < max_fds) tmp_fds[fd] = kind::other;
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
    if (!tmp_name(from)) return real(from_dir, from, to_dir, to);
    run_once(mode::hook_at_tmp_rename);
    return around_made(call::rename, to, [&] { return real(from_dir, from, to_dir, to); });
}

extern "C" int flock(int fd, int op) {
    const auto real = ::bramo::test::io_faults::real(real_flock, "flock");
    const int r = real(fd, op);
    if (r == 0 && (op & LOCK_EX) != 0 && fd_kind(fd) == kind::opened) run_once(mode::hook_at_leftover_lock);
    return r;
}

extern "C" int nanosleep(const timespec* want, timespec* left) {
    const auto real = ::bramo::test::io_faults::real(real_nanosleep, "nanosleep");
    const mode m = current.load();
    if ((m != mode::hook_for_pauses && m != mode::hook_around_name) || std::this_thread::get_id() != hook_thread)
        return real(want, left);
    std::int64_t ns = static_cast<std::int64_t>(want->tv_sec) * 1000000000 + want->tv_nsec;
    const bool cut = cutting.load() && answered++ % 2 == 0;
    if (cut) {
        const std::int64_t rest = ns - ns / 2;
        ns /= 2;
        if (left != nullptr)
            *left = timespec{static_cast<time_t>(rest / 1000000000), static_cast<long>(rest % 1000000000)};
    }
    // The hook sees the clock as the pause begins.
    if (m == mode::hook_for_pauses) {
        if (hook) hook();
    } else if (!in_around && around) {
        in_around = true;
        around(call::pause, true);
        in_around = false;
    }
    paused_ns += ns;
    clock_ns += ns;
    if (cut) {
        errno = EINTR;
        return -1;
    }
    return 0;
}

extern "C" int faccessat(int dir, const char* path, int how, int flags) {
    const auto real = ::bramo::test::io_faults::real(real_faccessat, "faccessat");
    if (no_fd_access.load() && (flags & AT_EMPTY_PATH) != 0) {
        errno = EINVAL;
        return -1;
    }
    return around_made(call::access, path, [&] { return real(dir, path, how, flags); });
}

extern "C" ssize_t readlinkat(int dir, const char* path, char* buf, size_t size) {
    const auto real = ::bramo::test::io_faults::real(real_readlinkat, "readlinkat");
    return around_made(call::readlink, path, [&] { return real(dir, path, buf, size); });
}

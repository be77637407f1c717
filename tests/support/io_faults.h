#pragma once
// Faults in the system calls of the whole-file writer, for the tests: this test program defines
// its own fsync, openat, close, renameat, flock, nanosleep, faccessat and readlinkat, which pass on
// to the system's unless a test has switched a fault on. Only temporary files of the writer (names
// holding ".bramo-tmp-") are touched, but for the calls on the one name a test acts around.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace bramo::test::io_faults {

// The calls on a name that a test can act around (hook_around_name), and the writer's pauses.
enum class call { open_read, open_write, access, readlink, rename, pause };

enum class mode {
    off,
    record,             // notes each fsync, renameat and temporary file made (see events())
    fail_tmp_close,     // the next close of a temporary file closes it but reports EIO
    exit_at_tmp_fsync,  // the process ends (status 0) at the first fsync of a temporary file,
                        // leaving the temporary file as a kill would
    // The scope's hook runs once, then the calls pass through again, the hook's own too:
    hook_at_tmp_rename,     // inside the renameat of a temporary file, before the rename
    hook_at_leftover_lock,  // when a clean-up has just locked a temporary file it opened
    // The hook runs in place of every nanosleep of the scope's thread, which then returns at once,
    // having moved the test clock (below) on by the time asked.
    hook_for_pauses,
    // The scope's `around` runs right before and right after each openat (for reading, or else
    // for writing), faccessat or readlinkat of the scope's name, and each renameat of a temporary
    // file over it, as the writer names it within its folder: around(c, true) and around(c, false).
    // The calls it makes pass through. A pause of the scope's thread runs around(call::pause, true)
    // in place of its nanosleep, as hook_for_pauses does.
    hook_around_name,
    // A lookup (openat without O_CREAT) of a temporary name longer than 255 bytes answers ENOENT,
    // and only a create ENAMETOOLONG, as some FUSE file systems do.
    long_names_looked_up,
};

struct event {
    char what;  // 's': fsync of `ino`; 'r': renameat of the name that held `ino`;
                // 'c': the temporary file `ino` made
    ino_t ino;
    bool tmp;   // the file synced, or the name renamed, is a temporary file
};

// Switches a fault on for the scope's life; the events recorded so far are cleared.
class scope {
public:
    explicit scope(mode m, std::function<void()> hook = {});
    // hook_around_name, for the calls on `name`; with `no_descriptor_access`, faccessat also cannot
    // check the file of a descriptor (AT_EMPTY_PATH gives EINVAL), as before Linux 5.8.
    scope(std::string name, std::function<void(call, bool before)> around, bool no_descriptor_access = false);
    ~scope();
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;
};

std::vector<event> events();
// The milliseconds of the pauses that hook_for_pauses or hook_around_name answered since the scope
// began.
long paused_ms();

// While hook_for_pauses or hook_around_name is on, the writer's deadline goes by a test clock,
// which only the pauses answered (after their hook has run) and advance_ms move: the milliseconds
// it has moved since the scope began.
long clock_ms();
// Moves the test clock on, as a step of the writer that takes that long would.
void advance_ms(long ms);
// While on, every other pause answered, from the first after this call, is cut short by a signal,
// as it were: the nanosleep moves the test clock by half the time asked and fails with EINTR,
// giving the rest. Off at a scope's end.
void cut_pauses(bool on);

}  // namespace bramo::test::io_faults

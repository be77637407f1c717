// Whole-file writes: a kill, a full disk or a second writer at any moment leaves the old file or a
// whole new one, never a part of it; names, rights, pipes and links as a plain write takes them;
// the file's mode, owner, group, ACL and extended attributes; more writers than temporary names,
// and names that another user's files hold; the leftovers of interrupted writes.
#include <dlfcn.h>
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "storage/fixture.h"
#include "storage/saved.h"
#include "support/full_disk.h"
#include "support/io_faults.h"

namespace fs = std::filesystem;
using namespace bramo;
using test::StorageDir;
namespace io_faults = test::io_faults;

// The listing and the reads of a file's attributes through a descriptor, which this test program
// defines in place of the system's own so that a test can act right before them: `before_listing`
// and `before_value_read` run once, before the first such call after they are set (and may set
// themselves again). `acl_as_read`, while set, gives what a read of the ACL answers, from what the
// file holds.
namespace {
std::function<void()> before_listing, before_value_read;
std::function<std::string(const std::string&)> acl_as_read;
using flistxattr_t = ssize_t (*)(int, char*, size_t);
using fgetxattr_t = ssize_t (*)(int, const char*, void*, size_t);
flistxattr_t real_flistxattr = nullptr;
fgetxattr_t real_fgetxattr = nullptr;
// Looked up before main, as io_faults does, so that no child forked meanwhile inherits a lock.
__attribute__((constructor(101))) void look_up_the_attribute_reads() {
    real_flistxattr = reinterpret_cast<flistxattr_t>(dlsym(RTLD_NEXT, "flistxattr"));
    real_fgetxattr = reinterpret_cast<fgetxattr_t>(dlsym(RTLD_NEXT, "fgetxattr"));
}
void run_once(std::function<void()>& before) {
    if (!before) return;
    const std::function<void()> run = std::move(before);
    before = nullptr;
    run();
}
}  // namespace

extern "C" ssize_t flistxattr(int fd, char* list, size_t size) {
    run_once(before_listing);
    return real_flistxattr(fd, list, size);
}

extern "C" ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
    run_once(before_value_read);
    const ssize_t n = real_fgetxattr(fd, name, value, size);
    if (n < 0 || value == nullptr || !acl_as_read || std::strcmp(name, "system.posix_acl_access") != 0) return n;
    const std::string seen = acl_as_read(std::string(static_cast<const char*>(value), static_cast<std::size_t>(n)));
    if (seen.size() > size) {
        errno = ERANGE;
        return -1;
    }
    std::memcpy(value, seen.data(), seen.size());
    return static_cast<ssize_t>(seen.size());
}

namespace {

using WholeWrite = StorageDir;

// Save number i: 100 bytes, 64 KiB or 1 MiB, starting "<i>:<size>;" and filled with a pattern of
// i, so any content can be told apart from a mix of two saves or a cut one.
std::string save_content(unsigned i) {
    static const std::size_t sizes[] = {100, 65536, 1 << 20};
    std::string s(sizes[i % 3], '\0');
    const std::string head = std::to_string(i) + ":" + std::to_string(s.size()) + ";";
    s.replace(0, head.size(), head);
    for (std::size_t k = head.size(); k < s.size(); ++k) s[k] = static_cast<char>('a' + (i * 7 + k) % 26);
    return s;
}

// The save number the bytes are exactly the content of, or -1.
long long which_save(const std::string& bytes) {
    const std::size_t colon = bytes.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 10) return -1;
    const unsigned long long i = std::stoull(bytes.substr(0, colon));
    return bytes == save_content(static_cast<unsigned>(i)) ? static_cast<long long>(i) : -1;
}

std::vector<std::string> leftovers(const fs::path& folder = ".") {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".bramo-tmp-") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
}

// Leaves a real temporary file of `path` behind, as a kill would: a child process writes it and
// ends when the temporary file is about to be synced. The name of that file, or empty.
std::string make_leftover(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
    const std::vector<std::string> before = leftovers(folder);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        io_faults::scope dies(io_faults::mode::exit_at_tmp_fsync);
        int err = 0;
        file::_write_whole(path, "left over", err);
        _exit(1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    for (const std::string& n : leftovers(folder))
        if (std::find(before.begin(), before.end(), n) == before.end()) return n;
    return {};
}

// The child processes of a test end with 0 when all went as expected, else with the number of
// the first check that failed.
int wait_status(pid_t pid) {
    int status = -1;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Makes the calling process the user `user` for good, in its own group and no other; false where
// it cannot. For a child that must do something as root first, as hiding /proc.
bool become(uid_t user) {
    return setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
}

// Runs `body` in a child process as the user `user` (root stays root) and waits for it: the status
// it ends with, as wait_status gives it: `body`'s result, or 10 where the user cannot be taken.
int run_as(uid_t user, const std::function<int()>& body) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (user != 0 && !become(user)) _exit(10);
        _exit(body());
    }
    return wait_status(pid);
}

// Drops one capability from all of the process's sets, as a service started without it does.
bool drop_capability(int cap) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &head, caps) != 0) return false;
    __user_cap_data_struct& d = caps[CAP_TO_INDEX(cap)];
    d.effective &= ~CAP_TO_MASK(cap);
    d.permitted &= ~CAP_TO_MASK(cap);
    d.inheritable &= ~CAP_TO_MASK(cap);
    return syscall(SYS_capset, &head, caps) == 0;
}

// An extended attribute of `path` (not followed when a link), or nullopt when it has none.
std::optional<std::string> attr(const std::string& path, const char* name) {
    std::string v(65536, '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), name, v.data(), v.size());
    if (n < 0) return std::nullopt;
    v.resize(static_cast<std::size_t>(n));
    return v;
}

// A POSIX ACL in the form the system keeps it in the attribute system.posix_acl_access: the
// version 2, then each entry as tag (16 bits), permissions (16 bits) and id (32 bits), little-endian.
struct acl_entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
};
std::string acl_attr(std::initializer_list<acl_entry> entries) {
    std::string out;
    const auto put_le = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put_le(2, 4);
    for (const acl_entry& e : entries) {
        put_le(e.tag, 2);
        put_le(e.perm, 2);
        put_le(e.id, 4);
    }
    return out;
}
constexpr std::uint16_t acl_user_obj = 0x01, acl_user = 0x02, acl_group_obj = 0x04, acl_group = 0x08, acl_mask = 0x10,
                        acl_other = 0x20;
constexpr std::uint32_t acl_no_id = 0xFFFFFFFF;

// An ACL in which the owner and the user `user` may read and write, with the owning group's,
// the mask's and the others' rights as given.
std::string user_rw_acl(std::uint32_t user, std::uint16_t group, std::uint16_t mask, std::uint16_t other) {
    return acl_attr({{acl_user_obj, 6, acl_no_id},
                     {acl_user, 6, user},
                     {acl_group_obj, group, acl_no_id},
                     {acl_mask, mask, acl_no_id},
                     {acl_other, other, acl_no_id}});
}

// Gives the calling process a mount namespace of its own, whose mounts do not reach the system's,
// with an empty /proc, as in some sandboxes and containers; false where that cannot be made.
bool hide_proc() {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

// Runs `run` at the writer's own seam (once it holds the target's folder, before it reads what the
// save keeps) for the scope's life: at the first try of a save only, unless not `once`.
struct at_seam {
    static inline std::function<void()> run;
    static inline bool again = false;
    explicit at_seam(std::function<void()> f, bool once = true) {
        run = std::move(f);
        again = !once;
        file::__write_whole_hook = [] {
            run();
            if (!again) file::__write_whole_hook = nullptr;
        };
    }
    ~at_seam() {
        file::__write_whole_hook = nullptr;
        run = nullptr;
    }
};

// A file's permission bits, or 07777 when it cannot be read.
mode_t mode_of(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
}

// An ACL as attr() gives it: none for an empty text.
std::optional<std::string> acl_of(const std::string& acl) {
    return acl.empty() ? std::nullopt : std::optional<std::string>(acl);
}

TEST_F(WholeWrite, KilledWhileSavingLeavesTheOldOrTheNewContent) {
    logged([] { file::file("save.dat", save_content(0)); });
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> wait_us(0, 30000);
    constexpr int kills = 60;
    long long last = 0;
    for (int n = 0; n < kills; ++n) {
        std::fflush(stdout);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            for (unsigned i = static_cast<unsigned>(last) + 1;; ++i) file::file("save.dat", save_content(i));
        }
        // The moment of the kill is random; what is checked does not depend on it.
        usleep(static_cast<useconds_t>(wait_us(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string bytes = test::read_file("save.dat");
        const long long got = which_save(bytes);
        ASSERT_GE(got, last) << "kill " << n << ": the save holds " << bytes.size() << " bytes of no whole save";
        last = got;
    }
    // What the kills left half made goes with the next write of that file.
    EXPECT_EQ(logged([] { file::file("save.dat", "done"); }), "  . Successfully wrote 'save.dat'.\n");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(test::read_file("save.dat"), "done");
}

TEST_F(WholeWrite, FullDiskKeepsTheOldFileNamesTheReasonAndLeavesNothing) {
    put("save.dat", std::string(1000, 'o'));
    file::newdat("keep", "set");
    logged([] { file::setdat("set", "k", "old", true); });
    const std::string old_set = test::read_file("keep.kwz");
    ASSERT_FALSE(old_set.empty());
    const std::string big(8192, 'n');
    struct Case {
        std::function<void()> write;
        std::string log;
    };
    const Case cases[] = {
        {[&] { file::file("save.dat", big); }, "ERR Could not write file 'save.dat': File too large.\n"},
        {[&] { file::file("new.dat", big); }, "ERR Could not write file 'new.dat': File too large.\n"},
        {[&] { file::setdat("set", "k", big, true); },
         "ERR Could not save dat 'set' to keep.kwz: File too large.\n"},
    };
    {
        test::full_disk disk(4096);
        for (const Case& c : cases) EXPECT_EQ(logged(c.write), c.log);
    }
    EXPECT_EQ(test::read_file("save.dat"), std::string(1000, 'o'));
    EXPECT_EQ(test::read_file("keep.kwz"), old_set);
    EXPECT_FALSE(fs::exists("new.dat"));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    // With space back the same write goes through.
    EXPECT_EQ(logged([&] { file::file("save.dat", big); }), "  . Successfully wrote 'save.dat'.\n");
    EXPECT_EQ(test::read_file("save.dat"), big);
    logged([] { file::deldat("set"); });
}

TEST_F(WholeWrite, ModeLinksAndHardLinks) {
    // The replaced file keeps its permission bits; a new one gets the usual ones.
    put("save.dat", "old");
    fs::permissions("save.dat", fs::perms(0640));
    const mode_t mask = umask(022);
    logged([] { file::file("save.dat", "new"); });
    logged([] { file::file("fresh.dat", "new"); });
    umask(mask);
    EXPECT_EQ(fs::status("save.dat").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status("fresh.dat").permissions(), fs::perms(0644));

    // A link is written where it points, and stays a link; a dangling one makes its target.
    fs::create_directory("real");
    put("real/a.dat", "old");
    fs::create_symlink("real/a.dat", "a.dat");
    fs::create_symlink("real/b.dat", "b.dat");
    logged([] { file::file("a.dat", "via link"); });
    logged([] { file::file("b.dat", "made"); });
    EXPECT_TRUE(fs::is_symlink("a.dat"));
    EXPECT_TRUE(fs::is_symlink("b.dat"));
    EXPECT_EQ(test::read_file("real/a.dat"), "via link");
    EXPECT_EQ(test::read_file("real/b.dat"), "made");

    // The file is replaced, not rewritten: a second name of the old file keeps the old content.
    fs::create_hard_link("real/a.dat", "twin.dat");
    logged([] { file::file("a.dat", "again"); });
    EXPECT_EQ(test::read_file("real/a.dat"), "again");
    EXPECT_EQ(test::read_file("twin.dat"), "via link");
}

TEST_F(WholeWrite, ProcessesSavingOneFileEachReplaceItWhole) {
    // Two writers, and more writers than the 16 temporary names: writers beyond those wait for
    // one to end rather than fail.
    struct Case {
        unsigned writers, saves;
    };
    const std::string first(3000, 'o');
    for (const Case c : {Case{2, 200}, Case{20, 100}}) {
        SCOPED_TRACE(std::to_string(c.writers) + " writers");
        put("save.dat", first);
        std::vector<pid_t> savers;
        std::fflush(stdout);
        for (unsigned k = 0; k < c.writers; ++k) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                dup2(null, 1);
                const std::string content = save_content(k);
                for (unsigned i = 0; i < c.saves; ++i)
                    if (!file::file("save.dat", content)) _exit(1);
                _exit(0);
            }
            savers.push_back(pid);
        }
        // Every read while they save is one of the whole contents.
        int reads = 0;
        std::string bad;
        for (unsigned done = 0; done < c.writers;) {
            const std::string bytes = test::read_file("save.dat");
            if (bytes != first && (which_save(bytes) < 0 || which_save(bytes) >= c.writers) && bad.empty())
                bad = std::to_string(bytes.size()) + " bytes";
            ++reads;
            done = 0;
            for (pid_t& pid : savers) {
                int status = 0;
                if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
                    pid = 0;
                }
                done += pid == 0;
            }
        }
        EXPECT_EQ(bad, "") << "of " << reads << " reads";
        const long long last = which_save(test::read_file("save.dat"));
        EXPECT_TRUE(last >= 0 && last < c.writers) << last;
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

// The 16 temporary names of `path` (with its folder), learnt from a left-over that is removed
// again; empty when none could be made.
std::vector<std::string> temp_names(const std::string& path) {
    const std::string made = make_leftover(path);
    if (made.empty()) return {};
    const std::string folder = fs::path(path).parent_path().string();
    const std::string stem = (folder.empty() ? "" : folder + "/") + made.substr(0, made.size() - 1);
    fs::remove(stem + made.back());
    std::vector<std::string> names;
    for (const char slot : std::string("0123456789abcdef")) names.push_back(stem + slot);
    return names;
}

TEST_F(WholeWrite, AWriteBeyondTheSlotsWaitsForOneAndAfterTheBoundFailsSayingWhy) {
    // Sixteen live writes, as far as the writer can tell: each slot's file is held locked.
    put("save.dat", "old");
    const std::string made = make_leftover("save.dat");
    ASSERT_NE(made, "");
    fs::remove(made);
    std::vector<std::string> slots;
    std::vector<int> held;
    const auto hold_slot = [&](std::size_t i) {
        held[i] = ::open(slots[i].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return held[i] >= 0 && ::flock(held[i], LOCK_EX) == 0;
    };
    for (const char slot : std::string("0123456789abcdef")) {
        slots.push_back(made.substr(0, made.size() - 1) + slot);
        held.push_back(-1);
        ASSERT_TRUE(hold_slot(slots.size() - 1)) << slots.back();
    }
    // One of them is killed while the writer waits: its lock goes, its file stays behind, and
    // the writer's next round cleans it up and takes the slot.
    int pauses = 0;
    {
        io_faults::scope wait(io_faults::mode::hook_for_pauses, [&] {
            if (pauses++ == 0) ::close(held[7]);
        });
        EXPECT_EQ(logged([] { file::file("save.dat", "new"); }), "  . Successfully wrote 'save.dat'.\n");
    }
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(test::read_file("save.dat"), "new");
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(fs::exists(slots[i]), i != 7) << slots[i];

    // None ends: the write gives up, says why, and keeps the old file.
    ASSERT_TRUE(hold_slot(7));
    pauses = 0;
    {
        io_faults::scope wait(io_faults::mode::hook_for_pauses, [&] { ++pauses; });
        EXPECT_EQ(logged([] { file::file("save.dat", "lost"); }),
                  "ERR Could not create file 'save.dat': other saves of this file held all 16 of its temporary "
                  "names while the save waited, 10 seconds in all.\n");
    }
    EXPECT_GT(pauses, 0);
    EXPECT_EQ(test::read_file("save.dat"), "new");
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_TRUE(fs::exists(slots[i])) << slots[i];
        ::close(held[i]);
    }
}

TEST_F(WholeWrite, TheSlotWaitsOfOneSaveShareOneBound) {
    // Sixteen live writes hold the slots. After each long wait, one slot is let go, and as the save
    // renames its file over the name, a folder stands there for that moment: the save looks again,
    // and meets sixteen live writes again. Its waits, over all its tries, stay within one bound.
    constexpr int pauses_per_try = 400;  // about 6.4 s of the 10
    put("save.dat", "old");
    const std::vector<std::string> slots = temp_names("save.dat");
    ASSERT_EQ(slots.size(), file::tmp_slots);
    std::vector<int> held(slots.size(), -1);
    const auto hold_slot = [&](std::size_t i) {
        held[i] = ::open(slots[i].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return held[i] >= 0 && ::flock(held[i], LOCK_EX) == 0;
    };
    for (std::size_t i = 0; i < slots.size(); ++i) ASSERT_TRUE(hold_slot(i)) << slots[i];
    int pauses = 0, swaps = 0;
    bool freed = false;
    long paused = 0;
    std::string got;
    {
        const io_faults::scope around("save.dat", [&](io_faults::call c, bool before) {
            if (c == io_faults::call::pause && ++pauses % pauses_per_try == 0 && !freed) {
                ::close(held[7]);
                freed = true;
            } else if (c == io_faults::call::rename && before && freed) {
                if (::unlink("save.dat") == 0 && ::mkdir("save.dat", 0755) == 0) ++swaps;
            } else if (c == io_faults::call::rename && !before && freed) {
                ::rmdir("save.dat");
                put("save.dat", "old");
            } else if (c == io_faults::call::open_read && before && freed) {
                freed = !hold_slot(7);
            }
        });
        got = logged([] { file::file("save.dat", "new"); });
        paused = io_faults::paused_ms();
    }
    EXPECT_EQ(got, "ERR Could not create file 'save.dat': other saves of this file held all 16 of its temporary "
                   "names while the save waited, 10 seconds in all.\n");
    EXPECT_GE(swaps, 1) << "the save never took a freed slot";
    EXPECT_EQ(paused, file::wait_ms);
    EXPECT_EQ(test::read_file("save.dat"), "old");
    for (const int fd : held) ::close(fd);
}

TEST_F(WholeWrite, EveryNameAPlainWriteTakesIsWrittenAndItsLeftoversGo) {
    // Last names of 255 bytes, one of them in two-byte characters, and a path of 4095 bytes.
    std::string accents = "u_a";
    for (int i = 0; i < 124; ++i) accents += "\xC3\xA9";
    accents += ".txt";
    const std::string folder = dir_.string() + "/";
    std::string deep;
    for (std::size_t room = 4095 - folder.size(); room > 255;) {
        const std::size_t part = std::min<std::size_t>(200, room - 2);
        deep += std::string(part, 'd') + "/";
        room -= part + 1;
    }
    fs::create_directories(deep);
    deep += std::string(4095 - folder.size() - deep.size(), 'f');
    const std::string names[] = {std::string(251, 'a') + ".txt", accents, deep};
    for (const std::string& name : names) {
        const std::string path = folder + name;
        SCOPED_TRACE(std::to_string(fs::path(name).filename().string().size()) + "-byte name, " +
                     std::to_string(path.size()) + "-byte path");
        ASSERT_EQ(path.size() == 4095 || fs::path(name).filename().string().size() == 255, true);
        const std::string left = make_leftover(path);
        ASSERT_NE(left, "") << "no temporary file was made";
        // A cut name keeps whole characters.
        EXPECT_EQ(left.find("\xC3.bramo"), std::string::npos) << left;
        EXPECT_EQ(logged([&] { file::file(name, "whole " + name); }), "  . Successfully wrote '" + name + "'.\n");
        EXPECT_EQ(test::read_file(path), "whole " + name);
        EXPECT_EQ(leftovers(fs::path(path).parent_path()), std::vector<std::string>{});
    }
    // Some file systems (FUSE ones) find a name too long only when it is made, not when it is
    // looked up: the save then makes the shorter one.
    const std::string name = std::string(251, 'b') + ".txt";
    {
        io_faults::scope fuse(io_faults::mode::long_names_looked_up);
        EXPECT_EQ(logged([&] { file::file(name, "whole"); }), "  . Successfully wrote '" + name + "'.\n");
    }
    EXPECT_EQ(test::read_file(name), "whole");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(WholeWrite, AFileTheUserMayNotReplaceIsRefusedBeforeAnythingIsMade) {
    // The writer is a user other than root: where the test runs as root, "nobody". Files of
    // "another user" are the test's own, so those cases need root; so does the sticky folder of a
    // third user.
    const bool root = geteuid() == 0;
    const uid_t me = geteuid(), writer = root ? 65534 : me, third = root ? 1234 : me;
    struct Case {
        const char* name;
        mode_t folder_mode;
        uid_t folder_owner;
        mode_t mode;
        uid_t owner;
        bool two_users;   // needs a file or folder of a user other than the writer
        std::string log;  // after "Could not create file '<name>': ", or empty when written
    };
    const std::string not_owner = "it belongs to another user, and in this folder only its owner may replace it.";
    const Case cases[] = {
        {"shared/kept.dat", 0777, me, 0444, me, false, "Permission denied."},
        {"shared/open.dat", 0777, me, 0666, me, false, ""},
        {"sticky/theirs.dat", 01777, third, 0666, me, true, not_owner},
        {"sticky/mine.dat", 01777, third, 0644, writer, false, ""},
        {"own/theirs.dat", 01777, writer, 0666, me, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.two_users && !root) continue;
        const fs::path folder = fs::path(c.name).parent_path();
        put(c.name, "old");
        ASSERT_EQ(::chown(folder.c_str(), c.folder_owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
        ASSERT_EQ(::chown(c.name, c.owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(c.name, c.mode), 0);
        const std::string want = c.log.empty() ? "  . Successfully wrote '" + std::string(c.name) + "'.\n"
                                               : "ERR Could not create file '" + std::string(c.name) + "': " + c.log + "\n";
        // Where the test is not root, its own user writes: run_as takes no user for 0.
        const int status = run_as(root ? writer : 0, [&] {
            io_faults::scope record(io_faults::mode::record);
            const std::string got = logged([&] { file::file(c.name, "replaced"); });
            if (got != want) {
                std::fprintf(stderr, "logged: %s", got.c_str());
                return 1;
            }
            const auto ev = io_faults::events();
            const bool made = std::any_of(ev.begin(), ev.end(), [](const io_faults::event& e) { return e.what == 'c'; });
            return made == c.log.empty() ? 0 : 2;
        });
        EXPECT_EQ(status, 0) << "1: another log line, 2: a temporary file was made or not";
        EXPECT_EQ(test::read_file(c.name), c.log.empty() ? "replaced" : "old");
        if (!c.log.empty()) {
            EXPECT_EQ(fs::status(c.name).permissions(), fs::perms(c.mode));
        }
        EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
    }
    // Root may write any file, and replace any in a sticky folder of someone else; the owner stays.
    if (root) {
        for (const char* name : {"shared/kept.dat", "sticky/mine.dat"}) {
            EXPECT_EQ(logged([&] { file::file(name, "by root"); }), "  . Successfully wrote '" + std::string(name) + "'.\n");
            EXPECT_EQ(test::read_file(name), "by root");
        }
        struct stat st {};
        ASSERT_EQ(::stat("sticky/mine.dat", &st), 0);
        EXPECT_EQ(st.st_uid, writer);
    }
}

TEST_F(WholeWrite, TheOwnerAndGroupStayAsFarAsTheWriterMayGiveThem) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other users need root";
    // Root writes (with all its capabilities, or as a service without CAP_FOWNER), or "nobody"
    // (65534), who belongs to its own group and to `member`.
    constexpr uid_t nobody = 65534, other = 1234;
    constexpr gid_t nogroup = 65534, member = 4321, foreign = 5678;
    struct Case {
        const char* what;
        uid_t writer;
        bool fowner;  // the writer has CAP_FOWNER (root) or not
        mode_t folder_mode;
        gid_t folder_group;
        uid_t owner;
        gid_t group;
        mode_t mode;
        uid_t want_owner;
        gid_t want_group;
        mode_t want_mode;
    };
    const Case cases[] = {
        {"root writes a player's file", 0, true, 0755, 0, nobody, nogroup, 0640, nobody, nogroup, 0640},
        {"root keeps the set-id bits the new owner's change strips", 0, true, 0755, 0, other, foreign, 06770, other,
         foreign, 06770},
        {"root keeps a file's own group in a setgid folder", 0, true, 02775, member, 0, foreign, 0644, 0, foreign, 0644},
        {"without CAP_FOWNER, root gives a player's file back with its mode", 0, false, 0755, 0, nobody, nogroup, 0640,
         nobody, nogroup, 0640},
        {"without CAP_FOWNER, root may not set the set-id bits of a file it gave away", 0, false, 0755, 0, other,
         foreign, 06770, other, foreign, 0770},
        {"a user keeps a group it belongs to", nobody, false, 0777, 0, nobody, member, 0664, nobody, member, 0664},
        {"a user keeps the group of another user's file, not its owner", nobody, false, 0777, 0, other, member, 0666,
         nobody, member, 0666},
        {"a user may not give a group it is not in", nobody, false, 0777, 0, nobody, foreign, 0664, nobody, nogroup,
         0664},
        // A set-id bit stays only with the owner or group it was set for, as a plain write by
        // another user leaves it to the other user's file.
        {"a user's save of another user's set-user-id file is the user's, without the bit", nobody, false, 0777, 0,
         other, foreign, 04777, nobody, nogroup, 0777},
        {"a user's save of another user's set-group-id file of another group is without the bit", nobody, false, 0777,
         0, other, foreign, 02777, nobody, nogroup, 0777},
        {"a user's save of another user's file keeps the set-group-id bit of a group it keeps", nobody, false, 0777, 0,
         other, member, 06777, nobody, member, 02777},
        {"a user's own set-id file keeps both bits", nobody, false, 0777, 0, nobody, member, 06777, nobody, member,
         06777},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // (Appended, not joined with +, which GCC 12 -O3 takes for an overlapping copy.)
        std::string folder("c");
        folder += std::to_string(n++);
        const std::string name = folder + "/save.dat";
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), 0, c.folder_group), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
        put(name, "old");
        ASSERT_EQ(::chown(name.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(name.c_str(), c.mode), 0);
        // The writer is taken here rather than by run_as, with `member` as a second group.
        const int status = run_as(0, [&] {
            const gid_t groups[] = {member};
            if (c.writer != 0 && (setgroups(1, groups) != 0 || setgid(nogroup) != 0 || setuid(c.writer) != 0))
                return 10;
            if (c.writer == 0 && !c.fowner && !drop_capability(CAP_FOWNER)) return 11;
            int err = 0;
            return file::_write_whole(name, "new", err) == file::io_e::ok ? 0 : 1;
        });
        ASSERT_EQ(status, 0);
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(test::read_file(name), "new");
        EXPECT_EQ(st.st_uid, c.want_owner);
        EXPECT_EQ(st.st_gid, c.want_group);
        EXPECT_EQ(st.st_mode & 07777, c.want_mode);
    }
}

TEST_F(WholeWrite, TheFilesAclEntriesAndExtendedAttributesStay) {
    // A named user's entry, and a group entry narrower than the mask, which the mode's group bits
    // show: without the ACL, the group would read and write.
    const std::string acl = acl_attr({{acl_user_obj, 6, acl_no_id},
                                      {acl_user, 6, 1001},
                                      {acl_group_obj, 4, acl_no_id},
                                      {acl_mask, 6, acl_no_id},
                                      {acl_other, 6, acl_no_id}});
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 0777), 0);
    const std::string name = "shared/acl.dat";
    put(name, "old");
    if (::setxattr(name.c_str(), "user.note", "kept", 4, 0) != 0 ||
        ::setxattr(name.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes or ACLs: " << std::strerror(errno);
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    ASSERT_EQ(st.st_mode & 07777, 0666u);
    // An attribute that only a process with CAP_SYS_ADMIN may set, where the system keeps one; and
    // file capabilities (revision 2: CAP_NET_BIND_SERVICE permitted), which new content never
    // inherits, as with a plain write.
    const bool guarded = geteuid() == 0 && ::setxattr(name.c_str(), "security.bramo", "root's", 6, 0) == 0;
    const char caps[20] = {0, 0, 0, 2, 0, 4};
    const bool capable = geteuid() == 0 && ::setxattr(name.c_str(), "security.capability", caps, sizeof caps, 0) == 0;

    const auto saved_keeps_all = [&](const std::string& content) {
        EXPECT_EQ(test::read_file(name), content);
        EXPECT_EQ(attr(name, "user.note"), std::optional<std::string>("kept"));
        EXPECT_EQ(attr(name, "system.posix_acl_access"), std::optional<std::string>(acl));
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
    };
    EXPECT_EQ(logged([&] { file::file(name, "new"); }), "  . Successfully wrote '" + name + "'.\n");
    saved_keeps_all("new");
    if (guarded) {
        EXPECT_EQ(attr(name, "security.bramo"), std::optional<std::string>("root's"));
    }
    if (capable) {
        EXPECT_FALSE(attr(name, "security.capability").has_value());
        // An empty content writes no byte, which would not drop them.
        ASSERT_EQ(::setxattr(name.c_str(), "security.capability", caps, sizeof caps, 0), 0);
        EXPECT_EQ(logged([&] { file::file(name, ""); }), "  . Successfully wrote '" + name + "'.\n");
        EXPECT_FALSE(attr(name, "security.capability").has_value());
    }

    // Another user writes the file: it may set the ACL and the user's attribute of the file it makes,
    // not the guarded one, and the save goes on without it.
    if (geteuid() != 0) return;
    const int status = run_as(65534, [&] {
        int err = 0;
        return file::_write_whole(name, "by nobody", err) == file::io_e::ok ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    saved_keeps_all("by nobody");
    EXPECT_EQ(st.st_uid, 65534u);
    if (guarded) {
        EXPECT_FALSE(attr(name, "security.bramo").has_value());
    }
}

TEST_F(WholeWrite, AFoldersDefaultAclReachesNewFilesOnly) {
    // A folder whose default ACL lets user 1001 and group 1002 in. Its files made before the
    // default was set: one without an ACL, which they may not read, and one with its own.
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 0777), 0);
    put("shared/plain.dat", "old");
    ASSERT_EQ(::chmod("shared/plain.dat", 0640), 0);
    put("shared/own.dat", "old");
    const std::string own = acl_attr({{acl_user_obj, 6, acl_no_id},
                                      {acl_user, 4, 1003},
                                      {acl_group_obj, 4, acl_no_id},
                                      {acl_mask, 4, acl_no_id},
                                      {acl_other, 0, acl_no_id}});
    const std::string inherited = acl_attr({{acl_user_obj, 7, acl_no_id},
                                            {acl_user, 7, 1001},
                                            {acl_group_obj, 5, acl_no_id},
                                            {acl_group, 5, 1002},
                                            {acl_mask, 7, acl_no_id},
                                            {acl_other, 0, acl_no_id}});
    if (::setxattr("shared/own.dat", "system.posix_acl_access", own.data(), own.size(), 0) != 0 ||
        ::setxattr("shared", "system.posix_acl_default", inherited.data(), inherited.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no ACLs: " << std::strerror(errno);
    const auto mode = [](const char* name) {
        struct stat st {};
        return ::stat(name, &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    const mode_t own_mode = mode("shared/own.dat");

    // The saved files let in exactly whom they let in before.
    const auto kept = [&] {
        EXPECT_EQ(attr("shared/plain.dat", "system.posix_acl_access"), std::nullopt);
        EXPECT_EQ(mode("shared/plain.dat"), 0640u);
        EXPECT_EQ(attr("shared/own.dat", "system.posix_acl_access"), std::optional<std::string>(own));
        EXPECT_EQ(mode("shared/own.dat"), own_mode);
    };
    for (const char* name : {"shared/plain.dat", "shared/own.dat"})
        EXPECT_EQ(logged([&] { file::file(name, "new"); }), "  . Successfully wrote '" + std::string(name) + "'.\n");
    EXPECT_EQ(test::read_file("shared/plain.dat"), "new");
    kept();

    // A new file takes the folder's default, as a plain create does.
    EXPECT_EQ(logged([] { file::file("shared/new.dat", "new"); }), "  . Successfully wrote 'shared/new.dat'.\n");
    const int plain = ::open("shared/plain_create.dat", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(plain, 0);
    ::close(plain);
    EXPECT_NE(attr("shared/new.dat", "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(attr("shared/new.dat", "system.posix_acl_access"), attr("shared/plain_create.dat", "system.posix_acl_access"));
    EXPECT_EQ(mode("shared/new.dat"), mode("shared/plain_create.dat"));

    // The same when the files' owner saves them.
    if (geteuid() != 0) return;
    for (const char* name : {"shared/plain.dat", "shared/own.dat"}) ASSERT_EQ(::chown(name, 65534, 65534), 0);
    const int status = run_as(65534, [] {
        int err = 0;
        for (const char* name : {"shared/plain.dat", "shared/own.dat"})
            if (file::_write_whole(name, "by its owner", err) != file::io_e::ok) return 1;
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(test::read_file("shared/plain.dat"), "by its owner");
    kept();
}

TEST_F(WholeWrite, WithoutProcAFilesAclIsKept) {
    if (geteuid() != 0) GTEST_SKIP() << "hiding /proc needs a mount namespace, which needs root";
    // The player ("nobody") saves files in folders whose default ACL would give a new file
    // entries: its own 0600 file with an entry for user 1202, so that the mode's group bits show
    // the mask (without the ACL the group would read and write it); its own file without an ACL;
    // another user's file whose ACL lets the player write it but not read it; and its own file
    // with an ACL, reached through a link whose target, joined to the link's folder, makes a path
    // longer than the system takes whole (the save reads it from the folder it holds, as any other).
    constexpr uid_t player = 65534, other = 1234;
    const std::string user_1202 = acl_attr({{acl_user_obj, 6, acl_no_id},
                                            {acl_user, 6, 1202},
                                            {acl_group_obj, 0, acl_no_id},
                                            {acl_mask, 6, acl_no_id},
                                            {acl_other, 0, acl_no_id}});
    const std::string write_only = acl_attr({{acl_user_obj, 6, acl_no_id},
                                             {acl_user, 2, player},
                                             {acl_group_obj, 0, acl_no_id},
                                             {acl_mask, 6, acl_no_id},
                                             {acl_other, 0, acl_no_id}});
    const std::string inherited = acl_attr({{acl_user_obj, 7, acl_no_id},
                                            {acl_group_obj, 7, acl_no_id},
                                            {acl_mask, 7, acl_no_id},
                                            {acl_other, 7, acl_no_id}});
    // "shared/" + deep + "far.dat" is 4095 bytes; from the working directory the path is longer.
    std::string deep;
    for (std::size_t room = 4095 - 14; room > 0;) {
        const std::size_t part = std::min<std::size_t>(200, room - 1);
        deep += std::string(part, 'd') + "/";
        room -= part + 1;
    }
    const std::string far = "shared/" + deep + "far.dat";
    fs::create_directories(fs::path(far).parent_path());
    // Removed from here: the whole path is longer than the fixture's clean-up can take.
    struct remove_shared {
        ~remove_shared() {
            std::error_code ec;
            fs::remove_all("shared", ec);
        }
    } clean_up;
    ASSERT_EQ(::symlink((deep + "far.dat").c_str(), "shared/link.dat"), 0);
    ASSERT_EQ(::lchown("shared/link.dat", player, player), 0);
    for (const std::string& folder : {std::string("shared"), fs::path(far).parent_path().string()}) {
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        if (::setxattr(folder.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no ACLs: " << std::strerror(errno);
    }
    struct Case {
        const char* name;  // what the game saves
        std::string file;  // the file that gets the content
        uid_t owner;
        std::string acl;  // empty: none
    };
    const Case cases[] = {
        {"shared/acl.dat", "shared/acl.dat", player, user_1202},
        {"shared/plain.dat", "shared/plain.dat", player, ""},
        {"shared/write_only.dat", "shared/write_only.dat", other, write_only},
        {"shared/link.dat", far, player, user_1202},
    };
    const auto mode = [](const std::string& name) {
        struct stat st {};
        return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "/proc hidden" : "with /proc");
        for (const Case& c : cases) {
            put(c.file, "old");
            ASSERT_EQ(::chown(c.file.c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(::chmod(c.file.c_str(), 0600), 0);
            // A file made in the folder takes its default ACL: the case's own replaces it.
            if (!c.acl.empty()) {
                ASSERT_EQ(::setxattr(c.file.c_str(), "system.posix_acl_access", c.acl.data(), c.acl.size(), 0), 0);
            } else {
                ASSERT_TRUE(::removexattr(c.file.c_str(), "system.posix_acl_access") == 0 || errno == ENODATA);
            }
        }
        // /proc is hidden as root, before the player is taken.
        const int status = run_as(0, [&] {
            if (hidden && !hide_proc()) return 77;
            if (!become(player)) return 10;
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                const Case& c = cases[i];
                const std::string want = "  . Successfully wrote '" + std::string(c.name) + "'.\n";
                const std::string got = logged([&] { file::file(c.name, "new"); });
                if (got != want) {
                    std::fprintf(stderr, "logged: %s", got.c_str());
                    return 1 + static_cast<int>(i);
                }
            }
            return 0;
        });
        if (status == 77) GTEST_SKIP() << "no mount namespace with /proc hidden could be made";
        EXPECT_EQ(status, 0) << "the case that logged another line, from 1";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(test::read_file(c.file), "new");
            EXPECT_EQ(attr(c.file, "system.posix_acl_access"),
                      c.acl.empty() ? std::nullopt : std::optional<std::string>(c.acl));
            EXPECT_EQ(mode(c.file), c.acl.empty() ? 0600u : 0660u);
            EXPECT_EQ(leftovers(fs::path(c.file).parent_path()), std::vector<std::string>{});
        }
    }
}

TEST_F(WholeWrite, AFolderSwappedDuringTheSaveLendsTheFileNothing) {
    // A user who owns atk/ exchanges the player's folder p/ with a decoy/ of its own while the
    // player's game saves p/save.txt; the save holds p/ open by then, and lands there. Then the
    // file's owner gives its ACL a wider mask during the save: the saved file has the mode and the
    // ACL that the file had when the save read them, both of that one moment.
    const std::string rw_1202 = user_rw_acl(1202, 6, 6, 6);
    const std::string rw_1203 = user_rw_acl(1203, 0, 6, 0);
    const std::string shut_1203 = user_rw_acl(1203, 0, 0, 0);
    const std::string player = "atk/p/save.txt", decoy = "atk/decoy/save.txt";
    struct Case {
        const char* what;
        bool exchange;     // else the ACL is widened
        mode_t mode;       // the player's file, and its ACL (empty: none)
        std::string acl;
        mode_t decoy_mode;  // the decoy's file
        std::string decoy_acl;
        mode_t want_mode;  // the saved file
        std::string want_acl;
    };
    const Case cases[] = {
        {"the decoy's ACL would open the file to user 1202 and to all", true, 0600, "", 0666, rw_1202, 0600, ""},
        {"the decoy without an ACL would drop the file's, and open it to the group", true, 0660, rw_1203, 0660, "",
         0660, rw_1203},
        {"the file's own ACL gets a wider mask", false, 0600, shut_1203, 0600, "", 0660, rw_1203},
    };
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "/proc hidden" : "with /proc");
        if (hidden && geteuid() != 0) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::error_code ec;
            fs::remove_all("atk", ec);
            for (const auto& [name, content, m, acl] : {std::tuple(player, "player's", c.mode, c.acl),
                                                        std::tuple(decoy, "decoy's", c.decoy_mode, c.decoy_acl)}) {
                put(name, content);
                ASSERT_EQ(::chmod(name.c_str(), m), 0);
                if (!acl.empty() && ::setxattr(name.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
                    GTEST_SKIP() << "this file system keeps no ACLs: " << std::strerror(errno);
                ASSERT_EQ(mode_of(name), m);
            }
            const int status = run_as(0, [&] {
                if (hidden && !hide_proc()) return 77;
                int done = -1;
                const at_seam seam([&] {
                    if (c.exchange)
                        done = ::renameat2(AT_FDCWD, "atk/p", AT_FDCWD, "atk/decoy", RENAME_EXCHANGE);
                    else
                        done = ::setxattr(player.c_str(), "system.posix_acl_access", rw_1203.data(), rw_1203.size(), 0);
                });
                const std::string got = logged([&] { file::file(player, "new"); });
                if (done != 0) return 78;
                if (got != "  . Successfully wrote '" + player + "'.\n") {
                    std::fprintf(stderr, "logged: %s", got.c_str());
                    return 1;
                }
                return 0;
            });
            if (status == 77) GTEST_SKIP() << "no mount namespace with /proc hidden could be made";
            if (status == 78) GTEST_SKIP() << "this file system cannot exchange folders";
            ASSERT_EQ(status, 0) << "another log line";
            // The player's folder is where the exchange put it; the decoy's file, where it is
            // still, is as it was.
            const std::string saved = c.exchange ? decoy : player;
            const std::string left = c.exchange ? player : decoy;
            EXPECT_EQ(test::read_file(saved), "new");
            EXPECT_EQ(mode_of(saved), c.want_mode);
            EXPECT_EQ(attr(saved, "system.posix_acl_access"), acl_of(c.want_acl));
            EXPECT_EQ(test::read_file(left), "decoy's");
            EXPECT_EQ(mode_of(left), c.decoy_mode);
            EXPECT_EQ(attr(left, "system.posix_acl_access"), acl_of(c.decoy_acl));
            EXPECT_EQ(leftovers("atk/p"), std::vector<std::string>{});
            EXPECT_EQ(leftovers("atk/decoy"), std::vector<std::string>{});
        }
    }
}

TEST_F(WholeWrite, AFileReplacedDuringTheSaveEndsAsASaveBegunAfterwards) {
    // Between the save's look at p/save.txt (mode 0600, an ACL for user 1203) and its reading of
    // what it keeps, something else is put under the name. The save ends as one begun after that
    // change: it keeps everything of another file put there (and is refused where the player may
    // not write that file), writes a new file where nothing is left, follows a link, and writes a
    // pipe in place. No temporary file of any try is left behind.
    const std::string shut_1203 = user_rw_acl(1203, 0, 0, 0);
    const std::string rw_1202 = user_rw_acl(1202, 4, 6, 4);
    const std::string name = "p/save.txt";
    const bool root = geteuid() == 0;
    constexpr uid_t other = 1234;
    enum class put_e { file, unwritable, nothing, link, pipe_read, pipe_unread };
    struct Case {
        const char* what;
        put_e change;
        std::string log;       // empty: written
        std::string saved;     // the file that gets "new", with its mode and ACL
        mode_t mode;
        std::string acl;
        bool others;           // the saved file is the other user's, where the test may give it away
    };
    const std::string fifo_error = "ERR Could not create file '" + name + "': No such device or address.\n";
    const std::string denied = "ERR Could not create file '" + name + "': Permission denied.\n";
    const Case cases[] = {
        {"another file with its own ACL is renamed over it", put_e::file, "", name, 0664, rw_1202, true},
        // The player ("nobody") saves its own file; user 1234's file put there is not the player's to write.
        {"a file the player may not write is renamed over it", put_e::unwritable, denied, "", 0, "", false},
        {"it is removed", put_e::nothing, "", name, 0644, "", false},
        {"a link to another file is put in its place", put_e::link, "", "q/target.txt", 0664, rw_1202, true},
        {"a pipe with a reader is put in its place", put_e::pipe_read, "", "", 0, "", false},
        {"a pipe without a reader is put in its place", put_e::pipe_unread, fifo_error, "", 0, "", false},
    };
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "/proc hidden" : "with /proc");
        if (hidden && !root) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const bool player = c.change == put_e::unwritable;
            if (player && !root) continue;
            std::error_code ec;
            fs::remove_all("p", ec);
            fs::remove_all("q", ec);
            put(name, "old");
            ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
            if (::setxattr(name.c_str(), "system.posix_acl_access", shut_1203.data(), shut_1203.size(), 0) != 0)
                GTEST_SKIP() << "this file system keeps no ACLs: " << std::strerror(errno);
            // What is put there: another file of user 1234 with its own mode and ACL, under a
            // name of its own first.
            const std::string other_file = c.change == put_e::link ? "q/target.txt" : "q/other.txt";
            put(other_file, "other's");
            for (const char* folder : {"p", "q"}) ASSERT_EQ(::chmod(folder, 0777), 0);
            ASSERT_EQ(::chmod(other_file.c_str(), 0664), 0);
            ASSERT_EQ(::setxattr(other_file.c_str(), "system.posix_acl_access", rw_1202.data(), rw_1202.size(), 0), 0);
            if (root) {
                ASSERT_EQ(::chown(other_file.c_str(), other, other), 0);
                ASSERT_EQ(::chown(name.c_str(), player ? 65534 : 0, player ? 65534 : 0), 0);
            }
            // /proc is hidden as root, before the player is taken.
            const int status = run_as(0, [&] {
                if (hidden && !hide_proc()) return 77;
                if (player && !become(65534)) return 4;
                ::umask(022);
                int done = -1, reader = -1;
                const at_seam seam([&] {
                    switch (c.change) {
                        case put_e::file:
                        case put_e::unwritable: done = ::rename(other_file.c_str(), name.c_str()); break;
                        case put_e::nothing: done = ::unlink(name.c_str()); break;
                        case put_e::link:
                            done = ::symlink("../q/target.txt", "p/link") == 0 ? ::rename("p/link", name.c_str()) : -1;
                            break;
                        case put_e::pipe_read:
                        case put_e::pipe_unread:
                            done = ::mkfifo("p/fifo", 0600) == 0 ? ::rename("p/fifo", name.c_str()) : -1;
                            if (c.change == put_e::pipe_read) reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
                            break;
                    }
                });
                const std::string got = logged([&] { file::file(name, "new"); });
                if (done != 0 || (c.change == put_e::pipe_read && reader < 0)) return 2;
                const std::string want = c.log.empty() ? "  . Successfully wrote '" + name + "'.\n" : c.log;
                if (got != want) {
                    std::fprintf(stderr, "logged: %s", got.c_str());
                    return 1;
                }
                if (reader >= 0) {
                    char piped[16] = {};
                    if (::read(reader, piped, sizeof piped) != 3 || std::string(piped) != "new") return 3;
                }
                return 0;
            });
            if (status == 77) GTEST_SKIP() << "no mount namespace with /proc hidden could be made";
            ASSERT_EQ(status, 0) << "1: another log line, 2: the change could not be made, 3: the pipe got no save, "
                                    "4: the player's ids could not be taken";
            if (player) {
                EXPECT_EQ(test::read_file(name), "other's");
            }
            struct stat st {};
            ASSERT_EQ(::lstat(name.c_str(), &st), 0);
            const bool piped = c.change == put_e::pipe_read || c.change == put_e::pipe_unread;
            EXPECT_EQ(S_ISLNK(st.st_mode), c.change == put_e::link);
            EXPECT_EQ(S_ISFIFO(st.st_mode), piped);
            if (!c.saved.empty()) {
                EXPECT_EQ(test::read_file(c.saved), "new");
                EXPECT_EQ(mode_of(c.saved), c.mode);
                EXPECT_EQ(attr(c.saved, "system.posix_acl_access"), acl_of(c.acl));
                ASSERT_EQ(::stat(c.saved.c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, c.others && root ? other : geteuid());
            }
            EXPECT_EQ(leftovers("p"), std::vector<std::string>{});
            EXPECT_EQ(leftovers("q"), std::vector<std::string>{});
        }
    }
}

TEST_F(WholeWrite, ANameThatKeepsChangingDuringTheSaveIsRefusedSayingSo) {
    // Each time the save has looked at the name, the file it is about to replace becomes a link to a
    // new file, and save.txt is pointed at that file: the save looks again, as a save begun then
    // would, and once it may wait no more it stops, saying why. The first file and every link stay
    // as they were put there. In the second case the change at the tenth try puts there, in place
    // of a link, another user's file that the player ("nobody") may neither read nor write: the
    // refusal is then that file's own.
    constexpr uid_t player = 65534, other = 1234;
    constexpr unsigned locked_at = 10;
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "a file the player may not open comes at the tenth try" : "links all along");
        if (locked && geteuid() != 0) continue;
        std::error_code ec;
        fs::remove_all("r", ec);
        fs::create_directory("r");
        put("r/t0.txt", "old");
        ASSERT_EQ(::symlink("t0.txt", "r/save.txt"), 0);
        if (locked) {
            put("r/locked", "other's");
            ASSERT_EQ(::chown("r/locked", other, other), 0);
            ASSERT_EQ(::chmod("r/locked", 0), 0);
            ASSERT_EQ(::chown("r/t0.txt", player, player), 0);
            ASSERT_EQ(::chmod("r", 0777), 0);
        }
        const std::string want =
            locked ? "ERR Could not create file 'r/save.txt': Permission denied.\n"
                   : "ERR Could not write file 'r/save.txt': it was removed, or something else was put in its place, "
                     "at each try while the save waited, 10 seconds in all.\n";
        // The tries the save made, for the checks below; written by the saver.
        unsigned* tries = static_cast<unsigned*>(
            ::mmap(nullptr, sizeof(unsigned), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(tries, MAP_FAILED);
        *tries = 0;
        const int status = run_as(locked ? player : 0, [&] {
            bool changed = true;
            const at_seam seam(
                [&] {
                    const unsigned k = ++*tries;
                    const std::string current = "r/t" + std::to_string(k - 1) + ".txt";
                    if (locked && k == locked_at) {
                        changed = changed && ::rename("r/locked", current.c_str()) == 0;
                        return;
                    }
                    const std::string next = "r/t" + std::to_string(k) + ".txt";
                    put(next, "old " + std::to_string(k));
                    // save.txt is pointed at the new file too, so that the links do not pile up
                    // into a chain longer than the system follows.
                    const std::string next_name = fs::path(next).filename().string();
                    changed = changed && ::symlink(next_name.c_str(), "r/link") == 0 &&
                              ::rename("r/link", current.c_str()) == 0 && ::symlink(next_name.c_str(), "r/link") == 0 &&
                              ::rename("r/link", "r/save.txt") == 0;
                },
                false);
            std::string got;
            long waited = 0;
            {
                const io_faults::scope wait(io_faults::mode::hook_for_pauses);
                got = logged([] { file::file("r/save.txt", "new"); });
                waited = io_faults::clock_ms();
            }
            if (!changed) return 2;
            if (locked ? *tries != locked_at : *tries <= file::looks_at_once + 1) return 3;
            if (!locked && waited != file::wait_ms) return 4;
            if (got != want) {
                std::fprintf(stderr, "logged: %s", got.c_str());
                return 1;
            }
            return 0;
        });
        const unsigned made = *tries;
        ::munmap(tries, sizeof(unsigned));
        ASSERT_EQ(status, 0) << "1: another log line, 2: a change could not be made, 3: another count of tries, "
                                "4: the waits did not end at the deadline";
        const unsigned links = locked ? made - 1 : made;
        for (unsigned k = 0; k < links; ++k) EXPECT_TRUE(fs::is_symlink("r/t" + std::to_string(k) + ".txt")) << k;
        if (locked) {
            struct stat st {};
            ASSERT_EQ(::stat("r/save.txt", &st), 0);
            EXPECT_EQ(st.st_uid, other);
            EXPECT_EQ(st.st_mode & 07777, 0u);
        } else {
            EXPECT_EQ(test::read_file("r/save.txt"), "old " + std::to_string(made));
        }
        EXPECT_EQ(leftovers("r"), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, ANameMissingForAMomentAtAnyStepIsLookedAtAgain) {
    // Another program of the player's takes the name away for the length of one of the save's own
    // calls on it and puts it back, as a program that deletes a file and writes it anew does: the
    // save looks again, as a save begun then would, and goes through.
    using io_faults::call;
    struct Case {
        const char* what;
        char kind;            // f: a file, l: a link to t.txt, p: a pipe with a reader
        call at;
        std::string written;  // the file that gets "new"; empty: the pipe's reader does
    };
    const Case cases[] = {
        {"the check by name that the player may write it, where the opened file cannot be checked", 'f', call::access,
         "m/save.txt"},
        {"the open that reads what the save keeps", 'f', call::open_read, "m/save.txt"},
        {"the reading of a link", 'l', call::readlink, "m/t.txt"},
        {"the open that writes a pipe in place", 'p', call::open_write, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all("m", ec);
        fs::create_directory("m");
        int reader = -1;
        if (c.kind == 'f') {
            put("m/save.txt", "old");
        } else if (c.kind == 'l') {
            put("m/t.txt", "old");
            ASSERT_EQ(::symlink("t.txt", "m/save.txt"), 0);
        } else {
            ASSERT_EQ(::mkfifo("m/save.txt", 0600), 0);
            reader = ::open("m/save.txt", O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
        }
        int moves = 0;
        {
            const io_faults::scope around(
                "save.txt",
                [&](call done, bool before) {
                    if (done != c.at || moves == 2) return;
                    if (before ? ::rename("m/save.txt", "m/away") : ::rename("m/away", "m/save.txt")) return;
                    ++moves;
                },
                c.at == call::access);
            EXPECT_EQ(logged([] { file::file("m/save.txt", "new"); }), "  . Successfully wrote 'm/save.txt'.\n");
        }
        EXPECT_EQ(moves, 2) << "the name was not taken away and put back around the call";
        if (c.written.empty()) {
            char piped[8] = {};
            EXPECT_EQ(::read(reader, piped, sizeof piped), 3);
            EXPECT_EQ(std::string(piped), "new");
            ::close(reader);
        } else {
            EXPECT_EQ(test::read_file(c.written), "new");
        }
        EXPECT_EQ(fs::is_symlink("m/save.txt"), c.kind == 'l');
        EXPECT_EQ(leftovers("m"), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, AProgramInStepWithTheSaveCannotKeepTheNameAwayAtEveryTry) {
    // Another program of the player's takes the name away for the length of the save's open of it
    // and puts it back, at every open that follows right on the one before, as a loop in step with
    // the save's own calls would. The save's later looks again come after a pause, which such a
    // loop cannot follow: the save goes through, at its first try after a pause.
    put("save.txt", "old");
    bool paused = false;
    int moves = 0;
    {
        const io_faults::scope around("save.txt", [&](io_faults::call c, bool before) {
            if (c == io_faults::call::pause) paused = true;
            if (c != io_faults::call::open_read) return;
            if (before && !paused) {
                if (::rename("save.txt", "away") == 0) ++moves;
            } else if (!before && !fs::exists("save.txt")) {
                ::rename("away", "save.txt");
            }
            if (!before) paused = false;
        });
        EXPECT_EQ(logged([] { file::file("save.txt", "new"); }), "  . Successfully wrote 'save.txt'.\n");
    }
    EXPECT_EQ(moves, static_cast<int>(file::looks_at_once) + 1);
    EXPECT_EQ(test::read_file("save.txt"), "new");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(WholeWrite, ANameChangedAtTheOpenIsLookedAtAgainAtOnceAndAfterSeveralChangesAfterAPause) {
    // Another program of the player's takes the name away for the length of the save's open of it
    // and puts it back, at the first `changes` opens, and then lets it stay. The name holds one
    // entry for a moment after such a change, so the save looks again at once after each of the
    // first looks_at_once changes in a row, and pauses only before each look that follows more.
    for (const unsigned changes : {1u, file::looks_at_once, file::looks_at_once + 2}) {
        SCOPED_TRACE(std::to_string(changes) + " changes in a row");
        put("save.txt", "old");
        unsigned moves = 0, pauses = 0;
        bool away = false;
        {
            const io_faults::scope around("save.txt", [&](io_faults::call c, bool before) {
                if (c == io_faults::call::pause) ++pauses;
                if (c != io_faults::call::open_read) return;
                if (before && moves < changes) {
                    away = ::rename("save.txt", "away") == 0;
                    moves += away;
                } else if (!before && away) {
                    away = ::rename("away", "save.txt") != 0;
                }
            });
            EXPECT_EQ(logged([] { file::file("save.txt", "new"); }), "  . Successfully wrote 'save.txt'.\n");
        }
        EXPECT_EQ(moves, changes);
        EXPECT_EQ(pauses, changes > file::looks_at_once ? changes - file::looks_at_once : 0u);
        EXPECT_EQ(test::read_file("save.txt"), "new");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, APipeSwappedForALinkAsTheSaveOpensItIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "links of other users need root";
    // In a sticky folder that everyone may write, as /tmp is, the saver's own named pipe with a
    // reader stands under the game's save name. As the save opens the pipe to write it in place,
    // another user renames its own link to the saver's private file over it: the save looks again,
    // and refuses the link as it refuses any of that user's links there. The private file is
    // untouched.
    constexpr uid_t other = 1234;
    fs::create_directory("tmp");
    ASSERT_EQ(::chmod("tmp", 01777), 0);
    put("private.txt", "secret");
    ASSERT_EQ(::chmod("private.txt", 0600), 0);
    ASSERT_EQ(::mkfifo("tmp/game.sav", 0666), 0);
    const int reader = ::open("tmp/game.sav", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::symlink((dir_ / "private.txt").c_str(), "tmp/lure"), 0);
    ASSERT_EQ(::lchown("tmp/lure", other, other), 0);
    bool swapped = false;
    {
        const io_faults::scope around("game.sav", [&](io_faults::call c, bool before) {
            if (c == io_faults::call::open_write && before && !swapped)
                swapped = ::rename("tmp/lure", "tmp/game.sav") == 0;
        });
        EXPECT_EQ(logged([] { file::file("tmp/game.sav", "game"); }),
                  "ERR Could not create file 'tmp/game.sav': the link 'tmp/game.sav' belongs to another user in a "
                  "shared sticky folder, so the save did not follow it.\n");
    }
    EXPECT_TRUE(swapped);
    EXPECT_EQ(test::read_file("private.txt"), "secret");
    char piped[8] = {};
    EXPECT_LE(::read(reader, piped, sizeof piped), 0);
    ::close(reader);
    EXPECT_TRUE(fs::is_symlink("tmp/game.sav"));
    EXPECT_EQ(leftovers("tmp"), std::vector<std::string>{});
}

TEST_F(WholeWrite, AFileThePlayerMayNotWriteLendsNothingEvenForTheLengthOfAnOpen) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other users need root";
    // In a folder that both may write, the player ("nobody") saves its own file. As the save opens
    // the file under the name, another user has just put its 04755 file there, and once it is
    // opened renames its own 0666 file over it. The save checks the file it opened, which the
    // player may not write: it is refused, and the 0666 file stays. Where the system cannot check
    // a descriptor's file, the check goes by name and finds the name changed: the save looks again
    // and saves over the 0666 file as a save begun then would, with nothing of the 04755 one.
    constexpr uid_t player = 65534, other = 1234;
    struct Case {
        const char* what;
        bool by_name;
        std::string log;  // empty: written
        mode_t mode;      // of the file the name holds afterwards
        uid_t owner;
        std::string content;
    };
    const Case cases[] = {
        {"the opened file is checked", false, "ERR Could not create file 'shared/save.txt': Permission denied.\n", 0666,
         other, "other's"},
        {"the name is checked", true, "", 0666, player, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all("shared", ec);
        fs::create_directory("shared");
        ASSERT_EQ(::chmod("shared", 0777), 0);
        for (const auto& [name, mode, owner, content] :
             {std::tuple("shared/save.txt", 0600, player, "old"), std::tuple("shared/setuid", 04755, other, "setuid"),
              std::tuple("shared/open", 0666, other, "other's")}) {
            put(name, content);
            ASSERT_EQ(::chown(name, owner, owner), 0);
            ASSERT_EQ(::chmod(name, static_cast<mode_t>(mode)), 0);
        }
        const int status = run_as(player, [&] {
            int moves = 0;
            std::string got;
            {
                const io_faults::scope around(
                    "save.txt",
                    [&](io_faults::call call, bool before) {
                        if (call != io_faults::call::open_read || moves == 2) return;
                        if (::rename(before ? "shared/setuid" : "shared/open", "shared/save.txt") == 0) ++moves;
                    },
                    c.by_name);
                got = logged([] { file::file("shared/save.txt", "new"); });
            }
            if (moves != 2) return 2;
            const std::string want = c.log.empty() ? "  . Successfully wrote 'shared/save.txt'.\n" : c.log;
            if (got != want) {
                std::fprintf(stderr, "logged: %s", got.c_str());
                return 1;
            }
            return 0;
        });
        ASSERT_EQ(status, 0) << "1: another log line, 2: the files were not swapped";
        struct stat st {};
        ASSERT_EQ(::lstat("shared/save.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(test::read_file("shared/save.txt"), c.content);
        EXPECT_EQ(leftovers("shared"), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, TheModeAndTheAclSavedAreOfOneMoment) {
    // The file's owner changes its mode and ACL while its game saves it, between the save's reads
    // of them: the saved file has the mode and the ACL of one moment, never the mode of one and the
    // ACL of another; where the file changes at every read, the save is refused and the file stays.
    // An ACL read that does not give the mode is read again; one that never does is the file's
    // own, kept, and the saved file's ACL and mode then both give each class only what both gave
    // it. With the ACL the mode is 0660, but the owning group may do nothing; without it, 0600.
    const std::string group_shut = user_rw_acl(1203, 0, 6, 0);
    const std::string name = "o/save.txt";
    bool acl_now = false;
    const auto set_acl = [&](bool on) {
        acl_now = on;
        if (on) return ::setxattr(name.c_str(), "system.posix_acl_access", group_shut.data(), group_shut.size(), 0) == 0;
        return ::removexattr(name.c_str(), "system.posix_acl_access") == 0 && ::chmod(name.c_str(), 0600) == 0;
    };
    std::function<void()> flip = [&] {
        set_acl(!acl_now);
        before_listing = flip;
    };
    struct Case {
        const char* what;
        bool acl;                   // at the start
        std::function<void()> arm;  // the owner's change
        std::string log;            // empty: written
        mode_t mode;                // of the saved file
        std::string want_acl;
    };
    const std::string unsettled = "ERR Could not write file '" + name + "': its mode, owner or attributes changed each "
                                  "time the save read them, " + std::to_string(file::attr_reads) + " times.\n";
    // An ACL of another moment, or of a file system that keeps it apart from the mode: user 1204 may
    // read and write, but the mask lets the group read only, unlike the mode's 0660.
    const std::string other_moment = user_rw_acl(1204, 0, 4, 0);
    int acl_reads = 0;
    const auto read_as_other_moment = [&](int reads) {
        acl_reads = 0;
        acl_as_read = [&, reads](const std::string& held) { return acl_reads++ < reads ? other_moment : held; };
    };
    // At the first listing only the change time moves; at each later one the mode changes: the
    // save keeps the first reading.
    int listings = 0;
    std::function<void()> mode_moves = [&] {
        ::chmod(name.c_str(), ++listings % 2 == 0 ? 0640 : 0600);
        before_listing = mode_moves;
    };
    const Case cases[] = {
        {"the ACL is removed and the mode narrowed as the save reads the ACL", true,
         [&] { before_value_read = [&] { set_acl(false); }; }, "", 0600, ""},
        {"an ACL is set as the save lists the attributes", false, [&] { before_listing = [&] { set_acl(true); }; }, "",
         0660, group_shut},
        {"the ACL comes and goes at every listing", true, [&] { before_listing = flip; }, unsettled, 0, ""},
        {"the change time moves at the first read, the mode at every later one", false,
         [&] {
             listings = 0;
             before_listing = mode_moves;
         },
         "", 0600, ""},
        {"the ACL reads once with bits unlike the mode", true, [&] { read_as_other_moment(1); }, "", 0660, group_shut},
        // The mask lets the group class read only, where the mode's group bits let it write too:
        // both keep read only, so user 1204, whom the ACL gives rw- under that mask, still cannot
        // write.
        {"the ACL never gives the mode", true, [&] { read_as_other_moment(1000); }, "", 0640,
         user_rw_acl(1204, 0, 4, 0)},
        // The ACL lets others read, which the mode does not: nobody else may read the saved file.
        {"the ACL never gives the mode, and lets others read", true,
         [&] {
             acl_reads = 0;
             acl_as_read = [&](const std::string&) { return user_rw_acl(1204, 0, 4, 4); };
         },
         "", 0640, user_rw_acl(1204, 0, 4, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all("o", ec);
        put(name, "old");
        ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
        if (c.acl && !set_acl(true)) GTEST_SKIP() << "this file system keeps no ACLs: " << std::strerror(errno);
        acl_now = c.acl;
        c.arm();
        const std::string got = logged([&] { file::file(name, "new"); });
        before_listing = nullptr;
        before_value_read = nullptr;
        acl_as_read = nullptr;
        EXPECT_EQ(got, c.log.empty() ? "  . Successfully wrote '" + name + "'.\n" : c.log);
        EXPECT_EQ(test::read_file(name), c.log.empty() ? "new" : "old");
        if (c.log.empty()) {
            EXPECT_EQ(mode_of(name), c.mode);
            EXPECT_EQ(attr(name, "system.posix_acl_access"), acl_of(c.want_acl));
        }
        EXPECT_EQ(leftovers("o"), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, ALookAgainStartsFromTheNameAsGiven) {
    // save.txt is a link to t1.txt. While the game saves, the link is pointed at t2.txt and t1.txt
    // removed: the save looks again from save.txt, as a save begun then would, and writes t2.txt;
    // t1.txt is not made again.
    fs::create_directory("g");
    put("g/t1.txt", "old 1");
    put("g/t2.txt", "old 2");
    ASSERT_EQ(::symlink("t1.txt", "g/save.txt"), 0);
    bool moved = false;
    const at_seam seam([&] {
        moved = ::symlink("t2.txt", "g/next") == 0 && ::rename("g/next", "g/save.txt") == 0 && ::unlink("g/t1.txt") == 0;
    });
    EXPECT_EQ(logged([] { file::file("g/save.txt", "new"); }), "  . Successfully wrote 'g/save.txt'.\n");
    EXPECT_TRUE(moved);
    EXPECT_EQ(test::read_file("g/t2.txt"), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status("g/t1.txt")));
    EXPECT_TRUE(fs::is_symlink("g/save.txt"));
    EXPECT_EQ(leftovers("g"), std::vector<std::string>{});
}

// A process that holds leases on files, from hold_leases. It is killed and reaped with this object
// unless it has been reaped already, so that a check that ends a test early leaves no process
// behind holding leases.
class lease_holder {
   public:
    lease_holder() = default;
    lease_holder(const lease_holder&) = delete;
    lease_holder& operator=(const lease_holder&) = delete;
    lease_holder(lease_holder&& o) noexcept
        : pid_(std::exchange(o.pid_, -1)),
          news_(std::exchange(o.news_, -1)),
          holds_(std::exchange(o.holds_, false)),
          trouble_(std::move(o.trouble_)) {}
    lease_holder& operator=(lease_holder&& o) noexcept {
        if (this != &o) {
            end();
            pid_ = std::exchange(o.pid_, -1);
            news_ = std::exchange(o.news_, -1);
            holds_ = std::exchange(o.holds_, false);
            trouble_ = std::move(o.trouble_);
        }
        return *this;
    }
    ~lease_holder() { end(); }

    // It runs and holds all its leases.
    bool holds() const { return holds_; }
    // Why no holder could be started or it gave no answer, or empty. A file system that takes no
    // leases is no trouble: the holder answers so, and holds nothing.
    const std::string& trouble() const { return trouble_; }
    // Waits for the holder to end by itself: its status, as wait_status gives it.
    int wait() {
        const int status = pid_ > 0 ? wait_status(pid_) : -1;
        if (status != -1) {
            pid_ = -1;
            holds_ = false;
        }
        return status;
    }
    // Waits for the holder's next word, which it says when it is asked to let go (asked) and when
    // it has let go (let_go): whether it is `word`. Also in a child process forked meanwhile.
    static constexpr char asked = 'b', let_go = 'g';
    bool says(char word) const {
        char got = 0;
        ssize_t n;
        while ((n = ::read(news_, &got, 1)) < 0 && errno == EINTR) {
        }
        return n == 1 && got == word;
    }
    // Ends the holder now, unless it has ended and been reaped already.
    void end() {
        if (news_ >= 0) ::close(std::exchange(news_, -1));
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        wait_status(pid_);
        pid_ = -1;
        holds_ = false;
    }

   private:
    friend lease_holder hold_leases(const std::vector<std::string>& files, bool lets_go, int type);
    pid_t pid_ = -1;
    int news_ = -1;  // what the holder says, after its first answer
    bool holds_ = false;
    std::string trouble_;
};

// Starts a process that holds a lease of `type` (a write lease unless F_RDLCK) on each of `files`,
// as Samba or an NFS server may. Where this file system refuses a lease, the process ends at once
// and holds() is false; where none could be started, or it could not open the files or ended
// without answering, trouble() says why. At the first break it says so; with `lets_go` it then lets
// go of them, says so and ends with 0; else it never lets go, as a stuck server would.
lease_holder hold_leases(const std::vector<std::string>& files, bool lets_go = false, int type = F_WRLCK) {
    lease_holder holder;
    int ready[2];
    if (::pipe(ready) != 0) {
        holder.trouble_ = std::string("no pipe to the lease holder: ") + std::strerror(errno);
        return holder;
    }
    std::fflush(stdout);
    holder.pid_ = fork();
    if (holder.pid_ < 0) {
        holder.trouble_ = std::string("the lease holder could not be started: ") + std::strerror(errno);
        ::close(ready[0]);
        ::close(ready[1]);
        return holder;
    }
    if (holder.pid_ == 0) {
        // The breaks come as SIGIO, taken here by sigwait.
        sigset_t io;
        sigemptyset(&io);
        sigaddset(&io, SIGIO);
        sigprocmask(SIG_BLOCK, &io, nullptr);
        // Its answer: 'y' it holds them all, 'n' a lease was refused, 'o' a file could not be opened.
        char held = 'y';
        std::vector<int> fds;
        for (const std::string& f : files) {
            fds.push_back(::open(f.c_str(), O_RDONLY));
            if (fds.back() < 0) {
                held = 'o';
            } else if (::fcntl(fds.back(), F_SETLEASE, type) != 0) {
                held = 'n';
            }
            if (held != 'y') break;
        }
        if (::write(ready[1], &held, 1) != 1 || held != 'y') _exit(1);
        int sig = 0;
        sigwait(&io, &sig);
        if (::write(ready[1], &lease_holder::asked, 1) != 1) _exit(3);
        if (lets_go) {
            for (const int fd : fds)
                if (::fcntl(fd, F_SETLEASE, F_UNLCK) != 0) _exit(2);
            _exit(::write(ready[1], &lease_holder::let_go, 1) == 1 ? 0 : 3);
        }
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    ssize_t n;
    while ((n = ::read(ready[0], &held, 1)) < 0 && errno == EINTR) {
    }
    holder.news_ = ready[0];
    if (n < 0) {
        holder.trouble_ = std::string("no answer from the lease holder: ") + std::strerror(errno);
    } else if (n == 0) {
        holder.trouble_ = "the lease holder ended without answering, with status " + std::to_string(holder.wait());
    } else if (held == 'o') {
        holder.trouble_ = "the lease holder could not open the files";
    }
    holder.holds_ = n == 1 && held == 'y';
    if (!holder.holds_) holder.end();
    return holder;
}

TEST_F(WholeWrite, ALeaseOnTheFileIsWaitedOutAndAfterTheBoundRefused) {
    // Another program holds a write lease on the file, as Samba or an NFS server may. The save's
    // open asks it to let go, as a plain write's would, and waits: for a holder that lets go, until
    // it has; for one that never does, 10 seconds by the clock, and then the save is refused and the
    // file stays.
    for (const bool lets_go : {true, false}) {
        SCOPED_TRACE(lets_go ? "the holder lets go" : "the holder keeps its lease");
        put("leased.txt", "old");
        lease_holder holder = hold_leases({"leased.txt"}, lets_go);
        ASSERT_EQ(holder.trouble(), "");
        if (!holder.holds()) GTEST_SKIP() << "this file system takes no leases";
        int pauses = 0, holder_status = -1;
        std::string got;
        {
            io_faults::scope wait(io_faults::mode::hook_for_pauses, [&] {
                // The holder has been asked by then; it lets go and ends.
                if (pauses++ == 0 && lets_go) holder_status = holder.wait();
            });
            got = logged([] { file::file("leased.txt", "new"); });
        }
        holder.end();
        EXPECT_GT(pauses, 0);
        if (lets_go) {
            EXPECT_EQ(holder_status, 0);
            EXPECT_EQ(got, "  . Successfully wrote 'leased.txt'.\n");
            EXPECT_EQ(test::read_file("leased.txt"), "new");
        } else {
            EXPECT_EQ(got, "ERR Could not write file 'leased.txt': another program holds a lease on it and did not "
                           "let go of it while the save waited, 10 seconds in all.\n");
            EXPECT_EQ(test::read_file("leased.txt"), "old");
        }
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, AReadLeaseIsBrokenOnlyWhereTheGameMayWriteButNotReadTheFile) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other users need root";
    // Another program holds a read lease on another user's file, in a folder that the player
    // ("nobody") may write. Where the player may read the file, the save opens it only to read it,
    // and replaces it without breaking the lease. Where the player may write it but not read it,
    // the save opens it for writing, which asks the holder to let go: the save waits for it as for
    // a write lease, and one that never lets go has the save refused once it may wait no more.
    constexpr uid_t player = 65534, other = 1234;
    struct Case {
        const char* what;
        mode_t mode;
        bool lets_go;
        std::string log;
    };
    const std::string saved = "  . Successfully wrote 'q/save.txt'.\n";
    const Case cases[] = {
        {"a file the player may read and write", 0606, false, saved},
        {"a file the player may only write, the holder lets go", 0602, true, saved},
        {"a file the player may only write, the holder keeps its lease", 0602, false,
         "ERR Could not write file 'q/save.txt': another program holds a lease on it and did not let go of it while "
         "the save waited, 10 seconds in all.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all("q", ec);
        fs::create_directory("q");
        ASSERT_EQ(::chmod("q", 0777), 0);
        put("q/save.txt", "other's");
        ASSERT_EQ(::chown("q/save.txt", other, other), 0);
        ASSERT_EQ(::chmod("q/save.txt", c.mode), 0);
        lease_holder holder = hold_leases({"q/save.txt"}, c.lets_go, F_RDLCK);
        ASSERT_EQ(holder.trouble(), "");
        if (!holder.holds()) GTEST_SKIP() << "this file system takes no leases";
        const bool breaks = (c.mode & S_IROTH) == 0;
        const int status = run_as(player, [&] {
            int pauses = 0;
            std::string got;
            {
                const io_faults::scope wait(io_faults::mode::hook_for_pauses, [&] {
                    // The holder has been asked by then; wait until it has let go.
                    if (pauses++ == 0 && c.lets_go &&
                        !(holder.says(lease_holder::asked) && holder.says(lease_holder::let_go)))
                        _exit(3);
                });
                got = logged([] { file::file("q/save.txt", "new"); });
            }
            if ((pauses > 0) != breaks) return 2;
            if (got != c.log) {
                std::fprintf(stderr, "logged: %s", got.c_str());
                return 1;
            }
            return 0;
        });
        EXPECT_EQ(status, 0) << "1: another log line, 2: the save waited, or did not, 3: the holder did not let go";
        if (breaks && !c.lets_go) {
            EXPECT_TRUE(holder.says(lease_holder::asked)) << "the holder was not asked";
        }
        if (c.lets_go) {
            EXPECT_EQ(holder.wait(), 0);
        }
        holder.end();
        EXPECT_EQ(test::read_file("q/save.txt"), c.log == saved ? "new" : "other's");
        EXPECT_EQ(leftovers("q"), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, AllTheWaitsOfOneSaveEndByOneDeadline) {
    // One save meets each kind of wait in turn, by the test clock: for its first 3 seconds the name
    // is taken away at every open of it, so the save looks again; then the name holds a file on
    // which another program holds a lease that it never lets go; at 6 seconds that program ends,
    // and sixteen live writes hold the temporary names. All the save's waits end together 10
    // seconds after its first pause, and it says what it waited for then. A pause that a signal
    // cuts short goes on for its rest, so the save makes the same tries as without signals; the
    // time of its steps counts, so they do not make the waits end later.
    struct Case {
        const char* what;
        bool cut;
        long step_ms;  // what each open of the file takes
    };
    const Case cases[] = {
        {"pauses as asked", false, 0},
        {"every other pause cut short by a signal", true, 0},
        {"every open of the file taking 40 ms", false, 40},
    };
    constexpr long leased_from = 3000, slots_from = 6000;
    int uncut_opens = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("save.dat", "old");
        const std::vector<std::string> slots = temp_names("save.dat");
        ASSERT_EQ(slots.size(), file::tmp_slots);
        lease_holder holder = hold_leases({"save.dat"});
        ASSERT_EQ(holder.trouble(), "");
        if (!holder.holds()) GTEST_SKIP() << "this file system takes no leases";
        std::vector<int> held;
        int opens = 0, changes = 0, look_pauses = 0, lease_pauses = 0, slot_pauses = 0;
        long first_pause = -1, waited = 0;
        bool away = false;
        std::string got;
        {
            const io_faults::scope around("save.dat", [&](io_faults::call k, bool before) {
                const long now = io_faults::clock_ms();
                if (k == io_faults::call::pause) {
                    if (first_pause < 0) first_pause = now;
                    ++(!held.empty() ? slot_pauses : now >= leased_from ? lease_pauses : look_pauses);
                } else if (k == io_faults::call::open_read && before) {
                    // The changes come between the save's pauses, never in the middle of one.
                    ++opens;
                    io_faults::advance_ms(c.step_ms);
                    if (held.empty() && now >= slots_from) {
                        holder.end();
                        for (const std::string& slot : slots) {
                            held.push_back(::open(slot.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
                            if (held.back() >= 0) ::flock(held.back(), LOCK_EX);
                        }
                    }
                    if (now < leased_from) {
                        away = ::rename("save.dat", "away") == 0;
                        changes += away;
                    }
                } else if (k == io_faults::call::open_read && away) {
                    away = ::rename("away", "save.dat") != 0;
                }
            });
            io_faults::cut_pauses(c.cut);
            got = logged([] { file::file("save.dat", "new"); });
            waited = io_faults::clock_ms() - first_pause;
        }
        for (const int fd : held) ::close(fd);
        for (const std::string& slot : slots) ::unlink(slot.c_str());
        EXPECT_EQ(got, "ERR Could not create file 'save.dat': other saves of this file held all 16 of its temporary "
                       "names while the save waited, 10 seconds in all.\n");
        EXPECT_EQ(waited, file::wait_ms);
        EXPECT_GT(changes, static_cast<int>(file::looks_at_once));
        EXPECT_GT(look_pauses, 0);
        EXPECT_GT(lease_pauses, 0);
        EXPECT_GT(slot_pauses, 0);
        EXPECT_EQ(test::read_file("save.dat"), "old");
        if (c.step_ms == 0 && !c.cut) uncut_opens = opens;
        if (c.cut) {
            EXPECT_EQ(opens, uncut_opens) << "a pause cut short did not go on";
        }
    }
}

TEST_F(WholeWrite, ALeasedFileTheSaveWouldRefuseIsRefusedWithoutWaiting) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other users need root";
    // Another user's file under the save name, on which a lease is held that is never let go. The
    // player ("nobody") could not replace it anyway: the save says so at once, without waiting for
    // the lease.
    constexpr uid_t player = 65534, other = 1234;
    struct Case {
        const char* what;
        mode_t folder_mode, file_mode;
        std::string log;
    };
    const Case cases[] = {
        {"in a sticky folder", 01777, 0666,
         "ERR Could not create file 'l/save.txt': it belongs to another user, and in this folder only its owner may "
         "replace it.\n"},
        {"a file the player may not write", 0777, 0644, "ERR Could not create file 'l/save.txt': Permission denied.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all("l", ec);
        fs::create_directory("l");
        ASSERT_EQ(::chmod("l", c.folder_mode), 0);
        put("l/save.txt", "other's");
        ASSERT_EQ(::chown("l/save.txt", other, other), 0);
        ASSERT_EQ(::chmod("l/save.txt", c.file_mode), 0);
        lease_holder holder = hold_leases({"l/save.txt"});
        ASSERT_EQ(holder.trouble(), "");
        if (!holder.holds()) GTEST_SKIP() << "this file system takes no leases";
        const int status = run_as(player, [&] {
            int pauses = 0;
            std::string got;
            {
                const io_faults::scope wait(io_faults::mode::hook_for_pauses, [&] { ++pauses; });
                got = logged([] { file::file("l/save.txt", "new"); });
            }
            if (pauses != 0) return 2;
            if (got != c.log) {
                std::fprintf(stderr, "logged: %s", got.c_str());
                return 1;
            }
            return 0;
        });
        EXPECT_EQ(status, 0) << "1: another log line, 2: the save waited";
        holder.end();
        EXPECT_EQ(test::read_file("l/save.txt"), "other's");
        EXPECT_EQ(leftovers("l"), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, ALeasedFileRemovedAsTheSaveChecksItIsLookedAtAgain) {
    // The save meets a lease on the file and checks by name that it may write it; right then the
    // file is renamed away. The save looks again, as a save begun then would, and makes a new file.
    put("save.txt", "old");
    lease_holder holder = hold_leases({"save.txt"});
    ASSERT_EQ(holder.trouble(), "");
    if (!holder.holds()) GTEST_SKIP() << "this file system takes no leases";
    bool moved = false;
    std::string got;
    {
        const io_faults::scope around("save.txt", [&](io_faults::call c, bool before) {
            if (c == io_faults::call::access && before && !moved) moved = ::rename("save.txt", "away") == 0;
        });
        got = logged([] { file::file("save.txt", "new"); });
    }
    holder.end();
    EXPECT_TRUE(moved);
    EXPECT_EQ(got, "  . Successfully wrote 'save.txt'.\n");
    EXPECT_EQ(test::read_file("save.txt"), "new");
    EXPECT_EQ(test::read_file("away"), "old");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(WholeWrite, LeasedFilesPutUnderTheNameAtEachBreakShareOneBound) {
    // save.txt is a link to a leased file whose holder never lets go. Each time the save has waited
    // a while for it, the link is pointed at a fresh leased file and the old one removed, so the save
    // looks again and meets a new lease: its waits, over all its tries, stay within one bound.
    constexpr int files = 3, pauses_per_file = 400;  // 400 pauses reach about 6.4 s of the 10
    fs::create_directory("d");
    std::vector<std::string> leased;
    for (int i = 0; i < files; ++i) {
        leased.push_back("d/l" + std::to_string(i));
        put(leased.back(), "old");
    }
    ASSERT_EQ(::symlink("l0", "d/save.txt"), 0);
    lease_holder holder = hold_leases(leased);
    ASSERT_EQ(holder.trouble(), "");
    if (!holder.holds()) GTEST_SKIP() << "this file system takes no leases";
    int pauses = 0, planted = 0;
    long paused = 0;
    std::string got;
    {
        const io_faults::scope wait(io_faults::mode::hook_for_pauses, [&] {
            if (++pauses % pauses_per_file != 0 || planted + 1 == files) return;
            const std::string next = fs::path(leased[static_cast<std::size_t>(++planted)]).filename();
            if (::symlink(next.c_str(), "d/next") == 0 && ::rename("d/next", "d/save.txt") == 0)
                ::unlink(leased[static_cast<std::size_t>(planted - 1)].c_str());
        });
        got = logged([] { file::file("d/save.txt", "new"); });
        paused = io_faults::paused_ms();
    }
    holder.end();
    EXPECT_EQ(got, "ERR Could not write file 'd/save.txt': another program holds a lease on it and did not let go of "
                   "it while the save waited, 10 seconds in all.\n");
    EXPECT_GE(planted, 1) << "the save never met a second leased file";
    EXPECT_EQ(paused, file::wait_ms);
    EXPECT_EQ(test::read_file(leased[static_cast<std::size_t>(planted)]), "old");
    EXPECT_EQ(leftovers("d"), std::vector<std::string>{});
}

TEST_F(WholeWrite, AnAttributeRemovedWhileTheSaveReadsThemWasNotThere) {
    // The file's owner removes its ACL between the save's listing of its attributes and its reading
    // of them: the file has none then, so the saved file has none either, with the file's mode.
    const std::string rw_1203 = user_rw_acl(1203, 0, 6, 0);
    const std::string name = "save.txt";
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "/proc hidden" : "with /proc");
        if (hidden && geteuid() != 0) continue;
        put(name, "old");
        ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
        if (::setxattr(name.c_str(), "system.posix_acl_access", rw_1203.data(), rw_1203.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no ACLs: " << std::strerror(errno);
        const int status = run_as(0, [&] {
            if (hidden && !hide_proc()) return 77;
            bool removed = false;
            before_value_read = [&] { removed = ::removexattr(name.c_str(), "system.posix_acl_access") == 0; };
            const std::string got = logged([&] { file::file(name, "new"); });
            if (!removed) return 2;
            if (got != "  . Successfully wrote '" + name + "'.\n") {
                std::fprintf(stderr, "logged: %s", got.c_str());
                return 1;
            }
            return 0;
        });
        if (status == 77) GTEST_SKIP() << "no mount namespace with /proc hidden could be made";
        ASSERT_EQ(status, 0) << "1: another log line, 2: the ACL was not read";
        EXPECT_EQ(test::read_file(name), "new");
        EXPECT_EQ(attr(name, "system.posix_acl_access"), std::nullopt);
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, NamesThatAnotherUserHoldsAreNotWaitedFor) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other users need root";
    // A shared sticky folder, as /tmp is. The player ("nobody") saves its s.dat there; a third
    // user has put things under all 16 of its temporary names: files the player may open and
    // lock but not remove, files it may not even open, and a link.
    constexpr uid_t player = 65534, third = 1234;
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 01777), 0);
    const std::string name = "shared/s.dat";
    put(name, "old");
    ASSERT_EQ(::chown(name.c_str(), player, player), 0);
    const std::string made = make_leftover(name);
    ASSERT_NE(made, "");
    const std::string stem = "shared/" + made.substr(0, made.size() - 1);
    fs::remove("shared/" + made);
    std::vector<std::string> slots;
    for (const char slot : std::string("0123456789abcdef")) {
        slots.push_back(stem + slot);
        const std::string& n = slots.back();
        if (slot == 'f') {
            ASSERT_EQ(::symlink("s.dat", n.c_str()), 0);
            ASSERT_EQ(::lchown(n.c_str(), third, third), 0);
        } else {
            put(n, "");
            ASSERT_EQ(::chown(n.c_str(), third, third), 0);
            ASSERT_EQ(::chmod(n.c_str(), slot % 2 ? 0644 : 0600), 0);
        }
    }
    // The player's save, with its pauses counted; `live` is a descriptor holding a lock, which
    // the child inherits. At its first pause the child closes its copy and waits until the test
    // has closed its own, so the lock is gone before the next round, however the two are run.
    const auto save = [&](int live) {
        int closed[2];
        if (::pipe2(closed, O_CLOEXEC) != 0) return pid_t(-1);
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(closed[1]);
            if (setgroups(0, nullptr) != 0 || setgid(player) != 0 || setuid(player) != 0) _exit(100);
            int pauses = 0;
            io_faults::scope wait(io_faults::mode::hook_for_pauses, [&] {
                if (pauses++ != 0 || live < 0) return;
                ::close(live);
                char c;
                while (::read(closed[0], &c, 1) < 0 && errno == EINTR) {
                }
            });
            // Its log goes to the test's capture of standard output, which it inherits.
            file::file(name, "new");
            std::fflush(stdout);
            _exit(std::min(pauses, 99));
        }
        ::close(closed[0]);
        if (live >= 0) ::close(live);
        // The child reads the end of the pipe once the test's copies are all closed.
        ::close(closed[1]);
        return pid;
    };

    // Nothing to wait for: the save fails at once and names what holds the names.
    testing::internal::CaptureStdout();
    const int pauses = wait_status(save(-1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERR Could not create file '" + name +
                  "': files of another user that this save may not remove, and entries that are not regular "
                  "files, hold all 16 of its temporary names.\n");
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(test::read_file(name), "old");
    for (const std::string& n : slots) EXPECT_TRUE(fs::exists(fs::symlink_status(n))) << n;

    // One of them is the player's own live save instead: the writer waits for that one alone.
    fs::remove(slots[10]);
    const int live = ::open(slots[10].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::fchown(live, player, player), 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(wait_status(save(live)), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  . Successfully wrote '" + name + "'.\n");
    EXPECT_EQ(test::read_file(name), "new");
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(fs::exists(fs::symlink_status(slots[i])), i != 10) << slots[i];
}

TEST_F(WholeWrite, NamesHeldByFilesTheSaveCannotCheckAreWaitedForAndNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "files of other users need root";
    // A folder that everyone may write, without the sticky bit. A third user's files under the
    // player's temporary names, which the player may not open (0600) and so cannot tell from that
    // user's live saves: the save waits for them, and when they stay, says what held the names.
    // In the second case one name is held by the player's own live save, which never ends.
    constexpr uid_t player = 65534, third = 1234;
    struct Case {
        const char* what;
        bool own_live;
        std::string held;  // what the report says held the names
    };
    const Case cases[] = {
        {"all 16 of them", false, "files of another user that this save cannot check"},
        {"15 of them and a live save", true,
         "other saves of this file and files of another user that this save cannot check"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder("u");
        folder += std::to_string(n++);
        const std::string name = folder + "/s.dat";
        put(name, "old");
        const std::vector<std::string> slots = temp_names(name);
        ASSERT_EQ(slots.size(), 16u);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        ASSERT_EQ(::chown(name.c_str(), player, player), 0);
        int live = -1;
        for (int i = 0; i < 16; ++i) {
            const char* const slot = slots[i].c_str();
            put(slot, "");
            if (c.own_live && i == 10) {
                ASSERT_EQ(::chown(slot, player, player), 0);
                live = ::open(slot, O_RDONLY | O_CLOEXEC);
                ASSERT_GE(live, 0);
                ASSERT_EQ(::flock(live, LOCK_EX), 0);
            } else {
                ASSERT_EQ(::chown(slot, third, third), 0);
                ASSERT_EQ(::chmod(slot, 0600), 0);
            }
        }
        const std::string want = "ERR Could not create file '" + name + "': " + c.held +
                                 " held all 16 of its temporary names while the save waited, 10 seconds in all.\n";
        const int status = run_as(player, [&] {
            int pauses = 0;
            std::string got;
            {
                io_faults::scope wait(io_faults::mode::hook_for_pauses, [&] { ++pauses; });
                got = logged([&] { file::file(name, "new"); });
            }
            if (got != want) {
                std::fprintf(stderr, "logged: %s", got.c_str());
                return 1;
            }
            return pauses > 0 ? 0 : 2;
        });
        EXPECT_EQ(status, 0) << "1: another log line, 2: no wait";
        if (live >= 0) ::close(live);
        EXPECT_EQ(test::read_file(name), "old");
        for (const std::string& slot : slots) EXPECT_TRUE(fs::exists(slot)) << slot;
    }
}

TEST_F(WholeWrite, EntriesThatAreNotFilesUnderTheNamesAreNotWaitedForNorRemoved) {
    // No save makes a link, a folder or a pipe under a temporary name, whoever's it is: the save
    // fails at once, says what holds the names, and leaves them.
    const bool root = geteuid() == 0;
    constexpr uid_t third = 1234, keeper = 4321;
    struct Case {
        const char* what;
        const char* kinds;  // per slot: l a link, d a folder, p a pipe
        bool others;        // in a sticky folder of `keeper`, all of them `third`'s (root saves)
    };
    const Case cases[] = {
        {"the saver's own links", "llllllllllllllll", false},
        {"the saver's own links, folders and pipes", "ldpldpldpldpldpl", false},
        {"another user's links in a sticky folder, which root may remove", "llllllllllllllll", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.others && !root) continue;
        std::string folder("f");
        folder += std::to_string(n++);
        const std::string name = folder + "/s.dat";
        put(name, "old");
        const std::vector<std::string> slots = temp_names(name);
        ASSERT_EQ(slots.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            const char* const slot = slots[i].c_str();
            switch (c.kinds[i]) {
                case 'l': ASSERT_EQ(::symlink("s.dat", slot), 0); break;
                case 'd': ASSERT_EQ(::mkdir(slot, 0755), 0); break;
                default: ASSERT_EQ(::mkfifo(slot, 0644), 0); break;
            }
            if (c.others) {
                ASSERT_EQ(::lchown(slot, third, third), 0);
            }
        }
        if (c.others) {
            ASSERT_EQ(::chown(folder.c_str(), keeper, keeper), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
        }
        int pauses = 0;
        {
            io_faults::scope wait(io_faults::mode::hook_for_pauses, [&] { ++pauses; });
            EXPECT_EQ(logged([&] { file::file(name, "new"); }),
                      "ERR Could not create file '" + name +
                          "': entries that are not regular files (links, folders, pipes or devices) hold all 16 of its "
                          "temporary names, and a save never removes those.\n");
        }
        EXPECT_EQ(pauses, 0);
        EXPECT_EQ(test::read_file(name), "old");
        for (const std::string& slot : slots) EXPECT_TRUE(fs::exists(fs::symlink_status(slot))) << slot;
    }
}

TEST_F(WholeWrite, APipeIsWrittenInPlaceAndWithoutAReaderFailsAtOnce) {
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    EXPECT_EQ(logged([] { file::file("pipe", "lost"); }), "ERR Could not create file 'pipe': No such device or address.\n");
    // With a reader, all of a content larger than the pipe holds at once goes through.
    const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    std::string got;
    std::thread read_all([&] {
        // Until the writer comes, the pipe reads as ended.
        char buf[65536];
        for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) != 0 || got.empty();) {
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            if (n == 0) usleep(1000);
        }
    });
    const std::string big = save_content(2);
    EXPECT_EQ(logged([&] { file::file("pipe", big); }), "  . Successfully wrote 'pipe'.\n");
    read_all.join();
    ::close(reader);
    EXPECT_TRUE(got == big) << got.size() << " bytes read";
    EXPECT_EQ(fs::status("pipe").type(), fs::file_type::fifo);
}

TEST_F(WholeWrite, LinksAreFollowedFromTheirOwnFolderUpToTheLimitAndStayLinks) {
    // A chain of n links ln -> ... -> l1 -> end.dat.
    // (Appended, not joined with +, which GCC 12 -O3 takes for an overlapping copy.)
    const auto link = [](int i) {
        std::string name("l");
        name += std::to_string(i);
        return name;
    };
    const auto chain = [&](int n) {
        put("end.dat", "old");
        for (int i = 1; i <= n; ++i) fs::create_symlink(i == 1 ? std::string("end.dat") : link(i - 1), link(i));
        return link(n);
    };
    struct Case {
        const char* what;
        std::function<std::string()> make;  // makes the links; the name to write
        std::string log;                    // the line after "Could not create file '<name>': ", or empty
        std::string written;                // the file the content goes to
    };
    const Case cases[] = {
        {"two links", [&] { return chain(2); }, "", "end.dat"},
        {"the longest chain", [&] { return chain(40); }, "", "end.dat"},
        {"one link too many", [&] { return chain(41); }, "Too many levels of symbolic links.", ""},
        {"a loop", [] {
             fs::create_symlink("b", "a");
             fs::create_symlink("a", "b");
             return std::string("a");
         }, "Too many levels of symbolic links.", ""},
        {"a relative link in a sub-folder", [] {
             put("end.dat", "old");
             put("sub/end.dat", "old");
             put("sub/deeper/end.dat", "old");
             fs::create_symlink("end.dat", "sub/l");
             fs::create_symlink("../l", "sub/deeper/l");
             return std::string("sub/deeper/l");
         }, "", "sub/end.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        const std::string name = c.make();
        std::vector<fs::path> links;
        for (const auto& e : fs::recursive_directory_iterator("."))
            if (e.is_symlink()) links.push_back(e.path());
        const std::string want = c.log.empty() ? "  . Successfully wrote '" + name + "'.\n"
                                               : "ERR Could not create file '" + name + "': " + c.log + "\n";
        EXPECT_EQ(logged([&] { file::file(name, "new"); }), want);
        for (const fs::path& l : links) EXPECT_TRUE(fs::is_symlink(l)) << l;
        for (const auto& e : fs::recursive_directory_iterator(".")) {
            if (!e.is_symlink() && e.is_regular_file()) {
                EXPECT_EQ(test::read_file(e.path()), e.path() == fs::path("./" + c.written) ? "new" : "old") << e.path();
            }
        }
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, InASharedStickyFolderOnlyLinksAndPipesOfTheUserOrTheFoldersOwnerAreUsed) {
    if (geteuid() != 0) GTEST_SKIP() << "links and pipes of other users need root";
    // An entry game.sav in a folder of `keeper`, as another user could leave one in /tmp for a game
    // that saves there: a link leading to a file that the saver may write, or a named pipe with a
    // reader. In a chain, game.sav is the saver's own link to next.lnk beside it, which is that link
    // or pipe.
    constexpr uid_t root = 0, player = 65534, keeper = 4321, third = 1234;
    struct Case {
        const char* what;
        uid_t saver;
        mode_t folder_mode;
        uid_t owner;  // of the link that leads to the file, or of the pipe
        bool pipe;
        bool chained;
        bool used;
    };
    const Case cases[] = {
        {"a third user's link, saved by the player", player, 01777, third, false, false, false},
        {"a third user's link, saved by root", root, 01777, third, false, false, false},
        {"the player's own link to a third user's link", player, 01777, third, false, true, false},
        {"the player's own link", player, 01777, player, false, false, true},
        {"root's own link", root, 01777, root, false, false, true},
        {"the folder owner's link", player, 01777, keeper, false, false, true},
        {"a third user's link in a sticky folder only its owner may write", player, 01755, third, false, false, true},
        {"a third user's link in a folder that is not sticky", player, 0777, third, false, false, true},
        {"a third user's pipe, saved by the player", player, 01777, third, true, false, false},
        {"a third user's pipe, saved by root", root, 01777, third, true, false, false},
        {"the player's own link to a third user's pipe", player, 01777, third, true, true, false},
        {"the player's own pipe", player, 01777, player, true, false, true},
        {"the folder owner's pipe", player, 01777, keeper, true, false, true},
        {"a third user's pipe in a folder that is not sticky", player, 0777, third, true, false, true},
    };
    fs::create_directory("home");
    ASSERT_EQ(::chmod("home", 0777), 0);
    const std::string target = (dir_ / "home/profile").string();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder("s");
        folder += std::to_string(n++);
        const std::string name = folder + "/game.sav";
        const std::string last = c.chained ? folder + "/next.lnk" : name;
        fs::remove(target);
        put(target, "player's");
        ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
        fs::create_directory(folder);
        if (c.pipe) {
            ASSERT_EQ(::mkfifo(last.c_str(), 0666), 0);
            ASSERT_EQ(::chmod(last.c_str(), 0666), 0);
        } else {
            ASSERT_EQ(::symlink(target.c_str(), last.c_str()), 0);
        }
        ASSERT_EQ(::lchown(last.c_str(), c.owner, c.owner), 0);
        const int reader = c.pipe ? ::open(last.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        if (c.chained) {
            ASSERT_EQ(::symlink("next.lnk", name.c_str()), 0);
            ASSERT_EQ(::lchown(name.c_str(), c.saver, c.saver), 0);
        }
        ASSERT_EQ(::chown(folder.c_str(), keeper, keeper), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
        // The refused entry is named as the game named it, or by its path when a link led to it.
        const std::string refused = c.chained ? (dir_ / last).string() : name;
        const std::string want = c.used  ? "  . Successfully wrote '" + name + "'.\n"
                                 : c.pipe ? "ERR Could not create file '" + name + "': the named pipe or device '" +
                                                refused +
                                                "' belongs to another user in a shared sticky folder, so the save "
                                                "did not write to it.\n"
                                          : "ERR Could not create file '" + name + "': the link '" + refused +
                                                "' belongs to another user in a shared sticky folder, so the save "
                                                "did not follow it.\n";
        const int status = run_as(c.saver, [&] {
            const std::string got = logged([&] { file::file(name, "save"); });
            if (got == want) return 0;
            std::fprintf(stderr, "logged: %s", got.c_str());
            return 1;
        });
        EXPECT_EQ(status, 0) << "1: another log line";
        EXPECT_EQ(test::read_file(target), c.used && !c.pipe ? "save" : "player's");
        if (c.pipe) {
            char piped[8] = {};
            const ssize_t got = ::read(reader, piped, sizeof piped);
            ::close(reader);
            EXPECT_EQ(got > 0 ? std::string(piped, static_cast<std::size_t>(got)) : "", c.used ? "save" : "");
            EXPECT_EQ(fs::symlink_status(last).type(), fs::file_type::fifo);
        } else {
            EXPECT_EQ(fs::read_symlink(last), fs::path(target));
        }
        EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
        EXPECT_EQ(leftovers("home"), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, ASocketUnderTheNameIsNotWrittenAndAnotherUsersIsNamedAsOne) {
    if (geteuid() != 0) GTEST_SKIP() << "sockets of other users need root";
    // A socket stands under the save name in a sticky folder that everyone may write, as /tmp is.
    // The player's own cannot be written, as a plain write cannot; another user's is refused as
    // its pipes are, and named as the socket it is.
    constexpr uid_t player = 65534, third = 1234;
    struct Case {
        const char* what;
        uid_t owner;
        std::string log;
    };
    const Case cases[] = {
        {"the player's own socket", player, "ERR Could not create file 'k/game.sav': No such device or address.\n"},
        {"a third user's socket", third,
         "ERR Could not create file 'k/game.sav': the socket 'k/game.sav' belongs to another user in a shared sticky "
         "folder, so the save did not write to it.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all("k", ec);
        fs::create_directory("k");
        ASSERT_EQ(::chmod("k", 01777), 0);
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::snprintf(at.sun_path, sizeof at.sun_path, "%s", "k/game.sav");
        ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
        ASSERT_EQ(::lchown("k/game.sav", c.owner, c.owner), 0);
        const int status = run_as(player, [&] {
            const std::string got = logged([] { file::file("k/game.sav", "save"); });
            if (got == c.log) return 0;
            std::fprintf(stderr, "logged: %s", got.c_str());
            return 1;
        });
        ::close(sock);
        EXPECT_EQ(status, 0) << "1: another log line";
        EXPECT_EQ(fs::symlink_status("k/game.sav").type(), fs::file_type::socket);
        EXPECT_EQ(leftovers("k"), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, WhatIsPutUnderThePipesNameAsTheSaveOpensItIsNotWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "pipes of other users need root";
    // In a sticky folder that everyone may write, the saver's own named pipe stands under the save
    // name. Right as the save opens it to write it in place, something else is put there: the save
    // writes only the entry it looked at, so it looks again, as a save begun then would. A regular
    // file is then replaced whole, never written over in place with its old tail left after the new
    // bytes; another user's pipe gets nothing.
    constexpr uid_t other = 1234;
    struct Case {
        const char* what;
        bool pipe;        // another user's pipe with a reader, else a regular file
        std::string log;  // empty: written
    };
    const Case cases[] = {
        {"a regular file", false, ""},
        {"another user's pipe", true,
         "ERR Could not create file 'tmp/game.sav': the named pipe or device 'tmp/game.sav' belongs to another user "
         "in a shared sticky folder, so the save did not write to it.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all("tmp", ec);
        fs::create_directory("tmp");
        ASSERT_EQ(::chmod("tmp", 01777), 0);
        ASSERT_EQ(::mkfifo("tmp/game.sav", 0666), 0);
        const int own_reader = ::open("tmp/game.sav", O_RDONLY | O_NONBLOCK);
        ASSERT_GE(own_reader, 0);
        int reader = -1;
        if (c.pipe) {
            ASSERT_EQ(::mkfifo("tmp/planted", 0666), 0);
            ASSERT_EQ(::chown("tmp/planted", other, other), 0);
            reader = ::open("tmp/planted", O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
        } else {
            put("tmp/planted", "an older and longer content");
        }
        bool swapped = false;
        {
            const io_faults::scope around("game.sav", [&](io_faults::call call, bool before) {
                if (call == io_faults::call::open_write && before && !swapped)
                    swapped = ::rename("tmp/planted", "tmp/game.sav") == 0;
            });
            EXPECT_EQ(logged([] { file::file("tmp/game.sav", "new"); }),
                      c.log.empty() ? "  . Successfully wrote 'tmp/game.sav'.\n" : c.log);
        }
        EXPECT_TRUE(swapped);
        char piped[8] = {};
        EXPECT_LE(::read(own_reader, piped, sizeof piped), 0);
        ::close(own_reader);
        if (c.pipe) {
            EXPECT_LE(::read(reader, piped, sizeof piped), 0);
            ::close(reader);
            EXPECT_EQ(fs::symlink_status("tmp/game.sav").type(), fs::file_type::fifo);
        } else {
            EXPECT_EQ(test::read_file("tmp/game.sav"), "new");
        }
        EXPECT_EQ(leftovers("tmp"), std::vector<std::string>{});
    }
}

TEST_F(WholeWrite, TheCleanUpTakesOnlyLeftoversOfTheFileItWrites) {
    put("save.dat", "old");
    // A left-over turned into a link, a real one, another file's whose name is as long, and names
    // a user gave.
    const std::string linked = make_leftover("save.dat");
    ASSERT_NE(linked, "");
    fs::remove(linked);
    fs::create_symlink("victim.dat", linked);
    put("victim.dat", "victim");
    const std::string own = make_leftover("save.dat");
    const std::string others = make_leftover("sav2.dat");
    ASSERT_TRUE(fs::is_symlink(linked)) << "the clean-up of the second write took the link " << linked;
    ASSERT_NE(own, "");
    ASSERT_NE(others, "");
    // Look-alikes: a user's word after the mark, one character more, a slot outside the writer's
    // digits, its hex digits in upper case.
    std::string upper = own;
    for (std::size_t i = own.find(".bramo-tmp-") + 11; i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    ASSERT_NE(upper, own);
    const std::string users[] = {"save.dat.bramo-tmp-backup", own + "0", own.substr(0, own.size() - 1) + "g", upper};
    for (const std::string& n : users) put(n, "user's");
    EXPECT_EQ(logged([] { file::file("save.dat", "new"); }), "  . Successfully wrote 'save.dat'.\n");
    EXPECT_FALSE(fs::exists(own)) << own;
    EXPECT_TRUE(fs::exists(others)) << others;
    EXPECT_TRUE(fs::is_symlink(linked)) << linked;
    EXPECT_EQ(test::read_file("victim.dat"), "victim");
    for (const std::string& n : users) EXPECT_EQ(test::read_file(n), "user's") << n;
    EXPECT_EQ(test::read_file("save.dat"), "new");

    // A left-over in every one of the 16 slots: all go.
    put("all.dat", "old");
    const std::string one = make_leftover("all.dat");
    ASSERT_NE(one, "");
    for (const char slot : std::string("0123456789abcdef")) put(one.substr(0, one.size() - 1) + slot, "left over");
    EXPECT_EQ(logged([] { file::file("all.dat", "new"); }), "  . Successfully wrote 'all.dat'.\n");
    std::vector<std::string> left = leftovers();
    left.erase(std::remove_if(left.begin(), left.end(), [](const std::string& n) { return n.rfind("all.dat", 0) != 0; }),
               left.end());
    EXPECT_EQ(left, std::vector<std::string>{});
}

TEST_F(WholeWrite, TheCleanUpNeverTakesALiveWritesFile) {
    // A second write of the file runs inside the first one's rename: the first still holds its
    // temporary file locked, so the second's clean-up leaves it, and both succeed.
    put("save.dat", "old");
    {
        io_faults::scope second(io_faults::mode::hook_at_tmp_rename, [] { file::file("save.dat", "second"); });
        EXPECT_EQ(logged([] { file::file("save.dat", "first"); }),
                  "  . Successfully wrote 'save.dat'.\n  . Successfully wrote 'save.dat'.\n");
    }
    EXPECT_EQ(test::read_file("save.dat"), "first");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    // Between the clean-up's lock of a left-over and its removal, another write puts its own
    // locked file under that name: the new file is not the one that was locked, so it stays.
    const std::string left = make_leftover("save.dat");
    ASSERT_NE(left, "");
    int live = -1;
    {
        io_faults::scope swap(io_faults::mode::hook_at_leftover_lock, [&] {
            live = ::open("live.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (live < 0 || ::write(live, "live", 4) != 4 || ::flock(live, LOCK_EX) != 0 ||
                ::rename("live.tmp", left.c_str()) != 0)
                ADD_FAILURE() << "the live file could not be made";
        });
        EXPECT_EQ(logged([] { file::file("save.dat", "new"); }), "  . Successfully wrote 'save.dat'.\n");
    }
    ASSERT_GE(live, 0) << "the clean-up did not lock the left-over";
    EXPECT_EQ(test::read_file(left), "live");
    EXPECT_EQ(test::read_file("save.dat"), "new");
    ::close(live);
}

TEST_F(WholeWrite, TheTemporaryFileIsSyncedBeforeItsRenameAndAFailedCloseKeepsTheOldFile) {
    put("save.dat", "old");
    {
        io_faults::scope record(io_faults::mode::record);
        EXPECT_EQ(logged([] { file::file("save.dat", "new"); }), "  . Successfully wrote 'save.dat'.\n");
    }
    const std::vector<io_faults::event> ev = io_faults::events();
    const auto rename = std::find_if(ev.begin(), ev.end(), [](const io_faults::event& e) { return e.what == 'r'; });
    ASSERT_NE(rename, ev.end());
    EXPECT_TRUE(rename->tmp);
    EXPECT_NE(std::find_if(ev.begin(), rename, [&](const io_faults::event& e) { return e.what == 's' && e.ino == rename->ino; }),
              rename)
        << "the temporary file was not synced before its rename";
    EXPECT_NE(std::find_if(rename, ev.end(), [](const io_faults::event& e) { return e.what == 's' && !e.tmp; }), ev.end())
        << "the folder was not synced after the rename";
    EXPECT_EQ(test::read_file("save.dat"), "new");

    // Some file systems report a failed write only at the close.
    {
        io_faults::scope fail(io_faults::mode::fail_tmp_close);
        EXPECT_EQ(logged([] { file::file("save.dat", "lost"); }), "ERR Could not write file 'save.dat': Input/output error.\n");
    }
    EXPECT_EQ(test::read_file("save.dat"), "new");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace

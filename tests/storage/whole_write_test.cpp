// Whole-file writes: a kill, a full disk or a second writer at any moment leaves the old file or a
// whole new one, never a part of it; names, rights, pipes and links as a plain write takes them;
// the file's mode and the leftovers of interrupted writes.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "storage/fixture.h"
#include "storage/saved.h"
#include "support/full_disk.h"
#include "support/io_faults.h"

namespace fs = std::filesystem;
using namespace bramo;
using test::StorageDir;
namespace io_faults = test::io_faults;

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

TEST_F(WholeWrite, TwoProcessesSavingOneFileEachReplaceItWhole) {
    const std::string first(3000, 'o');
    put("save.dat", first);
    const std::string contents[] = {std::string(65536, 'a'), std::string(100, 'b')};
    std::vector<pid_t> savers;
    std::fflush(stdout);
    for (const std::string& c : contents) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            for (int i = 0; i < 200; ++i)
                if (!file::file("save.dat", c)) _exit(1);
            _exit(0);
        }
        savers.push_back(pid);
    }
    // Every read while both save is one of the whole contents.
    int reads = 0;
    std::string bad;
    for (int done = 0; done < 2;) {
        const std::string bytes = test::read_file("save.dat");
        if (bytes != first && bytes != contents[0] && bytes != contents[1] && bad.empty())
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
    const std::string last = test::read_file("save.dat");
    EXPECT_TRUE(last == contents[0] || last == contents[1]);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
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
}

TEST_F(WholeWrite, AFileTheUserMayNotWriteIsRefusedAndKept) {
    // A folder anyone may write, holding a read-only file and a writable one.
    fs::create_directory("shared");
    fs::permissions("shared", fs::perms::all);
    put("shared/kept.dat", "read only");
    fs::permissions("shared/kept.dat", fs::perms(0444));
    put("shared/open.dat", "writable");
    fs::permissions("shared/open.dat", fs::perms(0666));
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As a user other than root: where the test runs as root, as "nobody".
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        int err = 0;
        if (file::_write_whole("shared/kept.dat", "replaced", err) != file::io_e::open_failed) _exit(1);
        if (err != EACCES) _exit(2);
        if (file::_write_whole("shared/open.dat", "replaced", err) != file::io_e::ok) _exit(3);
        _exit(0);
    }
    EXPECT_EQ(wait_status(pid), 0);
    EXPECT_EQ(test::read_file("shared/kept.dat"), "read only");
    EXPECT_EQ(fs::status("shared/kept.dat").permissions(), fs::perms(0444));
    EXPECT_EQ(test::read_file("shared/open.dat"), "replaced");
    EXPECT_EQ(leftovers("shared"), std::vector<std::string>{});
    // The file() message is that of a plain write; root keeps its right to write any file.
    if (geteuid() == 0) {
        EXPECT_EQ(logged([] { file::file("shared/kept.dat", "by root"); }), "  . Successfully wrote 'shared/kept.dat'.\n");
        EXPECT_EQ(test::read_file("shared/kept.dat"), "by root");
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

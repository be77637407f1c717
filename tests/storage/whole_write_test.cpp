// Whole-file writes: a kill or a full disk at any moment leaves the old file or the new one, never
// a part of it; the file's mode, links and leftovers of interrupted writes.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "storage/fixture.h"
#include "storage/saved.h"
#include "support/full_disk.h"

namespace fs = std::filesystem;
using namespace bramo;
using test::StorageDir;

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

std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().find(".bramo-tmp-") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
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

TEST_F(WholeWrite, ModeLinksAndLeftoversOfTheSameFile) {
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

    // Only the leftovers of the file being written go: other files' and look-alikes stay.
    const std::string names[] = {"save.dat.bramo-tmp-AbC123", "save.dat.bramo-tmp-toolong", "other.dat.bramo-tmp-XyZ789",
                                 "save.dat.bramo-tmp-"};
    for (const std::string& n : names) put(n, "left");
    logged([] { file::file("save.dat", "again"); });
    EXPECT_FALSE(fs::exists("save.dat.bramo-tmp-AbC123"));
    for (const std::string& n : {names[1], names[2], names[3]}) EXPECT_TRUE(fs::exists(n)) << n;
    EXPECT_EQ(test::read_file("save.dat"), "again");
}

}  // namespace

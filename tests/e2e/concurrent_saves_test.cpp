// Two copies of the real program save one file at once in a sandbox that hides the process file
// system's descriptor folders: each save replaces the file whole, and none stops its game, however
// the two interleave. Both start saving together: each game first reads a named pipe of its own,
// whose read ends only when the script closes both pipes, once both games have opened theirs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

constexpr int saves = 300;

// Each game runs in a mount namespace of its own, where an empty folder covers /proc/<its pid>/fd.
// A game that ends before it opens its pipe leaves the script waiting at the gate: the gate then
// gives up, and the games are ended.
const char* const both_games = R"(unshare -m true || { echo "no namespace"; exit 0; }
mkfifo g1/go g2/go || exit 1
hide='mount --make-rprivate / && mount -t tmpfs none /proc/$$/fd || exit 77; exec "$0" >out.txt 2>err.txt'
(cd g1 && exec unshare -m sh -c "$hide" "$0") & a=$!
(cd g2 && exec unshare -m sh -c "$hide" "$0") & b=$!
timeout 120 sh -c 'exec 3>g1/go 4>g2/go' || kill $a $b
wait $a; sa=$?
wait $b; sb=$?
echo "status $sa $sb"
)";

TEST(ConcurrentSaves, TwoGamesSavingOneFileWithoutProcSaveEveryTime) {
    if (geteuid() != 0) GTEST_SKIP() << "hiding /proc needs a mount namespace, which needs root";
    const fs::path top = test::make_temp_dir("concurrent");
    fs::create_directories(top / "p");
    test::write_file(top / "p/save.txt", "first");
    for (const char* game : {"g1", "g2"}) {
        const std::string script = "file('go')\nfor i = 1, " + std::to_string(saves) + " do file('../p/save.txt', '" +
                                   game + " save ' .. i) end\nstop()\n";
        fs::create_directories(top / game);
        ASSERT_TRUE(test::write_kwz(top / game / "data.kwz", "main.lua", {{"main.lua", script}}));
    }
    const auto r = test::run_program(top, {"-c", both_games, BRAMO_PROGRAM}, 240000, {}, "/bin/sh");
    ASSERT_FALSE(r.timed_out);
    if (r.out.find("no namespace") != std::string::npos || r.out.find("77") != std::string::npos)
        GTEST_SKIP() << "no mount namespace with /proc hidden could be made: " << r.err;
    EXPECT_EQ(r.out, "status 0 0\n") << r.err << test::read_file(top / "g1/err.txt") << test::read_file(top / "g2/err.txt");
    const std::string wrote = "  . Successfully wrote '../p/save.txt'.";
    for (const char* game : {"g1", "g2"}) {
        SCOPED_TRACE(game);
        const std::string log = test::read_file(top / game / "log.txt");
        int written = 0;
        for (const std::string& line : test::lines(log)) written += line == wrote;
        EXPECT_EQ(written, saves);
        EXPECT_EQ(log.find("ERR"), std::string::npos) << log;
    }
    const std::string last = test::read_file(top / "p/save.txt");
    EXPECT_TRUE(last == "g1 save " + std::to_string(saves) || last == "g2 save " + std::to_string(saves)) << last;
    for (const auto& e : fs::directory_iterator(top / "p"))
        EXPECT_EQ(e.path().filename().string().find(".bramo-tmp-"), std::string::npos) << e.path();
    fs::remove_all(top);
}

}  // namespace

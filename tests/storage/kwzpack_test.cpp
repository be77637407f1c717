// The packer program: what it stores and under which paths, and its failures.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// Entry paths and contents of a data file, in file order (an independent minimal decoder).
struct unpacked {
    // Set only after the outer stream and every entry inflate; when it stays false, root and files
    // hold whatever was read before the failure.
    bool ok = false;
    std::string root;
    std::vector<std::pair<std::string, std::string>> files;
};

// Reads n bytes starting at at as one big-endian unsigned number, most significant first, so bytes
// 00 05 with n = 2 give 5; s.at throws if the field runs past the string.
unsigned long rd(const std::string& s, std::size_t at, int n) {
    unsigned long v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s.at(at + i));
    return v;
}

// The file is a 4-byte big-endian blob length, then a zlib stream of the blob; the blob holds a
// 2-byte root length and the root, then for each entry a 2-byte path length, the path, a 4-byte
// content length N, a 4-byte stored length S and S stored bytes.
unpacked unpack(const std::string& file) {
    unpacked u;
    if (file.size() < 4) return u;
    // The announced blob length sizes the output buffer, and uncompress reports an error rather
    // than writing past it.
    uLongf len = rd(file, 0, 4);
    std::string blob(len, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(blob.data()), &len, reinterpret_cast<const Bytef*>(file.data() + 4),
                   file.size() - 4) != Z_OK)
        return u;
    // Entries start right after the root: a root of "main.lua" has the length field 8, so the
    // first entry begins at offset 10.
    std::size_t pos = 2 + rd(blob, 0, 2);
    u.root = blob.substr(2, pos - 2);
    while (pos < blob.size()) {
        const std::size_t p = rd(blob, pos, 2);
        const std::string path = blob.substr(pos + 2, p);
        pos += 2 + p;
        // n sizes the buffer the content inflates into; s counts the stored bytes that follow the
        // two size fields.
        uLongf n = rd(blob, pos, 4);
        const std::size_t s = rd(blob, pos + 4, 4);
        pos += 8;
        // Stored bytes sit in the blob reversed; rbegin() + k is blob[size - 1 - k], so this range
        // copies blob[pos + s - 1] down to blob[pos] and gives back the zlib stream in order.
        std::string stored(blob.rbegin() + static_cast<long>(blob.size() - pos - s), blob.rbegin() + static_cast<long>(blob.size() - pos));
        std::string content(n, '\0');
        if (uncompress(reinterpret_cast<Bytef*>(content.data()), &n, reinterpret_cast<const Bytef*>(stored.data()),
                       stored.size()) != Z_OK)
            return u;
        // The inflated bytes are the content backwards, so they are reversed once more before
        // being kept.
        u.files.emplace_back(path, std::string(content.rbegin(), content.rend()));
        pos += s;
    }
    u.ok = true;
    return u;
}

TEST(Kwzpack, PacksTheMainScriptAndFilesUnderTheirGivenPaths) {
    const fs::path dir = test::make_temp_dir("kwzpack");
    fs::create_directories(dir / "gfx");
    fs::create_directories(dir / "elsewhere");
    test::write_file(dir / "main.lua", "print('main')");
    test::write_file(dir / "gfx" / "a.png", std::string("\x89PNG\0\x01", 6));
    test::write_file(dir / "elsewhere" / "x.lua", "return 1");

    // The first argument names the output and the second the main script; later names are stored
    // under their own paths, except that --as gives the stored path for the file named after it,
    // so elsewhere/x.lua is stored as lib.lua.
    const auto r = test::run_program(dir, {"data.kwz", "main.lua", "gfx/a.png", "--as", "lib.lua", "elsewhere/x.lua"},
                                     30000, {}, test::kwzpack_program());
    ASSERT_EQ(r.status, 0) << r.err;
    const unpacked u = unpack(test::read_file(dir / "data.kwz"));
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(u.root, "main.lua");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"main.lua", "print('main')"},
        {"gfx/a.png", std::string("\x89PNG\0\x01", 6)},
        {"lib.lua", "return 1"},
    };
    // Entries come out in the order given, with the main script first.
    EXPECT_EQ(u.files, want);

    // A main script that is listed is not packed twice; one that does not exist is not packed.
    ASSERT_EQ(test::run_program(dir, {"two.kwz", "main.lua", "--as", "main.lua", "elsewhere/x.lua"}, 30000, {},
                                test::kwzpack_program()).status, 0);
    // The --as main.lua entry stands in for the main script, so the single entry holds the
    // contents of elsewhere/x.lua.
    EXPECT_EQ(unpack(test::read_file(dir / "two.kwz")).files,
              (std::vector<std::pair<std::string, std::string>>{{"main.lua", "return 1"}}));
    // A missing main script still succeeds: its name becomes the root and no entry is written.
    ASSERT_EQ(test::run_program(dir, {"three.kwz", "ghost.lua"}, 30000, {}, test::kwzpack_program()).status, 0);
    const unpacked three = unpack(test::read_file(dir / "three.kwz"));
    EXPECT_TRUE(three.ok);
    EXPECT_EQ(three.root, "ghost.lua");
    EXPECT_TRUE(three.files.empty());
    fs::remove_all(dir);
}

TEST(Kwzpack, FailuresWriteNothing) {
    const fs::path dir = test::make_temp_dir("kwzpack");
    test::write_file(dir / "main.lua", "x");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 1 marks a failure to read an input or write the output, 2 a command line that does
    // not fit the usage.
    const Case cases[] = {
        {{"out.kwz", "main.lua", "missing.png"}, 1},
        {{"out.kwz", "main.lua", "--as", "a.txt"}, 2},
        {{"out.kwz"}, 2},
        {{"no/such/folder/out.kwz", "main.lua"}, 1},
        {{"--info"}, 2},
        {{"--info", "main.lua", "out.kwz", "extra"}, 2},
        // Options only where the usage puts them, never taken as file names.
        {{"out.kwz", "--as", "main.lua", "main.lua"}, 2},
        {{"--as", "main.lua", "main.lua"}, 2},
        {{"out.kwz", "main.lua", "--info"}, 2},
        {{"out.kwz", "main.lua", "--as", "--x", "main.lua"}, 2},
        {{"--info", "--as", "out.kwz"}, 2},
    };
    // Each case must fail with an error message and leave neither the output nor a file named
    // after an option behind.
    for (const Case& c : cases) {
        const auto r = test::run_program(dir, c.args, 30000, {}, test::kwzpack_program());
        // The first argument and the argument count identify the failing case.
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.size();
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(fs::exists(dir / "out.kwz"));
        EXPECT_FALSE(fs::exists(dir / "--as"));
        EXPECT_FALSE(fs::exists(dir / "--info"));
    }
    fs::remove_all(dir);
}

TEST(Kwzpack, ExportInfoForm) {
    const fs::path dir = test::make_temp_dir("kwzpack");
    test::write_file(dir / "main.lua", "m");
    // Without an export-info file: the main script alone, written to data.kwz by default.
    const auto r = test::run_program(dir, {"--info", "main.lua"}, 30000, {}, test::kwzpack_program());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("No export info file was found for project main"), std::string::npos) << r.out;
    const unpacked u = unpack(test::read_file(dir / "data.kwz"));
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(u.files, (std::vector<std::pair<std::string, std::string>>{{"main.lua", "m"}}));

    // A listed file that cannot be read fails the whole pack: nothing is written.
    fs::create_directory(dir / "assets");
    // Each line reads as include : kind : path; the fil line names a folder, which cannot be read
    // as a file.
    test::write_file(dir / "main_export_info", "include : lua : main.lua\ninclude : fil : assets\n");
    const auto bad = test::run_program(dir, {"--info", "main.lua", "out.kwz"}, 30000, {}, test::kwzpack_program());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("ERR Export failed when trying to read assets: Is a directory."), std::string::npos)
        << bad.out;
    EXPECT_FALSE(fs::exists(dir / "out.kwz"));

    // So does a listed file that is missing, whatever its kind, unlike in the engine's exporter.
    for (const std::string line : {"include : png : gfx/missing", "include : lua : lib/missing"}) {
        SCOPED_TRACE(line);
        test::write_file(dir / "main_export_info", "include : lua : main.lua\n" + line + "\n");
        const auto gone = test::run_program(dir, {"--info", "main.lua", "out.kwz"}, 30000, {}, test::kwzpack_program());
        EXPECT_EQ(gone.status, 1);
        // The path is the text after the last space, for example gfx/missing.
        const std::string path = line.substr(line.rfind(' ') + 1);
        EXPECT_NE(gone.out.find("ERR Export failed when trying to read " + path + ": No such file or directory."),
                  std::string::npos)
            << gone.out;
        EXPECT_FALSE(fs::exists(dir / "out.kwz"));
    }

    // Comment lines are not files being treated; a copy line leading out of the folder is refused
    // by name, the rest is packed.
    test::write_file(dir / "main_export_info",
                     "# a note\ninclude : lua : main.lua\ncopy : txt : ../../victim.txt\n");
    const auto good = test::run_program(dir, {"--info", "main.lua", "out.kwz"}, 30000, {}, test::kwzpack_program());
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_EQ(good.out.find("treating  a note"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("  . treating main.lua\n"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find(" !! export info line 'copy : txt : ../../victim.txt' names a path outside the export "
                            "folder, leaving it out.\n"),
              std::string::npos)
        << good.out;
    const unpacked packed = unpack(test::read_file(dir / "out.kwz"));
    ASSERT_TRUE(packed.ok);
    // Only main.lua is packed; the comment line and the refused copy line add nothing.
    EXPECT_EQ(packed.files, (std::vector<std::pair<std::string, std::string>>{{"main.lua", "m"}}));
    fs::remove_all(dir);
}

}  // namespace

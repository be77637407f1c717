// The saved-data store: file names, versions, the record format read and written byte by byte,
// key limits, damaged files, safe saving and the folder that cd remembers.
#include <filesystem>
#include <string>
#include <vector>

#include "storage/fixture.h"
#include "storage/saved.h"

namespace fs = std::filesystem;
using namespace bramo;
using test::StorageDir;

namespace {

// One record as the format lays it out, written by hand: K, key, V little-endian, value.
std::string rec(const std::string& key, const std::string& value) {
    // The key length takes a single byte, so a key can be at most 255 bytes long; the cases below
    // stay within that.
    std::string r(1, static_cast<char>(key.size()));
    r += key;
    const auto v = static_cast<unsigned>(value.size());
    // V is four bytes, low byte first: a 2-byte value gives 02 00 00 00.
    for (int s = 0; s < 32; s += 8) r += static_cast<char>((v >> s) & 0xFF);
    return r + value;
}

// The records of a file, decoded independently; ok is false for bytes left over.
struct records {
    bool ok = true;
    std::vector<std::pair<std::string, std::string>> list;
};
// Walks the records one after another; a record cut anywhere ends the walk with ok false, but the
// records read before it stay in list.
records decode(const std::string& b) {
    records r;
    std::size_t pos = 0;
    while (pos < b.size()) {
        const std::size_t k = static_cast<unsigned char>(b[pos]);
        // The record head (K byte, key, four length bytes) must fit in what is left before V can
        // be read at all.
        if (pos + 1 + k + 4 > b.size()) return {false, r.list};
        std::size_t v = 0;
        // Rebuilds V from the highest byte down, so 02 00 00 00 gives 2, matching what rec writes.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[pos + 1 + k + i]);
        // With a huge V such as 0xFFFFFFFF this check fails before substr is asked for the value.
        if (pos + 5 + k + v > b.size()) return {false, r.list};
        r.list.emplace_back(b.substr(pos + 1, k), b.substr(pos + 5 + k, v));
        pos += 5 + k + v;
    }
    return r;
}
std::string value_in(const records& r, const std::string& key) {
    for (const auto& [k, v] : r.list)
        if (k == key) return v;
    return "<none>";
}

class SavedTest : public StorageDir {
protected:
    // Drops every open set so that no test sees another test's sets.
    void TearDown() override {
        file::__datas.clear();
        StorageDir::TearDown();
    }
};

TEST_F(SavedTest, FileNames) {
    struct Case {
        std::string file, name, want;
    };
    // Only an exact lower-case ".kwz" ending is kept as is: "SAVE.KWZ" and a bare "kwz" each get
    // ".kwz" added.
    const Case cases[] = {
        {"save", "a", "save.kwz"},
        {"save.kwz", "b", "save.kwz"},
        {"SAVE.KWZ", "c", "SAVE.KWZ.kwz"},
        {"ab", "d", "ab.kwz"},
        {"kwz", "e", "kwz.kwz"},
        {"sub/s", "f", "sub/s.kwz"},
    };
    for (const Case& c : cases) {
        logged([&] { file::newdat(c.file, c.name); });
        EXPECT_EQ(file::__datas.at(c.name).file, c.want) << c.file;
    }
    // With no set name given, the set is named after the file.
    logged([] { file::newdat("game"); });
    EXPECT_EQ(file::__datas.at("game").file, "game.kwz");
}

TEST_F(SavedTest, MissingFileOpensAnEmptySetHoldingTheVersion) {
    const std::string out = logged([] { file::newdat("s"); });
    EXPECT_EQ(out, "  . Opened empty dat 's'.\n");
    // The one value is the version record the store adds itself.
    EXPECT_EQ(file::__datas.at("s").values.size(), 1u);
    EXPECT_EQ(file::getdat("s", "__kwz_ver"), "6");
    EXPECT_FALSE(fs::exists("s.kwz"));
}

TEST_F(SavedTest, VersionTable) {
    struct Case {
        const char* version;  // nullptr: no version record
        std::string log;
        bool kept;        // the data record survives the opening
        std::string prv;  // "__prv_ver" afterwards, "" when absent
    };
    // A file version above 6, even one too large for any integer, empties the set; a text that is
    // not a number is read as is, with no "__prv_ver"; " 4x" is kept whole as "__prv_ver".
    const Case cases[] = {
        {nullptr, "  . Opened dat 's' with 1 blocks.\n", true, ""},
        {"5", "  . Opened dat 's' with 2 blocks.\n", true, "5"},
        {"6", "  . Opened dat 's' with 2 blocks.\n", true, "6"},
        {" 4x", "  . Opened dat 's' with 2 blocks.\n", true, " 4x"},
        {"7",
         " !! Cannot use file s.kwz because it was made with a newer version of Bramo.\n"
         "  . Opened empty dat 's'.\n",
         false, ""},
        {"99999999999999999999",
         " !! Cannot use file s.kwz because it was made with a newer version of Bramo.\n"
         "  . Opened empty dat 's'.\n",
         false, ""},
        {"abc",
         " !! File s.kwz has a version 'abc' that is not a number, reading it as is.\n"
         "  . Opened dat 's' with 2 blocks.\n",
         true, ""},
    };
    for (const Case& c : cases) {
        std::string bytes = rec("score", "42");
        if (c.version) bytes += rec("__kwz_ver", c.version);
        put("s.kwz", bytes);
        const std::string out = logged([] { file::newdat("s"); });
        SCOPED_TRACE(c.version ? c.version : "none");
        EXPECT_EQ(out, c.log);
        EXPECT_EQ(file::getdat("s", "score"), c.kept ? "42" : "");
        EXPECT_EQ(file::getdat("s", "__prv_ver"), c.prv);
        // Whatever the file said, the set in memory holds the current version after opening.
        EXPECT_EQ(file::getdat("s", "__kwz_ver"), "6");
    }
}

TEST_F(SavedTest, NewerFileIsNeverOverwritten) {
    const std::string newer = rec("__kwz_ver", "7") + rec("keep", "me");
    put("s.kwz", newer);
    logged([] { file::newdat("s"); });
    // The last argument true saves at once, and that save is what is refused here.
    const std::string out = logged([] { file::setdat("s", "k", "v", true); });
    EXPECT_EQ(out, " !! Did not save dat 's': its file s.kwz was made with a newer version of Bramo.\n");
    // The file still holds its exact bytes, the newer version record included.
    EXPECT_EQ(test::read_file("s.kwz"), newer);
    // The set still works in memory.
    EXPECT_EQ(file::getdat("s", "k"), "v");
}

TEST_F(SavedTest, ClearedSetSavesAsExactlyFifteenBytes) {
    put("s.kwz", rec("a", "1") + rec("b", "22"));
    logged([] { file::newdat("s"); });
    file::clrdat("s");
    const std::string out = logged([] { file::savdat("s"); });
    EXPECT_EQ(out, "  . Saved dat 's' to: s.kwz\n");
    // 15 bytes: one K byte (9), the 9-byte key, four length bytes (1 0 0 0) and the value "6".
    EXPECT_EQ(test::read_file("s.kwz"), std::string("\x09__kwz_ver\x01\x00\x00\x00" "6", 15));
    // Nothing but the file itself is left in the folder (the temporary file was renamed).
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"s.kwz"});
}

TEST_F(SavedTest, SaveThroughALinkWritesWhereItPoints) {
    put("real/s.kwz", rec("a", "1"));
    // The link's target is taken relative to the link's own folder, which here is the working one.
    fs::create_symlink("real/s.kwz", "s.kwz");
    logged([] {
        file::newdat("s");
        file::setdat("s", "b", "2", true);
    });
    EXPECT_TRUE(fs::is_symlink("s.kwz"));
    const records r = decode(test::read_file("real/s.kwz"));
    EXPECT_EQ(value_in(r, "a"), "1");
    EXPECT_EQ(value_in(r, "b"), "2");
}

TEST_F(SavedTest, SavedRecordsDecodeIndependently) {
    logged([] { file::newdat("s"); });
    // A NUL and a 0xFF byte check that lengths, not C-string ends, bound the value.
    const std::string binary("\0\xff\x01zz", 5);
    const std::string key255(255, 'k');
    logged([&] {
        // false keeps the change in memory; only savdat below writes the file.
        file::setdat("s", "bin", binary, false);
        file::setdat("s", "empty", "", false);
        file::setdat("s", key255, "long key", false);
        file::setdat("s", "gone", "x", false);
        file::remdat("s", "gone");
        file::savdat("s");
    });
    const records r = decode(test::read_file("s.kwz"));
    ASSERT_TRUE(r.ok);
    // Four records: bin, empty, the 255-byte key and the version; "gone" was removed before the
    // save.
    EXPECT_EQ(r.list.size(), 4u);
    EXPECT_EQ(value_in(r, "bin"), binary);
    EXPECT_EQ(value_in(r, "empty"), "");
    EXPECT_EQ(value_in(r, key255), "long key");
    EXPECT_EQ(value_in(r, "__kwz_ver"), "6");
    EXPECT_EQ(value_in(r, "gone"), "<none>");

    // Opened again, every value comes back; the count includes the version record.
    const std::string out = logged([] { file::newdat("s"); });
    // Four blocks, because the version record is counted with the three values.
    EXPECT_EQ(out, "  . Opened dat 's' with 4 blocks.\n");
    EXPECT_EQ(file::getdat("s", key255), "long key");
    EXPECT_EQ(file::getdat("s", "bin"), binary);
}

TEST_F(SavedTest, KeyLimits) {
    logged([] { file::newdat("s"); });
    struct Case {
        std::string key;
        std::string log;
    };
    // The bounds: an empty key and a key one byte past the 255 that K can hold.
    const Case cases[] = {
        {"", "ERR Empty key for setdat() call.\n"},
        {std::string(256, 'k'), "ERR Key is too long for setdat() call. (>255)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logged([&] { file::setdat("s", c.key, "v", true); }), c.log);
        // filetodat refuses the same keys before it reads its file.
        EXPECT_EQ(logged([&] { file::filetodat("s", c.key, "x"); }), c.log);
        EXPECT_EQ(file::__datas.at("s").values.count(c.key), 0u);
    }
    // Nothing was stored, so the save flag wrote no file.
    EXPECT_FALSE(fs::exists("s.kwz"));
}

TEST_F(SavedTest, DuplicateAndDamagedRecords) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> want;  // besides "__kwz_ver"
    };
    const std::string a = rec("a", "first");
    const Case cases[] = {
        {"later key wins", a + rec("a", "second"), {{"a", "second"}}},
        {"empty key record", rec("", "anon") + a, {{"", "anon"}, {"a", "first"}}},
        {"cut in the key", a + std::string("\x05" "ab", 3), {{"a", "first"}}},
        {"cut in the length", a + std::string("\x01" "b\x02\x00", 4), {{"a", "first"}}},
        {"cut in the value", a + rec("b", "12345").substr(0, 9), {{"a", "first"}}},
        // A value length far beyond the file is refused before anything is allocated for it.
        {"huge value length", a + std::string("\x01" "b\xff\xff\xff\xff" "xy", 8), {{"a", "first"}}},
    };
    for (const Case& c : cases) {
        put("s.kwz", c.bytes);
        logged([] { file::newdat("s"); });
        const auto& values = file::__datas.at("s").values;
        // The extra one is the version record the store sets on opening.
        EXPECT_EQ(values.size(), c.want.size() + 1) << c.what;
        for (const auto& [k, v] : c.want) EXPECT_EQ(file::getdat("s", k), v) << c.what;
    }
}

TEST_F(SavedTest, FailedSaveIsReportedAndKeepsTheOldFile) {
    // The set opens empty because its folder is missing; the failure shows only when it is saved.
    logged([] { file::newdat("nofolder/s"); });
    const std::string out = logged([] { file::savdat("nofolder/s"); });
    EXPECT_EQ(out, "ERR Could not save dat 'nofolder/s' to nofolder/s.kwz: No such file or directory.\n");

    // A folder standing where the file is: the rename fails, the folder and the old content stay.
    fs::create_directories("d.kwz/inner");
    logged([] { file::newdat("d"); });
    const std::string out2 = logged([] { file::savdat("d"); });
    // Only the start of the line is checked, since the reason the rename fails is left to the
    // system.
    EXPECT_NE(out2.find("ERR Could not save dat 'd' to d.kwz: "), std::string::npos) << out2;
    EXPECT_TRUE(fs::is_directory("d.kwz/inner"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(".")) ++entries;
    EXPECT_EQ(entries, 1u);  // d.kwz alone: nofolder was never made, no temporary file is left
}

TEST_F(SavedTest, ValuesToAndFromFiles) {
    fs::create_directory("sub");
    put("in.bin", std::string("\x01\x00\x02", 3));
    logged([] {
        file::newdat("s");
        file::cd("sub");
    });
    // filetodat reads from the working directory, dattofile writes into the current folder.
    file::filetodat("s", "blob", "in.bin");
    // A file that cannot be read still stores the key, with an empty value.
    file::filetodat("s", "none", "missing.bin");
    EXPECT_EQ(file::getdat("s", "blob"), std::string("\x01\x00\x02", 3));
    EXPECT_EQ(file::__datas.at("s").values.count("none"), 1u);
    EXPECT_EQ(file::getdat("s", "none"), "");

    // The log names the path inside the current folder, not the name as given.
    EXPECT_EQ(logged([] { EXPECT_TRUE(file::dattofile("s", "blob", "out.bin")); }), "  . Done writing to 'sub/out.bin'.\n");
    EXPECT_EQ(test::read_file("sub/out.bin"), std::string("\x01\x00\x02", 3));
    // An empty value still makes its file, of zero bytes.
    logged([] { file::dattofile("s", "none", "empty.bin"); });
    EXPECT_TRUE(fs::exists("sub/empty.bin"));
    EXPECT_EQ(fs::file_size("sub/empty.bin"), 0u);
    EXPECT_EQ(logged([] { EXPECT_FALSE(file::dattofile("s", "nokey", "x.bin")); }),
              "ERR Couldn't find 'nokey' in data 's'.\n");
    EXPECT_FALSE(fs::exists("sub/x.bin"));
    // The folder inside the path is not made; the write fails and names the full path.
    EXPECT_EQ(logged([] { EXPECT_FALSE(file::dattofile("s", "blob", "nofolder/x.bin")); }),
              "ERR Could not write 'sub/nofolder/x.bin': No such file or directory.\n");
}

TEST_F(SavedTest, AfterCdASetAndItsFilesAreTheCurrentFolderOnes) {
    // The working directory holds files of the same names: a set's file is read and saved, and a
    // value written out, in the current folder alone.
    const std::string game_set = rec("__kwz_ver", "6") + rec("top", "kept");
    put("s.kwz", game_set);
    put("out.bin", "keep");
    fs::create_directory("sub");
    std::string out = logged([] {
        file::cd("sub");
        file::newdat("s");
    });
    // The working directory's s.kwz is not the one read: the set opens empty.
    EXPECT_NE(out.find("  . Opened empty dat 's'.\n"), std::string::npos) << out;
    // The file is resolved against the current folder when the set is opened.
    EXPECT_EQ(file::__datas.at("s").file, "sub/s.kwz");
    EXPECT_EQ(file::getdat("s", "top"), "");
    logged([] {
        file::setdat("s", "k", "inner", true);
        EXPECT_TRUE(file::dattofile("s", "k", "out.bin"));
    });
    EXPECT_EQ(value_in(decode(test::read_file("sub/s.kwz")), "k"), "inner");
    EXPECT_EQ(test::read_file("sub/out.bin"), "inner");
    // The same-named files in the working directory keep their bytes.
    EXPECT_EQ(test::read_file("s.kwz"), game_set);
    EXPECT_EQ(test::read_file("out.bin"), "keep");
}

TEST_F(SavedTest, SetsThatAreNotOpenDoNothing) {
    // Every call on a set that is not open returns quietly, logs nothing and makes no file.
    const std::string out = logged([] {
        file::setdat("x", "k", "v", true);
        file::remdat("x", "k");
        file::clrdat("x");
        file::savdat("x");
        file::deldat("x");
        file::filetodat("x", "k", "f");
        // dattofile reports success for a set that is not open, though it writes nothing.
        EXPECT_TRUE(file::dattofile("x", "k", "f"));
        EXPECT_EQ(file::getdat("x", "k"), "");
    });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(file::__datas.empty());
    EXPECT_TRUE(fs::is_empty("."));

    // Closing drops unsaved changes; reopening replaces the open set.
    logged([] { file::newdat("s"); });
    file::setdat("s", "k", "v", false);
    // deldat closes the set without saving, so the unsaved value goes with it.
    EXPECT_EQ(logged([] { file::deldat("s"); }), "  . Closed dat 's'.\n");
    EXPECT_EQ(file::getdat("s", "k"), "");
    EXPECT_FALSE(fs::exists("s.kwz"));
}

TEST_F(SavedTest, CdRemembersTheFolderInTheMemorySet) {
    fs::create_directories("a/b");
    // Without the set open, cd writes nothing.
    logged([] { file::cd("a"); });
    EXPECT_FALSE(fs::exists("memory.kwz"));
    EXPECT_FALSE(fs::exists("a/memory.kwz"));

    logged([] {
        file::newdat("memory");
        // cd saves "last_cd" into the open memory set, in the file chosen when that set was
        // opened.
        file::cd("b");
    });
    // The set's file was resolved when it was opened (in folder a).
    records r = decode(test::read_file("a/memory.kwz"));
    ASSERT_TRUE(r.ok);
    // The stored folder is the full path "a/b", not just the step "b" passed to cd.
    EXPECT_EQ(value_in(r, "last_cd"), "a/b");
    EXPECT_EQ(value_in(r, "__kwz_ver"), "6");

    // A folder that does not exist changes nothing.
    logged([] { file::cd("nope"); });
    r = decode(test::read_file("a/memory.kwz"));
    EXPECT_EQ(value_in(r, "last_cd"), "a/b");
}

}  // namespace

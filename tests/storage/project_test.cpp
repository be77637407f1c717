// The project data file: the encoder checked by an independent reader, the engine's reader checked
// on independently built files, exact lookups, and damaged files that must change nothing.
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "storage/decode.h"
#include "storage/fixture.h"
#include "support/kwz.h"

namespace fs = std::filesystem;
using namespace bramo;
using test::StorageDir;

namespace {

// --- An independent codec of the data file, written from the format alone ---

std::string reversed(std::string s) {
    std::reverse(s.begin(), s.end());
    return s;
}

// Writes v as bytes big-endian bytes, most significant first, so be(5, 2) is 00 05; bits above the
// width are dropped, so be(0x10000, 2) gives 00 00.
std::string be(std::uint64_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Inverse of be; s.at throws when the field runs past the string.
std::uint64_t rd(const std::string& s, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(s.at(at + i));
    return v;
}

// Deflates into a buffer of compressBound size, the most zlib can need, then trims it to the
// length compress2 reports; a failed call is recorded by EXPECT_EQ while the test goes on.
std::string zdeflate(const std::string& in, int level) {
    uLongf len = compressBound(in.size());
    std::string out(len, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(in.data()),
                        in.size(), level),
              Z_OK);
    out.resize(len);
    return out;
}

// stored keeps an entry's bytes as they sit in the blob, reversed stream included, so tests can
// inspect its trailing header bytes.
struct entry {
    std::string path, content, stored;
};
// blob is the inflated outer blob, kept so tests can locate field bytes in it.
struct decoded {
    bool ok = false;
    std::string root;
    std::vector<entry> entries;
    std::string blob;
};

// Leaves ok false for a file shorter than its header, an outer stream that fails or inflates to
// other than the header's length, an entry whose stored bytes run past the blob, or stored bytes
// that fail to inflate or give other than N bytes.
decoded decode(const std::string& file) {
    decoded d;
    if (file.size() < 4) return d;
    const std::uint64_t b = rd(file, 0, 4);
    if (!test::kwz_inflate(file.substr(4), d.blob) || d.blob.size() != b) return d;
    const std::string& blob = d.blob;
    std::size_t pos = 0;
    const std::uint64_t r = rd(blob, pos, 2);
    d.root = blob.substr(2, r);
    pos = 2 + r;
    while (pos < blob.size()) {
        entry e;
        const std::uint64_t p = rd(blob, pos, 2);
        e.path = blob.substr(pos + 2, p);
        pos += 2 + p;
        const std::uint64_t n = rd(blob, pos, 4);
        const std::uint64_t s = rd(blob, pos + 4, 4);
        pos += 8;
        // Checked before substr, which would otherwise quietly clamp a stored field cut short by
        // the blob's end.
        if (pos + s > blob.size()) return d;
        e.stored = blob.substr(pos, s);
        pos += s;
        // Stored bytes are a reversed zlib stream of the reversed content, so both the stream and
        // its output are flipped back.
        if (!test::kwz_inflate(reversed(e.stored), e.content)) return d;
        e.content = reversed(e.content);
        if (e.content.size() != n) return d;
        d.entries.push_back(e);
    }
    d.ok = true;
    return d;
}

// Raw pieces, so that damaged files can be built field by field.
std::string raw_entry(const std::string& path, const std::string& content) {
    // Lays an entry out as the format does: the content reversed, deflated at level 1, then
    // reversed again, so "abc" is deflated as "cba".
    const std::string stored = reversed(zdeflate(reversed(content), 1));
    return be(path.size(), 2) + path + be(content.size(), 4) + be(stored.size(), 4) + stored;
}
std::string raw_blob(const std::string& root, const std::vector<std::string>& entries) {
    std::string b = be(root.size(), 2) + root;
    for (const auto& e : entries) b += e;
    return b;
}
// b_field is written as given so a header can disagree with the blob; the blob itself is deflated
// at level 9.
std::string raw_file(const std::string& blob, std::uint64_t b_field) { return be(b_field, 4) + zdeflate(blob, 9); }
std::string raw_file(const std::string& blob) { return raw_file(blob, blob.size()); }

// Every byte value from 0 to 255 once, zero included, so a round trip shows that no byte is
// altered.
std::string all_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

// --- Encoder ---

TEST(ProjectEncoder, IndependentReaderDecodesWhatTheEncoderWrites) {
    // 65535 is the largest path a 2-byte length field can hold.
    const std::string long_path(65535, 'p');
    // dup.txt appears twice; the encoder keeps both entries in order, which the loop below checks
    // index by index.
    const test::kwz_files files = {
        {"empty.txt", ""},
        {"bytes.bin", all_bytes()},
        {"dup.txt", "first"},
        {long_path, "long"},
        {"dup.txt", "second"},
        {"big.txt", std::string(100000, 'z') + "end"},
    };
    const std::string bytes = test::kwz_bytes("game/main.lua", files);
    const decoded d = decode(bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.root, "game/main.lua");
    ASSERT_EQ(d.entries.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(d.entries[i].path, files[i].first) << i;
        EXPECT_EQ(d.entries[i].content, files[i].second) << i;
    }
    // The blob is a level-9 stream; stored bytes are a reversed level-1 stream, so they end with
    // its zlib header backwards.
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(bytes[5]), 0xDA);
    for (const entry& e : d.entries) {
        ASSERT_GE(e.stored.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(e.stored[e.stored.size() - 1]), 0x78);
        EXPECT_EQ(static_cast<unsigned char>(e.stored[e.stored.size() - 2]), 0x01);
    }
    // The 65535-byte path has the length field FF FF.
    const std::size_t at = d.blob.find(long_path);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(d.blob.substr(at - 2, 2), "\xFF\xFF");
}

TEST(ProjectEncoder, RefusesWhatItsFieldsCannotHold) {
    std::string blob;
    // 65536 is one past what the 2-byte root length holds, so begin refuses it with prj_unfit.
    EXPECT_EQ(file::_prj_begin(blob, std::string(65536, 'r')), file::prj_unfit);
    ASSERT_EQ(file::_prj_begin(blob, "main.lua"), Z_OK);
    const std::string before = blob;
    // The oversized path is refused without appending anything, so the blob still equals its
    // earlier copy.
    EXPECT_EQ(file::_prj_add(blob, std::string(65536, 'p'), "x"), file::prj_unfit);
    EXPECT_EQ(blob, before);
}

TEST(ProjectEncoder, FlipBufferReversesInPlace) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "cba"}, {"abcd", "dcba"},
    };
    for (auto [in, want] : cases) {
        file::_flip_buffer(reinterpret_cast<unsigned char*>(in.data()), static_cast<unsigned>(in.size()));
        EXPECT_EQ(in, want);
    }
    // Every length around the word-sized steps: byte i ends at n - 1 - i.
    for (unsigned n = 0; n <= 40; ++n) {
        std::string in;
        for (unsigned i = 0; i < n; ++i) in += static_cast<char>('A' + i);
        file::_flip_buffer(reinterpret_cast<unsigned char*>(in.data()), n);
        for (unsigned i = 0; i < n; ++i) EXPECT_EQ(in[i], static_cast<char>('A' + (n - 1 - i))) << n << " " << i;
    }
}

// --- Reader ---

using ProjectTest = StorageDir;

TEST_F(ProjectTest, LoadIndexesEveryEntryAndGetprjReturnsItsBytes) {
    const std::string long_path(65535, 'p');
    put("data.kwz", test::kwz_bytes("main.lua", {{"main.lua", "print(1)"},
                                                  {"empty.txt", ""},
                                                  {"bytes.bin", all_bytes()},
                                                  {"dup.txt", "first"},
                                                  {long_path, "long"},
                                                  {"dup.txt", "second"},
                                                  {"a.png", "png"}}));
    bool ok = false;
    // loadprj logs one Found line per entry in file order, duplicates included, then the success
    // line.
    const std::string out = logged([&] { ok = file::loadprj("data.kwz"); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(out,
              "  . Found 'main.lua' chunk.\n"
              "  . Found 'empty.txt' chunk.\n"
              "  . Found 'bytes.bin' chunk.\n"
              "  . Found 'dup.txt' chunk.\n"
              "  . Found '" + long_path + "' chunk.\n"
              "  . Found 'dup.txt' chunk.\n"
              "  . Found 'a.png' chunk.\n"
              "  . Successfully loaded data.kwz.\n");
    EXPECT_EQ(file::__root, "main.lua");
    // Seven entries give six keys: both dup.txt entries share one key, and the later one,
    // "second", is what getprj returns.
    EXPECT_EQ(file::__map.size(), 6u);

    // Lookups match the stored path byte for byte: a leading ./, another case or a trailing space
    // finds nothing, and a path not found gives an empty string without logging.
    const std::pair<std::string, std::string> lookups[] = {
        {"main.lua", "print(1)"}, {"empty.txt", ""}, {"bytes.bin", all_bytes()}, {"dup.txt", "second"},
        {long_path, "long"},      {"a.png", "png"},  {"./a.png", ""},            {"A.png", ""},
        {"a.png ", ""},           {"", ""},          {"nope", ""},
    };
    std::string log;
    for (const auto& [path, want] : lookups) {
        log += logged([&, p = path, w = want] { EXPECT_EQ(file::getprj(p), w) << p; });
    }
    EXPECT_EQ(log, "");
    // Lookups inflate anew each time and leave the blob as it was.
    EXPECT_EQ(file::getprj("bytes.bin"), all_bytes());
}

TEST_F(ProjectTest, ReadsIndependentlyBuiltFilesAndABlobWithOnlyTheMainPath) {
    put("data.kwz", raw_file(raw_blob("m.lua", {raw_entry("x/y.txt", "hello"), raw_entry("z", all_bytes())})));
    ASSERT_TRUE(logged([] { file::loadprj("data.kwz"); }).find("Successfully loaded data.kwz.") != std::string::npos);
    EXPECT_EQ(file::getprj("x/y.txt"), "hello");
    EXPECT_EQ(file::getprj("z"), all_bytes());

    put("only.kwz", raw_file(raw_blob("solo.lua", {})));
    // A blob holding only its root loads with an empty index that replaces the earlier one, so
    // x/y.txt is no longer found.
    EXPECT_EQ(logged([] { file::loadprj("only.kwz"); }), "  . Successfully loaded only.kwz.\n");
    EXPECT_EQ(file::__root, "solo.lua");
    EXPECT_TRUE(file::__map.empty());
    EXPECT_EQ(file::getprj("x/y.txt"), "");
}

TEST_F(ProjectTest, GetprjBeforeAnyLoadIsEmptyAndSilent) {
    EXPECT_EQ(logged([] { EXPECT_EQ(file::getprj("main.lua"), ""); }), "");
}

TEST_F(ProjectTest, LoadResolvesAgainstTheCurrentFolder) {
    put("sub/data.kwz", test::kwz_bytes("inner.lua", {}));
    logged([] { file::cd("sub"); });
    // The name is resolved through the folder set by cd, and the success line shows the resolved
    // path sub/data.kwz.
    EXPECT_EQ(logged([] { file::loadprj("data.kwz"); }), "  . Successfully loaded sub/data.kwz.\n");
    EXPECT_EQ(file::__root, "inner.lua");
}

// Damaged and unreadable files: each is reported and leaves the loaded project as it was.
TEST_F(ProjectTest, DamagedFilesChangeNothing) {
    put("good.kwz", test::kwz_bytes("main.lua", {{"keep.txt", "kept"}}));
    // good.kwz is loaded first; every case must leave its root main.lua and its single keep.txt
    // entry in place.
    ASSERT_TRUE(logged([] { return file::loadprj("good.kwz"); }).find("Successfully") != std::string::npos);

    const std::string ok_entry = raw_entry("a.txt", "abc");
    const std::string good_blob = raw_blob("other.lua", {ok_entry});
    const std::string good = raw_file(good_blob);
    const std::string dmg = "ERR Project data file 'bad.kwz' is damaged: ";

    // An entry with chosen fields: path length P, path, N, S and the bytes that follow.
    const auto fields = [](std::uint64_t p, const std::string& path, std::uint64_t n, std::uint64_t s,
                           const std::string& rest) { return be(p, 2) + path + be(n, 4) + be(s, 4) + rest; };
    // The stored bytes of a.txt start after the 2-byte length, the 5 path bytes and the two 4-byte
    // size fields.
    const std::string stored = ok_entry.substr(2 + 5 + 8);

    struct Case {
        const char* what;
        std::string bytes;  // empty with `folder`: a folder named bad.kwz
        std::string log;
        bool folder = false;
    };
    // Codes -3 and -5 are zlib's Z_DATA_ERROR and Z_BUF_ERROR: a header B one short of the blob
    // fills the output before the stream ends (-5), while one too many is caught afterwards as a
    // short blob.
    const Case cases[] = {
        {"missing", "", " !! Could not open project data file 'bad.kwz': No such file or directory.\n"},
        {"folder", "", " !! Could not open project data file 'bad.kwz': Is a directory.\n", true},
        {"empty", std::string(), dmg + "it is shorter than its 4-byte header.\n"},
        {"three bytes", std::string("\0\0\0", 3), dmg + "it is shorter than its 4-byte header.\n"},
        {"header only", be(10, 4), "ERR Failed to uncompress export data with error code -3\n"},
        {"truncated stream", good.substr(0, good.size() - 6), "ERR Failed to uncompress export data with error code -3\n"},
        {"garbage stream", be(10, 4) + "not a zlib stream", "ERR Failed to uncompress export data with error code -3\n"},
        {"B too small", raw_file(good_blob, good_blob.size() - 1), "ERR Failed to uncompress export data with error code -5\n"},
        {"B too large", raw_file(good_blob, good_blob.size() + 1), dmg + "its blob is shorter than its header says.\n"},
        {"B 0xFFFFFFFF", raw_file(good_blob, 0xFFFFFFFFu), dmg + "its blob size is more than its data can hold.\n"},
        {"B 0", raw_file("", 0), dmg + "its blob has no main script path.\n"},
        {"blob of one byte", raw_file("\x01"), dmg + "its blob has no main script path.\n"},
        {"R past the end", raw_file(be(20, 2) + "short.lua"), dmg + "its main script path runs past the end of its blob.\n"},
        {"P past the end", raw_file(raw_blob("m", {fields(40, "a.txt", 3, 3, "abc")})), dmg + "entry 1 runs past the end of its blob.\n"},
        {"P 0xFFFF", raw_file(raw_blob("m", {ok_entry, fields(0xFFFF, "a", 3, 3, "abc")})), dmg + "entry 2 runs past the end of its blob.\n"},
        {"sizes cut off", raw_file(raw_blob("m", {ok_entry, be(1, 2) + "b" + be(3, 4)})), dmg + "entry 2 runs past the end of its blob.\n"},
        {"one stray byte", raw_file(raw_blob("m", {ok_entry, std::string(1, '\0')})), dmg + "entry 2 runs past the end of its blob.\n"},
        {"S past the end", raw_file(raw_blob("m", {fields(5, "a.txt", 3, stored.size() + 1, stored)})), dmg + "entry 1 runs past the end of its blob.\n"},
        {"S 0xFFFFFFFF", raw_file(raw_blob("m", {fields(5, "a.txt", 3, 0xFFFFFFFFu, stored)})), dmg + "entry 1 runs past the end of its blob.\n"},
        {"N 0xFFFFFFFF", raw_file(raw_blob("m", {fields(5, "a.txt", 0xFFFFFFFFu, stored.size(), stored)})), dmg + "entry 1 announces more content than its stored bytes can hold.\n"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // remove_all with an error code clears a file or folder left by the previous case and
        // stays quiet when there is none.
        fs::remove_all("bad.kwz", ec);
        if (c.folder) {
            fs::create_directory("bad.kwz");
        } else if (std::string(c.what) != "missing") {
            put("bad.kwz", c.bytes);
        }
        bool ok = true;
        EXPECT_EQ(logged([&] { ok = file::loadprj("bad.kwz"); }), c.log) << c.what;
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(file::__root, "main.lua") << c.what;
        EXPECT_EQ(file::__map.size(), 1u) << c.what;
        EXPECT_EQ(file::getprj("keep.txt"), "kept") << c.what;
        // a.txt, present in the damaged files, must never reach the index.
        EXPECT_EQ(file::getprj("a.txt"), "") << c.what;
    }
}

// A wrong N or damaged stored bytes load (they cannot be seen without inflating), but the lookup
// reports them and gives nothing; the index stays.
TEST_F(ProjectTest, EntriesThatDoNotInflateToTheirLengthAreReportedByGetprj) {
    // Each entry below reuses the stored stream of "abc" under its own name with a chosen N.
    const std::string e = raw_entry("a.txt", "abc");
    const std::string stored = e.substr(2 + 5 + 8);
    std::string bent = stored;
    bent[0] ^= 0x55;  // the last byte of the stream's checksum
    const auto with = [](const std::string& path, std::uint64_t n, const std::string& s) {
        return be(path.size(), 2) + path + be(n, 4) + be(s.size(), 4) + s;
    };
    put("data.kwz", raw_file(raw_blob("m.lua", {with("long.txt", 4, stored), with("short.txt", 2, stored),
                                                with("bent.txt", 3, bent), with("zero.txt", 0, stored),
                                                with("good.txt", 3, stored)})));
    ASSERT_TRUE(logged([] { return file::loadprj("data.kwz"); }).find("Successfully") != std::string::npos);
    struct Case {
        std::string path, log;
    };
    // An N larger than the content inflates fully but is reported by size; a smaller one fills the
    // buffer early (-5); a broken checksum or an N of 0 gives -3.
    const Case cases[] = {
        {"long.txt", "ERR Project file 'long.txt' is damaged: it holds 3 bytes, not 4.\n"},
        {"short.txt", "ERR Failed to uncompress project file 'short.txt' with error code -5\n"},
        {"bent.txt", "ERR Failed to uncompress project file 'bent.txt' with error code -3\n"},
        {"zero.txt", "ERR Failed to uncompress project file 'zero.txt' with error code -3\n"},
    };
    for (const Case& c : cases) {
        std::string got = "unset";
        EXPECT_EQ(logged([&] { got = file::getprj(c.path); }), c.log) << c.path;
        EXPECT_EQ(got, "") << c.path;
    }
    // Failed lookups leave all five entries indexed and the good one still readable.
    EXPECT_EQ(file::__map.size(), 5u);
    EXPECT_EQ(file::getprj("good.txt"), "abc");
}

}  // namespace

namespace {

// _inflate takes the stream, its length and the announced size, fills out, sets got to the bytes
// produced and returns zlib's status.
TEST(ProjectInflate, StatusTable) {
    const std::string text = "a packed file, " + std::string(3000, 'z') + " and its end";
    const std::string stream = zdeflate(text, 1);
    struct Case {
        const char* what;
        std::string in;
        std::uint64_t announced;
        int rc;
        std::uint64_t got;
    };
    // Announcing 100 more still ends Z_OK with got equal to the real length; announcing one less
    // stops with Z_BUF_ERROR after text.size() - 1 bytes.
    const Case cases[] = {
        {"exact", stream, text.size(), Z_OK, text.size()},
        {"announces more", stream, text.size() + 100, Z_OK, text.size()},
        {"announces less", stream, text.size() - 1, Z_BUF_ERROR, text.size() - 1},
        {"announces nothing", stream, 0, Z_DATA_ERROR, 0},
        // All content there but the checksum cut: the output is full while the stream goes on.
        {"checksum cut", stream.substr(0, stream.size() - 3), text.size(), Z_BUF_ERROR, text.size()},
        {"cut early", stream.substr(0, 2), text.size(), Z_DATA_ERROR, 0},
        {"zero bytes", std::string(64, '\0'), text.size(), Z_DATA_ERROR, 0},
        {"empty content", zdeflate("", 1), 0, Z_OK, 0},
    };
    for (const Case& c : cases) {
        file::_heap_bytes out;
        std::uint64_t got = 99;
        EXPECT_EQ(file::_inflate(reinterpret_cast<const u8*>(c.in.data()), c.in.size(), c.announced, out, got), c.rc)
            << c.what;
        EXPECT_EQ(got, c.got) << c.what;
        // Bytes are compared only on success; on failure only got is checked.
        if (c.rc == Z_OK) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get()), got), text.substr(0, got)) << c.what;
        }
    }
    // Output far beyond the first guess grows to the whole content.
    const std::string big(8u << 20, 'q');
    const std::string packed = zdeflate(big, 9);
    file::_heap_bytes out;
    std::uint64_t got = 0;
    // The announced size is exact here, so the call must end Z_OK with all 8 MiB in out.
    ASSERT_EQ(file::_inflate(reinterpret_cast<const u8*>(packed.data()), packed.size(), big.size(), out, got), Z_OK);
    EXPECT_EQ(got, big.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get()), got), big);
}

// Largest resident set so far, in KiB.
long peak_kib() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // ru_maxrss never falls, so the difference of two readings shows only growth past the earlier
    // peak.
    return ru.ru_maxrss;
}

TEST_F(ProjectTest, AnEntryAnnouncingGigabytesOverZerosCostsOnlyItsData) {
    // 4 MiB of zero bytes as an entry's stored bytes may announce up to about 4 GiB; the outer
    // stream packs them into a few KiB. Nothing is reserved for the announcement.
    const std::string zeros(4u << 20, '\0');
    // N is 0xFFFFFFFF while S covers the 4 MiB of zeros; zero bytes are not a zlib stream, as the
    // zero-bytes row of StatusTable shows with -3.
    const std::string entry = be(3, 2) + "big" + be(0xFFFFFFFFu, 4) + be(zeros.size(), 4) + zeros;
    const std::string data = raw_file(raw_blob("m.lua", {entry}));
    // Level 9 packs the zeros so tightly that the whole file stays under 16 KiB.
    EXPECT_LT(data.size(), 16u << 10);
    put("data.kwz", data);
    ASSERT_NE(logged([] { file::loadprj("data.kwz"); }).find("Found 'big' chunk."), std::string::npos);
    const long before = peak_kib();
    std::string got = "unset";
    EXPECT_EQ(logged([&] { got = file::getprj("big"); }),
              "ERR Failed to uncompress project file 'big' with error code -3\n");
    EXPECT_EQ(got, "");
    // 256L << 10 KiB is 256 MiB, far below the 4 GiB announced, so the lookup cannot have sized
    // its buffer from N.
    EXPECT_LT(peak_kib() - before, 256L << 10);
}

}  // namespace

// Data banks: layout and element access, bank text and ".bnk" files, limits that keep every
// access inside the bank's request, and the registry with its current bank.
#include <string>

#include "core/fresh.h"
#include "core/memory.h"
#include "core/state.h"
#include "storage/bank.h"
#include "storage/fixture.h"
#include "support/kwz.h"

using namespace bramo;

namespace {

class BankTest : public test::StorageDir {
protected:
    void SetUp() override {
        StorageDir::SetUp();
        clear();
        state::newstate();
        ASSERT_TRUE(memory::newchk(0, "m"));
    }
    void TearDown() override {
        clear();
        StorageDir::TearDown();
    }
    static void clear() {
        bank::__banks.clear();
        bank::__curbnk = nullptr;
        test::fresh_core();
    }
    // The bytes of the current chunk as hex text.
    static std::string chunk_hex() {
        i32 size = 0;
        memory::chkinfo(&size, nullptr, nullptr);
        return memory::read(0, static_cast<u32>(size), false);
    }
};

TEST_F(BankTest, EmptyBankIsZeroedPlacedAndCurrent) {
    // Old bytes where the bank goes are cleared.
    ASSERT_TRUE(memory::modchk(6));
    memory::memset(0, 6, 0xAA);
    const std::string out = logged([] { EXPECT_TRUE(bank::newbnk("m", 3, 2, 1, -1)); });
    EXPECT_EQ(out, "  . Correctly requested 'm_bnk' 0x06 bytes at 0x00 in chunk 'm'.\n");
    EXPECT_EQ(bank::bank(), "m");
    EXPECT_EQ(bank::expbnk(), "3:2:1:000000000000");
    u32 w = 0, h = 0, d = 0;
    bank::bnksize(&w, &h, &d);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(d, 1u);
    const bank::bank_t* b = bank::__curbnk;
    EXPECT_EQ(b->size, 6u);
    EXPECT_EQ(b->chunk, "m");
    EXPECT_EQ(b->addr, 0);
}

TEST_F(BankTest, ElementAccessTable) {
    struct Case {
        const char* text;   // the bank before
        u32 x, y, value;
        i32 byte;           // i32 min: no write, only the read below
        i32 read_byte;
        i32 want;           // bget(x, y, read_byte) afterwards
        const char* after;  // expbnk afterwards
    };
    constexpr i32 none = INT32_MIN;
    const Case cases[] = {
        // 2 x 1 of depth 2 holding 1 and 0x1234.
        {"2:1:2:01003412", 0, 0, 0, none, -1, 1, "2:1:2:01003412"},
        {"2:1:2:01003412", 1, 0, 0, none, -1, 4660, "2:1:2:01003412"},
        {"2:1:2:01003412", 1, 0, 0, none, 0, 0x34, "2:1:2:01003412"},
        {"2:1:2:01003412", 1, 0, 0, none, 1, 0x12, "2:1:2:01003412"},
        {"2:1:2:01003412", 0, 0, 0x1FF, 0, -1, 0xFF, "2:1:2:FF003412"},
        {"2:1:2:01003412", 0, 0, 0x1FF, 2, -1, 0x1FF, "2:1:2:FF013412"},
        {"2:1:2:01003412", 0, 0, 0x12345, -1, -1, 0x2345, "2:1:2:45233412"},
        {"2:1:2:01003412", 0, 0, 0xAB, 1, -1, 0xAB01, "2:1:2:01AB3412"},
        // Depth 4: all ones reads back as -1, one byte of it as 255.
        {"1:1:4:00000000", 0, 0, 0xFFFFFFFF, -1, -1, -1, "1:1:4:FFFFFFFF"},
        {"1:1:4:00000000", 0, 0, 0xFFFFFFFF, -1, 3, 255, "1:1:4:FFFFFFFF"},
        {"1:1:4:00000000", 0, 0, 0x7F, 3, -1, 0x7F000000, "1:1:4:0000007F"},
        // Depth 1 ignores the byte index. Rows follow each other: (1, 1) of a 2 x 2 bank is byte 3.
        {"2:2:1:00000000", 1, 1, 0x1AB, 7, 5, 0xAB, "2:2:1:000000AB"},
        // Bounds: x = w, y = h and wrapped negatives change nothing and read 0.
        {"2:2:1:01020304", 2, 0, 9, -1, -1, 0, "2:2:1:01020304"},
        {"2:2:1:01020304", 0, 2, 9, -1, -1, 0, "2:2:1:01020304"},
        {"2:2:1:01020304", 0xFFFFFFFF, 0, 9, -1, -1, 0, "2:2:1:01020304"},
        {"2:2:1:01020304", 1, 0xFFFFFFFF, 9, -1, -1, 0, "2:2:1:01020304"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        logged([&] { ASSERT_TRUE(bank::newbnk("b", c.text, -1)); });
        if (c.byte != none) bank::bset(c.x, c.y, c.value, c.byte);
        EXPECT_EQ(bank::bget(c.x, c.y, c.read_byte), c.want);
        EXPECT_EQ(bank::bget("b", c.x, c.y, c.read_byte), c.want);
        EXPECT_EQ(bank::expbnk("b"), c.after);
    }
}

TEST_F(BankTest, NamedFormsLeaveTheCurrentBankAndUnknownNamesDoNothing) {
    logged([] {
        bank::newbnk("a", 2, 1, 1, -1);
        bank::newbnk("b", 2, 1, 1, -1);
    });
    bank::bset("a", 1, 0, 7, -1);
    EXPECT_EQ(bank::bank(), "b");
    EXPECT_EQ(bank::bget("a", 1, 0, -1), 7);
    EXPECT_EQ(bank::bget(1, 0, -1), 0);
    const std::string before = chunk_hex();
    EXPECT_EQ(logged([] {
                  bank::bset("nope", 0, 0, 1, -1);
                  EXPECT_EQ(bank::bget("nope", 0, 0, -1), 0);
              }),
              "");
    EXPECT_EQ(chunk_hex(), before);
}

TEST_F(BankTest, RefusedBanks) {
    struct Case {
        const char* what;
        bool text_form;  // text, else the sized form with w, h, depth
        std::string text;
        u32 w, h, depth;
        std::string log;
        bool old_kept;  // the earlier bank "x" survives
    };
    const Case cases[] = {
        {"depth 3", false, "", 1, 1, 3,
         " !! Bank 'x' already exists, deleting it.\n"
         " !! Could not create bank 'x': depth needs to be either 1, 2 or 4.\n",
         false},
        {"depth 0", false, "", 1, 1, 0,
         " !! Bank 'x' already exists, deleting it.\n"
         " !! Could not create bank 'x': depth needs to be either 1, 2 or 4.\n",
         false},
        {"product over 32 bits", false, "", 65536, 65536, 1,
         " !! Bank 'x' already exists, deleting it.\n"
         "ERR Could not create bank 'x': 65536 x 65536 x 1 bytes is too big.\n",
         false},
        {"depth makes it over 32 bits", false, "", 0x40000000, 1, 4,
         " !! Bank 'x' already exists, deleting it.\n"
         "ERR Could not create bank 'x': 1073741824 x 1 x 4 bytes is too big.\n",
         false},
        {"negative width", true, "-1:2:1:", 0, 0, 0,
         " !! Bank 'x' already exists, deleting it.\n"
         "ERR Could not create bank 'x': 4294967295 x 2 x 1 bytes is too big.\n",
         false},
        // An empty bank with such a side would export a text that does not read back.
        {"negative width of an empty bank", true, "-1:0:1:", 0, 0, 0,
         " !! Bank 'x' already exists, deleting it.\n"
         "ERR Could not create bank 'x': 4294967295 x 0 x 1 bytes is too big.\n",
         false},
        {"height past the signed range", false, "", 0, 0x80000000u, 2,
         " !! Bank 'x' already exists, deleting it.\n"
         "ERR Could not create bank 'x': 0 x 2147483648 x 2 bytes is too big.\n",
         false},
        // Texts that do not read are refused before the old bank is touched.
        {"two separators", true, "1:1:01", 0, 0, 0, "ERR Couldn't make bank 'x': data string is misformatted.\n", true},
        {"width abc", true, "abc:1:1:00", 0, 0, 0, "ERR Couldn't make bank 'x': data string is misformatted.\n", true},
        {"height too large", true, "1:99999999999:1:00", 0, 0, 0, "ERR Couldn't make bank 'x': data string is misformatted.\n",
         true},
        {"empty text", true, "", 0, 0, 0, "ERR Couldn't make bank 'x': data string is misformatted.\n", true},
        {"four characters", true, ".bnk", 0, 0, 0, "ERR Couldn't make bank 'x': data string is misformatted.\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logged([] { ASSERT_TRUE(bank::newbnk("x", "1:1:1:2A", -1)); });
        std::string out;
        if (c.text_form) {
            out = logged([&] { EXPECT_FALSE(bank::newbnk("x", c.text, -1)); });
        } else {
            out = logged([&] { EXPECT_FALSE(bank::newbnk("x", c.w, c.h, c.depth, -1)); });
        }
        EXPECT_EQ(out, c.log);
        EXPECT_EQ(bank::__banks.count("x"), c.old_kept ? 1u : 0u);
        if (c.old_kept) {
            EXPECT_EQ(bank::bget("x", 0, 0, -1), 0x2A);
        } else {
            EXPECT_EQ(bank::bank(), "");
        }
        // No request is left behind by a refused bank.
        std::vector<std::string> names;
        std::vector<i32> starts, sizes;
        memory::lsreqs(names, starts, sizes);
        EXPECT_EQ(names.size(), c.old_kept ? 1u : 0u);
    }
}

TEST_F(BankTest, HexStopsAtTheBanksEnd) {
    // "a" at 0 (2 bytes), "next" right after it; a text for "a" with more digits than "a" holds
    // must leave "next" alone, and fewer digits leave the rest 0.
    logged([] {
        bank::newbnk("a", 2, 1, 1, 0);
        bank::newbnk("next", 2, 1, 1, 2);
    });
    bank::bset("next", 0, 0, 0xEE, -1);
    bank::bset("next", 1, 0, 0xFF, -1);
    logged([] { EXPECT_TRUE(bank::newbnk("a", "2:1:1:0102030405060708", 0)); });
    EXPECT_EQ(chunk_hex(), "0102EEFF");
    logged([] { EXPECT_TRUE(bank::newbnk("a", "2:1:1:a", 0)); });
    EXPECT_EQ(chunk_hex(), "0000EEFF");
    // Lower-case digits read; blanks and signs before a number are taken as the conversion does.
    logged([] { EXPECT_TRUE(bank::newbnk("a", " +2:1x:1:ab", 0)); });
    EXPECT_EQ(chunk_hex(), "AB00EEFF");
}

TEST_F(BankTest, BnkFilesFromTheDiskThenTheProjectData) {
    put("lvl.bnk", "2:1:1:0A0B\n");  // a line break: one digit more, which writes nothing
    logged([] { EXPECT_TRUE(bank::newbnk("l", "lvl.bnk", -1)); });
    EXPECT_EQ(bank::expbnk("l"), "2:1:1:0A0B");

    // Not on the disk: the packed file, after the reader's warning.
    ASSERT_TRUE(test::write_kwz("data.kwz", "main.lua", {{"packed.bnk", "1:1:2:3412"}, {"lvl.bnk", "1:1:1:99"}}));
    logged([] { ASSERT_TRUE(file::loadprj("data.kwz")); });
    const std::string out = logged([] { EXPECT_TRUE(bank::newbnk("p", "packed.bnk", -1)); });
    EXPECT_NE(out.find(" !! Could not open file 'packed.bnk': No such file or directory.\n"), std::string::npos) << out;
    EXPECT_EQ(bank::bget("p", 0, 0, -1), 0x1234);
    // The disk comes first.
    logged([] { EXPECT_TRUE(bank::newbnk("l", "lvl.bnk", -1)); });
    EXPECT_EQ(bank::expbnk("l"), "2:1:1:0A0B");
    // In neither place: the empty text is misformatted.
    EXPECT_NE(logged([] { EXPECT_FALSE(bank::newbnk("n", "none.bnk", -1)); })
                  .find("ERR Couldn't make bank 'n': data string is misformatted.\n"),
              std::string::npos);
}

TEST_F(BankTest, BnkFilesNamingThemselvesStop) {
    put("self.bnk", "self.bnk");
    put("a.bnk", "b.bnk");
    put("b.bnk", "c.bnk");
    put("c.bnk", "a.bnk");
    put("d.bnk", "a.bnk");
    struct Case {
        const char* name;
        const char* err;
    };
    const Case cases[] = {
        {"self.bnk", "ERR Couldn't make bank 'x': 'self.bnk' names itself.\n"},
        {"a.bnk", "ERR Couldn't make bank 'x': 'a.bnk' names itself.\n"},
        {"d.bnk", "ERR Couldn't make bank 'x': 'a.bnk' names itself.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logged([&] { EXPECT_FALSE(bank::newbnk("x", c.name, -1)); }), c.err);
        EXPECT_TRUE(bank::__banks.empty());
    }
    // A chain that ends in bank text is followed to its end.
    put("e.bnk", "f.bnk");
    put("f.bnk", "1:1:1:07");
    logged([] { EXPECT_TRUE(bank::newbnk("x", "e.bnk", -1)); });
    EXPECT_EQ(bank::bget(0, 0, -1), 7);
}

TEST_F(BankTest, ExportReadsTheBanksOwnChunkAndKeepsTheCurrentOne) {
    logged([] {
        bank::newbnk("b", 2, 1, 1, 4);
        bank::bset(0, 0, 0x5A, -1);
        ASSERT_TRUE(memory::newchk(8, "other"));
    });
    EXPECT_EQ(memory::chkinfo(nullptr, nullptr, nullptr), "other");
    EXPECT_EQ(bank::expbnk(), "2:1:1:5A00");
    EXPECT_EQ(memory::chkinfo(nullptr, nullptr, nullptr), "other");
    // Element access goes through the handle, whichever chunk is current; so does deletion.
    EXPECT_EQ(bank::bget(0, 0, -1), 0x5A);
    ASSERT_NE(memory::reqchk(0, 2, "b_bnk", false), nullptr);  // a namesake request in "other"
    logged([] { bank::delbnk("b"); });
    EXPECT_NE(memory::chkptr("b_bnk"), nullptr);  // the namesake stays
    memory::chunk("m");
    EXPECT_EQ(memory::chkptr("b_bnk"), nullptr);  // the bank's own request went
    EXPECT_EQ(memory::peek(4), 0x5A);             // its bytes stay
}

TEST_F(BankTest, RegistryAndCurrentBank) {
    logged([] {
        bank::newbnk("a", 1, 1, 1, -1);
        bank::newbnk("b", 1, 1, 1, -1);
    });
    EXPECT_EQ(logged([] { bank::bank("b"); }), "");
    EXPECT_EQ(logged([] { bank::bank("zz"); }), " !! Bank 'zz' doesn't exist.\n");
    EXPECT_EQ(bank::bank(), "b");
    bank::bank("a");
    EXPECT_EQ(bank::bank(), "a");

    // Deleting the current bank by name leaves none current.
    EXPECT_EQ(logged([] { bank::delbnk("a"); }), "  . Deleted bank 'a'.\n");
    EXPECT_EQ(bank::bank(), "");
    bank::bset(0, 0, 1, -1);
    EXPECT_EQ(bank::bget(0, 0, -1), 0);
    u32 w = 9;
    bank::bnksize(&w, nullptr, nullptr);
    EXPECT_EQ(w, 9u);
    EXPECT_EQ(logged([] { EXPECT_EQ(bank::expbnk(), ""); }), " !! Tried to export inexistant bank.\n");
    EXPECT_EQ(logged([] { EXPECT_EQ(bank::expbnk("a"), ""); }), " !! Tried to export inexistant bank 'a'.\n");
    EXPECT_EQ(logged([] { bank::delbnk("a"); }), " !! Could not delete inexistant bank 'a'.\n");
    EXPECT_EQ(logged([] { bank::delbnk(); }), "");

    // delbnk() deletes the current bank silently.
    bank::bank("b");
    EXPECT_EQ(logged([] { bank::delbnk(); }), "");
    EXPECT_TRUE(bank::__banks.empty());

    // The reset deletes every bank, one line each.
    logged([] {
        bank::newbnk("c", 1, 1, 1, -1);
        bank::newbnk("d", 1, 1, 1, -1);
    });
    const std::string out = logged([] { bank::reset_banks(); });
    EXPECT_NE(out.find("  . Deleted bank 'c'.\n"), std::string::npos);
    EXPECT_NE(out.find("  . Deleted bank 'd'.\n"), std::string::npos);
    EXPECT_TRUE(bank::__banks.empty());
    EXPECT_EQ(bank::bank(), "");

    // A bank re-made from its own text is the same bank.
    logged([] {
        bank::newbnk("r", 3, 1, 2, -1);
        bank::bset(2, 0, 0xBEEF, -1);
    });
    const std::string text = bank::expbnk("r");
    EXPECT_EQ(logged([&] { EXPECT_TRUE(bank::newbnk("r", text, -1)); }).find(" !! Bank 'r' already exists, deleting it.\n"),
              0u);
    EXPECT_EQ(bank::expbnk("r"), "3:1:2:00000000EFBE");
}

}  // namespace

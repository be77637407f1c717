// Damaged saved-data files and bank texts: a set opens with only what its file holds and saves
// back to the same values; a bank text makes a whole bank or nothing, and never touches the bytes
// of its neighbour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/fresh.h"
#include "core/memory.h"
#include "core/state.h"
#include "storage/bank.h"
#include "storage/fixture.h"
#include "storage/saved.h"
#include "support/mutate.h"

using namespace bramo;

namespace {

// W * H * D as a bank text declares them (0 when a field is missing), read as the engine reads them.
unsigned long long declared_size(const std::string& text) {
    unsigned long long size = 1;
    std::size_t from = 0;
    for (int f = 0; f < 3; ++f) {
        const std::size_t colon = text.find(':', from);
        if (colon == std::string::npos) return 0;
        const long long v = std::strtoll(text.substr(from, colon - from).c_str(), nullptr, 10);
        const unsigned long long u = static_cast<unsigned int>(v);
        if (v > 0xFFFFFFFFLL || v < -0x80000000LL) return ~0ull;
        size = u == 0 ? 0 : (size > ~0ull / u ? ~0ull : size * u);
        from = colon + 1;
    }
    return size;
}

class SavedBankFuzz : public test::StorageDir {
protected:
    void TearDown() override {
        file::__datas.clear();
        bank::__banks.clear();
        bank::__curbnk = nullptr;
        test::fresh_core();
        StorageDir::TearDown();
    }
};

TEST_F(SavedBankFuzz, DamagedSavedFilesHoldOnlyTheirOwnBytes) {
    std::unordered_map<std::string, std::string> values = {
        {"__kwz_ver", "6"}, {"name", "player one"}, {"blob", std::string(200, '\x01')}, {"", "empty key"}};
    const std::string good = file::_write_dat(values);
    test::Mutator m(0x5EED1705u);
    // Each round saves (with its fsync), so rounds are fewer here.
    for (int i = 0; i < test::fuzz_rounds(150); ++i) {
        SCOPED_TRACE("iteration " + std::to_string(i));
        const std::string bytes = m.damage(good, 3, {1 + 9});
        put("s.kwz", bytes);
        logged([] { file::newdat("s"); });
        const file::dat_t& set = file::__datas.at("s");
        // Every key and value but the version keys the store sets came from the file.
        std::size_t held = 0;
        for (const auto& [k, v] : set.values)
            if (k != "__kwz_ver" && k != "__prv_ver") held += k.size() + v.size();
        EXPECT_LE(held, bytes.size());
        if (set.detached) continue;
        const auto before = set.values;
        logged([] {
            file::savdat("s");
            file::newdat("s");
        });
        auto after = file::__datas.at("s").values;
        after.erase("__prv_ver");
        auto want = before;
        want.erase("__prv_ver");
        EXPECT_EQ(after, want);
    }
}

TEST_F(SavedBankFuzz, DamagedBankTextsMakeAWholeBankOrNothing) {
    state::newstate();
    ASSERT_TRUE(memory::newchk(0, "m"));
    const std::string good = "4:2:2:0102030405060708090A0B0C0D0E0F10";
    test::Mutator m(0x5EED1706u);
    int banks = 0;
    for (int i = 0; i < test::fuzz_rounds(400); ++i) {
        SCOPED_TRACE("iteration " + std::to_string(i));
        logged([] {
            bank::reset_banks();
            ASSERT_TRUE(bank::newbnk("guard", 4, 1, 1, 64));
        });
        bank::bset("guard", 0, 0, 0x5A, -1);
        std::string text = m.damage(good, 3);
        // Damage that turns the header into a bank of many megabytes only costs time to clear it.
        if (declared_size(text) > (1u << 20)) continue;
        bool made = false;
        logged([&] { made = bank::newbnk("b", text, 0); });
        if (!made) {
            EXPECT_EQ(bank::bget("guard", 0, 0, -1), 0x5A);
            continue;
        }
        ++banks;
        const bank::bank_t* b = bank::__banks.at("b").get();
        // A bank placed over the guard may clear it; one that ends before it never reaches it.
        const bool apart = b->size <= 64;
        if (apart) {
            EXPECT_EQ(bank::bget("guard", 0, 0, -1), 0x5A);
        }
        EXPECT_EQ(u64{b->w} * b->h * b->depth, b->size);
        const std::string back = bank::expbnk("b");
        EXPECT_EQ(back.size() - back.rfind(':') - 1, std::size_t{b->size} * 2);
        if (b->size > 0) bank::bset("b", b->w - 1, b->h - 1, 0xFFFFFFFF, -1);
        if (apart) {
            EXPECT_EQ(bank::bget("guard", 0, 0, -1), 0x5A);
        }
    }
    EXPECT_GT(banks, test::fuzz_rounds(400) / 10);  // the damage leaves many texts readable
}

}  // namespace

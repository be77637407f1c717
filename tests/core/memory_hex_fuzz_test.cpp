// Random hex text written and read at every kind of address, the chunk's edges included: nothing
// is written outside the chunk or before the address, and whole hex pairs land as their bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fresh.h"
#include "core/memory.h"
#include "support/mutate.h"

using namespace bramo;

namespace {

// Each round below also rebuilds the core itself; this fixture only makes sure the first and last
// states are fresh.
class MemoryHexFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        test::fresh_core();
        state::newstate();
    }
    void TearDown() override { test::fresh_core(); }
};

// This decoder is separate from the engine and is used as the reference. It gives -1 for any
// non-digit, so read output can be checked character by character.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

TEST_F(MemoryHexFuzz, WriteAndReadStayInsideTheChunk) {
    // A fixed seed makes every run draw the same cases. The round count comes from
    // test::fuzz_rounds with 3000 passed.
    test::Mutator m(0x5EED0201u);
    const char digits[] = "0123456789abcdefABCDEF";
    for (int i = 0; i < test::fuzz_rounds(3000); ++i) {
        // Sizes run from 0 to 39. With size 0, size - 1 below wraps to 0xFFFFFFFF.
        const u32 size = static_cast<u32>(m.below(40));
        test::fresh_core();
        state::newstate();
        ASSERT_TRUE(memory::newchk(size, "t"));
        std::vector<u8> before(size);
        for (u32 k = 0; k < size; ++k) memory::poke(k, before[k] = static_cast<u8>(m.byte()));

        // Text of hex digits, sometimes with any bytes in it.
        const bool pure = m.coin();
        std::string hex;
        // Pure text draws from the 22 digit characters. Otherwise any bytes may appear, and only
        // the bounds of the written span are checked.
        for (std::size_t k = m.below(90); k-- > 0;) hex += pure ? digits[m.below(22)] : m.byte();
        const u32 addrs[] = {0, 1, size / 2, size - 1, size, size + 1, 0x7FFFFFFFu, 0xFFFFFFFFu, m.size_value()};
        const u32 addr = addrs[m.below(std::size(addrs))];
        const bool half = m.coin();
        SCOPED_TRACE("size " + std::to_string(size) + ", addr " + std::to_string(addr) + ", half " +
                     std::to_string(half) + ", text '" + hex + "'");
        memory::write(addr, hex, half);

        const memory::chunk_t* c = __state->chunk;
        ASSERT_EQ(c->size, size);
        // room and n are kept in u64 so that addr + n cannot wrap. For example, size 10, addr 8
        // and five pure digits in pair form give n = min(2, 2) = 2.
        const u64 room = addr < size ? size - addr : 0;
        const u64 n = std::min<u64>(room, half ? hex.size() : hex.size() / 2);
        for (u32 k = 0; k < size; ++k) {
            if (k < addr || k >= addr + n) {
                ASSERT_EQ(c->data[k], before[k]) << "byte " << k << " outside the written span";
            } else if (pure) {
                const u64 j = k - addr;
                // Only whole pairs are expected, so the byte at offset j comes from characters 2j
                // and 2j + 1.
                const int want = half ? hex_value(hex[j]) : hex_value(hex[2 * j]) * 16 + hex_value(hex[2 * j + 1]);
                ASSERT_EQ(c->data[k], want) << "byte " << k;
            }
        }

        const u32 lens[] = {0, 1, 3, size, 0x7FFFFFFFu, 0xFFFFFFFFu};
        const u32 len = lens[m.below(std::size(lens))];
        const std::string out = memory::read(addr, len, half);
        // The read length is clipped to the bytes from addr to the end. Each byte gives two
        // characters, or one in half form, and every character must be a hex digit.
        const u64 got = addr < size ? std::min<u64>(len, size - addr) : 0;
        ASSERT_EQ(out.size(), half ? got : 2 * got);
        for (char ch : out) ASSERT_GE(hex_value(ch), 0);
    }
}

}  // namespace

// Peeks, pokes, block operations and hex text on the current chunk.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/fresh.h"
#include "core/memory.h"

using namespace bramo;
using bytes = std::vector<u8>;

namespace {

// Each test starts from a fresh core with one new state record, so __state is set before any chunk
// is made. TearDown clears the core again, so later tests in the process see none of these chunks.
class MemoryAccess : public ::testing::Test {
protected:
    void SetUp() override {
        test::fresh_core();
        state::newstate();
    }
    void TearDown() override { test::fresh_core(); }

    // Makes chunk name with exactly these bytes and selects it.
    static void chunk_of(const bytes& b, const std::string& name = "t") {
        // newchk selects the chunk it makes, so the pokes that follow land in it. A failed ASSERT
        // returns only from this helper.
        ASSERT_TRUE(memory::newchk(static_cast<u32>(b.size()), name));
        for (u32 i = 0; i < b.size(); ++i) memory::poke(i, b[i]);
    }
    static bytes contents() {
        // The whole buffer of the selected chunk is returned, so a test sees every byte, not just
        // the ones it meant to change.
        const memory::chunk_t* c = __state->chunk;
        return bytes(c->data, c->data + c->size);
    }
};

// The u32 form of -1, used for addresses where adding the access width would wrap past 2^32.
constexpr u32 NEG1 = 0xFFFFFFFFu;

TEST_F(MemoryAccess, PeeksReadOnlyValuesWhollyInsideTheChunk) {
    // Bytes are little-endian: 0x34, 0x12 give peek2(0) = 0x1234, and the first four give
    // 0x56781234.
    chunk_of({0x34, 0x12, 0x78, 0x56, 0xAA, 0xBB, 0xCC, 0xDD});
    struct peek_case {
        const char* what;
        u32 (*peek)(u32);
        u32 addr;
        u32 expected;
    };
    auto p1 = [](u32 a) -> u32 { return memory::peek(a); };
    auto p2 = [](u32 a) -> u32 { return memory::peek2(a); };
    auto p4 = [](u32 a) -> u32 { return memory::peek4(a); };
    // A read must fit wholly inside the 8 bytes or it gives 0, with no partial value. peek2(7)
    // would need byte 8. NEG1 - 1 plus 2 wraps to 0, yet it still reads as 0.
    const std::vector<peek_case> cases = {
        {"peek first", p1, 0, 0x34},          {"peek last", p1, 7, 0xDD},
        {"peek size", p1, 8, 0},              {"peek -1", p1, NEG1, 0},
        {"peek2 little-endian", p2, 0, 0x1234}, {"peek2 last two", p2, 6, 0xDDCC},
        {"peek2 size-1", p2, 7, 0},           {"peek2 -1", p2, NEG1, 0},
        {"peek2 -2", p2, NEG1 - 1, 0},        {"peek4 first", p4, 0, 0x56781234},
        {"peek4 last four", p4, 4, 0xDDCCBBAA}, {"peek4 size-3", p4, 5, 0},
        {"peek4 -1", p4, NEG1, 0},            {"peek4 -2", p4, NEG1 - 1, 0},
        {"peek4 -3", p4, NEG1 - 2, 0},        {"peek4 -4", p4, NEG1 - 3, 0},
    };
    for (const peek_case& c : cases) EXPECT_EQ(c.peek(c.addr), c.expected) << c.what;
}

TEST_F(MemoryAccess, PokesWriteWhollyInsideOrNotAtAll) {
    struct poke_case {
        const char* what;
        std::function<void()> poke;
        bytes expected;
    };
    const bytes zero(6, 0);
    // Each case runs on six zero bytes. A write that would not fit changes nothing: poke4(3) would
    // need bytes 3 to 6, so not even bytes 3 to 5 are written.
    const std::vector<poke_case> cases = {
        {"poke last", [] { memory::poke(5, 9); }, {0, 0, 0, 0, 0, 9}},
        {"poke size", [] { memory::poke(6, 9); }, zero},
        {"poke2 little-endian", [] { memory::poke2(0, 0x1234); }, {0x34, 0x12, 0, 0, 0, 0}},
        {"poke2 last two", [] { memory::poke2(4, 0xBEEF); }, {0, 0, 0, 0, 0xEF, 0xBE}},
        {"poke2 size-1", [] { memory::poke2(5, 0xFFFF); }, zero},
        {"poke2 -1", [] { memory::poke2(NEG1, 0xFFFF); }, zero},
        {"poke4 little-endian", [] { memory::poke4(0, 0x11223344); }, {0x44, 0x33, 0x22, 0x11, 0, 0}},
        {"poke4 last four", [] { memory::poke4(2, NEG1); }, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"poke4 size-3 writes nothing", [] { memory::poke4(3, NEG1); }, zero},
        {"poke4 -1", [] { memory::poke4(NEG1, NEG1); }, zero},
        {"poke4 -4", [] { memory::poke4(NEG1 - 3, NEG1); }, zero},
    };
    for (const poke_case& c : cases) {
        // The core is rebuilt per case, so writes from an earlier case cannot leak into the next.
        test::fresh_core();
        state::newstate();
        chunk_of(zero);
        c.poke();
        EXPECT_EQ(contents(), c.expected) << c.what;
    }
}

TEST_F(MemoryAccess, ValuesWiderThanATinyChunkNeverFit) {
    // With a single byte, no 2- or 4-byte access fits at any address, wrapped ones included, so
    // the byte must stay 0x42.
    chunk_of({0x42}, "_bramo_");
    for (u32 addr : {0u, 1u, 2u, NEG1, NEG1 - 1, NEG1 - 3}) {
        EXPECT_EQ(memory::peek2(addr), 0) << addr;
        EXPECT_EQ(memory::peek4(addr), 0u) << addr;
        memory::poke2(addr, 0xFFFF);
        memory::poke4(addr, NEG1);
    }
    EXPECT_EQ(contents(), bytes{0x42});
    EXPECT_EQ(memory::peek(0), 0x42);
}

TEST_F(MemoryAccess, MemcpyCopiesOverlapsBothWaysAndClipsAtTheEnd) {
    // The distinct values 0 to 9 show where each copied byte came from.
    const bytes ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct copy_case {
        u32 dst, src, len;
        bytes expected;
    };
    // Copies act as if through a temporary buffer. The length is clipped by whichever end comes
    // first: from source 6 only 4 bytes remain, and at destination 7 only 3 fit. An address at or
    // past the size copies nothing, and so does a copy onto itself.
    const std::vector<copy_case> cases = {
        {1, 0, 9, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},  // upwards, no smearing
        {0, 1, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}},  // downwards
        {0, 6, 100, {6, 7, 8, 9, 4, 5, 6, 7, 8, 9}},  // clipped at the end of the source
        {7, 0, 100, {0, 1, 2, 3, 4, 5, 6, 0, 1, 2}},  // clipped at the end of the destination
        {10, 0, 5, ten},                             // dst at size
        {0, 10, 5, ten},                             // src at size
        {0, NEG1, 5, ten},
        {NEG1, 0, 5, ten},
        {3, 3, 4, ten},
    };
    for (const copy_case& c : cases) {
        test::fresh_core();
        state::newstate();
        chunk_of(ten);
        // memory::memcpy works on addresses in the current chunk, not on raw pointers.
        memory::memcpy(c.dst, c.src, c.len);
        EXPECT_EQ(contents(), c.expected) << c.dst << " <- " << c.src << " x " << c.len;
    }
}

TEST_F(MemoryAccess, FillsAndSubstitutionsStopAtTheEnd) {
    chunk_of({1, 2, 1, 2, 3, 1});
    // Arguments are address, length and value. The length of 100 is clipped to the two bytes left
    // from address 4.
    memory::memset(4, 100, 7);
    EXPECT_EQ(contents(), (bytes{1, 2, 1, 2, 7, 7}));
    // Addresses past the end, and the wrapped address NEG1, leave the chunk as it was.
    memory::memset(7, 1, 0);
    memory::memset(NEG1, 5, 0);
    memory::memsbs(NEG1, 5, 1, 0);
    EXPECT_EQ(contents(), (bytes{1, 2, 1, 2, 7, 7}));
    // Only bytes from address 1 onward that equal 1 become 9. In {1, 2, 1, 2, 7, 7} that is just
    // index 2, while index 0 lies before the start.
    memory::memsbs(1, 100, 1, 9);
    EXPECT_EQ(contents(), (bytes{1, 2, 9, 2, 7, 7}));

    // Through tables: each byte at most once, the first matching pair wins.
    const u8 from[] = {1, 2, 1};
    const u8 to[] = {2, 3, 5};
    // On {1, 2, 9, 2, 7, 7}, each 1 becomes 2 by the first pair, not 5 by the third. That 2 is not
    // then turned into 3, but the original 2s are.
    memory::memsbs(0, 6, from, to, 3);
    EXPECT_EQ(contents(), (bytes{2, 3, 9, 3, 7, 7}));
    // A null table or a pair count of 0 makes the substitution do nothing.
    memory::memsbs(0, 6, nullptr, to, 3);
    memory::memsbs(0, 6, from, nullptr, 3);
    memory::memsbs(0, 6, from, to, 0);
    EXPECT_EQ(contents(), (bytes{2, 3, 9, 3, 7, 7}));

    // wipe sets every byte of the chunk to the value.
    memory::wipe(5);
    EXPECT_EQ(contents(), bytes(6, 5));
}

TEST_F(MemoryAccess, HexWriteDecodesPairsAndHalvesWithinTheChunk) {
    struct write_case {
        u32 addr;
        const char* hex;
        bool half;
        bytes expected;
    };
    // Pairs of digits make bytes, and in half form each digit is one byte from 0 to 15, so "F0A"
    // writes 15, 0, 10. Writing stops at the end of the chunk.
    const std::vector<write_case> cases = {
        {0, "0aFf", false, {0x0A, 0xFF, 0, 0}},
        {0, "0aFf", true, {0, 10, 15, 15}},
        {0, "F0A", true, {15, 0, 10, 0}},
        {0, "123", false, {0x12, 0, 0, 0}},       // a lone last digit writes nothing
        {3, "ABCD", false, {0, 0, 0, 0xAB}},      // only the byte at size - 1
        {2, "123456", true, {0, 0, 1, 2}},
        {0, "", false, {0, 0, 0, 0}},
        {4, "FF", false, {0, 0, 0, 0}},
        {NEG1, "FF", true, {0, 0, 0, 0}},
        {0, "gG", false, {0x88, 0, 0, 0}},  // not rejected: g and G both give 8 by the digit rule
    };
    for (const write_case& c : cases) {
        // Each case gets a fresh four-byte zero chunk.
        test::fresh_core();
        state::newstate();
        chunk_of(bytes(4, 0));
        memory::write(c.addr, c.hex, c.half);
        EXPECT_EQ(contents(), c.expected) << c.addr << " '" << c.hex << "' half " << c.half;
    }
}

TEST_F(MemoryAccess, HexReadWritesUpperCaseDigitsUpToTheEnd) {
    chunk_of({0x0A, 0xFF, 0x5C});
    struct read_case {
        u32 addr, len;
        bool half;
        const char* expected;
    };
    // In half form each byte reads as one digit, its low half: 0x0A, 0xFF and 0x5C give "AFC". A
    // length of 100 from address 1 is clipped to the 2 bytes left. Addresses at or past the end
    // give an empty string.
    const std::vector<read_case> cases = {
        {0, 2, false, "0AFF"}, {0, 2, true, "AF"},   {1, 100, false, "FF5C"}, {0, 3, true, "AFC"},
        {0, 0, false, ""},     {3, 1, false, ""},    {NEG1, 2, false, ""},
    };
    for (const read_case& c : cases) EXPECT_EQ(memory::read(c.addr, c.len, c.half), c.expected) << c.addr;
    // Round trip through both forms of the text.
    memory::write(0, "c0ffee", false);
    // Lower-case input reads back in upper case.
    EXPECT_EQ(memory::read(0, 3, false), "C0FFEE");
}

TEST_F(MemoryAccess, TransferCopiesBetweenChunksClippedByBoth) {
    // Each new chunk is selected, so "dst" is current and is the destination. The arguments are
    // destination address, source name, source address and length.
    chunk_of({1, 2, 3, 4, 5, 6}, "src");
    chunk_of({0, 0, 0, 0}, "dst");
    // Destination address 1 leaves room for 3 bytes, so source bytes 2 to 4 (3, 4, 5) are copied.
    memory::transfer(1, "src", 2, 100);  // three bytes fit in the destination
    EXPECT_EQ(contents(), (bytes{0, 3, 4, 5}));
    memory::transfer(0, "src", 5, 100);  // one byte left in the source
    EXPECT_EQ(contents(), (bytes{6, 3, 4, 5}));
    // A source address past the source's end, a destination address past the destination's end, or
    // an unknown source name copies nothing. The unknown name is not created either.
    memory::transfer(0, "src", 7, 1);
    memory::transfer(5, "src", 0, 1);
    memory::transfer(0, "nobody", 0, 4);
    EXPECT_EQ(contents(), (bytes{6, 3, 4, 5}));
    EXPECT_EQ(memory::__chunks.count("nobody"), 0u);
    // From the current chunk itself it behaves as memcpy, overlaps included.
    memory::transfer(1, "dst", 0, 3);
    EXPECT_EQ(contents(), (bytes{6, 6, 3, 4}));
}

}  // namespace

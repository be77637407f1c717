// Chunks, requests and handles of the virtual memory.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fresh.h"
#include "core/memory.h"
#include "core/state.h"

using namespace bramo;
using test::logged;

namespace {

// Each test starts from a fresh core with one state record. TearDown clears chunks and records, so
// later tests see none of them.
class Memory : public ::testing::Test {
protected:
    void SetUp() override {
        test::fresh_core();
        state::newstate();
    }
    void TearDown() override { test::fresh_core(); }

    // Names and starts of the current chunk's requests, in listed order.
    static std::vector<std::pair<std::string, i32>> listed() {
        std::vector<std::string> names;
        std::vector<i32> starts, sizes;
        memory::lsreqs(names, starts, sizes);
        std::vector<std::pair<std::string, i32>> out;
        for (size_t i = 0; i < names.size(); ++i) out.emplace_back(names[i], starts[i]);
        return out;
    }
};

// A resize that always hands out a new buffer, so that every resize moves the chunk.
void* moving_realloc(void* p, std::size_t n) {
    // Copying min(n, malloc_usable_size(p)) stays inside both blocks, even when the old block is
    // larger than the bytes in use.
    void* q = std::malloc(n);
    if (q != nullptr) {
        std::memcpy(q, p, std::min(n, malloc_usable_size(p)));
        std::free(p);
    }
    return q;
}
// Both always return null, so every allocation or resize through them fails.
void* failing_realloc(void*, std::size_t) { return nullptr; }
void* failing_alloc(std::size_t) { return nullptr; }
// Counts the calls that go through counting_realloc. A test resets it before use.
int realloc_calls = 0;
void* counting_realloc(void* p, std::size_t n) {
    ++realloc_calls;
    return std::realloc(p, n);
}

TEST_F(Memory, NewChunkIsSelectedAndTakenNamesAreRefused) {
    auto log = logged([] { EXPECT_TRUE(memory::newchk(16, "a")); });
    EXPECT_EQ(log, std::vector<std::string>{"  . Created new memory chunk 'a'."});
    ASSERT_NE(__state->chunk, nullptr);
    EXPECT_EQ(__state->chunk->name, "a");
    EXPECT_EQ(__state->chunk->size, 16u);
    memory::chunk_t* a = __state->chunk;

    // A taken name is refused. The existing chunk keeps its 16 bytes, and the selection stays on
    // "b".
    ASSERT_TRUE(memory::newchk(4, "b"));
    log = logged([] { EXPECT_FALSE(memory::newchk(99, "a")); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR There already exists a memory chunk with the name 'a'."});
    EXPECT_EQ(memory::__chunks.at("a").get(), a);
    EXPECT_EQ(a->size, 16u);
    EXPECT_EQ(__state->chunk->name, "b");

    // The empty name is registered but never selected.
    ASSERT_TRUE(memory::newchk(8, ""));
    EXPECT_EQ(memory::__chunks.count(""), 1u);
    EXPECT_EQ(__state->chunk->name, "b");
}

TEST_F(Memory, AllocationFailureLeavesEverythingAsItWas) {
    ASSERT_TRUE(memory::newchk(4, "a"));
    // The first argument replaces allocation and the second resizing. With both failing, a new
    // chunk is neither made nor registered.
    memory::_set_allocator(&failing_alloc, &failing_realloc);
    auto log = logged([] { EXPECT_FALSE(memory::newchk(4, "b")); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR Could not create memory chunk 'b': memory allocation failed."});
    EXPECT_EQ(memory::__chunks.count("b"), 0u);

    memory::poke(3, 0x5A);
    u8* before = __state->chunk->data;
    // A failed resize keeps the size, the buffer pointer and the byte at address 3.
    log = logged([] { EXPECT_FALSE(memory::modchk(1000)); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR Failed to resize 'a' to 1000 bytes."});
    EXPECT_EQ(__state->chunk->size, 4u);
    EXPECT_EQ(__state->chunk->data, before);
    EXPECT_EQ(memory::peek(3), 0x5A);

    // A request past the end then fails with both reports and no handle.
    log = logged([] { EXPECT_EQ(memory::reqchk(2, 10, "big", true), nullptr); });
    EXPECT_EQ(log, (std::vector<std::string>{"ERR Failed to resize 'a' to 12 bytes.",
                                             "ERR Could not resize 'a' chunk to 0x0C bytes to fit new req 'big'."}));
    EXPECT_TRUE(listed().empty());
}

// A resize that always moves and leaves leftovers in every byte past the old size, as a reused
// heap block would.
void* dirty_realloc(void* p, std::size_t n) {
    // Filling with 0xAB means any byte the engine leaves unzeroed after a move reads as 0xAB, not
    // 0.
    void* q = std::malloc(n);
    if (q != nullptr) {
        std::memset(q, 0xAB, n);
        std::memcpy(q, p, std::min(n, malloc_usable_size(p)));
        std::free(p);
    }
    return q;
}

TEST_F(Memory, NewAndGrownBytesReadAsZero) {
    // A null allocation function keeps the default, as fresh_core does with both null, while
    // resizing goes through dirty_realloc.
    memory::_set_allocator(nullptr, &dirty_realloc);
    ASSERT_TRUE(memory::newchk(8, "z"));
    for (u32 a = 0; a < 8; ++a) EXPECT_EQ(memory::peek(a), 0) << a;
    memory::poke(7, 0x11);
    ASSERT_TRUE(memory::modchk(64));
    EXPECT_EQ(memory::peek(7), 0x11);
    for (u32 a = 8; a < 64; ++a) EXPECT_EQ(memory::peek(a), 0) << a;

    // Growth by megabytes takes fresh pages: the bytes and every handle come along.
    memory::handle_t h = memory::reqchk(4, 4, "kept", true);
    ASSERT_NE(h, nullptr);
    // 3u << 20 is 3 MiB. After this large growth the handle must still point 4 bytes into the
    // moved buffer.
    ASSERT_TRUE(memory::modchk(3u << 20));
    EXPECT_EQ(*h, __state->chunk->data + 4);
    EXPECT_EQ(memory::peek(7), 0x11);
    for (u32 a : {64u, 4096u, (3u << 20) - 1}) EXPECT_EQ(memory::peek(a), 0) << a;
}

TEST_F(Memory, SelectionAffectsOnlyTheCurrentRecord) {
    ASSERT_TRUE(memory::newchk(4, "a"));
    ASSERT_TRUE(memory::newchk(4, "b"));
    state::newstate();  // record 1, a copy holding "b"
    // Only record 1 switches to "a"; record 0 keeps "b".
    memory::chunk("a");
    EXPECT_EQ(state::__states[1].chunk->name, "a");
    EXPECT_EQ(state::__states[0].chunk->name, "b");

    auto log = logged([] { memory::chunk("nope"); });
    EXPECT_EQ(log, std::vector<std::string>{" !! Attempt to use inexistant chunk 'nope'."});
    // An empty name is ignored silently and the selection stays on "a".
    log = logged([] { memory::chunk(""); });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(__state->chunk->name, "a");
}

TEST_F(Memory, FirstFitPlacesEachRequestInTheFirstGapThatHoldsIt) {
    struct req {
        u32 start, size;
    };
    struct fit_case {
        std::vector<req> existing;
        u32 size;
        u32 expected;
    };
    // Gaps are measured from the furthest end so far. With {0, 10} and {20, 10}, a size of 10 fits
    // exactly at 10, but 11 must go after 30. With {0, 100} and {10, 10}, the first request covers
    // up to 100, so 5 bytes go to 100.
    const std::vector<fit_case> cases = {
        {{}, 4, 0},
        {{{0, 10}, {20, 10}}, 10, 10},
        {{{0, 10}, {20, 10}}, 11, 30},
        {{{0, 100}, {10, 10}}, 5, 100},  // a request that reaches past the next one
        {{{5, 5}}, 5, 0},
        {{{5, 5}}, 6, 10},
        {{{0, 10}, {20, 10}}, 0, 0},  // size 0 fits where the next start is not below it
        {{{0, 0}, {0, 4}}, 2, 4},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        test::fresh_core();
        state::newstate();
        ASSERT_TRUE(memory::newchk(64, "c"));
        // The same name "old" may be requested many times; equal names are all kept.
        for (const req& r : cases[i].existing) ASSERT_NE(memory::reqchk(r.start, r.size, "old", true), nullptr);
        // 12345 is not a possible answer here, so the check proves reqchk wrote the chosen start.
        u32 at = 12345;
        ASSERT_NE(memory::reqchk(cases[i].size, "new", &at, true), nullptr);
        EXPECT_EQ(at, cases[i].expected);
        EXPECT_NE(memory::chkptr("new"), nullptr);
    }
}

TEST_F(Memory, OwnerRequestGoesToItsAddressOrToTheFirstFit) {
    ASSERT_TRUE(memory::newchk(16, "o"));
    ASSERT_NE(memory::reqchk(0, 8, "old", true), nullptr);
    u32 at = 12345;
    // A given address is used as it is, growing the chunk.
    ASSERT_NE(memory::reqchk_at(20, 4, "given", &at), nullptr);
    EXPECT_EQ(at, 20u);
    EXPECT_EQ(__state->chunk->size, 24u);
    // A negative one asks for the first gap that holds the bytes.
    ASSERT_NE(memory::reqchk_at(-1, 12, "any", &at), nullptr);
    EXPECT_EQ(at, 8u);
    ASSERT_NE(memory::reqchk_at(-1, 4, "after", &at), nullptr);
    EXPECT_EQ(at, 24u);
    // Requests are listed by start, not in the order they were made.
    EXPECT_EQ(listed(), (std::vector<std::pair<std::string, i32>>{{"old", 0}, {"any", 8}, {"given", 20}, {"after", 24}}));
}

TEST_F(Memory, RequestPastTheEndGrowsTheChunkToFitExactly) {
    // A chunk of size 0 is allowed, and the request grows it to exactly 1024 (0x0400).
    ASSERT_TRUE(memory::newchk(0, "g"));
    u32 at = 0;
    auto log = logged([&] { ASSERT_NE(memory::reqchk(1024, "pix", &at, true), nullptr); });
    // A "Relocating" line may come first, when the buffer moves.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"  . Resized 'g' to 0x0400 bytes to fit new 'pix' req.",
                                        "  . Correctly requested 'pix' 0x0400 bytes at 0x00 in chunk 'g'."}));
    EXPECT_EQ(__state->chunk->size, 1024u);

    // The request ends at 2000 + 48 = 2048, which becomes the new size.
    ASSERT_NE(memory::reqchk(2000, 48, "more", true), nullptr);
    EXPECT_EQ(__state->chunk->size, 2048u);

    // Without growing, the request is refused and nothing changes.
    log = logged([] { EXPECT_EQ(memory::reqchk(2040, 16, "no", false), nullptr); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR Chunk 'g' is not big enough (0x0800 bytes) to occupy 0x10 bytes at 0x07F8."});
    EXPECT_EQ(__state->chunk->size, 2048u);
    EXPECT_EQ(memory::chkptr("no"), nullptr);
}

TEST_F(Memory, RequestEndingPastTheAddressSpaceIsRefusedWithoutResizing) {
    ASSERT_TRUE(memory::newchk(16, "a"));
    memory::_set_allocator(nullptr, &counting_realloc);
    realloc_calls = 0;
    // Each start plus size exceeds 2^32: 0xFFFFFFF0 + 0x20, 0xFFFFFFFF + 1 and 1 + 0xFFFFFFFF.
    // Each is refused before any resize is attempted.
    for (const auto& [addr, size] : std::vector<std::pair<u32, u32>>{{0xFFFFFFF0u, 0x20}, {0xFFFFFFFFu, 1}, {1, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(addr);
        const auto log = logged([&] { EXPECT_EQ(memory::reqchk(addr, size, "wrap", true), nullptr); });
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("ERR Could not request 'wrap'", 0), 0u) << log[0];
    }
    EXPECT_EQ(realloc_calls, 0);
    EXPECT_EQ(__state->chunk->size, 16u);
    EXPECT_TRUE(listed().empty());
}

TEST_F(Memory, HandlesFollowTheBufferWhenItMoves) {
    ASSERT_TRUE(memory::newchk(16, "m"));
    memory::handle_t h0 = memory::reqchk(0, 4, "a", true);
    memory::handle_t h8 = memory::reqchk(8, 8, "b", true);
    memory::handle_t h4 = memory::reqchk(4, 4, "c", true);
    memory::handle_t start = memory::chkstrt();
    ASSERT_TRUE(h0 && h4 && h8 && start);
    (*h8)[0] = 0x77;

    memory::_set_allocator(nullptr, &moving_realloc);
    // moving_realloc always returns a new block, so the growth to 4096 is sure to move the buffer.
    u8* old = __state->chunk->data;
    auto log = logged([] { ASSERT_TRUE(memory::modchk(4096)); });
    EXPECT_EQ(log, std::vector<std::string>{"  . Relocating chunk 'm' for resizing."});
    u8* now = __state->chunk->data;
    EXPECT_NE(now, old);
    EXPECT_EQ(*start, now);
    EXPECT_EQ(*h0, now + 0);
    EXPECT_EQ(*h4, now + 4);
    EXPECT_EQ(*h8, now + 8);
    EXPECT_EQ((*h8)[0], 0x77);
    EXPECT_EQ(memory::chkptr("c"), h4);
    // Looking up by address gives a plain pointer into the new buffer, not a handle.
    EXPECT_EQ(memory::chkptr(8u), now + 8);
}

TEST_F(Memory, ResizeToZeroOrIntoARequestIsRefused) {
    ASSERT_TRUE(memory::newchk(64, "r"));
    u8* data = __state->chunk->data;
    // A size of 0 is refused, and the size and buffer stay as they were.
    auto log = logged([] { EXPECT_FALSE(memory::modchk(0)); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR Failed to resize 'r' to 0 bytes."});
    EXPECT_EQ(__state->chunk->size, 64u);
    EXPECT_EQ(__state->chunk->data, data);

    ASSERT_NE(memory::reqchk(40, 10, "far", true), nullptr);
    ASSERT_NE(memory::reqchk(10, 10, "near", true), nullptr);
    // "far" covers 40 to 49, so 49 would cut it while 50 fits exactly. Then used equals the size
    // and free is 0.
    log = logged([] { EXPECT_FALSE(memory::modchk(49)); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR Failed to resize 'r' to 49 bytes: it would cut into req 'far'."});
    EXPECT_EQ(__state->chunk->size, 64u);
    EXPECT_TRUE(memory::modchk(50));
    EXPECT_EQ(__state->chunk->size, 50u);
    i32 size = 0, used = 0, free = 0;
    EXPECT_EQ(memory::chkinfo(&size, &used, &free), "r");
    EXPECT_EQ(size, 50);
    EXPECT_EQ(used, 50);
    EXPECT_EQ(free, 0);
}

TEST_F(Memory, ChunkInfoReportsSizeUsedAndFree) {
    ASSERT_TRUE(memory::newchk(100, "i"));
    i32 size = -1, used = -1, free = -1;
    EXPECT_EQ(memory::chkinfo(&size, &used, &free), "i");
    EXPECT_EQ(size, 100);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(free, 100);
    // used is the end of the request with the greatest start, even when another reaches further.
    ASSERT_NE(memory::reqchk(0, 90, "long", true), nullptr);
    ASSERT_NE(memory::reqchk(20, 5, "short", true), nullptr);
    EXPECT_EQ(memory::chkinfo(nullptr, &used, &free), "i");
    EXPECT_EQ(used, 25);
    EXPECT_EQ(free, 75);
}

TEST_F(Memory, EqualStartsAreAllKeptAndReleasedInTheOrderMade) {
    ASSERT_TRUE(memory::newchk(32, "e"));
    // Both requests start at 8 under the same name. Lookup by name gives the one made first, and
    // unreq by name releases that one first.
    memory::handle_t first = memory::reqchk(8, 4, "x", true);
    memory::handle_t second = memory::reqchk(8, 2, "x", true);
    ASSERT_NE(memory::reqchk(0, 4, "y", true), nullptr);
    EXPECT_EQ(listed(), (std::vector<std::pair<std::string, i32>>{{"y", 0}, {"x", 8}, {"x", 8}}));
    EXPECT_EQ(memory::chkptr("x"), first);

    memory::unreq("x");
    EXPECT_EQ(memory::chkptr("x"), second);
    // Releasing an unknown name is silent.
    auto log = logged([] { memory::unreq("nobody"); });
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(listed(), (std::vector<std::pair<std::string, i32>>{{"y", 0}, {"x", 8}}));
}

TEST_F(Memory, ReservedChunkIsFreedOnlyAtShutdown) {
    // The name "_bramo_" is refused by delchk but removed by freemem.
    ASSERT_TRUE(memory::newchk(1, "_bramo_"));
    ASSERT_TRUE(memory::newchk(4, "game"));
    auto log = logged([] { memory::delchk("_bramo_"); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR The '_bramo_' chunk may only be freed internally, from shutting down."});
    EXPECT_EQ(memory::__chunks.count("_bramo_"), 1u);
    ASSERT_NE(memory::reqchk(0, 1, "pixel_kept", true), nullptr);  // shutdown frees chunks with requests too

    log = logged([] { memory::freemem(); });
    // The log is sorted so the check does not depend on the order in which freemem deletes chunks.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"  . Deleted memory chunk '_bramo_'.", "  . Deleted memory chunk 'game'."}));
    EXPECT_TRUE(memory::__chunks.empty());
    EXPECT_EQ(__state->chunk, nullptr);
    EXPECT_EQ(memory::peek(0), 0);  // nothing is left to read
}

TEST_F(Memory, DeletingAChunkMovesEveryRecordHoldingItToTheSameRemainingChunk) {
    ASSERT_TRUE(memory::newchk(4, "keep"));
    ASSERT_TRUE(memory::newchk(4, "gone"));
    state::newstate();  // record 1 holds "gone" as well
    // Record 5 is not taken, yet its chunk is moved as well, so every record is redirected.
    state::__states[5].chunk = __state->chunk;  // a free record too
    // Record 0 is made current again before the delete.
    state::state(0);
    auto log = logged([] { memory::delchk("gone"); });
    EXPECT_EQ(log, std::vector<std::string>{"  . Deleted memory chunk 'gone'."});
    memory::chunk_t* keep = memory::__chunks.at("keep").get();
    EXPECT_EQ(state::__states[0].chunk, keep);
    EXPECT_EQ(state::__states[1].chunk, keep);
    EXPECT_EQ(state::__states[5].chunk, keep);

    // A second delete of the same name finds nothing and logs an error.
    log = logged([] { memory::delchk("gone"); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR Could not delete inexistant chunk 'gone'."});
}

TEST_F(Memory, ChunkWithLiveRequestsIsNotDeleted) {
    ASSERT_TRUE(memory::newchk(4, "home"));
    ASSERT_TRUE(memory::newchk(4, "srf"));
    // The 64-byte request grows the 4-byte chunk. While it stays, delchk refuses.
    memory::handle_t h = memory::reqchk(0, 64, "win_screen_srf", true);
    ASSERT_NE(h, nullptr);
    auto log = logged([] { memory::delchk("srf"); });
    EXPECT_EQ(log, std::vector<std::string>{"ERR Could not delete chunk 'srf': its req 'win_screen_srf' is still in use."});
    ASSERT_EQ(memory::__chunks.count("srf"), 1u);
    (*h)[63] = 1;  // the owner's handle still reaches live bytes

    // Once the request is released the chunk can go, and the current record falls back to the
    // remaining chunk "home".
    memory::unreq("win_screen_srf");
    memory::delchk("srf");
    EXPECT_EQ(memory::__chunks.count("srf"), 0u);
    EXPECT_EQ(__state->chunk->name, "home");
}

TEST_F(Memory, ReleaseByHandleFreesExactlyThatRequest) {
    ASSERT_TRUE(memory::newchk(64, "home"));
    ASSERT_TRUE(memory::newchk(64, "own"));
    // Two owners whose requests share a name: a surface "w_screen" and the screen of a window "w".
    memory::handle_t surface = memory::reqchk(0, 8, "w_screen_srf", true);
    memory::handle_t screen = memory::reqchk(16, 8, "w_screen_srf", true);
    memory::chunk("home");
    memory::unreq(screen);  // from another chunk, found by its handle
    memory::chunk("own");
    EXPECT_EQ(listed(), (std::vector<std::pair<std::string, i32>>{{"w_screen_srf", 0}}));
    EXPECT_EQ(memory::chkptr("w_screen_srf"), surface);
    // A null handle, or one already released, is ignored.
    memory::unreq(nullptr);
    memory::unreq(screen);  // already released: nothing
    EXPECT_EQ(listed().size(), 1u);
}

TEST_F(Memory, ChunkGuardRestoresTheKeptSelection) {
    ASSERT_TRUE(memory::newchk(4, "own"));
    ASSERT_TRUE(memory::newchk(4, "game"));
    {
        // The guard selects "own" for its scope and puts back "game" when it ends.
        memory::chunk_guard g("own");
        EXPECT_EQ(__state->chunk->name, "own");
        memory::poke(0, 7);
    }
    EXPECT_EQ(__state->chunk->name, "game");
    {
        memory::chunk_guard g("own");
        // Record 1 is a copy made while "own" was selected. The guard restores record 0, the one
        // it changed, so record 1 keeps "own", and peek(0) reads the 7 poked earlier.
        state::newstate();  // record 1 is current when the scope ends
    }
    // The guard restores the record it changed, not whichever is current.
    EXPECT_EQ(state::__states[0].chunk->name, "game");
    EXPECT_EQ(state::__states[1].chunk->name, "own");
    EXPECT_EQ(memory::peek(0), 7);
}

}  // namespace

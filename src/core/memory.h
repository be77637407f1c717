#pragma once
// Virtual memory: named chunks of bytes, the named requests that owners (surfaces, fonts, banks)
// hold inside them, and the peeks, pokes, block operations and hex text that work on the current
// chunk of the current drawing-state record.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/types.h"

namespace bramo::state {
struct state_t;
}

namespace bramo::memory {

// Handle of a request: the address of a cell that always holds the address of the request's
// first byte. Owners dereference it on every access, so they survive a move of the buffer.
using handle_t = u8**;

// One request: a named byte range of a chunk. The request owns its handle's cell.
struct part_t {
    std::string name;
    std::unique_ptr<u8*> handle;
    u32 start = 0;
    u32 size = 0;
};

// A number for a new chunk, never handed out before: unlike a freed chunk's address, which the
// next chunk may get, it tells a chunk from a later one of the same name.
u64 _new_chunk_id();

// One chunk: a resizable byte buffer with its requests in ascending start order (requests with
// equal starts stay in the order they were made).
struct chunk_t {
    std::string name;
    u64 id = _new_chunk_id();
    u8* data = nullptr;  // never null while the chunk lives, also for size 0
    u32 size = 0;
    std::vector<part_t> parts;

    chunk_t() = default;
    chunk_t(const chunk_t&) = delete;
    chunk_t& operator=(const chunk_t&) = delete;
    ~chunk_t();
};

// Chunk registry, keyed by name; it owns the chunks.
extern std::unordered_map<std::string, std::unique_ptr<chunk_t>> __chunks;
// Set by freemem; only then may the reserved chunk be deleted.
extern bool __shuttingdown;

// Chunks
// The current chunk of the current drawing-state record, or null (before start-up, after freemem).
chunk_t* _current_chunk();
// Creates a chunk of size bytes (not cleared) and selects it; false on a taken name or no memory.
bool newchk(u32 size, const std::string& name);
// Selects a chunk in the current drawing-state record; the empty name does nothing.
void chunk(const std::string& name);
// Resizes the current chunk; bytes gained are not cleared, handles follow a moved buffer.
bool modchk(u32 size);
// Deletes a chunk and its requests; records holding it get the first remaining chunk. Takes the
// name by value: a caller may pass the name of the very chunk being destroyed.
void delchk(std::string name);
// Marks shutdown and deletes every chunk.
void freemem();
// The current chunk's name; its size, used and free bytes go to the outputs that are not null.
std::string chkinfo(i32* size, i32* used, i32* free);

// Requests
// True when a starts below b: the order of a chunk's requests.
bool _order_parts(const part_t& a, const part_t& b);
// Requests size bytes at addr in the current chunk, growing it when grow is set.
handle_t reqchk(u32 addr, u32 size, const std::string& name, bool grow);
// Requests size bytes at the first place that fits; the chosen start goes to addr_out.
handle_t reqchk(u32 size, const std::string& name, u32* addr_out, bool grow);
// Requests size bytes at addr, or at the first place that fits when addr is negative, growing the
// chunk as needed: how owners (surfaces, fonts, banks) place their bytes. The start goes to start_out.
handle_t reqchk_at(i32 addr, u32 size, const std::string& name, u32* start_out);
// Releases the request of that name with the lowest start; the bytes stay.
void unreq(const std::string& name);
// Releases exactly the request of that handle, in whichever chunk it lies; the bytes stay. Owners
// should prefer it: request names need not be unique (a surface "w_screen" and the screen of a
// window "w" both ask for "w_screen_srf"), and releasing another owner's request by name would
// free the cell that owner still reads through.
void unreq(handle_t handle);
// Names, starts and sizes of the current chunk's requests, in start order.
void lsreqs(std::vector<std::string>& names, std::vector<i32>& starts, std::vector<i32>& sizes);
// Address of offset in the current chunk; valid only until the chunk is next resized.
u8* chkptr(u32 offset);
// Handle of the first request of that name in the current chunk, or null.
handle_t chkptr(const std::string& name);
// Handle of the current chunk's offset 0.
handle_t chkstrt();

// Access (every bound is met by clipping or by doing nothing, without messages)
// Single values, little-endian; 0 and no write unless every byte lies inside the chunk.
u8 peek(u32 addr);
u16 peek2(u32 addr);
u32 peek4(u32 addr);
void poke(u32 addr, u8 value);
void poke2(u32 addr, u16 value);
void poke4(u32 addr, u32 value);
// Copy inside the current chunk, correct for overlapping ranges in both directions.
void memcpy(u32 dst, u32 src, u32 len);
// Fill of a range.
void memset(u32 addr, u32 len, u8 value);
// Every byte equal to from becomes to.
void memsbs(u32 addr, u32 len, u8 from, u8 to);
// Each byte equal to from[j] becomes to[j], for the first such j; at most once per byte.
void memsbs(u32 addr, u32 len, const u8* from, const u8* to, u32 count);
// Hex text into the chunk: digit pairs, or with half one digit per byte.
void write(u32 addr, const std::string& hex, bool half);
// Hex text of bytes of the chunk: upper-case digit pairs, or with half the low digit only.
std::string read(u32 addr, u32 len, bool half);
// Copy from another chunk into the current one.
void transfer(u32 dst, const std::string& src_chunk, u32 src, u32 len);
// Fill of the whole current chunk.
void wipe(u8 value);

// Scoped selection of an owner's chunk in the current record: the constructor keeps the chunk
// current so far and selects name; leaving the scope selects the kept one again (silently, and
// only when it still exists), also when a report unwinds the scope.
class chunk_guard {
public:
    explicit chunk_guard(const std::string& name);
    ~chunk_guard();
    chunk_guard(const chunk_guard&) = delete;
    chunk_guard& operator=(const chunk_guard&) = delete;

private:
    std::string kept_;
    state::state_t* record_;  // the drawing-state record whose selection is restored
};

// Test seam: the allocator behind chunk buffers (a zeroing std::calloc and std::realloc by
// default; a replacement alloc must hand out zeroed memory, and both must hand out memory that
// std::free releases). Null restores the default.
using alloc_fn = void* (*)(std::size_t);
using realloc_fn = void* (*)(void*, std::size_t);
void _set_allocator(alloc_fn alloc, realloc_fn resize);

}  // namespace bramo::memory

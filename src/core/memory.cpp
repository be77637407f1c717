#include "core/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/debug.h"
#include "core/state.h"

namespace bramo::memory {

std::unordered_map<std::string, std::unique_ptr<chunk_t>> __chunks;
bool __shuttingdown = false;

namespace {

// Zeroed pages from calloc are committed only when first used, so a large chunk that a game
// never touches costs nothing.
void* sys_alloc(std::size_t n) { return std::calloc(1, n); }
void* sys_realloc(void* p, std::size_t n) { return std::realloc(p, n); }

alloc_fn __alloc = &sys_alloc;
realloc_fn __realloc = &sys_realloc;

// Resizes a chunk buffer; bytes added at the end read as zero, since whatever the allocator left
// there would otherwise reach scripts through peeks and surfaces, differently on every run.
// Large growth takes fresh zeroed pages and copies, where clearing a reallocated tail would
// commit every new page at once. Null on failure, the old buffer untouched.
u8* resize_cleared(u8* data, u32 old_size, u32 size) {
    constexpr u32 LARGE_GROWTH = 1u << 20;
    if (size > old_size && size - old_size >= LARGE_GROWTH) {
        u8* fresh = static_cast<u8*>(__alloc(size));
        if (fresh == nullptr) return nullptr;
        std::memcpy(fresh, data, old_size);
        std::free(data);
        return fresh;
    }
    u8* moved = static_cast<u8*>(__realloc(data, size));
    if (moved != nullptr && size > old_size) std::memset(moved + old_size, 0, size - old_size);
    return moved;
}

// The highest end among a chunk's requests, with the request that reaches it (null when none).
const part_t* last_end(const chunk_t& c, u64* end) {
    const part_t* far = nullptr;
    *end = 0;
    for (const part_t& p : c.parts) {
        const u64 e = static_cast<u64>(p.start) + p.size;
        if (far == nullptr || e > *end) {
            far = &p;
            *end = e;
        }
    }
    return far;
}

std::string hx(u64 v) { return debug::hex(static_cast<i64>(v)); }

}  // namespace

chunk_t::~chunk_t() { std::free(data); }

void _set_allocator(alloc_fn alloc, realloc_fn resize) {
    __alloc = alloc ? alloc : &sys_alloc;
    __realloc = resize ? resize : &sys_realloc;
}

chunk_t* _current_chunk() { return __state ? __state->chunk : nullptr; }

u64 _new_chunk_id() {
    static u64 last = 0;
    return ++last;
}

bool newchk(u32 size, const std::string& name) {
    if (__chunks.count(name) != 0) {
        debug::r_log("There already exists a memory chunk with the name '" + name + "'.");
        return false;
    }
    // At least one byte, so that an empty chunk still has a buffer that can be resized.
    u8* data = static_cast<u8*>(__alloc(std::max<std::size_t>(size, 1)));
    if (data == nullptr) {
        debug::r_log("Could not create memory chunk '" + name + "': memory allocation failed.");
        return false;
    }
    auto c = std::make_unique<chunk_t>();
    c->name = name;
    c->data = data;
    c->size = size;
    __chunks.emplace(name, std::move(c));
    chunk(name);
    debug::log("Created new memory chunk '" + name + "'.");
    return true;
}

void chunk(const std::string& name) {
    if (name.empty() || __state == nullptr) return;
    const auto it = __chunks.find(name);
    if (it == __chunks.end()) {
        debug::w_log("Attempt to use inexistant chunk '" + name + "'.");
        return;
    }
    __state->chunk = it->second.get();
}

bool modchk(u32 size) {
    chunk_t* c = _current_chunk();
    if (c == nullptr) return false;
    if (size == 0) {
        // realloc to 0 bytes may free the buffer; an empty resize is refused instead.
        debug::r_log("Failed to resize '" + c->name + "' to 0 bytes.");
        return false;
    }
    // Owners read their requests through handles without knowing the chunk's size, so a shrink
    // may never cut into a request.
    u64 end = 0;
    if (const part_t* far = last_end(*c, &end); far != nullptr && size < end) {
        debug::r_log("Failed to resize '" + c->name + "' to " + std::to_string(size) + " bytes: it would cut into req '" +
                     far->name + "'.");
        return false;
    }
    const auto old = reinterpret_cast<std::uintptr_t>(c->data);
    u8* moved = resize_cleared(c->data, c->size, size);
    if (moved == nullptr) {
        debug::r_log("Failed to resize '" + c->name + "' to " + std::to_string(size) + " bytes.");
        return false;
    }
    if (reinterpret_cast<std::uintptr_t>(moved) != old) {
        debug::log("Relocating chunk '" + c->name + "' for resizing.");
        c->data = moved;
        for (part_t& p : c->parts) *p.handle = moved + p.start;
    }
    c->size = size;
    return true;
}

void delchk(std::string name) {
    if (name == "_bramo_" && !__shuttingdown) {
        debug::r_log("The '" + name + "' chunk may only be freed internally, from shutting down.");
        return;
    }
    const auto it = __chunks.find(name);
    if (it == __chunks.end()) {
        debug::r_log("Could not delete inexistant chunk '" + name + "'.");
        return;
    }
    // Surfaces, fonts and banks keep their handles and read through them on every access: while
    // one of them still lives in the chunk, its bytes must stay.
    if (!__shuttingdown && !it->second->parts.empty()) {
        debug::r_log("Could not delete chunk '" + name + "': its req '" + it->second->parts.front().name +
                     "' is still in use.");
        return;
    }
    std::unique_ptr<chunk_t> dead = std::move(it->second);
    __chunks.erase(it);
    state::replace_chk(dead.get(), __chunks.empty() ? nullptr : __chunks.begin()->second.get());
    dead.reset();  // frees the buffer and every request's cell
    debug::log("Deleted memory chunk '" + name + "'.");
}

void freemem() {
    __shuttingdown = true;
    while (!__chunks.empty()) delchk(__chunks.begin()->first);  // delchk takes its own copy of the name
}

std::string chkinfo(i32* size, i32* used, i32* free) {
    const chunk_t* c = _current_chunk();
    if (c == nullptr) {
        for (i32* out : {size, used, free})
            if (out) *out = 0;
        return "";
    }
    const u64 u = c->parts.empty() ? 0 : static_cast<u64>(c->parts.back().start) + c->parts.back().size;
    if (size) *size = static_cast<i32>(c->size);
    if (used) *used = static_cast<i32>(u);
    if (free) *free = static_cast<i32>(static_cast<i64>(c->size) - static_cast<i64>(u));
    return c->name;
}

bool _order_parts(const part_t& a, const part_t& b) { return a.start < b.start; }

handle_t reqchk(u32 addr, u32 size, const std::string& name, bool grow) {
    chunk_t* c = _current_chunk();
    if (c == nullptr) {
        debug::r_log("Could not request '" + name + "': no memory chunk is selected.");
        return nullptr;
    }
    const u64 end = static_cast<u64>(addr) + size;
    if (end > 0xFFFFFFFFu) {
        debug::r_log("Could not request '" + name + "' " + hx(size) + " bytes at " + hx(addr) + " in chunk '" + c->name +
                     "': it would pass the end of the address space.");
        return nullptr;
    }
    if (end > c->size) {
        if (!grow) {
            debug::r_log("Chunk '" + c->name + "' is not big enough (" + hx(c->size) + " bytes) to occupy " + hx(size) +
                         " bytes at " + hx(addr) + ".");
            return nullptr;
        }
        if (!modchk(static_cast<u32>(end))) {
            debug::r_log("Could not resize '" + c->name + "' chunk to " + hx(end) + " bytes to fit new req '" + name +
                         "'.");
            return nullptr;
        }
        debug::log("Resized '" + c->name + "' to " + hx(end) + " bytes to fit new '" + name + "' req.");
    }
    part_t p;
    p.name = name;
    p.handle = std::make_unique<u8*>(c->data + addr);
    p.start = addr;
    p.size = size;
    const handle_t h = p.handle.get();
    // After every request of an equal start, so that equal starts keep the order they were made in.
    const auto at = std::upper_bound(c->parts.begin(), c->parts.end(), p, _order_parts);
    c->parts.insert(at, std::move(p));
    debug::log("Correctly requested '" + name + "' " + hx(size) + " bytes at " + hx(addr) + " in chunk '" + c->name +
               "'.");
    return h;
}

handle_t reqchk(u32 size, const std::string& name, u32* addr_out, bool grow) {
    if (addr_out) *addr_out = 0;
    const chunk_t* c = _current_chunk();
    u64 b = 0;
    if (c != nullptr) {
        for (const part_t& p : c->parts) {
            if (b + size <= p.start) break;
            b = std::max<u64>(b, static_cast<u64>(p.start) + p.size);
            if (addr_out) *addr_out = static_cast<u32>(b);
        }
    }
    if (b > 0xFFFFFFFFu) b = 0xFFFFFFFFu;  // cannot happen: no request ends past 2^32 - 1
    return reqchk(static_cast<u32>(b), size, name, grow);
}

handle_t reqchk_at(i32 addr, u32 size, const std::string& name, u32* start_out) {
    if (addr < 0) return reqchk(size, name, start_out, true);
    *start_out = static_cast<u32>(addr);
    return reqchk(*start_out, size, name, true);
}

void unreq(const std::string& name) {
    chunk_t* c = _current_chunk();
    if (c == nullptr) return;
    const auto it = std::find_if(c->parts.begin(), c->parts.end(), [&](const part_t& p) { return p.name == name; });
    if (it != c->parts.end()) c->parts.erase(it);
}

void unreq(handle_t handle) {
    if (handle == nullptr) return;
    for (auto& [name, c] : __chunks) {
        const auto it = std::find_if(c->parts.begin(), c->parts.end(),
                                     [&](const part_t& p) { return p.handle.get() == handle; });
        if (it != c->parts.end()) {
            c->parts.erase(it);
            return;
        }
    }
}

chunk_guard::chunk_guard(const std::string& name) : kept_(chkinfo(nullptr, nullptr, nullptr)), record_(__state) {
    chunk(name);
}

chunk_guard::~chunk_guard() {
    const auto it = __chunks.find(kept_);
    if (record_ != nullptr && it != __chunks.end()) record_->chunk = it->second.get();
}

void lsreqs(std::vector<std::string>& names, std::vector<i32>& starts, std::vector<i32>& sizes) {
    const chunk_t* c = _current_chunk();
    const std::size_t n = c ? c->parts.size() : 0;
    names.resize(n);
    starts.resize(n);
    sizes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        names[i] = c->parts[i].name;
        starts[i] = static_cast<i32>(c->parts[i].start);
        sizes[i] = static_cast<i32>(c->parts[i].size);
    }
}

u8* chkptr(u32 offset) {
    chunk_t* c = _current_chunk();
    // One past the end is still a valid address to form; beyond it there is nothing.
    if (c == nullptr || offset > c->size) return nullptr;
    return c->data + offset;
}

handle_t chkptr(const std::string& name) {
    chunk_t* c = _current_chunk();
    if (c == nullptr) return nullptr;
    for (part_t& p : c->parts)
        if (p.name == name) return p.handle.get();
    return nullptr;
}

handle_t chkstrt() {
    chunk_t* c = _current_chunk();
    return c ? &c->data : nullptr;
}

}  // namespace bramo::memory

// Peeks, pokes, block operations and the memory hex text on the current chunk.
#include <algorithm>
#include <array>
#include <cstring>

#include "core/memory.h"

namespace bramo::memory {

namespace {

// True when a value of w bytes at addr lies wholly inside the chunk. Written so that neither
// side can wrap: addresses such as -1 to -4 from scripts stay out.
inline bool fits(const chunk_t* c, u32 addr, u32 w) { return c != nullptr && c->size >= w && addr <= c->size - w; }

// Number of bytes from addr up to len that lie inside the chunk, or 0 when addr > size.
inline u32 span(const chunk_t* c, u32 addr, u32 len) {
    if (c == nullptr || addr > c->size) return 0;
    return std::min(len, c->size - addr);
}

// Value of one hex digit; other characters give whatever the rule yields, never more than 26.
inline u8 digit(char ch) {
    const auto c = static_cast<u8>(ch);
    return static_cast<u8>(((c & 15) + (c >> 6)) | ((c >> 3) & 8));
}

constexpr char DIGITS[] = "0123456789ABCDEF";

// Both digits of every byte, so that read writes two characters per lookup.
constexpr std::array<std::array<char, 2>, 256> make_pairs() {
    std::array<std::array<char, 2>, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = {DIGITS[b >> 4], DIGITS[b & 15]};
    return t;
}
constexpr std::array<std::array<char, 2>, 256> PAIRS = make_pairs();

}  // namespace

u8 peek(u32 addr) {
    const chunk_t* c = _current_chunk();
    return fits(c, addr, 1) ? c->data[addr] : 0;
}

u16 peek2(u32 addr) {
    const chunk_t* c = _current_chunk();
    if (!fits(c, addr, 2)) return 0;
    const u8* p = c->data + addr;
    return static_cast<u16>(p[0] | (p[1] << 8));
}

u32 peek4(u32 addr) {
    const chunk_t* c = _current_chunk();
    if (!fits(c, addr, 4)) return 0;
    const u8* p = c->data + addr;
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

void poke(u32 addr, u8 value) {
    chunk_t* c = _current_chunk();
    if (fits(c, addr, 1)) c->data[addr] = value;
}

void poke2(u32 addr, u16 value) {
    chunk_t* c = _current_chunk();
    if (!fits(c, addr, 2)) return;
    c->data[addr] = static_cast<u8>(value);
    c->data[addr + 1] = static_cast<u8>(value >> 8);
}

void poke4(u32 addr, u32 value) {
    chunk_t* c = _current_chunk();
    if (!fits(c, addr, 4)) return;
    for (u32 i = 0; i < 4; ++i) c->data[addr + i] = static_cast<u8>(value >> (8 * i));
}

void memcpy(u32 dst, u32 src, u32 len) {
    chunk_t* c = _current_chunk();
    const u32 n = span(c, std::max(dst, src), len);
    if (n != 0) std::memmove(c->data + dst, c->data + src, n);
}

void memset(u32 addr, u32 len, u8 value) {
    chunk_t* c = _current_chunk();
    const u32 n = span(c, addr, len);
    if (n != 0) std::memset(c->data + addr, value, n);
}

void memsbs(u32 addr, u32 len, u8 from, u8 to) {
    chunk_t* c = _current_chunk();
    const u32 n = span(c, addr, len);
    u8* p = n != 0 ? c->data + addr : nullptr;
    for (u32 i = 0; i < n; ++i)
        if (p[i] == from) p[i] = to;
}

void memsbs(u32 addr, u32 len, const u8* from, const u8* to, u32 count) {
    if (from == nullptr || to == nullptr) return;
    chunk_t* c = _current_chunk();
    const u32 n = span(c, addr, len);
    if (n == 0 || count == 0) return;
    // One table of 256 entries in place of a search per byte; filled backwards so that the first
    // pair of a repeated from-byte wins.
    std::array<u8, 256> map;
    std::array<bool, 256> hit{};
    for (u32 j = count; j-- > 0;) {
        map[from[j]] = to[j];
        hit[from[j]] = true;
    }
    u8* p = c->data + addr;
    for (u32 i = 0; i < n; ++i)
        if (hit[p[i]]) p[i] = map[p[i]];
}

void write(u32 addr, const std::string& hex, bool half) {
    chunk_t* c = _current_chunk();
    if (c == nullptr || addr >= c->size || hex.empty()) return;
    const u64 room = c->size - addr;
    const char* s = hex.data();
    u8* p = c->data + addr;
    if (half) {
        const u64 n = std::min<u64>(room, hex.size());
        for (u64 i = 0; i < n; ++i) p[i] = digit(s[i]);
        return;
    }
    const u64 pairs = std::min<u64>(2 * room, hex.size()) / 2;
    for (u64 i = 0; i < pairs; ++i) p[i] = static_cast<u8>((digit(s[2 * i]) << 4) | digit(s[2 * i + 1]));
}

std::string read(u32 addr, u32 len, bool half) {
    const chunk_t* c = _current_chunk();
    if (c == nullptr || addr >= c->size || len == 0) return {};
    const u32 n = std::min(len, c->size - addr);
    const u8* p = c->data + addr;
    std::string out;
    if (half) {
        out.resize(n);
        for (u32 i = 0; i < n; ++i) out[i] = DIGITS[p[i] & 15];
        return out;
    }
    out.resize(static_cast<std::size_t>(n) * 2);
    char* o = out.data();
    for (u32 i = 0; i < n; ++i) std::memcpy(o + 2 * static_cast<std::size_t>(i), PAIRS[p[i]].data(), 2);
    return out;
}

void transfer(u32 dst, const std::string& src_chunk, u32 src, u32 len) {
    const auto it = __chunks.find(src_chunk);
    if (it == __chunks.end()) return;
    chunk_t* c = _current_chunk();
    const chunk_t* s = it->second.get();
    if (s == c) {
        memcpy(dst, src, len);
        return;
    }
    if (c == nullptr || src > s->size || dst > c->size) return;
    const u32 n = std::min({len, c->size - dst, s->size - src});
    if (n != 0) std::memcpy(c->data + dst, s->data + src, n);
}

void wipe(u8 value) {
    chunk_t* c = _current_chunk();
    if (c != nullptr && c->size != 0) std::memset(c->data, value, c->size);
}

}  // namespace bramo::memory

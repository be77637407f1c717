// The project data file: its reader, the index, the lookup and the encoder.
#include "storage/project.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "core/debug.h"
#include "lua/lua.h"
#include "storage/file.h"

namespace bramo::file {

std::string __root;
std::string __name;
_blob_t __data_file;
std::unordered_map<std::string, _dat_chunk_t> __map;

namespace {

constexpr u64 u32_max = std::numeric_limits<u32>::max();

// No deflate stream yields more than 1032 bytes per byte it holds (a 258-byte match costs at
// least two bits), so a size announced beyond this cannot be true and is refused before anything
// is allocated for it.
u64 inflate_bound(u64 packed) { return packed * 1032 + 64; }

u32 be32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]}; }
u16 be16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }

void put16(std::string& b, u64 v) {
    b += static_cast<char>((v >> 8) & 0xFF);
    b += static_cast<char>(v & 0xFF);
}
void put32(std::string& b, u64 v) {
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xFF);
}

// Byte reversal eight bytes at a time: it runs over every packed file's content on each lookup.
u64 load64(const u8* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    return v;
}
void store64(u8* p, u64 v) { std::memcpy(p, &v, 8); }

void flip(u8* buf, std::size_t len) {
    u8* lo = buf;
    u8* hi = buf + len;
    while (hi - lo >= 16) {
        hi -= 8;
        const u64 a = load64(lo);
        const u64 b = load64(hi);
        store64(lo, __builtin_bswap64(b));
        store64(hi, __builtin_bswap64(a));
        lo += 8;
    }
    std::reverse(lo, hi);
}

// dst[i] = src[len - 1 - i]
void flip_copy(const u8* src, std::size_t len, u8* dst) {
    std::size_t i = 0;
    for (; i + 8 <= len; i += 8) store64(dst + i, __builtin_bswap64(load64(src + len - i - 8)));
    for (; i < len; ++i) dst[i] = src[len - 1 - i];
}

// The blob, its main path and its index, built aside so that a damaged file changes nothing.
struct staged_t {
    _blob_t blob;
    std::string root;
    std::unordered_map<std::string, _dat_chunk_t> map;
    std::vector<std::pair<u32, u16>> found;  // each entry's path (position, length), in file order
};

// Walks the inflated blob; an empty reason means every field and entry lies inside it.
std::string index_blob(staged_t& s) {
    const u8* b = s.blob.bytes.get();
    const u64 size = s.blob.size;
    u64 pos = 0;
    if (size < 2) return "its blob has no main script path";
    const u16 r = be16(b);
    pos = 2;
    if (pos + r > size) return "its main script path runs past the end of its blob";
    s.root.assign(reinterpret_cast<const char*>(b + pos), r);
    pos += r;
    for (u64 k = 1; pos < size; ++k) {
        const std::string entry = "entry " + std::to_string(k);
        if (pos + 2 > size) return entry + " runs past the end of its blob";
        const u16 p = be16(b + pos);
        pos += 2;
        if (pos + p + 8 > size) return entry + " runs past the end of its blob";
        const u64 path_at = pos;
        pos += p;
        const u32 n = be32(b + pos);
        const u32 stored = be32(b + pos + 4);
        pos += 8;
        if (pos + stored > size) return entry + " runs past the end of its blob";
        if (n > inflate_bound(stored)) return entry + " announces more content than its stored bytes can hold";
        s.map.insert_or_assign(std::string(reinterpret_cast<const char*>(b + path_at), p),
                               _dat_chunk_t{static_cast<u32>(pos), stored, n});
        s.found.emplace_back(static_cast<u32>(path_at), p);
        pos += stored;
    }
    return {};
}

}  // namespace

void _free_deleter::operator()(void* p) const { std::free(p); }

int _inflate(const u8* in, u64 in_len, u64 announced, const grow_fn& grow, u64& got) {
    got = 0;
    // A first guess from the input: a few times its size covers most data at once; doubling
    // from there keeps the copies few.
    u64 cap = std::min<u64>(announced, std::max<u64>(in_len * 4, 1u << 16));
    u8* out = grow(cap);
    if (out == nullptr) return Z_MEM_ERROR;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Z_MEM_ERROR;
    u64 in_left = in_len;
    z.next_in = const_cast<Bytef*>(in);
    int rc = Z_OK;
    for (;;) {
        if (z.avail_in == 0 && in_left != 0) {
            z.avail_in = static_cast<uInt>(std::min<u64>(in_left, 1u << 30));
            in_left -= z.avail_in;
        }
        if (got == cap && cap < announced) {
            const u64 grown = std::min<u64>(announced, std::max<u64>(cap * 2, 1u << 16));
            out = grow(grown);
            if (out == nullptr) {
                rc = Z_MEM_ERROR;
                break;
            }
            cap = grown;
        }
        z.next_out = out + got;
        z.avail_out = static_cast<uInt>(std::min<u64>(cap - got, 1u << 30));
        const uInt room = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        got += room - z.avail_out;
        if (rc == Z_STREAM_END) {
            rc = Z_OK;
            break;
        }
        if (rc == Z_BUF_ERROR) {
            // No progress: the output is full at the announced size while the stream goes on, or
            // the input ran out before the stream's end. Otherwise more input or room comes next.
            if (got == announced) {
                // As the one-call form reports it: an empty output that data would not fit is a
                // damaged stream.
                if (announced == 0) rc = Z_DATA_ERROR;
                break;
            }
            if (z.avail_in == 0 && in_left == 0) {
                rc = Z_DATA_ERROR;
                break;
            }
            continue;
        }
        if (rc != Z_OK) {
            if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&z);
    return rc;
}

int _inflate(const u8* in, u64 in_len, u64 announced, _heap_bytes& out, u64& got) {
    out.reset();
    return _inflate(
        in, in_len, announced,
        [&](u64 cap) -> u8* {
            // realloc keeps what was inflated so far; large blocks move without copying.
            u8* moved = static_cast<u8*>(std::realloc(out.get(), std::max<u64>(cap, 1)));
            if (moved != nullptr) {
                (void)out.release();
                out.reset(moved);
            }
            return moved;
        },
        got);
}

void _flip_buffer(unsigned char* buf, unsigned int len) {
    if (buf != nullptr) flip(buf, len);
}

bool loadprj(const std::string& file) {
    const std::string path = get_path(file, false, true);
    std::string raw;
    int err = 0;
    switch (_read_whole(path, raw, err)) {
        case io_e::ok:
            break;
        case io_e::open_failed:
            debug::w_log("Could not open project data file '" + path + "': " + std::strerror(err) + ".");
            return false;
        case io_e::too_large:
            debug::r_log("Could not read project data file '" + path + "': it does not fit in memory.");
            return false;
        default:
            debug::w_log("Could not read project data file '" + path + "': " + std::strerror(err) + ".");
            return false;
    }
    const auto damaged = [&](const std::string& why) {
        debug::r_log("Project data file '" + path + "' is damaged: " + why + ".");
        return false;
    };
    if (raw.size() < 4) return damaged("it is shorter than its 4-byte header");
    const u8* head = reinterpret_cast<const u8*>(raw.data());
    const u32 size = be32(head);
    const u64 packed = raw.size() - 4;
    if (size > inflate_bound(packed)) return damaged("its blob size is more than its data can hold");

    staged_t s;
    u64 got = 0;
    const int rc = _inflate(head + 4, packed, size, s.blob.bytes, got);
    raw = std::string();  // the packed copy is not needed any more
    s.blob.size = static_cast<u32>(got);
    std::string why;
    bool no_memory = rc == Z_MEM_ERROR;
    if (rc == Z_OK && got == size) {
        try {
            why = index_blob(s);
        } catch (const std::bad_alloc&) {
            no_memory = true;
        }
    }
    if (no_memory) {
        debug::r_log("Could not load project data file '" + path + "': it does not fit in memory.");
        return false;
    }
    if (rc != Z_OK) {
        debug::r_log("Failed to uncompress export data with error code " + std::to_string(rc));
        return false;
    }
    if (got != size) return damaged("its blob is shorter than its header says");
    if (!why.empty()) return damaged(why);

    __data_file = std::move(s.blob);
    __root = std::move(s.root);
    __map.swap(s.map);
    const char* b = reinterpret_cast<const char*>(__data_file.bytes.get());
    for (const auto& [at, len] : s.found) debug::log("Found '" + std::string(b + at, len) + "' chunk.");
    lua::load(__root);
    debug::log("Successfully loaded " + path + ".");
    return true;
}

std::string getprj(const std::string& path) {
    const auto it = __map.find(path);
    if (it == __map.end()) return {};
    const _dat_chunk_t c = it->second;
    std::string out;
    int rc = Z_OK;
    u64 got = 0;
    try {
        // The stored bytes are the reversed stream: reverse a copy, the blob stays as loaded.
        auto stream = std::make_unique_for_overwrite<u8[]>(std::max<u32>(c.stored, 1));
        flip_copy(__data_file.bytes.get() + c.offset, c.stored, stream.get());
        rc = _inflate(
            stream.get(), c.stored, c.unpacked,
            [&](u64 cap) -> u8* {
                // Nothing may throw through the inflater: its state would not be released.
                try {
                    out.resize(cap);
                } catch (const std::exception&) {
                    return nullptr;
                }
                return reinterpret_cast<u8*>(out.data());
            },
            got);
        out.resize(got);
    } catch (const std::bad_alloc&) {
        rc = Z_MEM_ERROR;
    }
    if (rc == Z_MEM_ERROR) {
        debug::r_log("Could not uncompress project file '" + path + "': it does not fit in memory.");
        return {};
    }
    if (rc != Z_OK) {
        debug::r_log("Failed to uncompress project file '" + path + "' with error code " + std::to_string(rc));
        return {};
    }
    if (got != c.unpacked) {
        debug::r_log("Project file '" + path + "' is damaged: it holds " + std::to_string(got) + " bytes, not " +
                     std::to_string(c.unpacked) + ".");
        return {};
    }
    flip(reinterpret_cast<u8*>(out.data()), out.size());
    return out;
}

int _prj_begin(std::string& blob, const std::string& root) {
    if (root.size() > 0xFFFF) return prj_unfit;
    blob.clear();
    put16(blob, root.size());
    blob += root;
    return Z_OK;
}

int _prj_add(std::string& blob, const std::string& path, std::string content) {
    if (path.size() > 0xFFFF || content.size() > u32_max) return prj_unfit;
    try {
        flip(reinterpret_cast<u8*>(content.data()), content.size());
        uLongf len = compressBound(content.size());
        std::string packed(len, '\0');
        const int rc = compress2(reinterpret_cast<Bytef*>(packed.data()), &len,
                                 reinterpret_cast<const Bytef*>(content.data()), content.size(), 1);
        if (rc != Z_OK) return rc;
        if (len > u32_max || blob.size() + 10 + path.size() + len > u32_max) return prj_unfit;
        packed.resize(len);
        flip(reinterpret_cast<u8*>(packed.data()), packed.size());
        put16(blob, path.size());
        blob += path;
        put32(blob, content.size());
        put32(blob, len);
        blob += packed;
    } catch (const std::bad_alloc&) {
        return Z_MEM_ERROR;
    }
    return Z_OK;
}

int _prj_seal(const std::string& blob, std::string& out) {
    out.clear();
    if (blob.size() > u32_max) return prj_unfit;
    try {
        uLongf len = compressBound(blob.size());
        out.assign(4 + len, '\0');
        const int rc = compress2(reinterpret_cast<Bytef*>(out.data() + 4), &len,
                                 reinterpret_cast<const Bytef*>(blob.data()), blob.size(), 9);
        if (rc != Z_OK) {
            out.clear();
            return rc;
        }
        out.resize(4 + len);
        std::string head;
        put32(head, blob.size());
        out.replace(0, 4, head);
    } catch (const std::bad_alloc&) {
        out.clear();
        return Z_MEM_ERROR;
    }
    return Z_OK;
}

void newprj(const std::string& name) {
    __root = name;
    const auto dot = name.rfind('.');
    __name = dot == std::string::npos ? name : name.substr(0, dot);
    const auto sep = __name.find_last_of("/\\");
    if (sep != std::string::npos) __name.erase(0, sep + 1);
}

}  // namespace bramo::file

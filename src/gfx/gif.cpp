#include "gfx/gif.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/checked.h"
#include "core/debug.h"
#include "core/math.h"
#include "core/state.h"
#include "gfx/drawing.h"
#include "gfx/palette.h"
#include "gfx/surface.h"
#include "storage/file.h"

namespace bramo::gfx {

u8* __gif_buf = nullptr;
u32 __gif_w = 0, __gif_h = 0;
u32 __gif_flen = 0;
u32 __gif_mf = 1;
u64 __gif_fnum = 0;
u32 __gif_ft = 3;

u8 __byte = 0;
u8 __byteidx = 0;
u8 __chunk[256] = {};
u8 __chunkidx = 0;

namespace {

// The largest ring asked of the allocator: 4 GiB, over a thousand frames of 1920 x 1080. A
// request far beyond the machine's memory ends some allocators' programs rather than failing.
constexpr u64 MAX_RING_BYTES = u64{1} << 32;

// Slot of held frame i; any i names some slot. Before the ring is full i counts from slot 0 as an
// unsigned 32-bit number; afterwards from the oldest frame, a negative i counting back from it.
u8* held_frame(i32 i) {
    u64 slot = 0;
    if (__gif_fnum <= __gif_mf) {
        slot = static_cast<u32>(i) % __gif_mf;
    } else {
        const i64 mf = __gif_mf;
        slot = (__gif_fnum % __gif_mf + static_cast<u64>((i % mf + mf) % mf)) % __gif_mf;
    }
    return __gif_buf + static_cast<std::size_t>(slot) * __gif_flen;
}

// The camera of the current record, or none without one.
void camera_of(i64* cx, i64* cy) {
    *cx = __state != nullptr ? __state->camera_x : 0;
    *cy = __state != nullptr ? __state->camera_y : 0;
}

// Nearest-pixel copy of a frame region into the target: block column c (row r) lands on target
// x + c (y + r) and shows frame pixel trunc(sx + c * stepx) (likewise for rows), for the block
// columns and rows that fall inside the clip. Frame positions are held inside the frame.
void blit_scaled(const u8* frame, i64 x, i64 y, i64 w, i64 h, double sx, double sy, double stepx, double stepy) {
    _canvas_t cv;
    if (!_canvas(&cv)) return;
    const i64 dw = std::min(w, cv.x1 - x + 1);
    const i64 dh = std::min(h, cv.y1 - y + 1);
    if (dw < 1 || dh < 1) return;
    const i64 c0 = std::max<i64>(0, cv.x0 - x);
    const i64 r0 = std::max<i64>(0, cv.y0 - y);
    if (c0 >= dw || r0 >= dh) return;
    const i64 last_col = static_cast<i64>(__gif_w) - 1;
    const i64 last_row = static_cast<i64>(__gif_h) - 1;
    // Frame columns of the block row, worked out once and reused for every row.
    std::vector<u32> cols(static_cast<std::size_t>(dw - c0));
    double fx = sx + static_cast<double>(c0) * stepx;
    for (auto& col : cols) {
        col = static_cast<u32>(std::clamp<i64>(checked::to_i64(fx), 0, last_col));
        fx += stepx;
    }
    double fy = sy + static_cast<double>(r0) * stepy;
    for (i64 r = r0; r < dh; ++r) {
        const i64 row = std::clamp<i64>(checked::to_i64(fy), 0, last_row);
        const u8* src = frame + static_cast<std::size_t>(row) * __gif_w;
        u8* dst = cv.pixels + (y + r) * cv.stride + x + c0;
        for (std::size_t c = 0; c < cols.size(); ++c) dst[c] = src[cols[c]];
        fy += stepy;
    }
}

// Trims one axis of a scaled copy to the frame's [0, frame): the source start s and length sl,
// and the destination start d and length dl in proportion. The source must overlap the frame.
void trim_to_frame(i64& d, i64& dl, i64& s, i64& sl, i64 frame) {
    if (s < 0) {
        const i64 k = dl * s / sl;
        d -= k;
        dl += k;
        sl += s;
        s = 0;
    }
    if (s + sl > frame) {
        const i64 over = s + sl - frame;
        dl -= dl * over / sl;
        sl -= over;
    }
}

}  // namespace

bool newgif(u32 w, u32 h, u32 max_frames, double frame_time) {
    if (w == 0 && h == 0 && max_frames == 0) {
        std::free(__gif_buf);
        __gif_buf = nullptr;
        return true;
    }
    // A ring without slots would leave recording and writing nothing to use, and the slot
    // arithmetic would divide by zero.
    if (max_frames == 0) {
        debug::w_log("Couldn't make gif buffer, max frame count cannot be 0.");
        return false;
    }
    const std::optional<u64> flen = checked::mul(w, h, 0xFFFFFFFFu);
    const std::optional<u64> bytes = flen ? checked::mul(*flen, max_frames, MAX_RING_BYTES) : std::nullopt;
    // Zeroed, so a slot never recorded into shows 0; the old ring goes only once the new exists.
    u8* ring = bytes ? static_cast<u8*>(std::calloc(std::max<u64>(*bytes, 1), 1)) : nullptr;
    if (ring == nullptr) {
        debug::w_log("Could not allocate memory for " + std::to_string(max_frames) + " frames of size " +
                     std::to_string(w) + " x " + std::to_string(h) + ". Maybe try with a lower max frame count.");
        return false;
    }
    std::free(__gif_buf);
    __gif_buf = ring;
    __gif_w = w;
    __gif_h = h;
    __gif_mf = max_frames;
    __gif_fnum = 0;
    __gif_flen = static_cast<u32>(*flen);
    __gif_ft = checked::trunc_to<u32>(math::round(frame_time * 100.0));
    return true;
}

void gifframe(i32 x, i32 y) {
    if (__gif_buf == nullptr) return;
    u8* slot = __gif_buf + static_cast<std::size_t>(__gif_fnum % __gif_mf) * __gif_flen;
    std::memset(slot, 0, __gif_flen);
    const surface_t* t = __state != nullptr ? __state->target : nullptr;
    const u8* px = t != nullptr ? _srfpixels(t) : nullptr;
    if (px != nullptr) {
        // Frame columns c0 .. c1 - 1 and rows r0 .. r1 - 1 lie inside the target.
        const i64 c0 = std::max<i64>(0, -static_cast<i64>(x));
        const i64 c1 = std::min<i64>(__gif_w, static_cast<i64>(t->w) - x);
        const i64 r0 = std::max<i64>(0, -static_cast<i64>(y));
        const i64 r1 = std::min<i64>(__gif_h, static_cast<i64>(t->h) - y);
        for (i64 r = r0; c0 < c1 && r < r1; ++r)
            std::memcpy(slot + r * __gif_w + c0, px + (y + r) * static_cast<i64>(t->w) + x + c0,
                        static_cast<std::size_t>(c1 - c0));
    }
    ++__gif_fnum;
}

i32 giflen() {
    if (__gif_buf == nullptr) return 0;
    return static_cast<i32>(std::min<u64>(__gif_mf, __gif_fnum));
}

void gifstream(i32 i, i32 x, i32 y) {
    if (__gif_buf == nullptr || __gif_flen == 0) return;
    _canvas_t cv;
    if (!_canvas(&cv)) return;
    i64 cx, cy;
    camera_of(&cx, &cy);
    const i64 dx = x - cx, dy = y - cy;
    const i64 fx0 = std::max<i64>(0, cv.x0 - dx);
    const i64 fy0 = std::max<i64>(0, cv.y0 - dy);
    const i64 w = std::min<i64>(static_cast<i64>(__gif_w) - fx0, cv.x1 - (dx + fx0) + 1);
    const i64 h = std::min<i64>(static_cast<i64>(__gif_h) - fy0, cv.y1 - (dy + fy0) + 1);
    if (w < 1 || h < 1) return;
    const u8* frame = held_frame(i);
    for (i64 r = 0; r < h; ++r)
        std::memcpy(cv.pixels + (dy + fy0 + r) * cv.stride + dx + fx0, frame + (fy0 + r) * __gif_w + fx0,
                    static_cast<std::size_t>(w));
}

void gifstream(i32 i, i32 x, i32 y, i32 w, i32 h) {
    if (__gif_buf == nullptr || __gif_w == 0 || __gif_h == 0 || w < 1 || h < 1) return;
    i64 cx, cy;
    camera_of(&cx, &cy);
    blit_scaled(held_frame(i), x - cx, y - cy, w, h, 0.0, 0.0, static_cast<double>(__gif_w) / w,
                static_cast<double>(__gif_h) / h);
}

void gifstream(i32 i, i32 x_, i32 y_, i32 w_, i32 h_, i32 sx_, i32 sy_, i32 sw_, i32 sh_) {
    if (__gif_buf == nullptr || __gif_w == 0 || __gif_h == 0) return;
    // 64 bits throughout: the products of the trimming below overflow 32.
    i64 w = w_, h = h_, sx = sx_, sy = sy_, sw = sw_, sh = sh_;
    const i64 fw = __gif_w, fh = __gif_h;
    if (sw <= 0 || sh < 1 || w < 1 || h <= 0 || sx > fw || sy > fh || sx + sw <= 0 || sy + sh < 1) return;
    i64 cx, cy;
    camera_of(&cx, &cy);
    i64 x = x_ - cx, y = y_ - cy;
    // Trim the rectangle to the frame, keeping the scale.
    trim_to_frame(x, w, sx, sw, fw);
    trim_to_frame(y, h, sy, sh, fh);
    if (w < 1 || h < 1 || sw < 1 || sh < 1) return;
    blit_scaled(held_frame(i), x, y, w, h, static_cast<double>(sx), static_cast<double>(sy),
                static_cast<double>(sw) / static_cast<double>(w), static_cast<double>(sh) / static_cast<double>(h));
}

// --- Writing ---

void _write_chunk(std::FILE* file) {
    std::fputc(__chunkidx, file);
    std::fwrite(__chunk, 1, __chunkidx, file);
    __byte = 0;
    __byteidx = 0;
    __chunkidx = 0;
}

void _write_code(std::FILE* file, u16 code, u8 bits) {
    // Whole runs of bits at a time; the result is the same as one bit after the other.
    u32 rest = code;
    while (bits > 0) {
        const u8 n = std::min<u8>(bits, static_cast<u8>(8 - __byteidx));
        __byte = static_cast<u8>(__byte | ((rest & ((1u << n) - 1u)) << __byteidx));
        __byteidx = static_cast<u8>(__byteidx + n);
        rest >>= n;
        bits = static_cast<u8>(bits - n);
        if (__byteidx == 8) {
            __chunk[__chunkidx++] = __byte;
            __byte = 0;
            __byteidx = 0;
            if (__chunkidx == 255) {
                std::fputc(255, file);
                std::fwrite(__chunk, 1, 255, file);
                __chunkidx = 0;
            }
        }
    }
}

namespace {

void put16(std::FILE* f, u32 v) {
    std::fputc(static_cast<int>(v & 0xFF), f);
    std::fputc(static_cast<int>((v >> 8) & 0xFF), f);
}

// The LZW coder of one image. A dictionary entry (code * 2^depth + pixel) holds the code of that
// string, 0 while unassigned; the entries assigned since the last clear are listed so that a
// clear touches only them.
struct lzw_t {
    std::FILE* file = nullptr;
    u16* dict = nullptr;
    u32 depth = 1;
    u8 m = 2;  // minimum code size
    u16 clear = 4;
    u8 size = 3;
    u32 last = 5;
    i32 cur = -1;
    std::vector<u32> used;

    void reset_dict() {
        for (const u32 e : used) dict[e] = 0;
        used.clear();
        size = static_cast<u8>(m + 1);
        last = clear + 1u;
    }
    void begin() {
        __byte = 0;
        __byteidx = 0;
        __chunkidx = 0;
        reset_dict();
        cur = -1;
        _write_code(file, clear, size);
    }
    void push(u8 p) {
        if (cur < 0) {
            cur = p;
            return;
        }
        const u32 e = (static_cast<u32>(cur) << depth) + p;
        if (dict[e] != 0) {
            cur = dict[e];
            return;
        }
        _write_code(file, static_cast<u16>(cur), size);
        const u32 code = ++last;
        dict[e] = static_cast<u16>(code);
        used.push_back(e);
        if (code >= (1u << size)) ++size;
        if (code == 4095) {
            _write_code(file, clear, size);
            reset_dict();
        }
        cur = p;
    }
    void end() {
        // A reader makes each entry one code later than this writer: the entry made after the code
        // before the last it makes on reading the last code, and when that entry is the last of
        // the current width it reads the clear code after it one bit wider. The first code after a
        // clear makes no entry.
        u8 tail = size;
        if (cur >= 0) {
            _write_code(file, static_cast<u16>(cur), size);
            if (last > clear + 1u && last + 1u == (1u << size) && size < 12) ++tail;
        }
        _write_code(file, clear, tail);
        // The clear code just written puts the reader back at the minimum size plus one, so the
        // codes after it are written at that size.
        _write_code(file, clear, static_cast<u8>(m + 1));
        _write_code(file, static_cast<u16>(clear + 1), static_cast<u8>(m + 1));
        if (__byteidx > 0) {
            __chunk[__chunkidx++] = __byte;
            __byte = 0;
            __byteidx = 0;
        }
        if (__chunkidx > 0) _write_chunk(file);
    }
};

// The bounding box of the pixels where a and b differ; false when they are identical.
bool changed_rect(const u8* a, const u8* b, u32* left, u32* top, u32* right, u32* bottom) {
    const std::size_t w = __gif_w;
    bool any = false;
    u32 l = __gif_w, r = 0, t = 0, btm = 0;
    for (u32 y = 0; y < __gif_h; ++y) {
        const u8* ra = a + y * w;
        const u8* rb = b + y * w;
        if (std::memcmp(ra, rb, w) == 0) continue;
        u32 first = 0;
        while (ra[first] == rb[first]) ++first;
        u32 lastx = __gif_w - 1;
        while (ra[lastx] == rb[lastx]) --lastx;
        if (!any) t = y;
        any = true;
        btm = y;
        l = std::min(l, first);
        r = std::max(r, lastx);
    }
    *left = l;
    *top = t;
    *right = r;
    *bottom = btm;
    return any;
}

}  // namespace

void endgif(const std::string& path_in, u32 scale) {
    if (__gif_buf == nullptr) {
        debug::w_log("No gif to end, no gif buffer was allocated.");
        return;
    }
    if (scale == 0) {
        debug::w_log("Couldn't make gif, gif scale cannot be 0.");
        return;
    }
    const u64 W = u64{__gif_w} * scale, H = u64{__gif_h} * scale;
    if (W > 65535 || H > 65535) {
        debug::w_log("Couldn't make gif, scaled size is too big.");
        return;
    }
    std::string path = path_in;
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".gif") != 0) path += ".gif";

    const u32 pltlen = __pltlen == 0 ? 1 : __pltlen;
    u32 depth = 1;
    while (depth < 8 && (1u << depth) <= pltlen) ++depth;
    const u32 entries = 1u << depth;
    // With every entry a colour, no index is free to stand for "unchanged".
    const bool transparency = pltlen < entries;
    const u8 T = static_cast<u8>(entries - 1);

    // Taken before the file is made, so a refusal leaves no file behind.
    std::unique_ptr<u16[]> dict(new (std::nothrow) u16[std::size_t{4096} << depth]());
    if (!dict) {
        debug::w_log("Couldn't make gif, not enough memory for its dictionary.");
        return;
    }
    // The recording is built in memory and written whole at the end, so a failure at any point
    // leaves no partial file.
    char* mem = nullptr;
    std::size_t mem_size = 0;
    std::FILE* f = open_memstream(&mem, &mem_size);
    if (f == nullptr) {
        debug::w_log("Failed to create gif file.");
        return;
    }
    const std::unique_ptr<char*, void (*)(char**)> mem_guard(&mem, [](char** m) { std::free(*m); });
    debug::log("palette bit depth: " + std::to_string(depth));

    std::fwrite("GIF89a", 1, 6, f);
    put16(f, static_cast<u32>(W));
    put16(f, static_cast<u32>(H));
    std::fputc(static_cast<int>(0xF0 | (depth - 1)), f);
    std::fputc(0, f);
    std::fputc(0, f);
    for (u32 c = 0; c < entries; ++c) {
        if (c < pltlen) {
            std::fputc(static_cast<int>((__plt[c] >> 16) & 0xFF), f);
            std::fputc(static_cast<int>((__plt[c] >> 8) & 0xFF), f);
            std::fputc(static_cast<int>(__plt[c] & 0xFF), f);
        } else {
            std::fputc(static_cast<int>(c), f);
            std::fputc(0, f);
            std::fputc(static_cast<int>(c), f);
        }
    }
    if (__gif_ft != 0) {
        static const u8 loop[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                    'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
        std::fwrite(loop, 1, sizeof loop, f);
    }

    // Stored index to written value: modulo the palette length, then within the table.
    u8 value[256];
    for (u32 i = 0; i < 256; ++i) value[i] = static_cast<u8>((i % pltlen) & (entries - 1));

    lzw_t lzw;
    lzw.file = f;
    lzw.dict = dict.get();
    lzw.depth = depth;
    lzw.m = static_cast<u8>(std::max<u32>(depth, 2));
    lzw.clear = static_cast<u16>(1u << lzw.m);
    lzw.used.reserve(4096);

    const u32 count = static_cast<u32>(std::min<u64>(__gif_fnum, __gif_mf));
    const std::size_t row_cap = static_cast<std::size_t>(__gif_w) * scale;
    std::vector<u8> row(row_cap);
    const u8* prev = nullptr;
    for (u32 j = 0; j < count; ++j) {
        const u8* cur = held_frame(static_cast<i32>(j));
        u32 left = 0, top = 0, right = 0, bottom = 0, rw = 0, rh = 0;
        if (__gif_flen == 0) {
            // Frames without pixels: an empty image, nothing to read.
        } else if (prev == nullptr) {
            right = __gif_w - 1;
            bottom = __gif_h - 1;
            rw = __gif_w;
            rh = __gif_h;
        } else {
            if (!changed_rect(cur, prev, &left, &top, &right, &bottom)) left = top = right = bottom = 0;
            rw = right - left + 1;
            rh = bottom - top + 1;
        }

        const u8 gce[8] = {0x21, 0xF9, 0x04, static_cast<u8>(transparency ? 0x05 : 0x04),
                           static_cast<u8>(__gif_ft & 0xFF), static_cast<u8>((__gif_ft >> 8) & 0xFF),
                           static_cast<u8>(transparency ? T : 0), 0x00};
        std::fwrite(gce, 1, sizeof gce, f);
        std::fputc(0x2C, f);
        put16(f, left * scale);
        put16(f, top * scale);
        put16(f, rw * scale);
        put16(f, rh * scale);
        std::fputc(0, f);
        std::fputc(lzw.m, f);

        lzw.begin();
        for (u32 y = top; rw > 0 && y < top + rh; ++y) {
            const u8* src = cur + static_cast<std::size_t>(y) * __gif_w;
            const u8* old = prev != nullptr ? prev + static_cast<std::size_t>(y) * __gif_w : nullptr;
            u8* out = row.data();
            for (u32 x = left; x <= right; ++x) {
                u8 p = value[src[x]];
                if (old != nullptr && transparency && p == value[old[x]]) p = T;
                for (u32 k = 0; k < scale; ++k) *out++ = p;
            }
            const std::size_t n = static_cast<std::size_t>(out - row.data());
            for (u32 k = 0; k < scale; ++k)
                for (std::size_t c = 0; c < n; ++c) lzw.push(row[c]);
        }
        lzw.end();
        std::fputc(0, f);
        prev = cur;
    }
    std::fputc(0x3B, f);
    const bool failed = std::ferror(f) != 0;
    int err = ENOMEM;
    if (std::fclose(f) != 0 || failed ||
        file::_write_whole(path, std::string_view(mem, mem_size), err) != file::io_e::ok) {
        debug::w_log("Failed to write gif file " + path + ": " + std::strerror(err) + ".");
        return;
    }
    debug::log("Done writing gif file " + path + "!");
}

}  // namespace bramo::gfx

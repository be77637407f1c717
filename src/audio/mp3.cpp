// MP3 music. The engine reads the container itself: ID3v2 at the start, ID3v1 and APE tags at
// the end, the first frame header, the Xing/Info tag with the encoder's delay and padding, and
// from those the exact sample count. libmpg123 only decodes frames to 16-bit samples at the
// stream's own rate; the mixer resamples through the sound's step.
#include <mpg123.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <vector>

#include "audio/audio.h"
#include "core/debug.h"
#include "storage/file.h"
#include "storage/project.h"

namespace bramo::audio {

namespace {

constexpr int ERR_MEMORY = -2;
constexpr int ERR_CHANGE = -5;
// The synthesis filterbank delays every decoded stream by this many samples per channel; the
// encoder's delay and padding in the LAME tag do not count it.
constexpr u64 DECODER_DELAY = 529;

mpg123_handle* __mp3d = nullptr;

u32 be32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }
u32 le32(const u8* p) { return (u32(p[3]) << 24) | (u32(p[2]) << 16) | (u32(p[1]) << 8) | u32(p[0]); }

// [begin, end) of the bytes between the tags.
struct span {
    const u8* begin;
    const u8* end;
    size_t size() const { return static_cast<size_t>(end - begin); }
};

span skip_tags(span b) {
    // ID3v2: "ID3", version, flags, a 28-bit size in four 7-bit bytes, and a footer when flagged.
    if (b.size() >= 10 && std::memcmp(b.begin, "ID3", 3) == 0 && b.begin[3] != 0xFF && b.begin[4] != 0xFF &&
        ((b.begin[6] | b.begin[7] | b.begin[8] | b.begin[9]) & 0x80) == 0) {
        u64 size = 10 + ((u64(b.begin[6]) << 21) | (u64(b.begin[7]) << 14) | (u64(b.begin[8]) << 7) | u64(b.begin[9]));
        if (b.begin[5] & 0x10) size += 10;
        b.begin = size >= b.size() ? b.end : b.begin + size;
    }
    // ID3v1: the last 128 bytes, with an extended block of 227 more before them.
    if (b.size() >= 128 && std::memcmp(b.end - 128, "TAG", 3) == 0) {
        b.end -= 128;
        if (b.size() >= 227 && std::memcmp(b.end - 227, "TAG+", 4) == 0) b.end -= 227;
    }
    // APE: a 32-byte footer "APETAGEX" whose size counts the items and the footer; a header of 32
    // more bytes precedes them when flagged.
    if (b.size() >= 32 && std::memcmp(b.end - 32, "APETAGEX", 8) == 0) {
        u64 size = le32(b.end - 32 + 12);
        if (le32(b.end - 32 + 20) & 0x80000000u) size += 32;
        b.end = size >= b.size() ? b.begin : b.end - size;
    }
    return b;
}

struct frame_header {
    int version;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer;    // 1, 2 or 3
    int rate;
    int channels;
    int bitrate;  // kbit/s
    u32 bytes;    // whole frame with its header
    u32 samples;  // per channel
    bool crc;
};

bool parse_header(const u8* h, frame_header* f) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const int version = (h[1] >> 3) & 3;
    const int layer_bits = (h[1] >> 1) & 3;
    const int br_index = h[2] >> 4;
    const int sr_index = (h[2] >> 2) & 3;
    if (version == 1 || layer_bits == 0 || br_index == 0 || br_index == 15 || sr_index == 3) return false;
    static const int rates[3] = {44100, 48000, 32000};
    static const int kbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    f->version = version;
    f->layer = 4 - layer_bits;
    f->rate = rates[sr_index] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    f->channels = (h[3] >> 6) == 3 ? 1 : 2;
    f->bitrate = kbps[version == 3 ? 0 : 1][f->layer - 1][br_index];
    f->crc = (h[1] & 1) == 0;
    const int pad = (h[2] >> 1) & 1;
    const u64 bits_per_s = static_cast<u64>(f->bitrate) * 1000;
    if (f->layer == 1) {
        f->bytes = static_cast<u32>((12 * bits_per_s / f->rate + pad) * 4);
        f->samples = 384;
    } else {
        const bool lsf3 = f->layer == 3 && version != 3;
        f->bytes = static_cast<u32>((lsf3 ? 72 : 144) * bits_per_s / f->rate + pad);
        f->samples = lsf3 ? 576 : 1152;
    }
    return f->bytes >= 4;
}

// The first frame whose header is followed by another matching header (or by the end of the
// data), so stray sync bits in leftover bytes are not taken for a frame.
const u8* find_frame(span b, frame_header* f) {
    for (const u8* p = b.begin; b.end - p >= 4; ++p) {
        if (!parse_header(p, f)) continue;
        const u8* next = p + f->bytes;
        if (next > b.end) continue;
        if (b.end - next < 4) return p;
        frame_header g{};
        if (parse_header(next, &g) && g.layer == f->layer && g.rate == f->rate) return p;
    }
    return nullptr;
}

// The Xing/Info tag of a layer-3 first frame.
struct vbr_tag {
    bool present = false;
    bool has_frames = false;
    u32 frames = 0;
    u32 delay = 0;  // encoder delay, samples per channel
    u32 padding = 0;
};

vbr_tag read_vbr_tag(const u8* frame, const frame_header& f) {
    vbr_tag t;
    const u32 side = f.version == 3 ? (f.channels == 1 ? 17 : 32) : (f.channels == 1 ? 9 : 17);
    u32 at = 4 + (f.crc ? 2 : 0) + side;
    if (at + 8 > f.bytes) return t;
    const u8* p = frame + at;
    if (std::memcmp(p, "Xing", 4) != 0 && std::memcmp(p, "Info", 4) != 0) return t;
    t.present = true;
    const u32 flags = be32(p + 4);
    u32 off = 8;
    if (flags & 1) {
        if (at + off + 4 > f.bytes) return t;
        t.has_frames = true;
        t.frames = be32(p + off);
        off += 4;
    }
    if (flags & 2) off += 4;
    if (flags & 4) off += 100;
    if (flags & 8) off += 4;
    // The LAME extension: a 9-byte encoder text, then the delay and padding as two 12-bit values
    // 21 bytes in.
    if (at + off + 24 <= f.bytes) {
        const u8* d = p + off + 21;
        t.delay = (u32(d[0]) << 4) | (d[1] >> 4);
        t.padding = (u32(d[1] & 0x0F) << 8) | d[2];
    }
    return t;
}

// A fresh decoder state for one stream: quiet, not gapless, no resync limit, signed 16-bit at
// whatever rate the stream has.
bool reset_decoder() {
    if (__mp3d == nullptr) {
        mpg123_init();
        __mp3d = mpg123_new(nullptr, nullptr);
        if (__mp3d == nullptr) return false;
    }
    mpg123_close(__mp3d);
    mpg123_param(__mp3d, MPG123_FLAGS, MPG123_QUIET, 0);
    mpg123_param(__mp3d, MPG123_RESYNC_LIMIT, -1, 0);
    mpg123_format_none(__mp3d);
    const long* list = nullptr;
    size_t count = 0;
    mpg123_rates(&list, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(__mp3d, list[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return mpg123_open_feed(__mp3d) == MPG123_OK;
}

// Decodes every frame of b into pcm (samples of all channels, interleaved). `skip` samples are
// dropped from the start.
int decode_frames(span b, const frame_header& first, u64 skip, std::vector<i16>& pcm) {
    if (b.size() == 0) return 0;
    if (!reset_decoder()) return ERR_MEMORY;
    // The decoder keeps its own copy of what it is fed; it goes when the stream closes.
    struct closer {
        ~closer() { mpg123_close(__mp3d); }
    } close_after;
    // Fed in blocks: the decoder's input size is an int-sized count.
    for (const u8* p = b.begin; p < b.end;) {
        const size_t n = std::min<size_t>(static_cast<size_t>(b.end - p), 1u << 30);
        if (mpg123_feed(__mp3d, p, n) != MPG123_OK) return ERR_MEMORY;
        p += n;
    }
    int formats = 0;
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int rc = mpg123_decode_frame(__mp3d, &num, &audio, &bytes);
        if (rc == MPG123_NEW_FORMAT) {
            if (++formats > 1) return ERR_CHANGE;
            continue;
        }
        if (rc != MPG123_OK) break;  // the end of the data, or a stream the decoder gives up on
        mpg123_frameinfo2 fi{};
        if (mpg123_info2(__mp3d, &fi) == MPG123_OK) {
            const int channels = fi.mode == MPG123_M_MONO ? 1 : 2;
            if (fi.layer != first.layer || fi.rate != first.rate || channels != first.channels) return ERR_CHANGE;
        }
        const i16* s = reinterpret_cast<const i16*>(audio);
        size_t count = bytes / 2;
        if (skip > 0) {
            const size_t dropped = static_cast<size_t>(std::min<u64>(skip, count));
            skip -= dropped;
            s += dropped;
            count -= dropped;
        }
        try {
            pcm.insert(pcm.end(), s, s + count);
        } catch (const std::bad_alloc&) {
            return ERR_MEMORY;
        } catch (const std::length_error&) {
            return ERR_MEMORY;
        }
    }
    return 0;
}

}  // namespace

int _mp3_decode(const std::string& bytes, sample_t* s) {
    *s = sample_t{};
    s->step = 0;
    const u8* all = reinterpret_cast<const u8*>(bytes.data());
    span b = skip_tags({all, all + bytes.size()});
    frame_header first{};
    const u8* start = b.size() > 0 ? find_frame(b, &first) : nullptr;
    if (start == nullptr) return 0;
    b.begin = start;
    const u64 channels = static_cast<u64>(first.channels);
    const u64 per_frame = static_cast<u64>(first.samples) * channels;
    u64 to_skip = 0;
    bool exact_known = false;
    u64 exact = 0;
    if (first.layer == 3) {
        const vbr_tag tag = read_vbr_tag(start, first);
        if (tag.has_frames) {
            exact_known = true;
            exact = per_frame * tag.frames;
            u64 delay = 0;
            u64 padding = 0;
            if (tag.delay != 0 || tag.padding != 0) {
                delay = tag.delay + DECODER_DELAY;
                padding = tag.padding > DECODER_DELAY ? tag.padding - DECODER_DELAY : 0;
            }
            to_skip = delay * channels;
            if (exact >= to_skip) exact -= to_skip;
            if (padding > 0 && exact >= padding * channels) exact -= padding * channels;
            if (exact == 0) return 0;
        }
        if (tag.present) b.begin = std::min(b.end, start + first.bytes);
    }
    std::vector<i16> pcm;
    try {
        // Room for what the bytes can hold, up to a first block; a tag's count and a stream of
        // junk after one small frame are not trusted with memory. Longer music grows the buffer.
        constexpr u64 FIRST_BLOCK = u64{1} << 24;
        u64 estimate = std::min((static_cast<u64>(b.size()) / first.bytes + 1) * per_frame, FIRST_BLOCK);
        if (exact_known) estimate = std::min(estimate, exact);
        pcm.reserve(static_cast<size_t>(estimate));
    } catch (const std::bad_alloc&) {
        return ERR_MEMORY;
    } catch (const std::length_error&) {
        return ERR_MEMORY;
    }
    if (const int rc = decode_frames(b, first, to_skip, pcm); rc != 0) return rc;
    if (exact_known && pcm.size() > exact) pcm.resize(static_cast<size_t>(exact));
    // Whole frames only: a cut stream may end inside one.
    const u64 frames = pcm.size() / channels;
    if (frames == 0 || frames > UINT32_MAX) return frames == 0 ? 0 : ERR_MEMORY;
    i16* data = static_cast<i16*>(std::malloc(static_cast<size_t>(frames) * 2 * sizeof(i16)));
    if (data == nullptr) return ERR_MEMORY;
    if (channels == 2) {
        std::memcpy(data, pcm.data(), static_cast<size_t>(frames) * 2 * sizeof(i16));
    } else {
        for (u64 i = 0; i < frames; ++i) data[2 * i] = data[2 * i + 1] = pcm[i];
    }
    s->data = data;
    s->frames = static_cast<u32>(frames);
    s->freq = first.rate;
    s->step = _step_for(first.rate);
    s->sdl_owned = false;
    return 0;
}

sample_t* _mp3_fromrawdata(const std::string& bytes, sample_t* s) {
    const int rc = _mp3_decode(bytes, s);
    if (rc != 0) {
        debug::r_log("Failed to load mp3 data: error code " + std::to_string(rc));
        return nullptr;
    }
    return s;
}

sample_t* _mp3_fromfile(const std::string& file, sample_t* s) {
    const std::string path = file::get_path(file, ".mp3", false, false);
    if (path.empty()) return nullptr;
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return _mp3_fromrawdata(bytes, s);
}

sample_t* _mp3_fromdata(const std::string& file, sample_t* s) {
    const std::string bytes = file::getprj(file);
    if (bytes.empty()) return _mp3_fromfile(file, s);
    return _mp3_fromrawdata(bytes, s);
}

void _mp3_shutdown() {
    if (__mp3d == nullptr) return;
    mpg123_delete(__mp3d);
    __mp3d = nullptr;
}

}  // namespace bramo::audio

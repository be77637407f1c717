#pragma once
// Seeded random damage to valid input bytes for the file-format fuzz tests: bit flips,
// truncations, insertions, removals, copied ranges and 32-bit fields set to the sizes that
// unchecked readers trip on. The same seed always gives the same sequence of damaged inputs.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace bramo::test {

// Iterations of a fuzz loop: n, times BRAMO_FUZZ_SCALE when that is set, for a longer hunt by
// hand; CI runs the fixed count.
inline int fuzz_rounds(int n) {
    const char* s = std::getenv("BRAMO_FUZZ_SCALE");
    const long k = s ? std::strtol(s, nullptr, 10) : 1;
    return k > 1 ? static_cast<int>(n * k) : n;
}

// Whether this program is built with the sanitizers, whose allocator makes a few damaged inputs
// costly that cost little elsewhere.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
inline constexpr bool sanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool sanitized = false;
#endif

class Mutator {
public:
    // BRAMO_FUZZ_SEED, when set, is added to the seed, for a hunt by hand over other inputs.
    explicit Mutator(std::uint32_t seed) : rng_(seed + extra_seed()) {}

    // A value in [0, n) (0 when n is 0).
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }
    bool coin() { return (rng_() & 1) != 0; }
    char byte() { return static_cast<char>(rng_() & 0xFF); }

    // One of the sizes that tests a reader's checks.
    std::uint32_t size_value() {
        static constexpr std::uint32_t v[] = {0, 1, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, 0xFFFFu, 0x10000u, 2};
        return v[below(sizeof v / sizeof v[0])];
    }

    // Writes v as 4 bytes at pos (when they fit), big- or little-endian.
    static void put32(std::string& s, std::size_t pos, std::uint32_t v, bool big) {
        if (pos + 4 > s.size()) return;
        for (int i = 0; i < 4; ++i) s[pos + i] = static_cast<char>(v >> (big ? 24 - 8 * i : 8 * i));
    }

    // One to `rounds` random damages of s, at any position; `fields` are positions of known
    // 32-bit size fields, hit more often than chance would.
    std::string damage(std::string s, int rounds = 3, const std::vector<std::size_t>& fields = {}) {
        const int n = 1 + static_cast<int>(below(static_cast<std::size_t>(rounds)));
        for (int r = 0; r < n; ++r) one(s, fields);
        return s;
    }

private:
    static std::uint32_t extra_seed() {
        const char* s = std::getenv("BRAMO_FUZZ_SEED");
        return s ? static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10)) : 0;
    }

    void one(std::string& s, const std::vector<std::size_t>& fields) {
        switch (below(8)) {
            case 0:  // bit flips
                for (std::size_t k = 1 + below(8); k-- > 0 && !s.empty();)
                    s[below(s.size())] ^= static_cast<char>(1u << below(8));
                break;
            case 1:  // truncation
                s.resize(below(s.size() + 1));
                break;
            case 2: {  // insertion of random bytes
                std::string junk;
                for (std::size_t k = 1 + below(16); k-- > 0;) junk += byte();
                s.insert(below(s.size() + 1), junk);
                break;
            }
            case 3: {  // removal of a range
                const std::size_t at = below(s.size() + 1);
                s.erase(at, 1 + below(64));
                break;
            }
            case 4: {  // a range copied elsewhere
                if (s.empty()) break;
                const std::size_t from = below(s.size()), len = 1 + below(64);
                const std::string piece = s.substr(from, len);
                s.insert(below(s.size() + 1), piece);
                break;
            }
            case 5:
            case 6: {  // a size field (known or anywhere) set to an edge value
                const std::size_t pos = !fields.empty() && coin() ? fields[below(fields.size())] : below(s.size());
                put32(s, pos, size_value(), fields.empty() ? coin() : true);
                break;
            }
            default:  // random bytes overwritten
                for (std::size_t k = 1 + below(4); k-- > 0 && !s.empty();) s[below(s.size())] = byte();
                break;
        }
    }

    std::mt19937 rng_;
};

// PNG chunks in order: (position of the length field, data length); stops at the first chunk
// that does not fit.
inline std::vector<std::pair<std::size_t, std::uint32_t>> png_chunks(const std::string& png) {
    std::vector<std::pair<std::size_t, std::uint32_t>> out;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::uint32_t len = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (p[2] << 8) | p[3];
        if (at + 12 + static_cast<std::uint64_t>(len) > png.size()) break;
        out.emplace_back(at, len);
        at += 12 + len;
    }
    return out;
}

// Recomputes the CRC of every whole chunk, so that damage inside chunk data reaches the decoder
// past its checksum test.
inline void png_fix_crcs(std::string& png) {
    for (const auto& [at, len] : png_chunks(png)) {
        const auto* p = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        const uLong crc = crc32(0, p, static_cast<uInt>(len + 4));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + len + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
}

// Positions of the 32-bit size fields of a PNG: every chunk length and the IHDR width and height.
inline std::vector<std::size_t> png_fields(const std::string& png) {
    std::vector<std::size_t> f;
    for (const auto& c : png_chunks(png)) f.push_back(c.first);
    if (png.size() >= 24) f.insert(f.end(), {16, 20});
    return f;
}

}  // namespace bramo::test

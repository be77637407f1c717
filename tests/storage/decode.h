#pragma once
// An independent reader of project data files, written from the format alone with zlib's streaming
// interface: the main script path and every entry's path and content, in file order.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bramo::test {

struct kwz_decoded {
    bool ok = false;
    std::string root;
    std::vector<std::pair<std::string, std::string>> files;
};

// Inflates a whole zlib stream with the streaming interface, not the one-shot call the engine uses.
inline bool kwz_inflate(const std::string& in, std::string& out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    out.clear();
    char buf[4096];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END && zs.avail_in == 0;
}

inline kwz_decoded kwz_decode(const std::string& file) {
    kwz_decoded d;
    const auto rd = [](const std::string& s, std::size_t at, int n, std::uint64_t& v) {
        if (at + n > s.size()) return false;
        v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
        return true;
    };
    std::uint64_t b = 0, r = 0;
    std::string blob;
    if (!rd(file, 0, 4, b) || !kwz_inflate(file.substr(4), blob) || blob.size() != b) return d;
    if (!rd(blob, 0, 2, r) || 2 + r > blob.size()) return d;
    d.root = blob.substr(2, r);
    std::size_t pos = 2 + r;
    while (pos < blob.size()) {
        std::uint64_t p = 0, n = 0, s = 0;
        if (!rd(blob, pos, 2, p) || !rd(blob, pos + 2 + p, 4, n) || !rd(blob, pos + 6 + p, 4, s)) return d;
        const std::string path = blob.substr(pos + 2, p);
        pos += 10 + p;
        if (pos + s > blob.size()) return d;
        std::string stream = blob.substr(pos, s);
        std::reverse(stream.begin(), stream.end());
        std::string content;
        if (!kwz_inflate(stream, content) || content.size() != n) return d;
        std::reverse(content.begin(), content.end());
        d.files.emplace_back(path, content);
        pos += s;
    }
    d.ok = true;
    return d;
}

}  // namespace bramo::test

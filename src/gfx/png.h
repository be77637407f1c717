#pragma once
// PNG images read as 8-bit RGB (alpha dropped), from the project data first and the disk after,
// and their mapping onto the nearest palette colours.
#include <cstdlib>
#include <memory>
#include <string>

#include "core/types.h"

namespace bramo::gfx {

struct _free_deleter {
    void operator()(u8* p) const { std::free(p); }
};

// A decoded image: w * h pixels of three bytes (red, green, blue), row by row.
struct _rgb_image {
    std::unique_ptr<u8, _free_deleter> pixels;
    u32 w = 0;
    u32 h = 0;
};

enum class _png_result { ok, not_found, bad };

// The most pixels a PNG image may hold: 16384 x 16384.
constexpr u64 _png_max_pixels = u64{16384} * 16384;

// Decodes PNG bytes through lodepng into 8-bit RGB (channels 3) or RGBA (channels 4); lodepng's
// error code, 0 when *out holds the image (released with std::free). An image whose header
// announces more pixel data than its compressed data can inflate to is refused first with
// lodepng's own "size doesn't match prediction" code: lodepng would reserve the announced size.
// An image of more than _png_max_pixels pixels is refused with lodepng's code 92 ("too many
// pixels") before decoding.
unsigned _decode_png(const u8* png, std::size_t size, unsigned channels, unsigned char** out, unsigned* w,
                     unsigned* h);
// The same for a file on disk (lodepng's code 78 when it cannot be read).
unsigned _decode_png_file(const std::string& path, unsigned channels, unsigned char** out, unsigned* w,
                          unsigned* h);

// Decodes path from the project data, else from the disk (resolved with ext when ext is not
// null). name receives the name that messages use: path as given for packed files, the resolved
// path for files on disk. On bad, error receives lodepng's error text; on not_found the path
// resolver has already reported.
_png_result _load_png24(const std::string& path, const char* ext, _rgb_image& image, std::string& name,
                        std::string& error);

// Writes, for each of n pixels of rgb, the index among the first __pltlen palette slots with the
// smallest squared distance; among equal distances the lowest index wins.
void _map_to_palette(const u8* rgb, u64 n, u8* out);

}  // namespace bramo::gfx

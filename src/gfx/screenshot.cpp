/*
 * Writes screenshots of the draw target as 8-bit palette PNGs, laid out the way the current
 * window's screen mode places the target. The main srfshot checks its inputs and hands off to
 * _shader_shot when the window has a shader and one is asked for. Otherwise it gets a layout from
 * _shot_layout and samples the target's indices into a bounded buffer with _shot_sample. It then
 * encodes that buffer with the engine palette through lodepng and writes it with _save_shot. The
 * other two overloads only work out the size and call the main one.
 */
#include "gfx/screenshot.h"

#include <lodepng.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <memory>

#include "core/checked.h"
#include "core/debug.h"
#include "core/state.h"
#include "gfx/palette.h"
#include "gfx/png.h"
#include "gfx/shader.h"
#include "gfx/surface.h"
#include "gfx/window.h"
#include "storage/file.h"

namespace bramo::gfx {

namespace {

// Nearest-neighbour sampling with numerators kept as running sums; Int is wide enough for every
// numerator of the layout. Division truncates toward zero, so the band between -1 and 0 reads
// the first row or column.
template <typename Int>
void sample(const u8* src, u32 sw, u32 sh, const shot_layout_t& lay, const u8* map, u32 pltlen, u8* out, u32 w,
            u32 h) {
    // Row j reads source row (j - oy) * sh / dh. For sh=100, dh=300, oy=10: j=10 gives ny=0, row
    // 0; j=13 gives ny=300, row 1. Each source row thus covers three picture rows.
    const Int dw = lay.dw;
    const Int dh = lay.dh;
    Int ny = -static_cast<Int>(lay.oy) * sh;
    for (u32 j = 0; j < h; ++j, ny += sh) {
        u8* row = out + static_cast<std::size_t>(j) * w;
        const Int ty = ny / dh;
        if (ty < 0 || ty >= static_cast<Int>(sh)) {
            std::fill(row, row + w, u8{0});
            continue;
        }
        const u8* line = src + static_cast<std::size_t>(ty) * sw;
        Int nx = -static_cast<Int>(lay.ox) * sw;
        for (u32 i = 0; i < w; ++i, nx += sw) {
            const Int tx = nx / dw;
            // The index goes through screen_map and is then reduced modulo pltlen, so it always
            // names an entry of the palette written to the PNG.
            row[i] = tx < 0 || tx >= static_cast<Int>(sw) ? u8{0} : static_cast<u8>(map[line[tx]] % pltlen);
        }
    }
}

}  // namespace

shot_layout_t _shot_layout(i32 scrmode, double sx, double sy, i64 sw, i64 sh, i64 w, i64 h) {
    switch (scrmode) {
        case 2: {
            // Integer scaling. For sw=320, sh=200, w=1000, h=700: k=3, so the layout is 960 x 600
            // at offset 20, 50. A picture narrower or shorter than the target gives k=0, which
            // srfshot refuses.
            const i64 k = std::min(h / sh, w / sw);
            return {sw * k, sh * k, (w - sw * k) >> 1, (h - sh * k) >> 1};
        }
        case 3: {
            // Fractional fit: the largest factor that keeps the whole target inside w x h with its
            // aspect ratio kept.
            const double s = std::min(static_cast<double>(h) / static_cast<double>(sh),
                                      static_cast<double>(w) / static_cast<double>(sw));
            const double fw = static_cast<double>(sw) * s;
            const double fh = static_cast<double>(sh) * s;
            return {checked::to_i64(fw), checked::to_i64(fh), checked::to_i64(static_cast<double>(w) - fw) >> 1,
                    checked::to_i64(static_cast<double>(h) - fh) >> 1};
        }
        case 4:
        case 5: {
            // The window's own factors are used, so the drawn size may exceed w x h. The offsets
            // then turn negative and only the middle of the target is sampled.
            const double fw = static_cast<double>(sw) * sx;
            const double fh = static_cast<double>(sh) * sy;
            return {checked::to_i64(fw), checked::to_i64(fh), checked::to_i64(static_cast<double>(w) - fw) >> 1,
                    checked::to_i64(static_cast<double>(h) - fh) >> 1};
        }
        default:
            // Any other mode stretches the target over the whole picture.
            return {w, h, 0, 0};
    }
}

void _shot_sample(const u8* src, u32 sw, u32 sh, const shot_layout_t& lay, const u8* screen_map, u32 pltlen,
                  u8* out, u32 w, u32 h) {
    // The numerators reach (picture side + |offset|) x target side: 64 bits hold every realistic
    // layout; a huge "fixed" factor takes the 128-bit loop.
    const __int128 reach_x = (static_cast<__int128>(w) + (lay.ox < 0 ? -static_cast<__int128>(lay.ox) : lay.ox)) * sw;
    const __int128 reach_y = (static_cast<__int128>(h) + (lay.oy < 0 ? -static_cast<__int128>(lay.oy) : lay.oy)) * sh;
    // Both running numerators stay below 2^62, which leaves i64 headroom for the per-pixel
    // additions.
    constexpr __int128 limit = static_cast<__int128>(1) << 62;
    if (reach_x < limit && reach_y < limit) {
        sample<i64>(src, sw, sh, lay, screen_map, pltlen, out, w, h);
    } else {
        sample<__int128>(src, sw, sh, lay, screen_map, pltlen, out, w, h);
    }
}

void _save_shot(const std::string& name, const std::vector<unsigned char>& png) {
    const std::string path = file::write_path(name, ".png");
    // err starts at EINVAL so the log still gives a reason when no path was resolved and no write
    // was tried.
    int err = EINVAL;
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    if (path.empty() || file::_write_whole(path, bytes, err) != file::io_e::ok) {
        debug::w_log("Couldn't save srfshot at " + (path.empty() ? name : path) + ": " + std::strerror(err) + ".");
        return;
    }
    debug::log("Saved srfshot at " + path);
}

void srfshot(const std::string& name, i32 w, i32 h, bool use_shader) {
    if (w < 1 || h < 1) {
        debug::w_log("srfshot() failed: dimensions should be above 0.");
        return;
    }
    // The layout is the current window's: without one there is nothing to lay the target out by.
    const window_t* win = _current_window();
    if (win == nullptr) {
        debug::w_log("srfshot() failed: no active window.");
        return;
    }
    // The shader path returns before the target check below; it does its own checks.
    if (use_shader && win->shader != nullptr) {
        _shader_shot(name, w, h);
        return;
    }
    const surface_t* target = __state->target;
    const u8* src = target != nullptr ? _srfpixels(target) : nullptr;
    if (src == nullptr || target->w == 0 || target->h == 0) {
        debug::w_log("srfshot() failed: there is no target to shoot.");
        return;
    }
    const shot_layout_t lay = _shot_layout(win->scrmode, win->scale_x, win->scale_y, target->w, target->h, w, h);
    // Catches the case where the picture is too small for an integer-scaled target (k=0), or where
    // a fractional size truncates to 0.
    if (lay.dw <= 0 || lay.dh <= 0) {
        debug::w_log("srfshot() failed: dimensions not big enough for render.");
        return;
    }
    // The product is taken in u64 so two i32 sides cannot overflow. Above MAX_SHOT_PIXELS the
    // buffer stays null and the allocation message is logged.
    const u64 pixels = static_cast<u64>(w) * static_cast<u64>(h);
    std::unique_ptr<u8, _free_deleter> buffer;
    if (pixels <= MAX_SHOT_PIXELS) buffer.reset(static_cast<u8*>(std::malloc(pixels)));
    if (!buffer) {
        debug::w_log("srfshot() failed: could not allocate destination memory.");
        return;
    }
    // The clamp keeps the modulo in the sampler from dividing by zero and the palette within 256
    // entries.
    const u32 pltlen = std::clamp<u32>(__pltlen, 1, 256);
    _shot_sample(src, target->w, target->h, lay, __state->screen_map, pltlen, buffer.get(), static_cast<u32>(w),
                 static_cast<u32>(h));

    // The engine's palette and indices reach the file unchanged: no reordering, no reduction.
    lodepng::State state;
    // Each entry is 0xRRGGBB. The same palette goes into both the raw and the PNG colour info, and
    // auto_convert is off, so the indices are stored as sampled.
    for (u32 i = 0; i < pltlen; ++i) {
        const u32 c = __plt[i];
        const auto r = static_cast<unsigned char>(c >> 16);
        const auto g = static_cast<unsigned char>(c >> 8);
        const auto b = static_cast<unsigned char>(c);
        lodepng_palette_add(&state.info_raw, r, g, b, 255);
        lodepng_palette_add(&state.info_png.color, r, g, b, 255);
    }
    state.info_raw.colortype = LCT_PALETTE;
    state.info_raw.bitdepth = 8;
    state.info_png.color.colortype = LCT_PALETTE;
    state.info_png.color.bitdepth = 8;
    state.encoder.auto_convert = 0;
    std::vector<unsigned char> png;
    const unsigned code =
        lodepng::encode(png, buffer.get(), static_cast<unsigned>(w), static_cast<unsigned>(h), state);
    // The pixel buffer is freed before the file write, since the encoded copy is all that is
    // needed.
    buffer.reset();
    if (code != 0) {
        debug::w_log(std::string("Couldn't save srfshot: ") + lodepng_error_text(code));
        return;
    }
    _save_shot(name, png);
}

void srfshot(const std::string& name, double scale, bool use_shader) {
    // The negated test also rejects NaN.
    if (!(scale > 0)) return;
    const surface_t* target = __state != nullptr ? __state->target : nullptr;
    // Without a target both sides are 0, so the call below logs the dimension failure.
    const double tw = target != nullptr ? target->w : 0;
    const double th = target != nullptr ? target->h : 0;
    srfshot(name, checked::to_i32(tw * scale), checked::to_i32(th * scale), use_shader);
}

void srfshot(const std::string& name) {
    const window_t* win = _current_window();
    if (win == nullptr) {
        debug::w_log("srfshot() failed: no active window.");
        return;
    }
    i32 w = 0;
    i32 h = 0;
    // Only the window's size is taken here; the shader is used whenever the window has one.
    winlay(nullptr, nullptr, &w, &h);
    srfshot(name, w, h, win->shader != nullptr);
}

}  // namespace bramo::gfx

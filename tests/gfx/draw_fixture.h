#pragma once
// Drawing tests: surfaces with their own pixels between two guard bands, the drawing state of a
// freshly started graphics record, and small pictures written as text (one character per index).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "core/types.h"
#include "gfx/types.h"

namespace bramo::test {

// One character per palette index: '.' for 0, '1' to '9', then 'a' to 'z' for 10 to 35, '#'
// for anything above.
inline char index_char(u8 v) {
    static const char digits[] = ".123456789abcdefghijklmnopqrstuvwxyz";
    return v < 36 ? digits[v] : '#';
}
inline u8 char_index(char c) {
    if (c == '.') return 0;
    if (c >= '1' && c <= '9') return static_cast<u8>(c - '0');
    if (c >= 'a' && c <= 'z') return static_cast<u8>(c - 'a' + 10);
    return 0;
}

// Rows of a picture joined into one text, so a failing comparison prints a readable picture.
inline std::string pic(std::initializer_list<const char*> rows) {
    std::string s;
    for (const char* r : rows) s += std::string("\n") + r;
    return s;
}

// A surface whose pixels live in a buffer of the test, with guard bands before and after them.
// The guards catch a stray write that stays inside the buffer; AddressSanitizer catches the rest.
class test_surface {
public:
    static constexpr std::size_t kGuard = 256;
    static constexpr u8 kGuardByte = 0xA5;

    test_surface(u32 w, u32 h, u8 fill = 0, const std::string& name = "t")
        : buf_(kGuard * 2 + static_cast<std::size_t>(w) * h, kGuardByte) {
        cell_ = buf_.data() + kGuard;
        std::fill(cell_, cell_ + static_cast<std::size_t>(w) * h, fill);
        srf.name = name;
        srf.w = w;
        srf.h = h;
        srf.pixels = &cell_;
    }
    // From a picture: rows of equal length.
    explicit test_surface(const std::string& picture, const std::string& name = "t")
        : test_surface(width_of(picture), height_of(picture), 0, name) {
        u32 x = 0, y = 0;
        for (char c : picture.substr(1)) {
            if (c == '\n') {
                ++y;
                x = 0;
                continue;
            }
            set(x++, y, char_index(c));
        }
    }
    test_surface(const test_surface&) = delete;
    test_surface& operator=(const test_surface&) = delete;

    u8 at(u32 x, u32 y) const { return cell_[static_cast<std::size_t>(y) * srf.w + x]; }
    void set(u32 x, u32 y, u8 v) { cell_[static_cast<std::size_t>(y) * srf.w + x] = v; }
    void fill(u8 v) { std::fill(cell_, cell_ + static_cast<std::size_t>(srf.w) * srf.h, v); }
    std::vector<u8> bytes() const { return {cell_, cell_ + static_cast<std::size_t>(srf.w) * srf.h}; }

    // The picture of the rectangle (x, y, w, h), in the form pic() makes.
    std::string picture(u32 x, u32 y, u32 w, u32 h) const {
        std::string s;
        for (u32 j = y; j < y + h; ++j) {
            s += '\n';
            for (u32 i = x; i < x + w; ++i) s += index_char(at(i, j));
        }
        return s;
    }
    std::string picture() const { return picture(0, 0, srf.w, srf.h); }

    bool guards_intact() const {
        const std::size_t n = static_cast<std::size_t>(srf.w) * srf.h;
        for (std::size_t i = 0; i < kGuard; ++i)
            if (buf_[i] != kGuardByte || buf_[kGuard + n + i] != kGuardByte) return false;
        return true;
    }

    gfx::surface_t srf;

private:
    static u32 width_of(const std::string& p) {
        const std::size_t e = p.find('\n', 1);
        return static_cast<u32>((e == std::string::npos ? p.size() : e) - 1);
    }
    static u32 height_of(const std::string& p) { return static_cast<u32>(std::count(p.begin(), p.end(), '\n')); }

    std::vector<u8> buf_;
    u8* cell_ = nullptr;
};

// Record 0 as graphics start-up leaves it, drawing on target: clip over all of it, camera 0,
// identity maps, colour 0 alone transparent in sprites, solid fill pattern, identity sprite
// colour pairs, colours 0 and 0, 8 x 8 cells and no sheet.
inline void fresh_draw_state(gfx::surface_t* target) {
    for (state::state_t& s : state::__states) s = state::state_t{};
    std::fill(std::begin(state::__taken), std::end(state::__taken), false);
    state::__taken[0] = true;
    __state = &state::__states[0];
    state::state_t& s = *__state;
    s.target = target;
    s.clip_x0 = 0;
    s.clip_y0 = 0;
    s.clip_x1 = static_cast<i32>(target->w) - 1;
    s.clip_y1 = static_cast<i32>(target->h) - 1;
    for (int i = 0; i < 256; ++i) {
        s.draw_map[i] = static_cast<u8>(i);
        s.screen_map[i] = static_cast<u8>(i);
        s.sfillp_colors[i] = static_cast<u16>(i);
    }
    s.palt[0] = true;
    s.fillp_pattern = 0;
    s.fillp_two_color = true;
}

inline void set_clip(i32 x0, i32 y0, i32 x1, i32 y1) {
    __state->clip_x0 = x0;
    __state->clip_y0 = y0;
    __state->clip_x1 = x1;
    __state->clip_y1 = y1;
}

// Log lines written to standard output while f runs.
template <typename F>
std::string stdout_of(F&& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

}  // namespace bramo::test

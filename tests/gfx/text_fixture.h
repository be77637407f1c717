#pragma once
// A font system on a fresh core for font and text tests: record 0 with the reserved chunk and the
// built-in font, a game chunk, and a small canvas surface drawn on through the current record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fresh.h"
#include "core/memory.h"
#include "core/state.h"
#include "gfx/font.h"
#include "gfx/text.h"
#include "gfx/types.h"

namespace bramo::test {

class TextEnv : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_core();
        state::newstate();
        memory::newchk(1, "_bramo_");
        gfx::init_text();
        memory::newchk(0, "game");
    }

    void TearDown() override {
        gfx::shutdown_text();
        fresh_core();
    }

    // A w x h canvas of colour 0 in the game chunk becomes the target, the clip covers it, the
    // draw map is identity and the main colour is `colour`. The canvas before it is released, so
    // a test may make many without the chunk growing each time.
    void canvas(u32 w, u32 h, u8 colour = 7) {
        u32 at = 0;
        memory::chunk("game");
        memory::unreq(surface_.pixels);
        surface_.name = "canvas";
        surface_.w = w;
        surface_.h = h;
        surface_.pixels = memory::reqchk(w * h, "canvas_srf", &at, true);
        surface_.chunk = "game";
        surface_.addr = static_cast<i32>(at);
        for (u32 i = 0; i < w * h; ++i) (*surface_.pixels)[i] = 0;
        state::state_t& s = *__state;
        s.target = &surface_;
        s.clip_x0 = 0;
        s.clip_y0 = 0;
        s.clip_x1 = static_cast<i32>(w) - 1;
        s.clip_y1 = static_cast<i32>(h) - 1;
        s.camera_x = s.camera_y = 0;
        for (int i = 0; i < 256; ++i) s.draw_map[i] = static_cast<u8>(i);
        s.color_a = colour;
    }

    void clip(i32 x0, i32 y0, i32 x1, i32 y1) {
        __state->clip_x0 = x0;
        __state->clip_y0 = y0;
        __state->clip_x1 = x1;
        __state->clip_y1 = y1;
    }

    // The canvas as rows of text, one character per pixel: '.' for colour 0, else its hex digit.
    std::vector<std::string> picture() const {
        std::vector<std::string> rows;
        const u8* p = *surface_.pixels;
        for (u32 y = 0; y < surface_.h; ++y) {
            std::string row;
            for (u32 x = 0; x < surface_.w; ++x) {
                const u8 v = p[y * surface_.w + x];
                row += v == 0 ? '.' : "0123456789ABCDEF"[v & 15];
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Pixels other than colour 0.
    int inked() const {
        int n = 0;
        for (u32 i = 0; i < surface_.w * surface_.h; ++i) n += (*surface_.pixels)[i] != 0;
        return n;
    }

    gfx::surface_t surface_;
};

// Spec string of a font whose letters a to z are single pixels with advance 2 (space 2, line
// height 3): word-wrapped layouts then read directly off a picture.
inline std::string dot_font_spec() {
    std::string s = "1|";
    static const char hex[] = "0123456789ABCDEF";
    for (int c = 'a'; c <= 'z'; ++c) {
        s += hex[c >> 4];
        s += hex[c & 15];
        s += "=0101000|";
    }
    return s + "01";
}

}  // namespace bramo::test

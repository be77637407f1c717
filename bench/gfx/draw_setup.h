#pragma once
// A 256 x 192 draw target and an 8 x 8-cell spritesheet in buffers of their own, with record 0
// set up as graphics start-up leaves it: the drawing calls run exactly as in a game.
#include <vector>

#include "core/state.h"
#include "core/types.h"
#include "gfx/types.h"

namespace bramo::bench {

struct draw_setup {
    std::vector<u8> target_px = std::vector<u8>(256 * 192, 0);
    std::vector<u8> sheet_px = std::vector<u8>(128 * 128, 0);
    u8* target_cell = target_px.data();
    u8* sheet_cell = sheet_px.data();
    gfx::surface_t target, sheet;

    draw_setup() {
        target.name = "screen";
        target.w = 256;
        target.h = 192;
        target.pixels = &target_cell;
        sheet.name = "sheet";
        sheet.w = 128;
        sheet.h = 128;
        sheet.pixels = &sheet_cell;
        // Sprites with holes: every fifth pixel is colour 0.
        for (std::size_t i = 0; i < sheet_px.size(); ++i) sheet_px[i] = static_cast<u8>(i % 5 == 0 ? 0 : i % 16);
        state::__states[0] = state::state_t{};
        state::__taken[0] = true;
        __state = &state::__states[0];
        state::state_t& s = *__state;
        s.target = &target;
        s.clip_x1 = 255;
        s.clip_y1 = 191;
        for (int i = 0; i < 256; ++i) {
            s.draw_map[i] = static_cast<u8>(i);
            s.screen_map[i] = static_cast<u8>(i);
            s.sfillp_colors[i] = static_cast<u16>(i);
        }
        s.palt[0] = true;
        s.fillp_two_color = true;
        s.spritesheet = &sheet;
        s.cell_w = s.cell_h = 8;
        s.grid_cols = s.grid_rows = 16;
        s.grid_count = 256;
        s.color_a = 7;
        s.color_b = 12;
        state::stamp_tables(s);
    }
};

}  // namespace bramo::bench

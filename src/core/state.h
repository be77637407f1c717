#pragma once
// Drawing-state records: exactly eight, one of them current. Switching records switches the
// window, target, camera, clip, colours, maps, patterns, spritesheet, font and memory chunk at once.
// The records own nothing: whoever destroys a window, surface, font or chunk first repoints them.
#include "core/types.h"

namespace bramo::gfx {
struct window_t;
struct surface_t;
struct font_t;
}  // namespace bramo::gfx

namespace bramo::memory {
struct chunk_t;
}

namespace bramo::state {

// One drawing-state record, a plain structure copied byte for byte. Graphics adds fields here
// when it needs more per-record state; the initial values are what all eight hold at start.
struct state_t {
    gfx::window_t* window = nullptr;   // current window
    gfx::surface_t* target = nullptr;  // surface that drawing writes into
    i32 camera_x = 0, camera_y = 0;    // subtracted from drawing coordinates before clipping
    // Inclusive clip rectangle in target coordinates after the camera; never beyond the target.
    i32 clip_x0 = 0, clip_x1 = 0, clip_y0 = 0, clip_y1 = 0;
    u8 color_a = 0, color_b = 0;  // main colour, and the one drawn where a two-colour pattern bit is set
    u8 draw_map[256] = {};        // applied to every colour when drawn
    u8 screen_map[256] = {};      // applied when a screen is presented or shot
    u16 fillp_pattern = 0;        // 4x4 pattern, bit (y & 3) * 4 + (x & 3)
    bool fillp_two_color = false;
    gfx::surface_t* spritesheet = nullptr;
    u32 cell_w = 8, cell_h = 8;                       // sprite cell size
    u32 grid_cols = 0, grid_rows = 0, grid_count = 0;  // spritesheet size in cells
    bool palt[256] = {};                              // colours transparent in sprites
    u16 sfillp_pattern[256] = {};                     // per-colour sprite fill pattern
    u16 sfillp_colors[256] = {};                      // per-colour pair: low byte for bit 0, high for bit 1
    // Names the contents of draw_map, palt and the two sprite fill tables: every change to them
    // takes a new stamp (stamp_tables), so equal stamps mean equal tables. 0: not stamped yet.
    u64 tables_stamp = 0;
    gfx::font_t* font = nullptr;
    memory::chunk_t* chunk = nullptr;  // every address-based memory operation works on it
};

constexpr u8 STATES = 8;

// The table of records and which of them are in use.
extern state_t __states[STATES];
extern bool __taken[STATES];

// Records
// Takes the lowest free record as a copy of the current one and makes it current; 0 when all are taken.
u8 newstate();
// Makes a taken record current; anything else is ignored.
void state(u8 index);
// Frees a record; its contents stay, and it stays current if it was.
void delstate(u8 index);

// Marks a change to the record's draw map, transparency or sprite fill tables: it gets a stamp
// that no record has had before.
void stamp_tables(state_t& record);

// Repointing, over all eight records whether taken or not
// Every chunk field equal to old becomes replacement.
void replace_chk(memory::chunk_t* old, memory::chunk_t* replacement);
// Every window field equal to old becomes replacement.
void replace_win(gfx::window_t* old, gfx::window_t* replacement);
// Every font field equal to old becomes replacement.
void replace_font(gfx::font_t* old, gfx::font_t* replacement);
// Records drawing on surface draw on their window's screen (or the placeholder), clip kept inside.
void reset_target(gfx::surface_t* surface);
// Records using surface as spritesheet lose it.
void reset_spritesheet(gfx::surface_t* surface);

}  // namespace bramo::state

namespace bramo {
// The current drawing-state record; null until the first newstate.
extern state::state_t* __state;
}  // namespace bramo

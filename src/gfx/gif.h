#pragma once
// GIF recording: a ring of raw frames copied from the draw target, drawn back on demand, and
// written as a looping GIF89a file with per-frame changed rectangles, unchanged pixels made
// transparent and LZW-compressed image data. Frames hold palette indices; colours are taken from
// the palette current when the file is written.
#include <cstdio>
#include <string>

#include "core/types.h"

namespace bramo::gfx {

// The ring: __gif_mf slots of __gif_flen bytes (row-major, stride __gif_w); null while no
// recording exists. Slots never recorded into hold zeros.
extern u8* __gif_buf;
extern u32 __gif_w, __gif_h;
extern u32 __gif_flen;  // __gif_w * __gif_h
extern u32 __gif_mf;    // slots, never 0 while a ring exists
extern u64 __gif_fnum;  // frames recorded since the last newgif; 64 bits, so it never wraps
extern u32 __gif_ft;    // delay between frames in hundredths of a second

// LZW bit writer: the byte being filled, its bit count, and the data sub-block being filled.
extern u8 __byte;
extern u8 __byteidx;
extern u8 __chunk[256];
extern u8 __chunkidx;

// Recording
// Starts a recording of w x h frames, max_frames slots, frame_time seconds per frame; all three
// sizes 0 end the recording. A refused or failed start keeps the recording there was.
bool newgif(u32 w, u32 h, u32 max_frames, double frame_time);
// Records the w x h rectangle of the target at (x, y); outside the target the frame holds 0.
void gifframe(i32 x, i32 y);
// Frames held; 0 without a recording.
i32 giflen();

// Playback of held frame i (0 the oldest) into the target: raw indices, minus the camera, clipped
// Unscaled at (x, y).
void gifstream(i32 i, i32 x, i32 y);
// Scaled to w x h by nearest pixel.
void gifstream(i32 i, i32 x, i32 y, i32 w, i32 h);
// The frame rectangle (sx, sy, sw, sh) scaled to w x h.
void gifstream(i32 i, i32 x, i32 y, i32 w, i32 h, i32 sx, i32 sy, i32 sw, i32 sh);

// Writing
// Writes the held frames to path (".gif" added unless it ends so), each pixel scale x scale.
void endgif(const std::string& path, u32 scale);
// Appends the low `bits` bits of code to the LZW stream, lowest first; full sub-blocks are written.
void _write_code(std::FILE* file, u16 code, u8 bits);
// Writes the pending sub-block (length byte and bytes) and empties the writer.
void _write_chunk(std::FILE* file);

}  // namespace bramo::gfx

#pragma once
// Text drawing and measuring with the current font of the current drawing-state record, into its
// target, through its camera, clip, main colour and draw map. Wide text is 16-bit units looked up
// in a font's `wide` map; narrow text is bytes looked up in its `narrow` map.
#include <string_view>

#include "core/types.h"
#include "gfx/font.h"

namespace bramo::gfx {

// One line of text at (x, y); the pen x after the text (where drawing stopped when cut at the
// clip's right edge), or x when there is no font or no text.
int print(std::u16string_view s, int x, int y);
int print(std::string_view s, int x, int y);
// The same after color(colour), which stays the current colour.
int print(std::u16string_view s, int x, int y, u16 colour);
int print(std::string_view s, int x, int y, u16 colour);
// One character; x plus its advance (the font's space when it has no glyph).
int print(char16_t c, int x, int y);
int print(char c, int x, int y);
int print(char16_t c, int x, int y, u16 colour);
int print(char c, int x, int y, u16 colour);

// Word-wrapped text in a box w pixels wide from (x, y); the y below the last line laid out.
int bprint(std::u16string_view s, int x, int y, int w);
int bprint(std::string_view s, int x, int y, int w);
int bprint(std::u16string_view s, int x, int y, int w, u16 colour);
int bprint(std::string_view s, int x, int y, int w, u16 colour);

// Sum of the advances of the characters in the current font; 0 for an empty text.
int strwidth(std::u16string_view s);
int strwidth(std::string_view s);

// Draws one glyph of the current font with its pen at (x, y) in target coordinates.
void _draw_glyph(const glyph_t& g, int x, int y);

}  // namespace bramo::gfx

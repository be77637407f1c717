#pragma once
// The palette: 256 colours 0xAARRGGBB (alpha always 0xFF) that turn palette indices into
// colours, installed from a list, a preset name or the distinct colours of a PNG image.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/types.h"

namespace bramo::gfx {

// Every slot is filled: slot i holds given colour i mod __pltlen.
extern u32 __plt[256];
// Colours given at the last installation, 1 to 256; 0 only before the first one.
extern u16 __pltlen;
// Darkest and brightest index (OKLab lightness) among the given colours.
extern u8 __darkest;
extern u8 __brightest;
// Built-in presets by exact, case-sensitive name.
extern const std::unordered_map<std::string, std::vector<u32>> __pltpresets;
// The palette that start-up installs.
extern const std::vector<u32> __default_palette;

// Installing
// Installs n colours (top bytes ignored); the new length, or 0 (with an error) when n is 0.
u16 palette(const u32* colours, u16 n);
// Installs a list; lists longer than 256 install their first 256 colours.
u16 palette(const std::vector<u32>& colours);
// Installs a preset, or the distinct colours of a PNG image when name ends in ".png".
u16 palette(const std::string& name);
// Installs the distinct colours of a PNG image in order of first appearance (at most 256).
u16 _pngpalette(const std::string& path);

// Reading
// The given colours, alpha included.
std::vector<u32> palette();
// The darkest and brightest index to the outputs that are not null.
void darkestbrightest(u8* darkest, u8* brightest);

// Colours for scripts
// 0xFFRRGGBB.
u32 rgb(u8 r, u8 g, u8 b);
// Hue (256 is the full circle), saturation and value, each 0 to 255, as 0xFFRRGGBB.
u32 hsv(u8 h, u8 s, u8 v);
// OKLab lightness of a colour (channels taken as they are, without gamma conversion).
double _oklab_L(u8 r, u8 g, u8 b);

}  // namespace bramo::gfx

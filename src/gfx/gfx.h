#pragma once
// Graphics life cycle. Including this header brings in the whole graphics area: palette,
// surfaces, draw state, primitives, sprites, fonts and text, shaders and windows.
#include "gfx/drawing.h"
#include "gfx/drawstate.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/present.h"
#include "gfx/shader.h"
#include "gfx/sprite.h"
#include "gfx/surface.h"
#include "gfx/text.h"
#include "gfx/types.h"
#include "gfx/window.h"

namespace bramo::gfx {

// True between init_gfx and shutdown_gfx.
extern bool __init;

// Starts graphics once: default palette, the placeholder, the current record's draw state.
void init_gfx();
// Releases the game's fonts, windows without the keep flag and surfaces for a fresh run.
void reset_gfx();
// Releases every window, surface and font and the placeholder.
void shutdown_gfx();

}  // namespace bramo::gfx

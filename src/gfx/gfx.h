#pragma once
// Graphics life cycle and presentation. (Placeholder until graphics lands.)

namespace bramo::gfx {

void init_gfx();
void reset_gfx();
void shutdown_gfx();
// Presents every window.
void flip_all();

}  // namespace bramo::gfx

#pragma once
// Windows. (Placeholder until windows land.)
#include "core/types.h"

namespace bramo::gfx {

// The window system asked to close the window with this id.
void _window_close_react(u32 window_id);
// The window with this id was resized by the user.
void _window_size_react(u32 window_id, int width, int height);
// Deletes every window (all) or every window without the keep flag.
void freewindows(bool all);

}  // namespace bramo::gfx

#pragma once
// The built-in manual and changelog. Nothing in the runtime starts it.

namespace bramo::tool {

// Empties the manual's entry table and category list.
void shutdown_manual();

}  // namespace bramo::tool

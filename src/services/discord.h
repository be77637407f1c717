#pragma once
// Discord rich presence, started at a script's request.

namespace bramo::discord {

// Runs the Discord core's callbacks when a core exists.
void update_discord();
// Destroys the Discord core when one exists.
void shutdown_discord();

}  // namespace bramo::discord

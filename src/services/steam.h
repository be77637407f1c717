#pragma once
// Steam achievements and statistics, started at a script's request.

namespace bramo::steam {

// Runs Steam's callbacks when a script has initialised Steam.
void update_steam();
// Shuts Steam down when it was initialised.
void shutdown_steam();

}  // namespace bramo::steam

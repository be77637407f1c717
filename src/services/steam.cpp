#include "services/steam.h"

#include "core/debug.h"

namespace bramo::steam {

namespace {
bool __init = false;
}

void update_steam() {
    if (!__init) return;
}

void shutdown_steam() {
    if (!__init) return;
    __init = false;
    debug::log("Steam API shut down.");
}

}  // namespace bramo::steam

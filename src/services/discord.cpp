#include "services/discord.h"

namespace bramo::discord {

namespace {
bool __core = false;
}

void update_discord() {
    if (!__core) return;
}

void shutdown_discord() { __core = false; }

}  // namespace bramo::discord

#include "core/time.h"

#include <SDL.h>

#include <atomic>

namespace bramo::time {

namespace {
std::atomic<unsigned> __start{0};
}

void init_time() { __start = SDL_GetTicks(); }
void update_time() { SDL_Delay(16); }
void reset_time() { __start = SDL_GetTicks(); }
double t() { return (SDL_GetTicks() - __start) / 1000.0; }

}  // namespace bramo::time

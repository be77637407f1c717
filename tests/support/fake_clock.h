#pragma once
// A fake engine clock for tests: ticks move only when a test or a wait moves them, and every
// wait is recorded, so pacing and pauses are checked without really waiting.
#include <vector>

#include "core/time.h"

namespace bramo::test {

struct fake_clock {
    static inline u32 now_ms = 0;
    static inline std::vector<u32> waits;
    static u32 ticks() { return now_ms; }
    static void delay(u32 ms) {
        waits.push_back(ms);
        now_ms += ms;
    }
    // Starts at `start` with no waits recorded and installs itself as the engine's clock.
    static void install(u32 start) {
        now_ms = start;
        waits.clear();
        time::_set_clock(&ticks, &delay);
    }
};

}  // namespace bramo::test

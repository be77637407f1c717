#pragma once
// A fresh engine core for unit tests: all eight drawing-state records at their initial values,
// none taken, no chunk, and the default allocator. Tests that share one process stay independent.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/memory.h"
#include "core/state.h"
#include "support/program.h"

namespace bramo::test {

inline void fresh_core() {
    for (state::state_t& s : state::__states) s = state::state_t{};
    std::fill(std::begin(state::__taken), std::end(state::__taken), false);
    __state = nullptr;
    memory::__chunks.clear();
    memory::__shuttingdown = false;
    memory::_set_allocator(nullptr, nullptr);
}

// Log lines written to standard output while f runs.
template <typename F>
std::vector<std::string> logged(F&& f) {
    testing::internal::CaptureStdout();
    f();
    return lines(testing::internal::GetCapturedStdout());
}

}  // namespace bramo::test

#!/usr/bin/env bash
# Installs what is missing, builds bramo with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test headless: under Xvfb, with SDL's dummy audio driver; then builds it again
# optimised (with the benchmarks) and runs every test there too, since the sanitizers' allocator
# hides faults that reuse freed memory; then a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${BRAMO_TEST_BUILD:-build/test}
optimised=${BRAMO_OPTIMISED_BUILD:-build/optimised}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRAMO_SANITIZE=ON -DBRAMO_WERROR=ON -DBRAMO_TESTS=ON -DBRAMO_BENCH=OFF
cmake --build "$build" -j "$jobs"

export SDL_AUDIODRIVER=dummy
# Leaks are checked in every test and in every program a test starts (they inherit these), but
# for what the system libraries named in scripts/lsan.supp keep until exit. A sanitizer report
# ends the process with status 23, which no test expects. With intercept_tls_get_addr=0 the
# sanitizers do not follow the thread-local blocks that the C library hands out to libraries
# loaded later (Mesa's): they would guess each block's bounds from the bytes in front of it, and a
# wrong guess, which depends only on where the block lands, crashed the leak check at exit
# ("Tracer caught signal 11"). Unfollowed, the blocks are scanned as the heap memory they are.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:exitcode=23:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The server is kept from resetting when its last client leaves: a test that connects while it
# resets is refused, and SDL then opens its windows without X (offscreen), which the tests of
# X's own features see as a fault.
xvfb="-screen 0 1280x1024x24 -noreset"
(cd "$build" && xvfb-run -a -s "$xvfb" ctest --output-on-failure -j "$jobs" --timeout 300)

cmake -S . -B "$optimised" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAMO_WERROR=ON \
  -DBRAMO_TESTS=ON -DBRAMO_BENCH=ON
cmake --build "$optimised" -j "$jobs"
(cd "$optimised" && xvfb-run -a -s "$xvfb" ctest --output-on-failure -j "$jobs" --timeout 300)

# A short run of every fuzz target on its seeds, after the tests.
bash scripts/fuzz.sh --seconds "${BRAMO_FUZZ_SECONDS:-20}"

#!/usr/bin/env bash
# Builds the benchmarks optimised and without sanitizers, then runs each of them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BRAMO_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAMO_TESTS=OFF -DBRAMO_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
export SDL_AUDIODRIVER=dummy
for b in "$build"/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a "$b" "$@"
  else
    "$b" "$@"
  fi
done

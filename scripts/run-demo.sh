#!/usr/bin/env bash
# Installs what is missing, builds bramo and runs the demo game in examples/demo.
# Without a display the program runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${BRAMO_RUN_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAMO_TESTS=OFF -DBRAMO_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

demo=examples/demo
if [ -f "$demo/main.lua" ] && [ -x "$build/kwzpack" ]; then
  (cd "$demo" && "../../$build/kwzpack" data.kwz main.lua $(find . -type f ! -name data.kwz ! -name 'log.txt' ! -name '*.kwz' ! -name 'crash_log_*' -printf '%P\n' | grep -v '^main.lua$' || true))
fi

program=$(realpath "$build/bramo")
cd "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
fi
exec "$program" "$@"

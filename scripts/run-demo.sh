#!/usr/bin/env bash
# Installs what is missing, builds bramo, packs the demo game in examples/demo and runs it.
#
# The game is packed as the engine's exporter packs it, from its export-info file
# (examples/demo/main_export_info), with the DejaVu Sans Bold font of the system added, and it
# runs in build/release/demo-run/, where its log, screenshots and GIFs land.
#
# With a display the game runs until its window is closed. Without one (no DISPLAY or
# WAYLAND_DISPLAY) it runs under Xvfb for 300 frames (five seconds), saves a screenshot and ends.
# Further arguments go to the game (see examples/demo/README.md), for example
#   bash scripts/run-demo.sh --frames 600 --shot later
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh

build=${BRAMO_RUN_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAMO_TESTS=OFF -DBRAMO_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
program="$root/$build/bramo"
kwzpack="$root/$build/kwzpack"

# The project folder to pack from: the demo's files and the font, which the system provides.
stage="$root/$build/demo-src"
run="$root/$build/demo-run"
rm -rf "$stage"
mkdir -p "$stage" "$run"
cp -R examples/demo/. "$stage/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$stage/"
rm -f "$run/data.kwz"
(cd "$stage" && "$kwzpack" --info main.lua "$run/data.kwz" >/dev/null)

cd "$run"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running the demo under Xvfb for 300 frames."
  rm -f screenshot.png
  status=0
  # Nobody hears a headless run: SDL's dummy audio driver plays the sound without a sound card.
  # The program's log also goes to log.txt; the terminal keeps only what the script says.
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a -s "-screen 0 1280x1024x24" "$program" --frames 300 --shot screenshot "$@" >/dev/null || status=$?
  if [ "$status" -ne 0 ]; then
    echo "The demo ended with status $status; its log is $run/log.txt" >&2
    exit "$status"
  fi
  if [ -f screenshot.png ]; then
    echo "Screenshot saved: $run/screenshot.png"
  fi
  echo "Log: $run/log.txt"
  exit 0
fi
exec "$program" "$@"

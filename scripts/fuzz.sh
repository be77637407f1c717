#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each one on a copy of its committed seeds.
#
#   bash scripts/fuzz.sh                     every target for 20 seconds
#   bash scripts/fuzz.sh --seconds 1800 png_surface_fuzz
#   bash scripts/fuzz.sh --runs 10000000 --jobs 4 font_spec_fuzz
#
# A finding stops the run: the target's output and the crashing input (crash-*, oom-*, timeout-*)
# are kept in the folder printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# One target, as started below for each: bash scripts/fuzz.sh --one TARGET (needs the build).
if [ "${1:-}" = "--one" ]; then
  t=$2
  work="$FUZZ_OUT/$t"
  mkdir -p "$work/corpus"
  [ -d "$root/tests/fuzz/corpus/$t" ] && cp -r "$root/tests/fuzz/corpus/$t/." "$work/corpus/"
  limits=(-rss_limit_mb=4096 -timeout=30 -print_final_stats=1 -artifact_prefix="$work/")
  if [ "$FUZZ_SECONDS" -gt 0 ]; then limits+=(-max_total_time="$FUZZ_SECONDS"); else limits+=(-runs="$FUZZ_RUNS"); fi
  if (cd "$work" && "$root/$FUZZ_BUILD/$t" "${limits[@]}" corpus > "$work/log.txt" 2>&1); then
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log.txt" | grep -o '[0-9]*$' || echo '?')
    cov=$(grep -o 'cov: [0-9]*' "$work/log.txt" | tail -n 1 || true)
    echo "fuzz $t: passed, $execs executions, $cov"
    touch "$work/passed"
  else
    echo "fuzz $t: FAILED (see $work/log.txt)"
    tail -n 40 "$work/log.txt"
    exit 1
  fi
  exit 0
fi

seconds=20
runs=-1
jobs=$(nproc)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; seconds=0; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

bash scripts/setup.sh
build=${BRAMO_FUZZ_BUILD:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRAMO_SANITIZE=ON -DBRAMO_FUZZ=ON -DBRAMO_TESTS=OFF -DBRAMO_BENCH=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"

if [ ${#targets[@]} -eq 0 ]; then
  for src in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

export FUZZ_OUT=$(mktemp -d /tmp/bramo_fuzz_run.XXXXXX)
export FUZZ_SECONDS=$seconds FUZZ_RUNS=$runs FUZZ_BUILD=$build
# libFuzzer checks for leaks after each input that allocated more than it freed; what the system
# libraries named in scripts/lsan.supp keep is not the engine's. No check at exit: a target never
# shuts the engine down, and once the static registries are destroyed what they held looks leaked.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0:leak_check_at_exit=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_AUDIODRIVER=dummy

status=0
# The shader target needs a display; the others do not mind one. The server must not reset
# between the targets' connections (a target connecting during a reset would get none).
printf '%s\n' "${targets[@]}" | xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  xargs -P "$jobs" -I{} bash scripts/fuzz.sh --one {} || status=1
passed=$(find "$FUZZ_OUT" -name passed | wc -l)
echo "$passed passed, $(( ${#targets[@]} - passed )) failed"
if [ $status -eq 0 ]; then rm -rf "$FUZZ_OUT"; else echo "Fuzz output kept in $FUZZ_OUT"; fi
exit $status

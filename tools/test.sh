#!/usr/bin/env bash
# Builds the project and runs every test: the normal build, smoke runs of the engine, the
# K-weighting kernel and the live editor benchmarks, bounded libFuzzer runs, then the tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, then under ThreadSanitizer. Exits non-zero on
# any failure.
# With QV_FREE_BUILDS=1 (CI sets it) each build folder is removed once its stage has passed, so
# the run needs room for one build at a time.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs="$(nproc)"

free_build() {
  if [ "${QV_FREE_BUILDS:-0}" = 1 ]; then rm -rf "$1"; fi
}

run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # Tests run with their own temporary config folders; keep the real one out of reach.
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== layer check =="
python3 tools/check_layers.py
echo "== normal build =="
run_suite build
echo "== smoke run of the engine benchmark =="
./build/bench/engine/engine_bench --seconds 20
echo "== smoke run of the K-weighting kernel benchmark =="
./build/bench/kweighting_bench/kweighting_bench --seconds 2
echo "== smoke run of the live editor benchmark =="
./build/bench/editor_live/editor_live --seconds 2
free_build build
echo "== libFuzzer runs of the readers of outside input (clang) =="
QV_FUZZ_JOBS="$jobs" bash tools/fuzz.sh 60
free_build build-fuzz
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DQV_SANITIZE=address -DQV_BUILD_BENCH=OFF
free_build build-asan
echo "== ThreadSanitizer build =="
cmake -S . -B build-tsan -G Ninja -DQV_SANITIZE=thread -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
# Left out: the byte-corpus tests of the history reader and the font-file reader, one thread
# over thousands of inputs (minutes each under ThreadSanitizer, nothing for it to find), and
# the tests whose forked child processes build a whole meter, which starts threads:
# ThreadSanitizer refuses threads after a fork of a threaded process, and what these tests
# check (the file lock between processes) is nothing it could see.
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --output-on-failure -j "$jobs" --timeout 600 \
    -E '^(HostileHistories\.|FontFileInfo\.EveryTruncationOfARealFont|CustomPresetsTest\.TwoProcessesStartingAtOnce|GlobalSettingsSharing\.TwoProcessesSavingAtOnce)')
free_build build-tsan

#!/bin/sh
# Builds the libFuzzer targets with clang in their own folder and runs each for a bounded
# time. Usage: tools/fuzz.sh [seconds per target, default 60]. Findings (crash-*, leak-*,
# timeout-*, oom-* files) land in build-fuzz/findings and fail the run. The memory limit
# leaves room for the largest history the engine can hold (about 2 GB over all series).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_BUILD_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address"
cmake --build "$build" -j "${QV_FUZZ_JOBS:-6}" --target fuzz_history_coder fuzz_meter_state
mkdir -p "$build/findings" "$build/corpus/history_coder" "$build/corpus/meter_state"
status=0
for target in history_coder meter_state; do
  # Kept regression inputs run first; libFuzzer then explores from the corpus.
  seeds="$root/fuzz/regressions/$target"
  set -- "$build/corpus/$target"
  [ -d "$seeds" ] && set -- "$@" "$seeds"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 \
    -artifact_prefix="$build/findings/$target-" "$@" || status=1
done
exit $status

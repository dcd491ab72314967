#!/bin/sh
# Builds the libFuzzer targets with clang in their own folder and runs them side by side for a
# bounded time. Usage: tools/fuzz.sh [seconds per target, default 60] [target...]. Findings
# (crash-*, leak-*, timeout-*, oom-* files) land in build-fuzz/findings and fail the run; keep
# each fixed one under fuzz/regressions/<target>, where the tests replay it. The state target's
# memory limit leaves room for the largest history the engine can hold (about 2 GB over all
# series); the audio files' decoders (FFmpeg's demuxers and codecs) need more than the text
# readers; the other readers take files of a few megabytes at most.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets="$*"
[ -n "$targets" ] || targets="audio_file history_coder meter_state settings_file custom_preset legacy_preset global_settings settings_store drop font_file news_answer command_line"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_BUILD_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address" >/dev/null
build_targets="fuzz_seed_writer"
for target in $targets; do build_targets="$build_targets fuzz_$target"; done
# shellcheck disable=SC2086
cmake --build "$build" -j "${QV_FUZZ_JOBS:-6}" --target $build_targets
mkdir -p "$build/findings" "$build/logs" "$build/seeds"
# The file readers write each input to a scratch file: in memory that is ten times faster.
scratch_root=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_root=/dev/shm; fi
TMPDIR=$(mktemp -d "$scratch_root/qv-fuzz-run.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_seed_writer" "$build/seeds"

pids=""
for target in $targets; do
  mkdir -p "$build/corpus/$target"
  limit=1024
  case $target in history_coder|meter_state) limit=4096 ;; audio_file) limit=2048 ;; esac
  # Kept regression inputs and seeds and the written seeds run first; libFuzzer then explores
  # from the corpus.
  set -- "$build/corpus/$target"
  [ -d "$root/fuzz/regressions/$target" ] && set -- "$@" "$root/fuzz/regressions/$target"
  [ -d "$root/fuzz/seeds/$target" ] && set -- "$@" "$root/fuzz/seeds/$target"
  [ -d "$build/seeds/$target" ] && set -- "$@" "$build/seeds/$target"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=$limit -timeout=10 \
    -artifact_prefix="$build/findings/$target-" "$@" >"$build/logs/$target.log" 2>&1 &
  pids="$pids $target:$!"
done

status=0
for entry in $pids; do
  target=${entry%%:*}
  if wait "${entry#*:}"; then
    # The last status line: executions, coverage, features and corpus size.
    echo "$target: $(grep -E '^#[0-9]+' "$build/logs/$target.log" | tail -n 1)"
  else
    status=1
    echo "== $target FAILED; the end of its log:"
    tail -n 40 "$build/logs/$target.log"
  fi
done
exit $status

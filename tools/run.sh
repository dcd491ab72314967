#!/usr/bin/env bash
# Builds the project and runs the main job: the measurement engine on a generated
# one-hour stereo programme, with its figures beside libebur128's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target engine_bench
./build/bench/engine/engine_bench "$@"

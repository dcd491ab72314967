#!/usr/bin/env bash
# Builds the command-line analyser and runs it on a generated sample: a one-minute stereo
# programme (tones over pink noise with a spoken passage), printing its progress and summary.
# `tools/run.sh FILE [qvm2 options...]` analyses FILE (an absolute path is made of it) instead.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target qvm2

if [[ $# -gt 0 ]]; then
  input="$(realpath "$1")"
  shift
else
  sample_dir="$here/build/sample"
  mkdir -p "$sample_dir"
  input="$sample_dir/sample programme.wav"
  if [[ ! -f "$input" ]]; then
    espeak-ng -w "$sample_dir/speech.wav" \
      "This is the sample programme of the loudness meter. Speech, music and noise at changing levels."
    ffmpeg -nostdin -loglevel error -y \
      -f lavfi -i "anoisesrc=color=pink:amplitude=0.08:duration=60:seed=7" \
      -f lavfi -i "sine=frequency=220:duration=60" \
      -f lavfi -i "sine=frequency=660:duration=60" \
      -i "$sample_dir/speech.wav" \
      -filter_complex "[1]volume='0.25+0.2*sin(t/4)':eval=frame[a];[2]volume=0.1[b];[3]aresample=48000,adelay=20000|20000,volume=0.5[s];[0][a][b][s]amix=inputs=4:normalize=0:duration=first,pan=stereo|c0=c0|c1=0.8*c0,aresample=48000" \
      -c:a pcm_s24le "$input"
  fi
fi
./build/cmd/qvm2 --input-file-path "$input" "$@"

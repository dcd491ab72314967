#!/bin/sh
# Writes the kept seeds of the audio_file fuzz target that the meter has no writer for
# (FLAC, Ogg FLAC, MP3, Ogg Vorbis, AIFF) into fuzz/seeds/audio_file, each with the first byte
# that picks its decoder (see fuzz/checks/AudioFileCheck.h). Needs sox, flac, oggenc, ffmpeg.
# The WAV-family seeds come from fuzz_seed_writer.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fuzz/seeds/audio_file"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
sox -R -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 0.05 sine 997 sine 1994 gain -6
flac -s --no-padding -o "$work/tone.flac" "$work/tone.wav"
flac -s --ogg --no-padding -o "$work/tone.oga" "$work/tone.wav"
oggenc -Q -q 0 -o "$work/tone.ogg" "$work/tone.wav"
ffmpeg -v quiet -y -i "$work/tone.wav" -map_metadata -1 -c:a libmp3lame -b:a 32k "$work/tone.mp3"
sox -R "$work/tone.wav" -c 1 "$work/tone.aiff" trim 0 0.01
# mode byte (AudioFileMode), then the file
seed() { { printf "\\$(printf %03o "$1")"; cat "$2"; } >"$out/$3"; }
seed 3 "$work/tone.flac" flac
seed 3 "$work/tone.oga" ogg-flac
seed 4 "$work/tone.ogg" ogg-vorbis
seed 5 "$work/tone.mp3" mp3
seed 0 "$work/tone.aiff" aiff-as-wav
seed 6 "$work/tone.mp3" mp3-no-extension

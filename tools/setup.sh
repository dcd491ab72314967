#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need on Debian 12.
# Idempotent: packages already present are left alone; safe to run again.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -E "$@"; fi
}

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev python3
  # drawing, fonts, compression
  libcairo2-dev libpixman-1-dev libpng-dev libfreetype-dev libfontconfig-dev zlib1g-dev
  fonts-open-sans fonts-noto-core fonts-noto-cjk fonts-dejavu-core fonts-thai-tlwg
  # audio files and devices
  libsndfile1-dev libflac-dev libmpg123-dev libstb-dev
  libavformat-dev libavcodec-dev libswresample-dev
  librtaudio-dev librtmidi-dev libjack-jackd2-dev
  # desktop
  libx11-dev libxext-dev libxcursor-dev libxrandr-dev libcurl4-openssl-dev libinih-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libebur128-dev
  sox espeak-ng ffmpeg flac vorbis-tools xvfb xauth xdotool xclip imagemagick poppler-utils jackd2
  # the VST3 SDK subset the plug-in compiles from, and Ardour 7 as the plug-in's real host
  juce-modules-source-data ardour
)
# npm fetches the game's pixel font; some machines carry a Node.js build that bundles it.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The pixel font of the hidden game comes from the npm registry (OFL licence).
fontdir="$here/.deps/press-start-2p"
if [ ! -f "$fontdir/PressStart2P-Regular.ttf" ]; then
  mkdir -p "$fontdir"
  tmp="$(mktemp -d)"
  (cd "$tmp" && npm pack --silent @expo-google-fonts/press-start-2p >/dev/null && tar xzf ./*.tgz)
  ttf="$(find "$tmp/package" -name 'PressStart2P_400Regular.ttf' -o -name 'PressStart2P-Regular.ttf' | head -n 1)"
  if [ -z "$ttf" ]; then
    echo "setup: Press Start 2P font not found in the npm package" >&2
    exit 1
  fi
  cp "$ttf" "$fontdir/PressStart2P-Regular.ttf"
  rm -rf "$tmp"
fi

echo "setup: done"

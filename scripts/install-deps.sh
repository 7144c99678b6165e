#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking need.
# Quick when everything is already there: apt-get runs only for missing packages.
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build
  ccache
  pkg-config
  python3
  clang
  libclang-rt-14-dev
  lld
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  nlohmann-json3-dev
  libssl-dev
  unzip
  libicu-dev
  libglib2.0-dev
  dbus-daemon
  libsecret-1-dev
  # media: probing and decoding through FFmpeg; the ffmpeg program makes test fixtures
  libavformat-dev
  libavcodec-dev
  libavutil-dev
  libswscale-dev
  libswresample-dev
  ffmpeg
  # crash reporting: stack walk and symbols
  libunwind-dev
  libdw-dev
  # Interface toolkit: the X11 window layer, keys, input methods, and the X server its tests start
  # (with a window manager, and another program's clipboard to exchange with)
  libxcb1-dev
  libxcb-randr0-dev
  libxcb-xkb-dev
  libxcb-xinput-dev
  libxcb-xtest0-dev
  libxcb-shape0-dev
  libxcb-xfixes0-dev
  libxcb-shm0-dev
  libxcb-cursor-dev
  libxcb-imdkit-dev
  libxkbcommon-dev
  libxkbcommon-x11-dev
  xvfb
  x11-xkb-utils
  xkb-data
  openbox
  xclip
  libx11-data
  # ui rendering:
  libcairo2-dev
  libpango1.0-dev
  libharfbuzz-dev
  libfreetype-dev
  libfontconfig-dev
  librsvg2-dev
  libpng-dev
  libjpeg62-turbo-dev
  libgif-dev
  # audio: the PulseAudio client library, the server its tests start with null sinks, and the
  # filter graphs of the pitch-preserving time stretch
  libpulse-dev
  pulseaudio
  libavfilter-dev
  # vector media: Lottie animations and the DEFLATE of dotLottie archives (SVG comes from
  # librsvg above)
  librlottie-dev
  zlib1g-dev
  # Interface toolkit: the program's own pointer cursors, ARGB cursors through RENDER
  libxcb-render0-dev
  libxcb-render-util0-dev
  # automation: the link benchmark's reference copy, the argument checker's cross-check, the check
  # of recorded frames
  socat
  python3-jsonschema
  pngcheck
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

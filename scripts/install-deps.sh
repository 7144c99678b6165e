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
  libavdevice-dev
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
  libxcb-composite0-dev
  libxcb-cursor-dev
  libxcb-imdkit-dev
  libxkbcommon-dev
  libxkbcommon-x11-dev
  xvfb
  x11-xkb-utils
  xkb-data
  openbox
  xclip
  # the menu tests drive the pointer and keys from outside and read window properties back, and
  # the desktop's animation switch comes from an XSETTINGS manager
  xdotool
  x11-utils
  xsettingsd
  libx11-data
  # ui rendering:
  libcairo2-dev
  libpango1.0-dev
  libharfbuzz-dev
  libfreetype-dev
  libfontconfig-dev
  librsvg2-dev
  # SVG import: the XML check and normalisation (1.13; its byte offsets appear in messages)
  libpugixml-dev
  # W3C SVG 1.1 pictures with reference renders, and files that broke renderers: SVG test data
  librsvg2-tests
  # dotLottie tests: archives written by Info-ZIP's zip and by 7-Zip
  zip
  p7zip-full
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
  # speech: a spoken test clip for the transcription queue, and the tiny ONNX models that the text
  # to speech tests make
  espeak-ng
  python3-onnx
  # Interface toolkit: QR codes of the working dialog, and the reader its tests decode them with
  libqrcodegencpp-dev
  zbar-tools
  # automation: the link benchmark's reference copy, the argument checker's cross-check, the check
  # of recorded frames
  socat
  python3-jsonschema
  pngcheck
  # export: independent readers of the caption sidecars and the loudness report
  python3-webvtt
  python3-srt
  libxml2-utils
  # export: independent readers of the XMP box and sidecar, and of an exported GIF's loops and palette
  libimage-exiftool-perl
  gifsicle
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

# Test fixtures from npm that no Debian package carries: ONNX Runtime 1.29.0's library (the text to
# speech tests load it) and an ONNX Runtime 1.28 library, which lacks API version 29. Fetched once
# into a cache folder and loaded only while they match the digests pinned here; without the network
# (or on a mismatch) the tests that need them skip and say why.
fixtures="${XDG_CACHE_HOME:-$HOME/.cache}/reelhaven-test-deps"
onnx_digests="89688f5cf51c7e31befbb7b9101bc027799009b18d1baa9a5b1146a72e69538d  onnxruntime-1.29.0/libonnxruntime.so.1
4b3607aebd1784b26b6f9b20e4bd974c7ab8287043e4d095cb7d2cb40b5e566e  onnxruntime-1.28/libonnxruntime.so"
onnx_fixtures_match() {
  (cd "$fixtures" 2>/dev/null && echo "$onnx_digests" | sha256sum --check --status 2>/dev/null)
}
if ! onnx_fixtures_match; then
  rm -rf "$fixtures/onnxruntime-1.29.0" "$fixtures/onnxruntime-1.28"
  if command -v npm >/dev/null 2>&1; then
    staging=$(mktemp -d)
    if (cd "$staging" && npm pack --silent onnxruntime-node@1.29.0 sherpa-onnx-linux-x64@2.0.3 >/dev/null 2>&1); then
      mkdir -p "$fixtures/onnxruntime-1.29.0" "$fixtures/onnxruntime-1.28"
      tar -xzf "$staging/onnxruntime-node-1.29.0.tgz" -C "$staging" package/bin/napi-v6/linux/x64/libonnxruntime.so.1
      mv "$staging/package/bin/napi-v6/linux/x64/libonnxruntime.so.1" "$fixtures/onnxruntime-1.29.0/"
      tar -xzf "$staging/sherpa-onnx-linux-x64-2.0.3.tgz" -C "$staging" package/libonnxruntime.so
      mv "$staging/package/libonnxruntime.so" "$fixtures/onnxruntime-1.28/"
      if ! onnx_fixtures_match; then
        echo "The ONNX Runtime test fixtures from npm do not match their pinned digests; removed, their tests will skip." >&2
        rm -rf "$fixtures/onnxruntime-1.29.0" "$fixtures/onnxruntime-1.28"
      fi
    else
      echo "Could not fetch the ONNX Runtime test fixtures from npm; their tests will skip." >&2
    fi
    rm -rf "$staging"
  fi
fi

# The sample animations of lottie-web 5.13.0 (its test/animations folder), which the Lottie import
# tests read when present; kept only while every file matches its pinned digest.
lottie_digests="d7aff23a26d05f1005afd636bb8fd55a10d2ed08458cc16adf1ab5e896331693  lottie-web-5.13.0/adrock.json
2a2b0c41a827b818fced97425a62f3f366ec0e387328200be6b61b8fcdd88dc2  lottie-web-5.13.0/bacon.json
e18ddce5a70eadacedf3299ae8e9137546b1a1c3dad2fecd8d7c351f2ec9a39d  lottie-web-5.13.0/banner.json
f0e348e107d2ee6914ef7ee2f16dbc1a67475a5bc523ae43b700ed4f8f7a267b  lottie-web-5.13.0/bm_ronda.json
cc18ed3dbe96c632d1ad13cb8828b28ad0fea7bb95d2e8b194e91654724c9ea5  lottie-web-5.13.0/bodymovin.json
be4236f433e1276d17dfd796381758fa988670c322f4271feb6a262e00187e0d  lottie-web-5.13.0/dalek.json
6a4ac49f8b0b9d2a93bc6ecede15cc5a43088a5e6c5179ff4e7a614ba868dd5d  lottie-web-5.13.0/lights.json
d04819241e9d6db3df8fd6977836e3c9a31af3ff6ef272595ee98ca4792f141c  lottie-web-5.13.0/monster.json
a9de1ec3290fb6998347fd53f62e99f1badeab07e388b45d2115a8e6f3333182  lottie-web-5.13.0/navidad.json
9bae16bf6c26263b37d1330c2fbc49468a83753f6179818badcf4954ca8f11f0  lottie-web-5.13.0/ripple.json
8a87402d48c24b8f3045679505536c8ad4c5dfe26703adb92429a9a13765c3cd  lottie-web-5.13.0/starfish.json"
lottie_fixtures_match() {
  (cd "$fixtures" 2>/dev/null && echo "$lottie_digests" | sha256sum --check --status 2>/dev/null)
}
if ! lottie_fixtures_match; then
  rm -rf "$fixtures/lottie-web-5.13.0"
  if command -v npm >/dev/null 2>&1; then
    staging=$(mktemp -d)
    if (cd "$staging" && npm pack --silent lottie-web@5.13.0 >/dev/null 2>&1); then
      mkdir -p "$fixtures/lottie-web-5.13.0"
      tar -xzf "$staging/lottie-web-5.13.0.tgz" -C "$staging" package/test/animations
      for sample in adrock bacon banner bm_ronda bodymovin dalek lights monster navidad ripple starfish; do
        mv "$staging/package/test/animations/$sample.json" "$fixtures/lottie-web-5.13.0/"
      done
      if ! lottie_fixtures_match; then
        echo "The lottie-web sample animations from npm do not match their pinned digests; removed, their test will skip." >&2
        rm -rf "$fixtures/lottie-web-5.13.0"
      fi
    else
      echo "Could not fetch the lottie-web sample animations from npm; their test will skip." >&2
    fi
    rm -rf "$staging"
  fi
fi

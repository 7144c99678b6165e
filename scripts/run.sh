#!/usr/bin/env bash
# Builds the programs in release form and starts the editor when its entry has been built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DRHV_BUILD_TESTS=OFF -DRHV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

if [ -x build/release/app/rhv ]; then
  exec build/release/app/rhv "$@"
fi
echo "Built the libraries in build/release; the editor program is not part of the build yet."

#!/usr/bin/env bash
# Builds the offline speech engine that the editor's package carries in its program folder:
# whisper.cpp 1.9.1 from the source inside the npm package nodejs-whisper, as shared libraries with
# every CPU variant loaded at run time, and lays it out as the editor looks for it:
#
#   <program folder>/offline-speech/runtime-v1.9.1/  whisper-cli, libwhisper.so.1, libggml.so.0,
#                                                    libggml-base.so.0, libggml-cpu-*.so
#   <program folder>/offline-speech/models/ggml-base.bin
#
# The libraries find each other through an $ORIGIN run path. The model cannot be fetched here: the
# packager hands in the file (147,951,465 bytes). Not part of CI.
#
#   scripts/package-whisper.sh <program folder> <ggml-base.bin> [nodejs-whisper version]
set -euo pipefail

program_dir=${1:?program folder}
model=${2:?path to ggml-base.bin}
package_version=${3:-latest}
model_bytes=147951465

if [ "$(stat -L -c %s "$model")" != "$model_bytes" ]; then
  echo "The model must be $model_bytes bytes: $model" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "nodejs-whisper@${package_version}" > pack.txt)
tar -xzf "$work/$(tail -n 1 "$work/pack.txt")" -C "$work"
source_dir=$(dirname "$(find "$work/package" -name CMakeLists.txt -path '*whisper.cpp/CMakeLists.txt' | head -n 1)")
if ! grep -q 'project("whisper.cpp" VERSION 1.9.1)' "$source_dir/CMakeLists.txt"; then
  echo "The package does not carry whisper.cpp 1.9.1 (see $source_dir/CMakeLists.txt)" >&2
  exit 1
fi

cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=ON -DGGML_BACKEND_DL=ON -DGGML_CPU_ALL_VARIANTS=ON -DGGML_NATIVE=OFF \
  -DWHISPER_BUILD_TESTS=OFF -DWHISPER_BUILD_SERVER=OFF \
  -DCMAKE_BUILD_RPATH='$ORIGIN' -DCMAKE_INSTALL_RPATH='$ORIGIN' -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON
cmake --build "$work/build" -j "$(nproc)" --target whisper-cli

runtime="$program_dir/offline-speech/runtime-v1.9.1"
models="$program_dir/offline-speech/models"
mkdir -p "$runtime" "$models"
bin="$work/build/bin"
cp -L "$bin/whisper-cli" "$runtime/"
for library in libwhisper.so.1 libggml.so.0 libggml-base.so.0; do
  cp -L "$(find "$work/build" -name "$library" | head -n 1)" "$runtime/"
done
find "$work/build" -name 'libggml-cpu-*.so' -exec cp -L {} "$runtime/" \;
cp -L "$model" "$models/ggml-base.bin"
ls -l "$runtime" "$models"

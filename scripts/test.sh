#!/usr/bin/env bash
# Builds and runs every test, then the layer check, all through one CTest run:
# - one clang build with AddressSanitizer and UndefinedBehaviorSanitizer serves the tests, the
#   benchmarks (built, not run) and the fuzz targets, which run briefly as tests;
# - one GCC build with ThreadSanitizer of the test binaries marked THREADS (the code that shares
#   data between threads), which also keeps the code free of GCC's warnings.
# The build folders' names are fixed, so the compiler cache hits across checkouts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=${RHV_JOBS:-$(nproc)}

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE= -DRHV_SANITIZE=thread \
  -DRHV_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target rhv_tsan_tests

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE= \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DRHV_SANITIZE=address,undefined -DRHV_FUZZ=ON \
  -DRHV_TSAN_BINARY_DIR="$PWD/build/tsan/tsan-bin" >/dev/null
cmake --build build/test -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir build/test --output-on-failure -j "$jobs"

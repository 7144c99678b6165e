#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer, the tests of threaded
# code also with ThreadSanitizer, and the fuzz targets with clang, then runs all of them through
# one CTest run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRHV_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs"

# Code that shares data between threads is also tested under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRHV_SANITIZE=thread \
  -DRHV_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target rhv_tsan_tests

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DRHV_SANITIZE=address,undefined -DRHV_FUZZ_BINARY_DIR="$PWD/build/fuzz/fuzz-bin" \
  -DRHV_TSAN_BINARY_DIR="$PWD/build/tsan/tsan-bin" >/dev/null
cmake --build build/test -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir build/test --output-on-failure -j "$jobs"

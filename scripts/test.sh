#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: an optimised build
# in build/, then a build with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/. Last, clang builds the fuzz target (build-fuzz/) and runs
# it for a fixed number of inputs grown from the example libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDRAVIK_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDRAVIK_FUZZ=ON
cmake --build build-fuzz -j "$jobs" --target fuzz_read
corpus=build-fuzz/corpus
rm -rf "$corpus" && mkdir -p "$corpus"
cp examples/*.lib "$corpus"/
build-fuzz/fuzz/fuzz_read -runs=4000 -seed=1 -max_len=16384 "$corpus"

echo "All tests passed (optimised and sanitizer builds, fuzzing)."

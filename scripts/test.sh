#!/usr/bin/env bash
# Builds everything and runs the whole test suite along the build routes a
# user takes, with warnings as errors:
#  - build/: Ninja, RelWithDebInfo (the build the example and the benchmark use);
#  - build-make/: Makefiles, Release, and the project embedded in another
#    one with add_subdirectory;
#  - build-asan/: Ninja, Debug, with AddressSanitizer and
#    UndefinedBehaviorSanitizer (leak detection on);
#  - build-fuzz/: clang with libFuzzer, the fuzz target run for a fixed
#    number of inputs grown from the example libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIK_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-make -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DDRAVIK_WERROR=ON
cmake --build build-make -j "$jobs"
ctest --test-dir build-make --output-on-failure -j "$jobs"
tests/install/run.sh "$PWD" build-make --subproject

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDRAVIK_SANITIZE=ON \
  -DDRAVIK_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDRAVIK_FUZZ=ON -DDRAVIK_TESTS=OFF -DDRAVIK_WERROR=ON
cmake --build build-fuzz -j "$jobs" --target fuzz_read
corpus=build-fuzz/corpus
rm -rf "$corpus" && mkdir -p "$corpus"
cp examples/*.lib "$corpus"/
build-fuzz/fuzz/fuzz_read -runs=4000 -seed=1 -max_len=16384 "$corpus"

echo "All tests passed (Ninja and Makefile builds, install, sanitizer build, fuzzing)."

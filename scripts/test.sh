#!/usr/bin/env bash
# Builds everything and runs the whole test suite along the build routes a
# user takes, with warnings as errors:
#  - build/: Ninja, RelWithDebInfo (the build the example and the benchmark use),
#    then the Python package's tests on its library (with Debian's
#    /usr/bin/python3, which python3-numpy and python3-pytest belong to);
#  - build-make/: Makefiles, Release, and the project embedded in another
#    one with add_subdirectory;
#  - build-asan/: Ninja, Debug, with AddressSanitizer and
#    UndefinedBehaviorSanitizer (leak detection on);
#  - build-fuzz/: clang with libFuzzer, every fuzz target run for about a
#    minute on inputs grown from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAVIK_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
DRAVIK_LIBRARY="$PWD/build/libdravik64.so" /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests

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
cmake --build build-fuzz -j "$jobs"
# each target grows a scratch corpus from its seeds for about a minute;
# any crash, leak, hang or sanitizer report fails the script
for target in fuzz_read fuzz_api fuzz_descgen; do
  corpus=build-fuzz/corpus/$target
  rm -rf "$corpus" && mkdir -p "$corpus"
  extra=()
  case $target in
    fuzz_read) extra=(-dict=fuzz/dravik.dict -max_len=16384) ;;
    fuzz_api) extra=(-max_len=4096) ;;
    fuzz_descgen) extra=(-dict=fuzz/descgen.dict -close_fd_mask=2) ;;
  esac
  DRAVIK_FUZZ_ROUNDTRIP=1 build-fuzz/fuzz/$target -max_total_time=60 -seed=1 -timeout=60 \
    -artifact_prefix=build-fuzz/ "${extra[@]}" "$corpus" fuzz/corpus/$target
done

echo "All tests passed (Ninja and Makefile builds, Python package, install, sanitizer build, fuzzing)."

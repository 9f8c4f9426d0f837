#!/usr/bin/env bash
# Builds the library and runs the main job on the bundled example. Until the
# command-line program exists, that is the object store's own tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
ctest --test-dir build --output-on-failure -R 'Hash|StringTable|Session'

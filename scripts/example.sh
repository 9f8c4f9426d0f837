#!/usr/bin/env bash
# Builds everything and runs the main job on the bundled example: reads
# examples/small.lib, reports what it holds, writes it back to
# build/small.rewritten.lib and reads that again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
build/dravik info examples/small.lib
build/dravik rewrite examples/small.lib build/small.rewritten.lib
build/dravik info build/small.rewritten.lib

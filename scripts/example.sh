#!/usr/bin/env bash
# Builds everything and shows the dravik command on the bundled examples:
# checks examples/cells.lib (clean) and examples/cells_broken.lib (a copy
# with deliberate problems, whose reports it shows), counts what the clean
# one holds, writes it back to build/cells.rewritten.lib and compares the
# two.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"

echo
echo "== dravik check examples/cells.lib"
build/dravik check examples/cells.lib

echo
echo "== dravik check examples/cells_broken.lib"
status=0
build/dravik check examples/cells_broken.lib || status=$?
echo "(exit status $status: the check counted problems)"
[ "$status" -eq 1 ] || { echo "example.sh: expected exit status 1" >&2; exit 1; }

echo
echo "== dravik stats --cells examples/cells.lib"
build/dravik stats --cells examples/cells.lib

echo
echo "== dravik write examples/cells.lib -o build/cells.rewritten.lib, then diff"
build/dravik write examples/cells.lib -o build/cells.rewritten.lib
build/dravik diff examples/cells.lib build/cells.rewritten.lib
echo "(no differences)"

#!/usr/bin/env bash
# Runs the big hostile inputs (deep nesting, huge tokens, millions of
# attributes, many names) at two sizes each and holds every step's
# processor time to roughly linear growth; prints one "robust-figures:"
# line per run. FULL=1 uses the sizes of the robustness work (minutes,
# gigabytes of memory).
#   bench/robust_scale.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target test_robust dravik64 >/dev/null
DRAVIK_ROBUST_TIMING=1 DRAVIK_ROBUST_FULL=${FULL:-0} \
  "$build"/tests/test_robust --gtest_filter='BigInput*:Big/*' |
  grep -E "robust-figures:|^\[  (PASSED|FAILED) |Failure|s for "

#!/usr/bin/env bash
# Generates benchmark libraries into the build tree (10 MB, 100 MB, and one
# with output-current data) and runs the read/write benchmark on them.
# Usage: bench/run.sh [build-dir]   (genlib.py is found beside the checkout
# or through GENLIB=/path/to/genlib.py)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
genlib="${GENLIB:-$root/../shared/tools/genlib.py}"
[ -f "$genlib" ] || { echo "genlib.py not found; set GENLIB" >&2; exit 1; }
cmake --build "$build" --target bench_io >/dev/null
data="$build/bench-data"
mkdir -p "$data"
gen() { [ -f "$data/$1" ] || python3 "$genlib" "${@:2}" -o "$data/$1" >/dev/null; }
gen lib10.lib --size 10
gen lib100.lib --size 100
gen ccs20.lib --size 20 --ccs
"$build/bench/bench_io" "$data/lib10.lib" "$data/lib100.lib" "$data/ccs20.lib"

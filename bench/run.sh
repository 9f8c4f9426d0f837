#!/usr/bin/env bash
# Generates the benchmark libraries into the build tree (10 MB, 100 MB, and
# 20 MB with output-current data) and runs the read/write benchmark on them.
# Usage: bench/run.sh [build-dir]
# The libraries come from bench/make_library.py; GENLIB=/path/to/genlib.py
# makes them with that generator instead, for a cross-check (both take the
# options used below). A library is made again when its generator is newer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
if [ -n "${GENLIB:-}" ]; then
    generator="$GENLIB"
    tag=genlib
else
    generator="$root/bench/make_library.py"
    tag=own
fi
[ -f "$generator" ] || { echo "run.sh: no library generator at $generator" >&2; exit 1; }
cmake --build "$build" --target bench_io >/dev/null
data="$build/bench-data"
mkdir -p "$data"
# gen NAME OPTIONS...: makes $data/$tag-NAME unless it is there and up to date.
gen() {
    local out="$data/$tag-$1"
    if [ ! -f "$out" ] || [ "$generator" -nt "$out" ]; then
        python3 "$generator" "${@:2}" -o "$out.tmp" >/dev/null
        mv "$out.tmp" "$out"
    fi
}
gen lib10.lib --size 10
gen lib100.lib --size 100
gen ccs20.lib --size 20 --ccs
"$build/bench/bench_io" "$data/$tag-lib10.lib" "$data/$tag-lib100.lib" "$data/$tag-ccs20.lib"

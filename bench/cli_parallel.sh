#!/usr/bin/env bash
# Shows what worker processes give "dravik check" on a kit of corner
# libraries: generates COUNT libraries of SIZE MB (different value seeds)
# into the build tree, then times "dravik check -j 1" against -j 2, -j 4 and
# -j N (N: the processors) on all of them and checks that the output is the
# same whatever the number of workers.
# Usage: bench/cli_parallel.sh [build-dir] [COUNT] [SIZE]
# The libraries come from bench/make_library.py, or from the generator named
# by GENLIB (the shared genlib.py takes the same options).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
count="${2:-12}"
size="${3:-8}"
generator="${GENLIB:-$root/bench/make_library.py}"
[ -f "$generator" ] || generator="$root/../shared/tools/genlib.py"
[ -f "$generator" ] || { echo "cli_parallel.sh: no library generator found; set GENLIB" >&2; exit 1; }
cmake --build "$build" --target dravik >/dev/null
data="$build/bench-data/kit-${size}mb"
mkdir -p "$data"
files=()
for i in $(seq 1 "$count"); do
    out="$data/corner$i.lib"
    if [ ! -f "$out" ] || [ "$generator" -nt "$out" ]; then
        python3 "$generator" --size "$size" --seed "$i" --name "corner$i" -o "$out.tmp" \
            >/dev/null 2>"$out.log" || { cat "$out.log" >&2; exit 1; }
        mv "$out.tmp" "$out"
        rm -f "$out.log"
    fi
    files+=("$out")
done
cpus=$(nproc 2>/dev/null || echo 2)
echo "$count libraries of about $size MB each, $cpus processors"
# run JOBS: times one check of the whole kit and keeps its output.
run() {
    local start end status=0
    start=$(date +%s.%N)
    "$build/dravik" check -q -j "$1" "${files[@]}" >"$data/check-j$1.out" || status=$?
    end=$(date +%s.%N)
    [ "$status" -le 1 ] || { echo "dravik check -j $1 failed with status $status" >&2; exit 1; }
    awk -v j="$1" -v s="$start" -v e="$end" 'BEGIN { printf "  -j %-3s %7.2f s\n", j, e - s }'
}
run 1
for j in 2 4 "$cpus"; do
    [ "$j" -le "$cpus" ] || continue
    [ "$j" -gt 1 ] || continue
    run "$j"
    cmp -s "$data/check-j1.out" "$data/check-j$j.out" ||
        { echo "the output of -j $j differs from that of -j 1" >&2; exit 1; }
done
tail -1 "$data/check-j1.out"

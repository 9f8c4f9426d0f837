#!/usr/bin/env bash
# Generates the benchmark libraries into the build tree (10 MB, 100 MB, and
# 20 MB with output-current data) and runs the read/write benchmark on them
# and on the bundled examples (examples/cells.lib and examples/small.lib).
# Usage: bench/run.sh [build-dir [other-build-dir]]
# With a second build folder (for instance one of an earlier commit, made
# with `git worktree add` or `git archive` and configured like the first),
# the same libraries are measured with both builds, one after the other,
# and a last table gives each time of the first build over the second's.
# One benchmark program, the first build's, measures both: for the second
# it runs with the other build's shared library in place of its own
# (LD_LIBRARY_PATH comes before its run path), so that both are measured
# alike even where the benchmark itself has changed since.
# The libraries come from bench/make_library.py; GENLIB=/path/to/genlib.py
# makes them with that generator instead, for a cross-check (both take the
# options used below). A library is made again when its generator is newer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
other="${2:-}"
if [ -n "${GENLIB:-}" ]; then
    generator="$GENLIB"
    tag=genlib
else
    generator="$root/bench/make_library.py"
    tag=own
fi
[ -f "$generator" ] || { echo "run.sh: no library generator at $generator" >&2; exit 1; }
cmake --build "$build" --target bench_io >/dev/null
[ -z "$other" ] || cmake --build "$other" --target dravik64 >/dev/null
data="$build/bench-data"
mkdir -p "$data"
# gen NAME OPTIONS...: makes $data/$tag-NAME unless it is there and up to date.
gen() {
    local out="$data/$tag-$1"
    if [ ! -f "$out" ] || [ "$generator" -nt "$out" ]; then
        /usr/bin/python3 "$generator" "${@:2}" -o "$out.tmp" >/dev/null
        mv "$out.tmp" "$out"
    fi
}
gen lib10.lib --size 10
gen lib100.lib --size 100
gen ccs20.lib --size 20 --ccs
files=("$data/$tag-lib10.lib" "$data/$tag-lib100.lib" "$data/$tag-ccs20.lib"
       "$root/examples/cells.lib" "$root/examples/small.lib")
if [ -z "$other" ]; then
    "$build/bench/bench_io" "${files[@]}"
    exit
fi
first="$(mktemp)"
second="$(mktemp)"
trap 'rm -f "$first" "$second"' EXIT
echo "== $build"
"$build/bench/bench_io" "${files[@]}" | tee "$first"
echo
echo "== $other"
LD_LIBRARY_PATH="$other${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$build/bench/bench_io" "${files[@]}" | tee "$second"
echo
echo "== $build over $other (time ratios; below 1 is faster)"
# The rows of the three tables that start with a file name and a size,
# joined by file name: scan, read, check, extract, write and quit times;
# the last (warm) read of the rereads; the compressed read time.
awk 'FNR == 1 { part = 0 }
     /^rereads/ { part = 2 }
     /^compressed input/ { part = 1 }
     $2 ~ /^[0-9.]+$/ && $3 ~ /^[0-9.]+$/ {
         key = $1; if (part == 0) { t[FILENAME, key, "read"] = $4; t[FILENAME, key, "check"] = $5;
                                   t[FILENAME, key, "extract"] = $6; t[FILENAME, key, "write"] = $7;
                                   t[FILENAME, key, "peak"] = $12; t[FILENAME, key, "quit"] = $13 }
         else if (part == 2) { t[FILENAME, key, "warm"] = $4 }
         else { t[FILENAME, key, "gz"] = $5 }
         if (!(key in seen)) { seen[key] = 1; order[++n] = key } }
     END {
         printf "%-14s %8s %8s %8s %8s %8s %8s %8s %10s\n", "file", "read", "warm rd", "check", "extract", "write", "quit", "gz read", "peak/size";
         for (i = 1; i <= n; i++) {
             k = order[i]; line = sprintf("%-14s", k);
             split("read warm check extract write quit gz", cols, " ");
             for (c = 1; c <= 7; c++) {
                 a = t[ARGV[1], k, cols[c]]; b = t[ARGV[2], k, cols[c]];
                 line = line sprintf(" %8s", (a != "" && b > 0) ? sprintf("%.2f", a / b) : "-");
             }
             line = line sprintf(" %4s/%-5s", t[ARGV[1], k, "peak"], t[ARGV[2], k, "peak"]);
             print line
         }
     }' "$first" "$second"

#!/usr/bin/env bash
# Times "dravik kit -j N" against "dravik check -j N" on the same kit: 24
# generated corners of about 8 MB each (bench/make_kit.py, kept in the
# build tree and made again when the generators change), then prints both
# times (the best of RUNS runs each), their ratio, and the peak resident
# memory of the kit's parent process beside that of one worker.
# Usage: bench/kit_bench.sh [build-dir] [JOBS] [COUNT] [SIZE] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
jobs="${2:-$(nproc 2>/dev/null || echo 2)}"
count="${3:-24}"
size="${4:-8}"
runs="${5:-5}"
cmake --build "$build" --target dravik >/dev/null
data="$build/bench-data/kit-${count}x${size}mb"
stamp="$data/kit.json"
if [ ! -f "$stamp" ] || [ "$root/bench/make_kit.py" -nt "$stamp" ] ||
    [ "$root/bench/make_library.py" -nt "$stamp" ]; then
    rm -rf "$data"
    python3 "$root/bench/make_kit.py" --corners "$count" --size "$size" -o "$data"
fi
files=()
for i in $(seq 1 "$count"); do files+=("$data/kit_$i.lib"); done
echo "$count corners of about $size MB each, -j $jobs, best of $runs runs"

# best COMMAND...: the shortest wall time of the runs, in seconds; the
# command's output goes to $data/last.out.
best() {
    local shortest="" start end status
    for _ in $(seq 1 "$runs"); do
        start=$(date +%s.%N)
        status=0
        "$@" >"$data/last.out" || status=$?
        end=$(date +%s.%N)
        [ "$status" -le 1 ] || { echo "$* failed with status $status" >&2; exit 1; }
        shortest=$(awk -v s="$start" -v e="$end" -v b="$shortest" \
            'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
    done
    echo "$shortest"
}
check=$(best "$build/dravik" check -q -j "$jobs" "${files[@]}")
kit=$(best "$build/dravik" kit -j "$jobs" "${files[@]}")
tail -1 "$data/last.out"
awk -v c="$check" -v k="$kit" 'BEGIN {
    printf "  dravik check -j N  %7.3f s\n  dravik kit -j N    %7.3f s\n  kit / check        %7.2f\n", c, k, k / c }'

# The parent holds summaries, the workers the libraries: the parent's own
# peak (VmHWM, read while it runs, as the rusage of a waited process would
# count its workers too) beside the peak of one corner read alone.
"$build/dravik" kit -j "$jobs" "${files[@]}" >/dev/null &
pid=$!
parent=0
while kill -0 "$pid" 2>/dev/null; do
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -z "$hwm" ] || parent=$hwm
    sleep 0.01
done
wait "$pid" || true
one=$( { /usr/bin/time -f "%M" "$build/dravik" stats "${files[0]}" >/dev/null; } 2>&1 | tail -1)
echo "  peak memory: the kit's parent ${parent} KiB, one corner read alone ${one} KiB"

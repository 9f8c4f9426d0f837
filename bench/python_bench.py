#!/usr/bin/python3
"""Benchmark of the Python package against the C library underneath it.

On a generated library (100 MB by default, made into the build tree with
bench/make_library.py when missing) it measures, each in a fresh process
and keeping the least time of --repeat runs:

  read    ko4drReadDravikFile called once through ctypes (the C read) against
          dravik.read;
  tables  every table group (a group with values) turned into numbers: the
          table groups listed in one call (dravik_table_groups) and
          dravik_get_values_data/dravik_destroy_value_data called through
          ctypes in a tight loop for each (the least any ctypes caller pays)
          against lib.tables() with each table's values and axes as numpy
          arrays.

When build/bench/bench_io exists its own read and extraction times (the C
loop, no Python at all) are shown beside them.  The ratios printed are
Python over each C figure.

Usage: bench/python_bench.py [--build DIR] [--size MB] [--repeat N] [--library FILE]
"""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PYTHON = "/usr/bin/python3"

# Each measurement is a small program run in a child process; it prints
# one JSON object.  {lib} is the path of libdravik64.so, {file} the library.
_C_READ = r"""
import ctypes, json, time
L = ctypes.CDLL({lib!r})
err = ctypes.c_int()
L.ko4drPIInit(ctypes.byref(err))
name = ctypes.create_string_buffer({file!r}.encode())
t = time.perf_counter()
L.ko4drReadDravikFile(name, ctypes.byref(err))
s = time.perf_counter() - t
print(json.dumps({{"seconds": s, "error": err.value}}))
"""

_PY_READ = r"""
import json, sys, time
sys.path.insert(0, {package!r})
import dravik
t = time.perf_counter()
lib = dravik.read({file!r})
s = time.perf_counter() - t
print(json.dumps({{"seconds": s, "error": 0}}))
"""

_C_TABLES = r"""
import ctypes, json, time
class OID(ctypes.Structure):
    _fields_ = [("v1", ctypes.c_void_p), ("v2", ctypes.c_void_p)]
L = ctypes.PyDLL({lib!r})
for name, res, args in (
    ("ko4drPIGetGroups", ctypes.c_void_p, [ctypes.c_void_p]),
    ("ko4drIterNextGroup", OID, [ctypes.c_void_p, ctypes.c_void_p]),
    ("ko4drIterQuit", None, [ctypes.c_void_p, ctypes.c_void_p]),
    ("dravik_table_groups", ctypes.c_int64, [OID, ctypes.c_void_p, ctypes.c_int64]),
    ("dravik_get_values_data", ctypes.c_void_p, [OID]),
    ("dravik_destroy_value_data", None, [ctypes.c_void_p]),
):
    getattr(L, name).restype = res
    getattr(L, name).argtypes = args
L.ko4drPIInit(None)
L.ko4drReadDravikFile({file!r}.encode(), None)
it = L.ko4drPIGetGroups(None)
top = L.ko4drIterNextGroup(it, None)
L.ko4drIterQuit(it, None)
GV, D = L.dravik_get_values_data, L.dravik_destroy_value_data
t = time.perf_counter()
count = L.dravik_table_groups(top, None, 0)
found = (OID * count)()
L.dravik_table_groups(top, found, count)
for c in found:
    D(GV(c))
s = time.perf_counter() - t
print(json.dumps({{"seconds": s, "tables": count}}))
"""

_PY_TABLES = r"""
import json, sys, time
sys.path.insert(0, {package!r})
import dravik
lib = dravik.read({file!r})
t = time.perf_counter()
count = entries = 0
for table in lib.tables():
    entries += table.values.size
    for axis in table.axes:
        axis.values
    count += 1
s = time.perf_counter() - t
print(json.dumps({{"seconds": s, "tables": count, "entries": entries}}))
"""


def run_child(program: str, **fields: str) -> dict:
    """Runs one measuring program in a fresh interpreter; its JSON result."""
    out = subprocess.run(
        [PYTHON, "-c", program.format(**fields)], check=True, capture_output=True, text=True
    )
    return json.loads(out.stdout.strip().splitlines()[-1])


def best(program: str, repeat: int, **fields: str) -> dict:
    """The run with the least time of repeat runs."""
    runs = [run_child(program, **fields) for _ in range(repeat)]
    return min(runs, key=lambda r: r["seconds"])


def bench_io_times(build: Path, library: Path, repeat: int) -> dict:
    """The read and extraction times bench_io prints for library ("read s"
    and "extr s" columns, found by where their headings end), or {} when
    bench_io is missing or its table cannot be read."""
    exe = build / "bench" / "bench_io"
    if not exe.exists():
        return {}
    out = subprocess.run([str(exe), "--repeat", str(repeat), str(library)],
                         capture_output=True, text=True)
    lines = out.stdout.splitlines()
    if out.returncode != 0 or len(lines) < 2:
        return {}
    header, row = lines[0], lines[1]
    times = {}
    for key, heading in (("read", "read s"), ("tables", "extr s")):
        end = header.find(heading)
        if end < 0:
            return {}
        end += len(heading)
        start = row.rfind(" ", 0, end - 1) + 1
        try:
            times[key] = float(row[start:end])
        except ValueError:
            return {}
    return times


def main() -> int:
    """Parses the options, makes the library when missing, measures and prints."""
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build"), help="build folder (default build/)")
    parser.add_argument("--size", type=int, default=100, help="library size in MB (default 100)")
    parser.add_argument("--repeat", type=int, default=3, help="runs per measurement (default 3)")
    parser.add_argument("--library", help="a library file to use instead of a generated one")
    args = parser.parse_args()

    build = Path(args.build).resolve()
    so = build / "libdravik64.so"
    if not so.exists():
        print(f"python_bench: no {so}; build first (cmake --build {build})", file=sys.stderr)
        return 2
    if args.library:
        library = Path(args.library).resolve()
    else:
        library = build / "bench-data" / f"own-lib{args.size}.lib"
        generator = ROOT / "bench" / "make_library.py"
        if not library.exists() or generator.stat().st_mtime > library.stat().st_mtime:
            library.parent.mkdir(parents=True, exist_ok=True)
            print(f"making {library} ...", flush=True)
            tmp = library.with_suffix(".tmp")
            subprocess.run([PYTHON, str(generator), "--size", str(args.size), "-o", str(tmp)],
                           check=True, stdout=subprocess.DEVNULL)
            tmp.replace(library)

    fields = {"lib": str(so), "file": str(library), "package": str(ROOT / "python")}
    os.environ["DRAVIK_LIBRARY"] = str(so)
    with open(library, "rb") as f:  # warm the page cache
        while f.read(1 << 24):
            pass
    c_read = best(_C_READ, args.repeat, **fields)
    py_read = best(_PY_READ, args.repeat, **fields)
    c_tables = best(_C_TABLES, args.repeat, **fields)
    py_tables = best(_PY_TABLES, args.repeat, **fields)
    native = bench_io_times(build, library, args.repeat)
    if c_read["error"] != 0:
        print(f"python_bench: the C read failed with error {c_read['error']}", file=sys.stderr)
        return 1
    if c_tables["tables"] != py_tables["tables"]:
        print(f"python_bench: {c_tables['tables']} tables through ctypes but "
              f"{py_tables['tables']} from the package", file=sys.stderr)
        return 1

    size_mb = library.stat().st_size / 1e6
    print(f"{library.name}: {size_mb:.1f} MB, {py_tables['tables']} tables, "
          f"{py_tables['entries']} entries; least of {args.repeat} runs, seconds")
    print(f"{'step':<8} {'bench_io':>9} {'C/ctypes':>9} {'python':>9} "
          f"{'py/bench_io':>12} {'py/ctypes':>10} {'target':>8}")
    rows = (("read", c_read, py_read, 1.1), ("tables", c_tables, py_tables, 2.0))
    for name, c, py, target in rows:
        n = native.get(name)
        n_text = f"{n:9.3f}" if n else f"{'n/a':>9}"
        r_text = f"{py['seconds'] / n:12.2f}" if n else f"{'n/a':>12}"
        print(f"{name:<8} {n_text} {c['seconds']:9.3f} {py['seconds']:9.3f} "
              f"{r_text} {py['seconds'] / c['seconds']:10.2f} {target:>8.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

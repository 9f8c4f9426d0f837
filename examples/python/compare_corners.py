#!/usr/bin/python3
"""Compares the tables of two corners of a library: tables at the same
path in both are compared entry by entry, and the ones that differ most
(relative to the first corner) are listed, with tables only one corner has.

Usage: compare_corners.py FIRST.lib SECOND.lib [--cell PATTERN] [--table TYPE] [--top N]
"""

import argparse
import sys

import numpy as np

import dravik


def tables_by_path(lib, cell, table_type):
    """The tables of lib under the selection, by path."""
    return {t.path: t for t in lib.tables(cell=cell) if table_type in (None, t.type)}


def main() -> int:
    parser = argparse.ArgumentParser(description="Compare the tables of two corners.")
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--cell", help="only the cells whose name matches (* and ?)")
    parser.add_argument("--table", help="only tables of this type, such as cell_rise")
    parser.add_argument("--top", type=int, default=10, help="tables listed (default 10)")
    args = parser.parse_args()

    # Both corners are open at once, even when their libraries share a name.
    with dravik.read(args.first) as a, dravik.read(args.second) as b:
        first = tables_by_path(a, args.cell, args.table)
        second = tables_by_path(b, args.cell, args.table)

    changes = []
    for path in first.keys() & second.keys():
        bad = [t.problem for t in (first[path], second[path]) if not t.valid]
        if bad:  # its numbers are as read, not shaped: nothing to compare
            print(f"invalid ({bad[0]}): {path}")
            continue
        x, y = first[path].values, second[path].values
        if x.shape != y.shape:
            print(f"shape {x.shape} -> {y.shape}: {path}")
            continue
        with np.errstate(divide="ignore", invalid="ignore"):
            ratio = np.where(x != 0, y / x, np.where(y == 0, 1.0, np.inf))
        spread = np.abs(np.log(np.abs(ratio[np.isfinite(ratio) & (ratio != 0)])))
        changes.append((spread.max() if spread.size else 0.0, ratio.min(), ratio.max(), path))

    for _, low, high, path in sorted(changes, reverse=True)[: args.top]:
        print(f"x{low:.3f} .. x{high:.3f}  {path}")
    for path in sorted(first.keys() - second.keys()):
        print(f"only in {args.first}: {path}")
    for path in sorted(second.keys() - first.keys()):
        print(f"only in {args.second}: {path}")
    print(f"{len(changes)} tables compared", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

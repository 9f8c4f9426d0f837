#!/usr/bin/python3
"""The slowest timing arcs of each cell of a library: for every arc (a
pin's timing group) the largest entry of its cell_rise and cell_fall
tables, and where in the table it lies.

Usage: slowest_arcs.py LIBRARY [--cell PATTERN] [--arcs N]
"""

import argparse
import sys
from collections import defaultdict

import numpy as np

import dravik

DELAYS = ("cell_rise", "cell_fall")


def main() -> int:
    parser = argparse.ArgumentParser(description="The slowest timing arcs of each cell.")
    parser.add_argument("library", help="library file (plain or gzip)")
    parser.add_argument("--cell", help="only the cells whose name matches (* and ?)")
    parser.add_argument("--arcs", type=int, default=1, help="arcs shown per cell (default 1)")
    args = parser.parse_args()

    worst = defaultdict(dict)  # cell -> arc path -> (delay, table, breakpoints)
    with dravik.read(args.library) as lib:
        for t in lib.tables(cell=args.cell):
            if t.type not in DELAYS or t.values.size == 0:
                continue
            at = np.unravel_index(np.argmax(t.values), t.values.shape)
            delay = float(t.values[at])
            arc = t.group.parent.path
            known = worst[t.cell].get(arc)
            if known is None or delay > known[0]:
                point = ", ".join(f"{a.variable or 'index'}={a.values[i]:g}"
                                  for a, i in zip(t.axes, at))
                worst[t.cell][arc] = (delay, t.type, point)

    for cell, arcs in worst.items():
        ranked = sorted(arcs.items(), key=lambda item: -item[1][0])[: args.arcs]
        for arc, (delay, table, point) in ranked:
            print(f"{cell:<12} {delay:10.4g}  {table:<10} {arc}  at {point}")
    return 0 if worst else 1


if __name__ == "__main__":
    sys.exit(main())

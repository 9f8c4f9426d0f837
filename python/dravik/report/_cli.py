"""The `python3 -m dravik report` command: its options and its exit status."""

from __future__ import annotations

import argparse
import sys
from typing import List, Optional

import dravik

from . import Limits, make_report

_MB = 1_000_000


def parser() -> argparse.ArgumentParser:
    """The command's argument parser."""
    d = Limits()
    p = argparse.ArgumentParser(
        prog="python3 -m dravik report",
        description="Writes one self-contained HTML page about library files: each file's "
                    "check outcome, the reports as a table to sort and filter, the chosen "
                    "cells' pins, arcs and tables as plots, and with --against the tables "
                    "that differ from another library.",
        epilog="Exit status: 0 every check passed, 1 a check failed or a file could not be "
               "read (the page is written all the same), 2 bad usage or the page could not "
               "be written.")
    p.add_argument("files", nargs="+", metavar="FILE", help="library files (plain or gzip)")
    p.add_argument("-o", "--output", required=True, metavar="OUT", help="the page to write")
    p.add_argument("--cell", action="append", default=[], metavar="PATTERN",
                   help="cells to show in detail (glob with * and ?; may repeat); by default "
                        f"the cells with errors or warnings, then the first, {d.cells} in all")
    p.add_argument("--against", metavar="OTHER",
                   help="compare the tables of the cells shown with those of OTHER")
    p.add_argument("--syntax-tables-only", action="store_true",
                   help="check against the built-in syntax tables alone")
    p.add_argument("--accept", action="append", default=[], metavar="FILE",
                   help="more accepted entries for the check (may repeat)")
    p.add_argument("--waive", action="append", default=[], metavar="RULE[:GLOB]",
                   help="waive the reports of RULE (at paths matching GLOB; may repeat)")
    p.add_argument("--waivers", action="append", default=[], metavar="FILE",
                   help="a waiver file: RULE PATH-GLOB  # reason, one per line (may repeat)")
    p.add_argument("--max-plot-mb", type=float, default=d.plot_bytes / _MB, metavar="MB",
                   help=f"the SVG of all plots together (default {d.plot_bytes / _MB:g})")
    p.add_argument("--max-cells", type=int, default=d.cells, metavar="N",
                   help=f"cells chosen without --cell (default {d.cells})")
    p.add_argument("--max-detail-cells", type=int, default=d.detail_cells, metavar="N",
                   help=f"cells in detail at most, also with --cell (default {d.detail_cells})")
    p.add_argument("--max-report-rows", type=int, default=d.report_rows, metavar="N",
                   help=f"rows of the reports table (default {d.report_rows})")
    p.add_argument("--max-summary-rows", type=int, default=d.summary_rows, metavar="N",
                   help=f"rows of each file's cell summary (default {d.summary_rows})")
    return p


def main(argv: Optional[List[str]] = None) -> int:
    """Runs the command with argv (the process's arguments when None) and
    gives its exit status; a mistake on the command line exits with 2
    through argparse."""
    p = parser()
    args = p.parse_args(argv)
    for name in ("max_cells", "max_detail_cells", "max_report_rows", "max_summary_rows"):
        if getattr(args, name) < 0:
            p.error(f"--{name.replace('_', '-')} must be 0 or more")
    if args.max_plot_mb < 0:
        p.error("--max-plot-mb must be 0 or more")
    limits = Limits(plot_bytes=int(args.max_plot_mb * _MB), cells=args.max_cells,
                    detail_cells=args.max_detail_cells, report_rows=args.max_report_rows,
                    summary_rows=args.max_summary_rows)
    try:
        result = make_report(args.files, args.output, cells=args.cell, against=args.against,
                             limits=limits, syntax_tables_only=args.syntax_tables_only,
                             accept=args.accept,
                             waive=args.waive, waivers=args.waivers)
    except (ValueError, TypeError) as e:
        print(f"report: {e}", file=sys.stderr)
        return 2
    except (OSError, dravik.Error) as e:
        print(f"report: {e}", file=sys.stderr)
        return 2
    print(f"{result.path}: {result.size / _MB:.2f} MB, {result.drawn} plots"
          + (f" ({result.left_out} left out by the plot limit)" if result.left_out else "")
          + f", {result.seconds:.1f} s")
    return 0 if result.ok else 1

#!/usr/bin/python3
"""Checks every corner of a kit in parallel and prints, for each file in
the order given, the summary line `dravik check` prints, with the reports
that failed it; then a total. Without --scheduler the files are checked
in worker processes on this machine; with it, on the workers of a Dask
distributed cluster (each worker needs this package and the files).

Usage: check_kit.py FILE... [--syntax-tables-only] [--waivers FILE] [--scheduler ADDRESS]

Exit status as dravik check's: 0 every file passed, 1 a check failed, 2 a
file could not be read or has a syntax error.
"""

import argparse
import sys

import dravik


def executor_of(address):
    """The executor of a Dask client connected to address, or None (this
    machine's processes)."""
    if address is None:
        return None
    from distributed import Client  # Debian's python3-distributed

    return Client(address).get_executor()


def main() -> int:
    parser = argparse.ArgumentParser(description="Check the corners of a kit in parallel.")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--syntax-tables-only", action="store_true",
                        help="the built-in syntax tables alone")
    parser.add_argument("--waivers", action="append", help="a waiver file (may repeat)")
    parser.add_argument("--scheduler", help="the address of a Dask scheduler, tcp://HOST:PORT")
    args = parser.parse_args()

    worst = 0
    results = dravik.check_many(args.files, executor=executor_of(args.scheduler),
                                syntax_tables_only=args.syntax_tables_only, waivers=args.waivers)
    for result in results:
        for report in result.reports:
            if report.counted and not report.waived:
                print(report)
        print(result)
        worst = max(worst, {"passed": 0, "failed": 1}.get(result.status, 2))
    return worst


if __name__ == "__main__":
    sys.exit(main())

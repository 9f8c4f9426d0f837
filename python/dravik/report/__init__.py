"""An HTML report of cell libraries: the check's outcome, the reports as a
table to sort and filter, the chosen cells' pins, arcs and tables drawn
as plots, and with another library the tables that differ from it.

    from dravik.report import make_report
    make_report(["corner_tt.lib"], "report.html", cells=["DFF*"], against="corner_ss.lib")

or from the shell: ``python3 -m dravik report corner_tt.lib -o report.html``.

The page is one file that needs nothing from outside (its style, script
and plots are inline; the plots are SVG drawn by matplotlib).  Its size is
bounded by Limits: plots stop at a number of bytes, and the tables of
reports, chosen cells and all cells at a number of rows; the page says
what each limit left out.
"""

from __future__ import annotations

import os
import time
from dataclasses import dataclass
from typing import Iterable, List, Optional, Sequence, Union

import dravik

from . import _compare, _gather, _page
from ._gather import CheckOptions
from ._model import Limits

__all__ = ["Limits", "ReportResult", "make_report"]

PathLike = Union[str, "os.PathLike[str]"]


@dataclass(frozen=True)
class ReportResult:
    """What make_report made: the page's ``path`` and ``size`` in bytes, the
    figures ``drawn`` and those the plot limit ``left_out``, each file's
    check ``statuses`` ("passed", "failed", ...), and the ``seconds`` it
    took."""

    path: str
    size: int
    drawn: int
    left_out: int
    statuses: List[str]
    seconds: float

    @property
    def ok(self) -> bool:
        """Whether every file's check passed."""
        return all(s == "passed" for s in self.statuses)


def _list(value: Union[None, str, PathLike, Iterable], what: str) -> List[str]:
    """One text or path, or several, as a list of texts. Raises TypeError
    for anything else."""
    if value is None:
        return []
    if isinstance(value, (str, os.PathLike)):
        return [os.fspath(value)]
    try:
        items = [os.fspath(v) for v in value]
    except TypeError:
        raise TypeError(f"{what} must be a str, a path or several, not {type(value).__name__}") from None
    return items


def make_report(
    paths: Union[PathLike, Iterable[PathLike]],
    output: PathLike,
    cells: Union[None, str, Sequence[str]] = None,
    against: Optional[PathLike] = None,
    limits: Optional[Limits] = None,
    syntax_tables_only: bool = False,
    accept: Union[None, PathLike, Iterable[PathLike]] = None,
    waive: Union[None, str, Iterable[str]] = None,
    waivers: Union[None, PathLike, Iterable[PathLike]] = None,
) -> ReportResult:
    """Reads and checks each library file of paths and writes the report
    page to output (created or replaced).

    ``cells`` are glob patterns (* and ?) of the cells to show in detail;
    without them the page shows the cells with errors or warnings first,
    then the first cells, up to ``limits.cells``.  ``against`` names
    another library whose matching tables are compared with those of the
    cells shown: the ones that differ are drawn over each other.  The check
    takes the options of `dravik check`: ``syntax_tables_only`` (the built-in
    syntax tables alone), ``accept`` files, ``waive`` options ("RULE" or
    "RULE:GLOB") and ``waivers`` files.  ``limits`` bounds the page
    (Limits() by default).

    A file that cannot be read, or has a syntax error, is on the page with
    the reports that say why; it does not raise.  Raises TypeError or
    ValueError for bad arguments (no file, a malformed waiver), OSError
    when a waiver file cannot be read or the page cannot be written,
    dravik.Error for an accept file that cannot be read.
    """
    start = time.perf_counter()
    files = _list(paths, "paths")
    if not files:
        raise ValueError("no library file to report on")
    patterns = _list(cells, "cells")
    if any(not p for p in patterns):
        raise ValueError("an empty cell pattern (use '*' for every cell)")
    limits = limits or Limits()
    options = CheckOptions(syntax_tables_only, _list(accept, "accept"), _list(waive, "waive"),
                           _list(waivers, "waivers"))
    gathered = [_gather.gather_file(f, patterns, limits, options) for f in files]
    comparisons = {}
    if against is not None:
        other = os.fspath(against)
        names = [c.name for f in gathered for c in f.cells]
        theirs, error = _gather.gather_other(other, names)
        comparisons = {i: _compare.compare(other, f.cells, theirs, error)
                       for i, f in enumerate(gathered) if f.library is not None}
    page = _page.Page(gathered, limits, comparisons, _said_options(options, patterns, against))
    text = _page.build(page, dravik.__version__)
    out = os.fspath(output)
    data = text.encode("utf-8")
    with open(out, "wb") as f:
        f.write(data)
    return ReportResult(out, len(data), page.budget.drawn, page.budget.left_out,
                        [f.status for f in gathered], time.perf_counter() - start)


def _said_options(options: CheckOptions, patterns: Sequence[str], against: Optional[PathLike]) -> List[str]:
    """The options of the report as the page tells them."""
    said = []
    if options.syntax_tables_only:
        said.append("--syntax-tables-only")
    said += [f"--accept {a}" for a in options.accept]
    said += [f"--waive {w}" for w in options.waive]
    said += [f"--waivers {w}" for w in options.waivers]
    said += [f"--cell {p}" for p in patterns]
    if against is not None:
        said.append(f"--against {os.fspath(against)}")
    return said

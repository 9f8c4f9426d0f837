"""Comparing the tables of the chosen cells with those of another library
(--against): tables are matched by cell, pin, the group they are listed
under, related pin, timing type and sense, when condition and table type
(a vector also by its breakpoints other than time; the n-th of several
alike with the n-th), and compared as numbers within a tolerance, as
`dravik diff` compares them.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

import numpy as np

from ._model import CellData, TableData
from ._plots import Difference, largest_difference

RELATIVE = 1e-6  # the relative tolerance of `dravik diff`


@dataclass(frozen=True)
class Comparison:
    """Two matching tables that differ: ``diff`` where they differ most
    (None when their axes differ, so no entry stands against another)."""

    cell: str
    mine: TableData
    theirs: TableData
    diff: Optional[Difference]


@dataclass
class Against:
    """The comparison of one file's chosen cells with the other library.

    ``compared`` counts the matched pairs of drawable tables; ``differing``
    those that differ; ``not_compared`` pairs of which one side does not
    read cleanly or holds one number only (as (cell, path, why));
    ``only_mine`` and ``only_theirs`` the tables that one side lacks;
    ``missing_cells`` the chosen cells the other library lacks."""

    other: str
    error: Optional[str] = None
    compared: int = 0
    differing: List[Comparison] = field(default_factory=list)
    not_compared: List[Tuple[str, str, str]] = field(default_factory=list)
    only_mine: List[Tuple[str, str]] = field(default_factory=list)
    only_theirs: List[Tuple[str, str]] = field(default_factory=list)
    missing_cells: List[str] = field(default_factory=list)


def equal(a: np.ndarray, b: np.ndarray) -> bool:
    """Whether two arrays of one shape hold the same numbers within the
    relative tolerance (NaN equals NaN)."""
    close = np.isclose(a, b, rtol=RELATIVE, atol=0.0, equal_nan=True)
    return bool(close.all())


def _same_axes(a: TableData, b: TableData) -> bool:
    """Whether two tables have equal axes."""
    return len(a.axes) == len(b.axes) and all(
        x.values.shape == y.values.shape and equal(x.values, y.values)
        for x, y in zip(a.axes, b.axes))


def _numbers(t: TableData) -> str:
    """The few numbers of a table that is not drawn, as a text."""
    return ", ".join(f"{v:.6g}" for v in t.values.reshape(-1)[:4]) or "no number"


def compare(other: str, cells: List[CellData], theirs: Dict[str, CellData],
            error: Optional[str] = None) -> Against:
    """The comparison of cells (one file's chosen cells) with the cells of
    the other library of the same names (theirs)."""
    out = Against(other, error)
    if error is not None:
        return out
    for cell in cells:
        match = theirs.get(cell.name)
        if match is None:
            out.missing_cells.append(cell.name)
            continue
        by_key = {t.key: t for t in match.tables}
        for a in cell.tables:
            b = by_key.pop(a.key, None)
            if b is None:
                out.only_mine.append((cell.name, a.path))
                continue
            if not (a.valid and b.valid):
                out.not_compared.append((cell.name, a.path, "does not read cleanly on one side or both"))
                continue
            if not (a.drawable and b.drawable):
                if a.values.shape != b.values.shape or not equal(a.values, b.values):
                    out.not_compared.append((cell.name, a.path, f"{_numbers(a)} against {_numbers(b)}"))
                continue
            out.compared += 1
            same_axes = _same_axes(a, b)
            if same_axes and a.values.shape == b.values.shape and equal(a.values, b.values):
                continue
            out.differing.append(Comparison(cell.name, a, b, largest_difference(a, b) if same_axes else None))
        out.only_theirs.extend((cell.name, t.path) for t in by_key.values())
    return out

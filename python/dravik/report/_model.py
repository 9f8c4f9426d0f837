"""The records a report is made of: what was gathered from each library
(its check, its cells, their pins, arcs and tables) in plain Python and
numpy, holding no handle of the library, so that the page is built after
the library is closed.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import List, Optional, Tuple

import numpy as np

from ._units import Units


@dataclass(frozen=True)
class Limits:
    """What bounds the size of a page.

    ``plot_bytes``: the SVG of all plots together (tables after it is
    reached are listed, not drawn); ``cells``: the cells chosen when no
    cell pattern is given; ``detail_cells``: the cells shown with their
    pins, arcs and tables, also when patterns select more; ``report_rows``:
    the rows of the reports table, all files together (the counts per rule
    always count every report); ``summary_rows``: the rows of each file's
    cell summary; ``text_chars``: the characters of one report's text
    shown (a longer one is cut, and says so)."""

    plot_bytes: int = 4_000_000
    cells: int = 6
    detail_cells: int = 100
    report_rows: int = 5000
    summary_rows: int = 5000
    text_chars: int = 2000


@dataclass(frozen=True)
class Axis:
    """One axis of a table: the template's variable (None when unknown) and
    its breakpoints."""

    variable: Optional[str]
    values: np.ndarray


@dataclass
class TableData:
    """One table of a cell as numbers, with its place.

    ``owner`` is the path from the cell down to the group the table is
    listed under (the arc or pin group; for a vector of an output-current
    group, the group above that one), ``current_group`` the path of the
    output-current group a vector is in (None otherwise), ``key`` what
    matches it with the same table of another library."""

    path: str
    type: str
    template: Optional[str]
    file: Optional[str]
    line: int
    owner: str
    axes: Tuple[Axis, ...]
    values: np.ndarray
    valid: bool
    problem: Optional[str]
    value_kind: Optional[str]
    current_group: Optional[str] = None
    key: Tuple = ()

    @property
    def drawable(self) -> bool:
        """Whether the table is drawn: it reads cleanly and holds more than
        one number (a single number is shown as text)."""
        return self.valid and self.values.size > 1


@dataclass(frozen=True)
class PinData:
    """A pin, bus or bundle of a cell, or a pin inside one (``within``)."""

    name: str
    kind: str
    within: Optional[str]
    direction: Optional[str]
    capacitance: Optional[str]
    function: Optional[str]
    max_capacitance: Optional[str]
    line: int


@dataclass(frozen=True)
class ArcData:
    """A timing group: the pin it is in, its attributes and its tables' types."""

    path: str
    pin: Optional[str]
    related_pin: Optional[str]
    timing_type: Optional[str]
    timing_sense: Optional[str]
    when: Optional[str]
    tables: Tuple[str, ...]
    line: int


@dataclass
class CellData:
    """A cell shown in detail."""

    name: str
    area: Optional[str]
    file: Optional[str]
    line: int
    why: str  # why it was chosen: "pattern", "reports", "first cells"
    pins: List[PinData] = field(default_factory=list)
    arcs: List[ArcData] = field(default_factory=list)
    tables: List[TableData] = field(default_factory=list)


@dataclass(frozen=True)
class CellSummary:
    """One row of a file's cell summary."""

    name: str
    area: Optional[str]
    pins: int
    arcs: int
    reports: int
    detailed: bool


@dataclass(frozen=True)
class ReportRow:
    """One report of a check, as the reports table shows it."""

    file: str
    line: int
    severity: str
    rule: str
    cell: Optional[str]
    path: str
    text: str
    more: Tuple[str, ...]
    values: Tuple[str, ...]
    hint: Optional[str]
    related: Optional[Tuple[Optional[str], int]]
    counted: bool
    waived: bool


@dataclass(frozen=True)
class RuleCount:
    """The reports of one rule in one file: shown (by severity as shown)
    and waived."""

    rule: str
    severity: str
    count: int
    waived: int


@dataclass(frozen=True)
class WaiverUse:
    """A waiver given to the check, and how many reports of the file it took."""

    origin: str
    rule: str
    glob: str
    reason: str
    taken: int


@dataclass
class FileData:
    """Everything the page shows of one file.

    ``status`` is the check's ("passed", "failed", "syntax_error",
    "unreadable"); ``error`` the reason a file could not be read at all
    (the rest is then empty)."""

    path: str
    size: int
    library: Optional[str] = None
    units: Units = field(default_factory=Units)
    read_seconds: float = 0.0
    check_seconds: float = 0.0
    status: str = "unreadable"
    error: Optional[str] = None
    errors: int = 0
    warnings: int = 0
    notes: int = 0
    waived: int = 0
    technology: Optional[str] = None
    delay_model: Optional[str] = None
    syntax_tables: Optional[str] = None
    rule_counts: List[RuleCount] = field(default_factory=list)
    waivers: List[WaiverUse] = field(default_factory=list)
    reports: List[ReportRow] = field(default_factory=list)
    cells: List[CellData] = field(default_factory=list)
    summary: List[CellSummary] = field(default_factory=list)
    cell_count: int = 0
    selection: str = ""
    left_out_cells: int = 0  # selected but beyond Limits.detail_cells

"""Gathering what a report shows from one library file: the read and the
check (timed around the package's calls), the reports and their counts per
rule, the cells chosen for detail (their pins, arcs and tables as
numbers), and a summary row for every cell.

Everything gathered is plain data (see _model); the library is closed
before the page is built, so one file at a time is in memory.
"""

from __future__ import annotations

import os
import re
import time
from typing import Dict, Iterable, List, Optional, Sequence, Tuple

import numpy as np

import dravik
from dravik._query import glob_match
from dravik._waivers import waivers_of

from . import _units
from ._model import (
    ArcData,
    Axis,
    CellData,
    CellSummary,
    FileData,
    Limits,
    PinData,
    ReportRow,
    RuleCount,
    TableData,
    WaiverUse,
)

_PIN_TYPES = ("pin", "bus", "bundle")
_CELL_IN_PATH = re.compile(r"^cell\((.*?)\)(?:/|$)")


def cell_of(path: str) -> Optional[str]:
    """The cell a report's group path is in ("cell(INV)/pin(A)" -> "INV"),
    None for a path outside cells."""
    m = _CELL_IN_PATH.match(path or "")
    return m.group(1) if m else None


def _text(value: object) -> Optional[str]:
    """An attribute value as the page shows it; None stays None."""
    if value is None:
        return None
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        return f"{value:g}"
    if isinstance(value, tuple):
        return ", ".join(_text(v) or "" for v in value)
    if isinstance(value, list):
        return "; ".join(_text(v) or "" for v in value)
    return str(value)


# ---- The check -------------------------------------------------------------


def _report_row(r: "dravik.Report", shown_file: str) -> ReportRow:
    """The row of a report record."""
    related = (r.related.file, r.related.line) if r.related is not None else None
    return ReportRow(
        file=r.file or shown_file,
        line=r.line,
        severity=r.severity,
        rule=r.rule or "",
        cell=cell_of(r.path),
        path=r.path,
        text=r.text,
        more=tuple(r.more),
        values=tuple(r.values),
        hint=r.hint,
        related=related,
        counted=r.counted,
        waived=r.waived,
    )


def rule_counts(reports: Iterable[ReportRow]) -> List[RuleCount]:
    """The reports counted per rule and shown severity, as `dravik check`
    counts them (a waived report counts as waived, not by its severity);
    most reports first, then by rule name."""
    shown: Dict[Tuple[str, str], List[int]] = {}
    for r in reports:
        c = shown.setdefault((r.rule, r.severity), [0, 0])
        c[1 if r.waived else 0] += 1
    rows = [RuleCount(rule, sev, n, w) for (rule, sev), (n, w) in shown.items()]
    return sorted(rows, key=lambda c: (-(c.count + c.waived), c.rule, c.severity))


def _waiver_uses(waivers: List[dravik.Waiver], reports: List[ReportRow]) -> List[WaiverUse]:
    """Each waiver with the number of the waived reports it took (the first
    waiver that takes a report is the one that took it, as the check
    applies them)."""
    taken = [0] * len(waivers)
    for r in reports:
        if not r.waived:
            continue
        for i, w in enumerate(waivers):
            if w.takes(r.rule, r.path):
                taken[i] += 1
                break
    return [WaiverUse(w.origin, w.rule, w.glob, w.reason, n) for w, n in zip(waivers, taken)]


def _take_result(data: FileData, result: "dravik.CheckResult", waivers: List[dravik.Waiver]) -> None:
    """Puts a check's result into data."""
    data.status = result.status
    data.errors, data.warnings = result.errors, result.warnings
    data.notes, data.waived = result.notes, result.waived
    data.technology, data.delay_model = result.technology, result.delay_model
    data.syntax_tables = result.syntax_tables
    data.reports = [_report_row(r, data.path) for r in result.reports]
    data.rule_counts = rule_counts(data.reports)
    data.waivers = _waiver_uses(waivers, data.reports)


# ---- Cells -------------------------------------------------------------------


def _pin(g: dravik.Group, within: Optional[str]) -> PinData:
    """The row of a pin, bus or bundle group."""
    a = g.attrs.snapshot()
    cap = a.get("capacitance")
    if cap is None and ("rise_capacitance" in a or "fall_capacitance" in a):
        cap = f"rise {_text(a.get('rise_capacitance'))}, fall {_text(a.get('fall_capacitance'))}"
    return PinData(
        name=",".join(g.names),
        kind=g.type,
        within=within,
        direction=_text(a.get("direction")),
        capacitance=_text(cap),
        function=_text(a.get("function")),
        max_capacitance=_text(a.get("max_capacitance")),
        line=g.line,
    )


def _arc(g: dravik.Group, pin: str, cell_path: str) -> ArcData:
    """The row of a timing group in pin."""
    a = g.attrs.snapshot()
    tables = tuple(c.type for c in g.groups() if "values" in c.attrs or c.type.startswith("output_current"))
    return ArcData(
        path=_relative(g.path, cell_path),
        pin=pin,
        related_pin=_text(a.get("related_pin")),
        timing_type=_text(a.get("timing_type")),
        timing_sense=_text(a.get("timing_sense")),
        when=_text(a.get("when")),
        tables=tables,
        line=g.line,
    )


def _relative(path: str, cell_path: str) -> str:
    """path below the cell's own ("pin(Y)/timing[related_pin=A]")."""
    return path[len(cell_path) + 1:] if path.startswith(cell_path + "/") else path


def _pins_and_arcs(cell: dravik.Group) -> Tuple[List[PinData], List[ArcData], Dict[dravik.Group, ArcData]]:
    """The pins (buses and bundles with the pins inside them) and the timing
    arcs of a cell, in file order, and each timing group's arc."""
    pins: List[PinData] = []
    arcs: List[ArcData] = []
    arc_of: Dict[dravik.Group, ArcData] = {}
    cell_path = cell.path

    def timings(g: dravik.Group, name: str) -> None:
        for t in g.timings:
            arc = _arc(t, name, cell_path)
            arcs.append(arc)
            arc_of[t] = arc

    for g in cell.groups():
        if g.type not in _PIN_TYPES:
            continue
        pins.append(_pin(g, None))
        timings(g, ",".join(g.names))
        if g.type != "pin":
            for p in g.pins:
                pins.append(_pin(p, ",".join(g.names)))
                timings(p, ",".join(p.names))
    return pins, arcs, arc_of


def _table(t: "dravik.Table", cell_path: str, arc_of: Dict[dravik.Group, ArcData],
           occurrences: Dict[Tuple, int]) -> TableData:
    """The TableData of a package Table of the cell at cell_path."""
    group = t.group
    parent = group.parent
    current = parent is not None and parent.type.startswith("output_current")
    owner = parent.parent if current and parent is not None else parent
    arc = arc_of.get(owner) if owner is not None else None
    axes = tuple(Axis(a.variable, np.asarray(a.values)) for a in t.axes)
    base: Tuple = (t.pin, owner.type if owner is not None else None, t.related_pin,
                   t.timing_type, arc.timing_sense if arc else None, t.when,
                   parent.type if current else None, t.type)
    if current and t.valid:
        base += tuple(tuple(np.round(a.values, 12)) for a in axes[:-1])
    n = occurrences.get(base, 0)
    occurrences[base] = n + 1
    return TableData(
        path=t.path,
        type=t.type,
        template=t.template,
        file=t.file,
        line=t.line,
        owner=_relative(owner.path, cell_path) if owner is not None else "",
        axes=axes,
        values=np.asarray(t.values),
        valid=t.valid,
        problem=t.problem,
        value_kind=_units.value_kind(t.type, current),
        current_group=_relative(parent.path, cell_path) if current and parent is not None else None,
        key=base + (n,),
    )


def _cell_data(cell: dravik.Group, why: str,
               tables: List["dravik.Table"]) -> CellData:
    """A cell in detail: its pins, arcs and tables (those of tables that
    are the cell's)."""
    a = cell.attrs.snapshot()
    pins, arcs, arc_of = _pins_and_arcs(cell)
    cell_path = cell.path
    occurrences: Dict[Tuple, int] = {}
    data = CellData(",".join(cell.names), _text(a.get("area")), cell.file, cell.line, why,
                    pins, arcs)
    data.tables = [_table(t, cell_path, arc_of, occurrences) for t in tables]
    return data


def _summary(cell: dravik.Group, reports: int, detailed: bool) -> CellSummary:
    """A cell's summary row: pins are the pin, bus and bundle groups in it,
    arcs the timing groups below them (as `dravik stats --cells` counts)."""
    pins = arcs = 0
    for g in cell.groups():
        if g.type not in _PIN_TYPES:
            continue
        pins += 1
        arcs += len(g.timings)
        if g.type != "pin":
            arcs += sum(len(p.timings) for p in g.pins)
    return CellSummary(",".join(cell.names), _text(cell.attrs.get("area")), pins, arcs,
                       reports, detailed)


def choose_cells(names: List[str], patterns: Sequence[str], reports: List[ReportRow],
                 limits: Limits) -> Tuple[List[Tuple[str, str]], str]:
    """The cells to show in detail, as (name, why) in file order, and a
    sentence saying how they were chosen. With patterns: every cell whose
    name matches one. Without: the cells with errors or warnings (not
    waived) first, then the first cells of the file, up to limits.cells."""
    if patterns:
        chosen = [(n, "pattern") for n in names if any(glob_match(p, n) for p in patterns)]
        said = "the cells matching " + ", ".join(patterns)
        return chosen, said
    present = set(names)
    with_reports: List[str] = []
    for r in reports:
        if r.cell in present and not r.waived and r.severity in ("error", "warning") \
                and r.cell not in with_reports:
            with_reports.append(r.cell)
    picked = with_reports[: limits.cells]
    for n in names:
        if len(picked) >= limits.cells:
            break
        if n not in picked:
            picked.append(n)
    why = {n: ("reports" if n in with_reports else "first cells") for n in picked}
    order = {n: i for i, n in enumerate(names)}
    chosen = sorted(((n, why[n]) for n in picked), key=lambda c: order[c[0]])
    said = (f"no cell pattern was given: the cells with errors or warnings first, "
            f"then the first cells of the file, {limits.cells} at most "
            f"(choose others with --cell PATTERN)")
    return chosen, said


def _cell_tables(lib: dravik.Library, names: List[str], patterns: Sequence[str]
                 ) -> Dict[str, List["dravik.Table"]]:
    """The tables of the named cells, by cell, in file order: through the
    patterns when they chose the cells (one walk each), else one walk per
    name."""
    found: Dict[str, List["dravik.Table"]] = {n: [] for n in names}
    done = set()  # cells whose tables one walk gave already
    for p in (patterns or names):
        walked = set()
        for t in lib.tables(cell=p):
            if t.cell in found and t.cell not in done:
                walked.add(t.cell)
                found[t.cell].append(t)
        done |= walked
    return found


# ---- One file ------------------------------------------------------------------


class CheckOptions:
    """The options of the check, as `dravik check` takes them: the built-in
    syntax tables alone, accept files, --waive options and waiver files."""

    def __init__(self, syntax_tables_only: bool = False, accept: Sequence[str] = (),
                 waive: Sequence[str] = (), waivers: Sequence[str] = ()) -> None:
        self.syntax_tables_only = syntax_tables_only
        self.accept = list(accept)
        self.waive = list(waive)
        self.waivers = list(waivers)

    def kwargs(self) -> Dict[str, object]:
        """The keyword arguments of Library.check and dravik.check."""
        return {"syntax_tables_only": self.syntax_tables_only, "accept": self.accept or None,
                "waive": self.waive or None, "waivers": self.waivers or None}


def _file_size(path: str) -> int:
    """The size of the file in bytes, 0 when it cannot be asked."""
    try:
        return os.stat(path).st_size
    except OSError:
        return 0


def gather_file(path: str, patterns: Sequence[str], limits: Limits,
                options: CheckOptions) -> FileData:
    """Reads and checks the file at path and gathers what its part of the
    page shows; the library is closed again. A file that cannot be read
    (missing, a syntax error) gives a FileData whose status and reports
    say why, from the package's check of the file. Raises ValueError,
    OSError or dravik.Error for bad check options (a malformed waiver, an
    accept file that cannot be read)."""
    data = FileData(path=path, size=_file_size(path))
    waivers = waivers_of(options.waive, options.waivers)
    start = time.perf_counter()
    try:
        lib = dravik.read(path)
    except (dravik.ParseError, dravik.FileError) as e:
        data.read_seconds = time.perf_counter() - start
        data.error = str(e)
        start = time.perf_counter()
        result = dravik.check(path, **options.kwargs())
        data.check_seconds = time.perf_counter() - start
        _take_result(data, result, waivers)
        return data
    data.read_seconds = time.perf_counter() - start
    with lib:
        start = time.perf_counter()
        result = lib.check(**options.kwargs())
        data.check_seconds = time.perf_counter() - start
        _take_result(data, result, waivers)
        data.library = lib.name
        data.units = _units.library_units(lib.attrs.snapshot())
        _gather_cells(lib, data, patterns, limits)
    return data


def _gather_cells(lib: dravik.Library, data: FileData, patterns: Sequence[str],
                  limits: Limits) -> None:
    """The chosen cells in detail and every cell's summary row, into data."""
    cells = [c for c in lib.cells if c.names]
    by_name: Dict[str, dravik.Group] = {}
    for c in cells:
        by_name.setdefault(c.names[0], c)
    names = list(by_name)
    chosen, data.selection = choose_cells(names, patterns, data.reports, limits)
    data.left_out_cells = max(0, len(chosen) - limits.detail_cells)
    chosen = chosen[: limits.detail_cells]
    tables = _cell_tables(lib, [n for n, _ in chosen], patterns)
    data.cells = [_cell_data(by_name[n], why, tables[n]) for n, why in chosen]
    detailed = {n for n, _ in chosen}
    reports: Dict[str, int] = {}
    for r in data.reports:
        if r.cell is not None and not r.waived:
            reports[r.cell] = reports.get(r.cell, 0) + 1
    data.cell_count = len(cells)
    data.summary = [_summary(c, reports.get(n, 0), n in detailed)
                    for n, c in list(by_name.items())[: limits.summary_rows]]


def gather_other(path: str, names: Iterable[str]) -> Tuple[Dict[str, CellData], Optional[str]]:
    """The named cells of the library at path (those it has), with their
    tables, for a comparison; and the reason when it cannot be read (the
    dict is then empty)."""
    try:
        lib = dravik.read(path)
    except (dravik.ParseError, dravik.FileError) as e:
        return {}, str(e)
    with lib:
        by_name: Dict[str, dravik.Group] = {}
        for c in lib.cells:
            if c.names:
                by_name.setdefault(c.names[0], c)
        present = [n for n in dict.fromkeys(names) if n in by_name]
        tables = _cell_tables(lib, present, ())
        return {n: _cell_data(by_name[n], "against", tables[n]) for n in present}, None

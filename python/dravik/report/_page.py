"""The report page: one HTML5 document with its style and script inline,
built from the gathered records (see _model).  Every text goes through
_html, which escapes it; the plots are drawn here, in page order, until
the plot limit is reached.
"""

from __future__ import annotations

import datetime
import os
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional, Sequence, Tuple

import numpy as np

from . import _plots
from ._assets import SCRIPT, STYLE
from ._compare import Against, Comparison
from ._html import Markup, el, join
from ._model import CellData, FileData, Limits, ReportRow, TableData
from ._units import Units

_SEVERITY_RANK = {"error": "0", "warning": "1", "note": "2"}


@dataclass
class Budget:
    """The plot limit of a page: the SVG bytes drawn so far and the
    figures left out once the limit was reached."""

    limit: int
    used: int = 0
    drawn: int = 0
    left_out: int = 0
    _next: int = 0

    def draw(self, make: Callable[[str], Markup]) -> Optional[Markup]:
        """The figure make(prefix) draws, or None (counted as left out) when
        the limit is reached or the figure would pass it; prefix is the
        figure's own id prefix."""
        if self.used >= self.limit:
            self.left_out += 1
            return None
        self._next += 1
        svg = make(f"f{self._next}")
        size = len(svg.encode("utf-8"))
        if self.used + size > self.limit:
            self.left_out += 1
            self.used = self.limit  # nothing after it either, so the page keeps its order
            return None
        self.used += size
        self.drawn += 1
        return svg


@dataclass
class Page:
    """What the page is made of besides the records: the title, the check's
    options as said, the limits and the plot budget."""

    files: List[FileData]
    limits: Limits
    against: Dict[int, Against] = field(default_factory=dict)  # by index in files
    options: Sequence[str] = ()
    budget: Budget = field(init=False)

    def __post_init__(self) -> None:
        self.budget = Budget(self.limits.plot_bytes)


def _mb(n: int) -> str:
    """A size in MB (10^6 bytes) as a short text."""
    return f"{n / 1e6:.2f} MB" if n < 10**8 else f"{n / 1e6:.0f} MB"


def _seconds(s: float) -> str:
    """A duration as a short text."""
    return f"{s:.3f} s" if s < 10 else f"{s:.1f} s"


def _num(v: float) -> str:
    """A table number as the page shows it (as many digits as it has, up to
    the double's)."""
    return "nan" if v != v else f"{v:.10g}"


def _td(content, cls: Optional[str] = None, sort: Optional[str] = None) -> Markup:
    """A table cell."""
    return el("td", {"class": cls, "data-sort": sort}, content)


def _table(headers: Sequence[Tuple[str, Optional[str]]], rows: Sequence[Markup],
           attrs: Optional[dict] = None) -> Markup:
    """A table of headers (text, class) and rows (each a <tr> made already)."""
    head = el("thead", None, el("tr", None, [el("th", {"class": c}, h) for h, c in headers]))
    return el("table", attrs, head, el("tbody", None, rows))


# ---- Files --------------------------------------------------------------------


def _status(data: FileData) -> Markup:
    """The check's status as a coloured word."""
    words = {"passed": "passed", "failed": "failed", "syntax_error": "syntax error",
             "unreadable": "not read"}
    return el("span", {"class": f"status-{data.status}"}, words.get(data.status, data.status))


def _overview(page: Page) -> Markup:
    """The table of the files with their outcome, sizes and times."""
    rows = []
    for i, f in enumerate(page.files):
        rows.append(el("tr", None,
                       _td(el("a", {"href": f"#file-{i}"}, f.path), "path"),
                       _td(f.library or ""),
                       _td(_status(f)),
                       *(_td(str(n), "num") for n in (f.errors, f.warnings, f.notes, f.waived)),
                       _td(str(f.cell_count), "num"),
                       _td(_mb(f.size), "num", str(f.size)),
                       _td(_seconds(f.read_seconds), "num", f"{f.read_seconds:.6f}"),
                       _td(_seconds(f.check_seconds), "num", f"{f.check_seconds:.6f}")))
    headers = [("file", None), ("library", None), ("check", None), ("errors", "num"),
               ("warnings", "num"), ("notes", "num"), ("waived", "num"), ("cells", "num"),
               ("size", "num"), ("read", "num"), ("check time", "num")]
    return _table(headers, rows, {"class": "sortable", "id": "files-table"})


def _file_section(i: int, f: FileData) -> Markup:
    """A file's check outcome: status and counts, what the check took, the
    counts per rule, the waivers, the times."""
    facts = [
        ("check", join([_status(f), f" ({f.errors} errors, {f.warnings} warnings, "
                                    f"{f.notes} notes, {f.waived} waived)"])),
        ("library", f.library or "-"),
        ("technology", f.technology or "-"),
        ("delay model", f.delay_model or "-"),
        ("syntax tables", f.syntax_tables or "none"),
        ("size", f"{_mb(f.size)} ({f.size} bytes)"),
        ("read time", _seconds(f.read_seconds)),
        ("check time", _seconds(f.check_seconds)),
    ]
    if f.error:
        facts.insert(1, ("not read", f.error))
    dl = el("dl", {"class": "facts"}, [[el("dt", None, k), el("dd", None, v)] for k, v in facts])
    rows = [el("tr", None,
               _td(el("a", {"href": "#reports", "data-rule": c.rule}, c.rule or "(none)"), "rule"),
               _td(c.severity, f"sev-{c.severity}", _SEVERITY_RANK.get(c.severity)),
               _td(str(c.count), "num"), _td(str(c.waived), "num"))
            for c in f.rule_counts]
    counts = _table([("rule", None), ("severity", None), ("reports", "num"), ("waived", "num")],
                    rows, {"class": "sortable rule-counts", "data-file": f.path})
    parts = [el("h3", None, f.path), dl, el("h4", None, "Reports per rule"),
             counts if rows else el("p", {"class": "muted"}, "No reports.")]
    if f.waivers:
        wrows = [el("tr", None, _td(w.origin, "mono"), _td(w.rule, "mono"), _td(w.glob, "mono"),
                     _td(str(w.taken), "num"), _td(w.reason))
                 for w in f.waivers]
        parts += [el("h4", None, "Waivers"),
                  _table([("given", None), ("rule", None), ("paths", None),
                          ("reports taken", "num"), ("reason", None)], wrows,
                         {"class": "sortable waivers"})]
    return el("section", {"class": "file", "id": f"file-{i}"}, parts)


# ---- Reports ----------------------------------------------------------------


def _report_row(i: int, r: ReportRow, limits: Limits) -> Markup:
    """A row of the reports table; the row's data- attributes are what the
    filters look at."""
    text = r.text if len(r.text) <= limits.text_chars else r.text[: limits.text_chars] + " ... (cut)"
    extra = list(r.more)
    if r.values:
        values = " ".join(r.values)
        if len(values) > limits.text_chars:
            values = values[: limits.text_chars] + " ... (cut)"
        extra.append("allowed: " + values)
    if r.hint:
        extra.append(r.hint)
    if r.related is not None:
        extra.append(f"see {r.related[0] or r.file}:{r.related[1]}")
    place = f"{os.path.basename(r.file)}:{r.line}" if r.line > 0 else os.path.basename(r.file)
    attrs = {"data-severity": r.severity, "data-rule": r.rule, "data-cell": r.cell or "",
             "data-waived": "1" if r.waived else "0", "class": "waived" if r.waived else None}
    return el("tr", attrs,
              _td(place, "place", f"{i:04d}:{r.line:010d}"),
              _td(r.severity + (" (waived)" if r.waived else ""), f"sev-{r.severity}",
                  _SEVERITY_RANK.get(r.severity, "3") + ("w" if r.waived else "")),
              _td(r.rule, "rule"),
              _td(r.cell or ""),
              _td([text, el("div", {"class": "more"}, "\n".join(extra)) if extra else None], "text"),
              _td(r.path, "path"))


def _reports(page: Page) -> Tuple[Markup, int]:
    """The reports of every file as one table (up to the row limit) with
    its filters; and the number of rows left out."""
    rows, left_out = [], 0
    rules = sorted({c.rule for f in page.files for c in f.rule_counts})
    for i, f in enumerate(page.files):
        for r in f.reports:
            if len(rows) >= page.limits.report_rows:
                left_out += 1
                continue
            rows.append(_report_row(i, r, page.limits))
    severity = el("select", {"id": "f-severity"},
                  [el("option", {"value": v}, t) for v, t in
                   (("", "any"), ("error", "error"), ("warning", "warning"), ("note", "note"),
                    ("waived", "waived"))])
    rule = el("select", {"id": "f-rule"},
              [el("option", {"value": ""}, "any"), [el("option", {"value": r}, r or "(none)")
                                                   for r in rules]])
    filters = el("div", {"class": "filters", "id": "report-filters", "hidden": True},
                 el("label", None, "severity", severity),
                 el("label", None, "rule", rule),
                 el("label", None, "cell (* and ? match any)",
                    el("input", {"id": "f-cell", "type": "search", "placeholder": "INV*"})),
                 el("label", None, "text",
                    el("input", {"id": "f-text", "type": "search", "placeholder": "words"})),
                 el("span", {"id": "f-count", "class": "muted"}, ""))
    headers = [("place", None), ("severity", None), ("rule", None), ("cell", None),
               ("text", None), ("group", None)]
    body = [el("h2", {"id": "reports"}, "Reports")]
    if left_out:
        body.append(el("p", {"class": "limits"},
                       f"The table shows the first {len(rows)} reports; {left_out} more are "
                       f"left out by the limit of {page.limits.report_rows} rows "
                       f"(the counts per rule count them all)."))
    body += [filters, _table(headers, rows, {"class": "sortable", "id": "reports-table"})]
    return el("section", None, body), left_out


# ---- Cells ----------------------------------------------------------------------


def _numbers_table(t: TableData) -> Markup:
    """The numbers of a table as read: rows by the first axis, columns by
    the second; a table of more axes (or a vector) one row per entry."""
    values = t.values
    if values.ndim == 1:
        return _table([(t.axes[0].variable or "index_1", "num"), ("value", "num")],
                      [el("tr", None, _td(_num(x), "num"), _td(_num(v), "num"))
                       for x, v in zip(t.axes[0].values, values)])
    if values.ndim == 2:
        corner = f"{t.axes[0].variable or 'index_1'} \\ {t.axes[1].variable or 'index_2'}"
        head = [(corner, None)] + [(_num(v), "num") for v in t.axes[1].values]
        rows = [el("tr", None, _td(_num(x), "num"), [_td(_num(v), "num") for v in row])
                for x, row in zip(t.axes[0].values, values)]
        return _table(head, rows)
    head = [(a.variable or f"index_{k + 1}", "num") for k, a in enumerate(t.axes)] + [("value", "num")]
    rows = [el("tr", None, [_td(_num(t.axes[k].values[i]), "num") for k, i in enumerate(index)],
               _td(_num(values[index]), "num"))
            for index in np.ndindex(values.shape)]
    return _table(head, rows)


def _caption(t: TableData, units: Units) -> Markup:
    """The caption of a table: its type and template, its place, its numbers."""
    return el("figcaption", None,
              el("strong", None, t.type), f" ({t.template})" if t.template else "",
              el("span", {"class": "muted"}, f" line {t.line}"),
              el("details", None, el("summary", None, "numbers"), _numbers_table(t)))


def _unit_of(t: TableData, units: Units) -> str:
    """The unit of a table's values, with a space before it, or ""."""
    u = units.of(t.value_kind)
    return f" {u}" if u else ""


def _not_drawn(t: TableData, units: Units) -> Markup:
    """A table that is not drawn: one that does not read cleanly (its
    problem and its numbers as read) or one of a single number."""
    name = f"{t.type} ({t.template})" if t.template else t.type
    if not t.valid:
        numbers = ", ".join(_num(v) for v in t.values.reshape(-1))
        return el("div", {"class": "invalid", "data-table": t.path},
                  el("strong", None, name), f" line {t.line}: ",
                  t.problem or "does not read cleanly", el("br"),
                  el("span", {"class": "muted"}, "numbers as read: "),
                  el("code", None, numbers or "none"))
    value = _num(float(t.values.reshape(-1)[0])) if t.values.size else "no number"
    return el("div", {"class": "single", "data-table": t.path},
              el("strong", None, name), f" line {t.line}: {value}{_unit_of(t, units)}")


def _figure(budget: Budget, units: Units, tables: List[TableData], title: str) -> Optional[Markup]:
    """The figure of a table, or of the vectors of an output-current group;
    None when the plot limit leaves it out."""
    if len(tables) == 1 and tables[0].current_group is None:
        t = tables[0]
        svg = budget.draw(lambda p: _plots.table_figure(t, units, p))
        return el("figure", None, svg, _caption(t, units)) if svg is not None else None
    svg = budget.draw(lambda p: _plots.waveforms_figure(tables, units, p, title))
    if svg is None:
        return None
    listing = _table([("vector", None), ("line", "num"), ("entries", "num")],
                     [el("tr", None, _td(_plots.waveform_label(t, units)), _td(str(t.line), "num"),
                         _td(str(t.values.size), "num")) for t in tables])
    numbers = [el("details", None, el("summary", None, f"numbers of line {t.line}"),
                  _numbers_table(t)) for t in tables]
    return el("figure", None, svg,
              el("figcaption", None, el("strong", None, title.rsplit("/", 1)[-1]),
                 f" ({len(tables)} waveforms)",
                 el("details", None, el("summary", None, "vectors"), listing, numbers)))


def _groups(tables: List[TableData]) -> List[Tuple[str, List[List[TableData]]]]:
    """The tables of a cell by the group they are listed under (in order of
    first appearance), each a list of figures' tables: one table, or the
    vectors of one output-current group together."""
    owners: Dict[str, List[List[TableData]]] = {}
    current: Dict[Tuple[str, str], List[TableData]] = {}
    for t in tables:
        figures = owners.setdefault(t.owner, [])
        if t.current_group is not None:
            k = (t.owner, t.current_group)
            if k not in current:
                current[k] = []
                figures.append(current[k])
            current[k].append(t)
        else:
            figures.append([t])
    return list(owners.items())


def _cell_tables(page: Page, cell: CellData, units: Units) -> List[Markup]:
    """The tables of a cell by owner group: figures, the tables not drawn,
    and a line for those the plot limit left out."""
    out = []
    for owner, figures in _groups(cell.tables):
        drawn, shown, skipped = [], [], []
        for tables in figures:
            good = [t for t in tables if t.drawable]
            shown += [_not_drawn(t, units) for t in tables if not t.drawable]
            if not good:
                continue
            fig = _figure(page.budget, units, good, good[0].current_group or "")
            if fig is None:
                skipped += [t.type for t in good]
            else:
                drawn.append(fig)
        out.append(el("h5", None, owner or "(cell)"))
        if drawn:
            out.append(el("div", {"class": "plots"}, drawn))
        out += shown
        if skipped:
            out.append(el("div", {"class": "skipped"},
                          f"{len(skipped)} not drawn (plot limit reached): " + ", ".join(skipped)))
    return out


def _cell_section(page: Page, fi: int, ci: int, cell: CellData, units: Units) -> Markup:
    """A chosen cell: its pins, arcs and tables."""
    why = {"pattern": "matches a --cell pattern", "reports": "has errors or warnings",
           "first cells": "among the first cells"}.get(cell.why, cell.why)
    pins = _table([("pin", None), ("kind", None), ("in", None), ("direction", None),
                   ("capacitance", "num"), ("max capacitance", "num"), ("function", None),
                   ("line", "num")],
                  [el("tr", None, _td(p.name, "mono"), _td(p.kind), _td(p.within or ""),
                      _td(p.direction or ""), _td(p.capacitance or "", "num"),
                      _td(p.max_capacitance or "", "num"), _td(p.function or "", "mono"),
                      _td(str(p.line), "num"))
                   for p in cell.pins], {"class": "sortable pins"})
    arcs = _table([("pin", None), ("related pin", None), ("timing type", None),
                   ("timing sense", None), ("when", None), ("tables", None), ("line", "num")],
                  [el("tr", None, _td(a.pin or "", "mono"), _td(a.related_pin or "", "mono"),
                      _td(a.timing_type or ""), _td(a.timing_sense or ""), _td(a.when or "", "mono"),
                      _td(", ".join(a.tables)), _td(str(a.line), "num"))
                   for a in cell.arcs], {"class": "sortable arcs"})
    facts = f"line {cell.line}" + (f", area {cell.area}" if cell.area else "") + f"; shown: {why}"
    body = [el("h3", None, cell.name, " ", el("small", None, facts)),
            el("h4", None, f"Pins ({len(cell.pins)})"), pins if cell.pins else None,
            el("h4", None, f"Timing arcs ({len(cell.arcs)})"),
            arcs if cell.arcs else el("p", {"class": "muted"}, "none"),
            el("h4", None, f"Tables ({len(cell.tables)})"), _cell_tables(page, cell, units)]
    return el("section", {"class": "cell", "id": f"cell-{fi}-{ci}", "data-cell": cell.name}, body)


def _cells(page: Page) -> Markup:
    """The chosen cells of every file, then the summary of each file's cells."""
    body = [el("h2", {"id": "cells"}, "Cells")]
    for fi, f in enumerate(page.files):
        if f.library is None:
            continue
        body.append(el("p", None, el("strong", None, f.path), f": {len(f.cells)} of "
                       f"{f.cell_count} cells in detail; chosen as {f.selection}."))
        if f.left_out_cells:
            body.append(el("p", {"class": "limits"},
                           f"{f.left_out_cells} more cells match but are left out by the limit of "
                           f"{page.limits.detail_cells} cells in detail (they are in the summary)."))
        body += [_cell_section(page, fi, ci, c, f.units) for ci, c in enumerate(f.cells)]
    return el("section", None, body)


def _summary(page: Page) -> Markup:
    """Each file's cells, one row each (up to the row limit)."""
    body = [el("h2", {"id": "summary"}, "All cells")]
    for fi, f in enumerate(page.files):
        if f.library is None:
            continue
        detail = {c.name: ci for ci, c in enumerate(f.cells)}
        rows = [el("tr", None,
                   _td(el("a", {"href": f"#cell-{fi}-{detail[s.name]}"}, s.name)
                       if s.name in detail else s.name, "mono"),
                   _td(s.area or "", "num"), _td(str(s.pins), "num"), _td(str(s.arcs), "num"),
                   _td(str(s.reports), "num"), _td("yes" if s.detailed else ""))
                for s in f.summary]
        body.append(el("h3", None, f.path))
        if len(f.summary) < f.cell_count:
            body.append(el("p", {"class": "limits"},
                           f"The first {len(f.summary)} of {f.cell_count} cells; the rest are "
                           f"left out by the limit of {page.limits.summary_rows} rows."))
        body.append(_table([("cell", None), ("area", "num"), ("pins", "num"), ("arcs", "num"),
                            ("reports", "num"), ("in detail", None)], rows,
                           {"class": "sortable summary", "data-file": f.path}))
    return el("section", None, body)


# ---- Comparison ---------------------------------------------------------------------


def _comparison(page: Page, c: Comparison, names: Tuple[str, str], units: Units) -> Markup:
    """A differing pair of tables: drawn over each other (within the plot
    limit), with the largest difference told."""
    svg = page.budget.draw(lambda p: _plots.compare_figure(c.mine, c.theirs, names, units, p, c.diff))
    if c.diff is None:
        told = "the axes differ, so no entry stands against another"
    else:
        unit = _unit_of(c.mine, units)
        told = (f"largest difference {c.diff.delta:+.6g}{unit} ({_num(c.diff.mine)} against "
                f"{_num(c.diff.theirs)}) at " + ", ".join(_num(w) for w in c.diff.where))
    caption = el("figcaption", None, el("strong", None, c.cell), " ",
                 el("code", None, c.mine.path), el("br"), told)
    if svg is None:
        return el("div", {"class": "skipped", "data-table": c.mine.path},
                  el("code", None, c.mine.path), f": {told} (not drawn: plot limit reached)")
    return el("figure", None, svg, caption)


def _against(page: Page) -> Optional[Markup]:
    """The comparison section, when there is one."""
    if not page.against:
        return None
    body = [el("h2", {"id": "against"}, "Differences")]
    for fi, a in page.against.items():
        f = page.files[fi]
        names = (os.path.basename(f.path), os.path.basename(a.other))
        if names[0] == names[1]:
            names = (f.path, a.other)
        body.append(el("h3", None, f"{f.path} against {a.other}"))
        if a.error:
            body.append(el("p", {"class": "invalid"}, f"{a.other} could not be read: {a.error}"))
            continue
        body.append(el("p", None, f"{a.compared} tables of the {len(f.cells)} cells shown "
                                  f"compared; {len(a.differing)} differ (beyond a relative "
                                  f"{1e-6:g}). Solid: {names[0]}; dashed: {names[1]}."))
        body.append(el("div", {"class": "plots"},
                       [_comparison(page, c, names, f.units) for c in a.differing]))
        for title, items in (
                (f"Cells {a.other} lacks", [(n, "") for n in a.missing_cells]),
                (f"Tables only in {f.path}", a.only_mine),
                (f"Tables only in {a.other}", a.only_theirs),
                ("Tables not compared", [(c, f"{p}: {why}") for c, p, why in a.not_compared])):
            if items:
                body.append(el("details", None, el("summary", None, f"{title} ({len(items)})"),
                               el("ul", None, [el("li", None, el("strong", None, c), " ",
                                                  el("code", None, p)) for c, p in items])))
    return el("section", None, body)


# ---- The page ------------------------------------------------------------------------


def _limits(page: Page, reports_left_out: int) -> Markup:
    """What bounds the page and what it left out."""
    lim, b = page.limits, page.budget
    items = [
        f"Plots: up to {_mb(lim.plot_bytes)} of SVG; {b.drawn} drawn ({_mb(b.used)})"
        + (f", {b.left_out} left out by the limit (listed where they belong)." if b.left_out else "."),
        f"Cells in detail: {lim.cells} chosen when no --cell pattern is given, "
        f"{lim.detail_cells} at most with patterns.",
        f"Reports table: up to {lim.report_rows} rows"
        + (f"; {reports_left_out} left out." if reports_left_out else "."),
        f"Cell summary: up to {lim.summary_rows} rows per file; report texts cut at "
        f"{lim.text_chars} characters.",
    ]
    return el("div", {"class": "limits", "id": "limits"},
              el("strong", None, "Limits of this page. "),
              el("ul", None, [el("li", None, i) for i in items]))


def build(page: Page, version: str) -> str:
    """The whole page as text."""
    files = [_file_section(i, f) for i, f in enumerate(page.files)]
    cells = _cells(page)
    against = _against(page)
    reports, left_out = _reports(page)
    summary = _summary(page)
    nav = el("nav", None, [el("a", {"href": f"#{k}"}, t) for k, t in
                           (("files", "Files"), ("reports", "Reports"), ("cells", "Cells"),
                            ("against", "Differences"), ("summary", "All cells"))
                           if k != "against" or against is not None])
    made = datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z")
    options = " ".join(page.options)
    head = el("head", None, el("meta", {"charset": "utf-8"}),
              el("meta", {"name": "viewport", "content": "width=device-width, initial-scale=1"}),
              el("title", None, "dravik report: " + ", ".join(os.path.basename(f.path)
                                                               for f in page.files)),
              el("style", None, Markup(STYLE)))
    body = el("body", None,
              el("h1", None, "dravik report"),
              el("p", {"class": "muted"}, f"Made {made} by the dravik package {version}"
                 + (f"; check options: {options}" if options else "") + "."),
              el("pre", {"id": "script-errors", "hidden": True}, ""),
              nav, _limits(page, left_out),
              el("section", None, el("h2", {"id": "files"}, "Files"), _overview(page), files),
              reports, cells, against, summary,
              el("script", None, Markup(SCRIPT)))
    return "<!DOCTYPE html>\n" + el("html", {"lang": "en"}, head, body) + "\n"

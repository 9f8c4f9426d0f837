"""The plots of a report, drawn with matplotlib as SVG text to be put into
the page as it is.

A table of two axes is one curve per breakpoint of its second axis against
its first; one of one axis a single curve; one of more axes a panel per
combination of the axes after the second (a few of them, evenly chosen).
The vectors of an output-current group are one figure of current against
time, a curve per (transition, load) pair.  A comparison draws two tables
over each other and marks their largest difference.

Figures are made with matplotlib.figure.Figure, outside pyplot: no
backend is chosen, no window opened, and nothing stays registered once a
figure is drawn.  The text stays text (svg.fonttype "none") so the page
stays small and searchable; matplotlib's document wrapping (declaration,
doctype, metadata, its global style rule, namespace declarations) is taken
off so the SVG can stand inline in HTML, and each figure gets ids of its
own.
"""

from __future__ import annotations

import io
import itertools
import re
from dataclasses import dataclass
from typing import List, Optional, Sequence, Tuple

import matplotlib
import numpy as np
from matplotlib.figure import Figure

from . import _units
from ._html import Markup, esc
from ._model import TableData
from ._units import Units

_SIZE = (5.6, 3.0)  # inches; at SVG's 72 per inch a figure is 403 x 216 units
_MAX_PANELS = 4
_MAX_LEGEND = 12
_RC = {
    "svg.fonttype": "none",
    "font.size": 8,
    "axes.titlesize": 8,
    "legend.fontsize": 7,
    "lines.linewidth": 1.2,
    "lines.markersize": 3,
    "axes.grid": True,
    "grid.alpha": 0.3,
    "path.simplify": True,
    "font.family": "sans-serif",
    "font.sans-serif": ["DejaVu Sans"],
    "svg.hashsalt": "dravik",
}

_STRIP = (
    re.compile(r"<\?xml[^>]*\?>\s*"),
    re.compile(r"<!DOCTYPE[^>]*>\s*"),
    re.compile(r"<metadata>.*?</metadata>\s*", re.S),
    re.compile(r"<style[^>]*>.*?</style>\s*", re.S),
    re.compile(r'\s+xmlns(:\w+)?="[^"]*"'),
)
_ROOT = re.compile(r"<svg\b([^>]*)>")
_ID = re.compile(r'\sid="([^"]*)"')
_REFERENCE = re.compile(r'(url\(#|href="#)([^"\s)]+)')
_SIZE_ATTRS = re.compile(r'\s(width|height)="[^"]*"')


def plain(text: object) -> str:
    """text as matplotlib shows it literally: a $ would start mathematics."""
    return str(text).replace("\\", "\\\\").replace("$", r"\$")


def _own_ids(text: str, prefix: str) -> str:
    """The SVG text with the ids that something refers to renamed PREFIX-ID
    (so that several figures in a page never share one) and the others
    left out."""
    used = {name for _, name in _REFERENCE.findall(text)}
    text = _ID.sub(lambda m: f' id="{prefix}-{m.group(1)}"' if m.group(1) in used else "", text)
    return _REFERENCE.sub(lambda m: f"{m.group(1)}{prefix}-{m.group(2)}", text)


def _svg(fig: Figure, prefix: str, label: str, tables: Sequence[TableData]) -> Markup:
    """The figure as inline SVG: its ids made its own with prefix (unique
    per figure in a page), the root labelled for readers and tagged with
    the paths and lines of the tables it draws (data-tables and data-lines;
    the vectors of one group share a path)."""
    out = io.StringIO()
    fig.savefig(out, format="svg", metadata={"Date": None})
    text = out.getvalue()
    for pattern in _STRIP:
        text = pattern.sub("", text)
    text = _own_ids(text, prefix)
    attrs = _SIZE_ATTRS.sub("", _ROOT.search(text).group(1))
    tagged = (f'<svg{attrs} class="plot" role="img" aria-label="{esc(label)}" '
              f'data-tables="{esc(chr(10).join(t.path for t in tables))}" '
              f'data-lines="{" ".join(str(t.line) for t in tables)}">')
    return Markup(_ROOT.sub(lambda _: tagged, text, count=1).strip())


def _axis_label(variable: Optional[str], position: int, units: Units) -> str:
    """The label of a table axis: its variable with the unit it measures in."""
    name = variable or f"index_{position + 1}"
    return plain(_units.label(name, units.of(_units.variable_kind(variable))))


def _value_label(t: TableData, units: Units) -> str:
    """The label of a table's values: its type with its unit."""
    name = "current" if t.current_group else t.type
    return plain(_units.label(name, units.of(t.value_kind)))


def _number(v: float, unit: Optional[str] = None) -> str:
    """A breakpoint or value as a short text, with its unit."""
    text = f"{v:.4g}"
    return f"{text} {unit}" if unit else text


def panels(shape: Tuple[int, ...]) -> List[Tuple[int, ...]]:
    """The index combinations of the axes after the second that get a
    panel: all of them up to _MAX_PANELS, else that many evenly spread
    (the first and the last always among them)."""
    combos = list(itertools.product(*(range(n) for n in shape[2:])))
    if len(combos) <= _MAX_PANELS:
        return combos
    picks = np.linspace(0, len(combos) - 1, _MAX_PANELS).round().astype(int)
    return [combos[i] for i in dict.fromkeys(picks.tolist())]


def _curves(ax, t: TableData, plane: np.ndarray, units: Units, style: dict,
            prefix: str = "") -> None:
    """Draws a table's plane (axis 1 by axis 2, or one axis) on ax: a curve
    per breakpoint of the second axis."""
    x = t.axes[0].values
    if plane.ndim == 1:
        ax.plot(x, plane, marker="o", label=plain(prefix) or None, **style)
        return
    second = t.axes[1]
    unit = units.of(_units.variable_kind(second.variable))
    for j, v in enumerate(second.values):
        ax.plot(x, plane[:, j], marker="o", label=plain(prefix + _number(v, unit)), **style)


# Margins in inches: fixed, so that no layout pass is needed (a figure is
# drawn once, when it is saved).
_LEFT, _BOTTOM, _TOP, _TITLE, _LEGEND, _RIGHT = 0.62, 0.42, 0.18, 0.2, 1.55, 0.12


def _legend(fig: Figure, ax, title: Optional[str], count: int) -> bool:
    """A legend at the right of the plots for count curves, when there are
    a few to name (and a single one with a title); whether one was made."""
    if not (1 < count <= _MAX_LEGEND or (count == 1 and title)):
        return False
    width, height = fig.get_size_inches()
    fig.legend(*ax.get_legend_handles_labels(), title=plain(title) if title else None,
               title_fontsize=6.5, fontsize=6.5, frameon=False, loc="upper left",
               bbox_to_anchor=(1 - (_LEGEND - 0.05) / width, 1 - _TOP / height),
               handlelength=1.5, alignment="left")
    return True


def _layout(fig: Figure, legend: bool, titled: bool) -> None:
    """Places the plots in the figure with the fixed margins, room at the
    right for a legend and at the top for the plots' titles; tick labels
    of very small or large numbers get a common power of ten, so that they
    stay short enough for the margin."""
    for ax in fig.axes:
        ax.ticklabel_format(style="sci", scilimits=(-2, 4), useMathText=False)
    width, height = fig.get_size_inches()
    top = _TOP + (_TITLE if titled else 0)
    fig.subplots_adjust(left=_LEFT / width, right=1 - (_LEGEND if legend else _RIGHT) / width,
                        bottom=_BOTTOM / height, top=1 - top / height,
                        wspace=0.08, hspace=0.45)


def table_figure(t: TableData, units: Units, salt: str) -> Markup:
    """The SVG of a drawable table (see TableData.drawable)."""
    with matplotlib.rc_context(_RC):
        combos = panels(t.values.shape) if t.values.ndim > 2 else [()]
        fig = Figure(figsize=(_SIZE[0], _SIZE[1] * (1 if len(combos) == 1 else 1.6)))
        grid = fig.subplots(1 if len(combos) == 1 else 2, 1 if len(combos) == 1 else 2,
                            squeeze=False, sharex=True, sharey=True)
        cells = list(grid.flat)
        for ax, combo in zip(cells, combos):
            plane = t.values[(slice(None), slice(None), *combo)] if combo else t.values
            _curves(ax, t, plane, units, {})
            if combo:
                ax.set_title(", ".join(
                    plain(f"{t.axes[k + 2].variable or f'index_{k + 3}'} = "
                          f"{_number(t.axes[k + 2].values[i])}")
                    for k, i in enumerate(combo)))
        for ax in cells[len(combos):]:
            ax.set_visible(False)
        for ax in grid[-1]:
            ax.set_xlabel(_axis_label(t.axes[0].variable, 0, units))
        for row in grid:
            row[0].set_ylabel(_value_label(t, units))
        second = t.axes[1].variable if len(t.axes) > 1 else None
        legend = _legend(fig, cells[0], second or ("index_2" if len(t.axes) > 1 else None),
                         t.values.shape[1] if t.values.ndim > 1 else 1)
        _layout(fig, legend, bool(combos[0]))
        return _svg(fig, salt, f"{t.type} of {t.path}", [t])


def waveform_axis(t: TableData) -> int:
    """The axis of a vector that runs over time: the one whose variable is
    time, else the last."""
    for k, a in enumerate(t.axes):
        if a.variable == "time":
            return k
    return len(t.axes) - 1


def waveform_label(t: TableData, units: Units, names: bool = True) -> str:
    """What tells a vector apart from the others of its group: its
    breakpoints on the axes other than time, with the axes' variables
    ("input_net_transition 0.077 ns, total_output_net_capacitance 0.0004
    pf") or without (names False: "0.077 ns, 0.0004 pf")."""
    k_time = waveform_axis(t)
    parts = []
    for k, a in enumerate(t.axes):
        if k == k_time:
            continue
        unit = units.of(_units.variable_kind(a.variable))
        points = ", ".join(_number(v) for v in a.values[:3]) + ("..." if a.values.size > 3 else "")
        name = f"{a.variable or f'index_{k + 1}'} " if names else ""
        parts.append(f"{name}{points}{' ' + unit if unit else ''}")
    return ", ".join(parts)


def waveforms_figure(vectors: Sequence[TableData], units: Units, salt: str, title: str) -> Markup:
    """The SVG of the drawable vectors of one output-current group: current
    against time, a curve each."""
    with matplotlib.rc_context(_RC):
        fig = Figure(figsize=_SIZE)
        ax = fig.subplots()
        for t in vectors:
            k = waveform_axis(t)
            ax.plot(t.axes[k].values, t.values.reshape(-1), marker="o",
                    label=plain(waveform_label(t, units, names=False)))
        first = vectors[0]
        ax.set_xlabel(_axis_label("time", 0, units))
        ax.set_ylabel(_value_label(first, units))
        k = waveform_axis(first)
        legend = _legend(fig, ax, ",\n".join(a.variable or f"index_{j + 1}"
                                             for j, a in enumerate(first.axes) if j != k),
                         len(vectors))
        _layout(fig, legend, False)
        return _svg(fig, salt, f"waveforms of {title}", vectors)


@dataclass(frozen=True)
class Difference:
    """Where two tables differ most: the entry's index, both values, the
    difference (other minus this) and the breakpoints there; or, when the
    axes differ, no entry (``index`` None)."""

    index: Optional[Tuple[int, ...]]
    mine: float
    theirs: float
    delta: float
    where: Tuple[float, ...]


def largest_difference(a: TableData, b: TableData) -> Optional[Difference]:
    """The largest difference of two drawable tables with equal axes (None
    when the axes or shapes differ)."""
    if a.values.shape != b.values.shape or any(
            x.values.shape != y.values.shape or not np.array_equal(x.values, y.values)
            for x, y in zip(a.axes, b.axes)):
        return None
    diff = np.abs(b.values - a.values)
    if not np.isfinite(diff).any():
        return None
    index = np.unravel_index(int(np.nanargmax(diff)), diff.shape)
    where = tuple(float(a.axes[k].values[i]) for k, i in enumerate(index))
    mine, theirs = float(a.values[index]), float(b.values[index])
    return Difference(tuple(int(i) for i in index), mine, theirs, theirs - mine, where)


def _series(t: TableData, at: Optional[Tuple[int, ...]]) -> List[Tuple[np.ndarray, np.ndarray]]:
    """The curves of a table as (x, y) pairs: a vector's values against
    time; a table's against its first axis, one per breakpoint of the
    second, of the plane through the entry at (the first plane when at is
    None) for a table of more than two axes."""
    if t.current_group:
        return [(t.axes[waveform_axis(t)].values, t.values.reshape(-1))]
    x = t.axes[0].values
    if t.values.ndim == 1:
        return [(x, t.values)]
    rest = tuple(at[2:]) if at is not None else (0,) * (t.values.ndim - 2)
    plane = t.values[(slice(None), slice(None), *rest)]
    return [(x, plane[:, j]) for j in range(plane.shape[1])]


def compare_figure(a: TableData, b: TableData, names: Tuple[str, str], units: Units,
                   salt: str, diff: Optional[Difference]) -> Markup:
    """The SVG of two tables of the same arc drawn over each other (a solid,
    b dashed, the same colour for the same curve), the largest difference
    ringed and told. A table of more than two axes is drawn by the plane
    through its largest difference."""
    at = diff.index if diff is not None else None
    with matplotlib.rc_context(_RC):
        fig = Figure(figsize=(_SIZE[0], _SIZE[1] * 1.15))
        ax = fig.subplots()
        colours = matplotlib.rcParams["axes.prop_cycle"].by_key()["color"]
        for t, dash in ((a, "-"), (b, "--")):
            for j, (x, y) in enumerate(_series(t, at)):
                ax.plot(x, y, marker="o", linestyle=dash, color=colours[j % len(colours)])
        for name, dash in zip(names, ("-", "--")):
            ax.plot([], [], color="0.3", linestyle=dash, label=plain(name))
        if diff is not None:
            x = diff.where[waveform_axis(a)] if a.current_group else diff.where[0]
            ax.plot([x, x], [diff.mine, diff.theirs], color="crimson", linewidth=1.5)
            ax.plot([x], [diff.theirs], marker="o", markersize=9, markerfacecolor="none",
                    markeredgecolor="crimson", markeredgewidth=1.5, linestyle="none")
            unit = units.of(a.value_kind)
            rel = f" ({diff.delta / diff.mine:+.1%})" if diff.mine else ""
            ax.set_title(plain(f"largest difference {diff.delta:+.4g}{' ' + unit if unit else ''}"
                               f"{rel} at {', '.join(_number(w) for w in diff.where)}"),
                         color="crimson")
        _legend(fig, ax, None, 2)
        ax.set_xlabel(_axis_label("time" if a.current_group else a.axes[0].variable, 0, units))
        ax.set_ylabel(_value_label(a, units))
        _layout(fig, True, diff is not None)
        return _svg(fig, salt, f"{a.path}: {names[0]} against {names[1]}", [a])

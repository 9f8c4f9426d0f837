"""Units and axis names of the plots: what each template variable and each
table type measures, in the library's own units (time_unit,
capacitive_load_unit, current_unit, ...).
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Mapping, Optional, Tuple

# What a template variable measures, by the first word of this list found
# in its name (so "related_out_total_output_net_capacitance" is a
# capacitance and "input_transition_time" a time).
_VARIABLE_KINDS: Tuple[Tuple[str, str], ...] = (
    ("capacitance", "capacitance"),
    ("transition", "time"),
    ("time", "time"),
    ("voltage", "voltage"),
    ("current", "current"),
    ("temperature", "temperature"),
    ("length", "length"),
)

# What the values of a table measure, by its group type.
_VALUE_KINDS: Mapping[str, str] = {
    **{t: "time" for t in (
        "cell_rise", "cell_fall", "rise_transition", "fall_transition",
        "rise_propagation", "fall_propagation", "rise_constraint", "fall_constraint",
        "retaining_rise", "retaining_fall", "retain_rise_slew", "retain_fall_slew",
        "cell_degradation", "ocv_sigma_cell_rise", "ocv_sigma_cell_fall",
        "ocv_sigma_rise_transition", "ocv_sigma_fall_transition",
    )},
    **{t: "energy" for t in ("rise_power", "fall_power", "power")},
    **{t: "capacitance" for t in (
        "receiver_capacitance1_rise", "receiver_capacitance1_fall",
        "receiver_capacitance2_rise", "receiver_capacitance2_fall",
    )},
}


@dataclass(frozen=True)
class Units:
    """The library's units as texts for labels ("ns", "pf", "mA"); None for
    one the library does not state."""

    time: Optional[str] = None
    capacitance: Optional[str] = None
    voltage: Optional[str] = None
    current: Optional[str] = None
    power: Optional[str] = None

    def of(self, kind: Optional[str]) -> Optional[str]:
        """The unit text of a kind of quantity (None when unknown). Energy,
        for internal power tables, is voltage squared times capacitance."""
        if kind == "energy":
            if self.voltage and self.capacitance:
                return f"{self.voltage}²·{self.capacitance}"
            return None
        if kind == "temperature":
            return "°C"
        return getattr(self, kind, None) if kind in _UNIT_FIELDS else None


_UNIT_FIELDS = frozenset(("time", "capacitance", "voltage", "current", "power"))


def _unit_text(value: object) -> Optional[str]:
    """A unit attribute's value as a label: "1ns" -> "ns", "10ps" stays,
    the complex (1, pf) -> "pf", (0.5, ff) -> "0.5ff"; None for anything
    else."""
    if isinstance(value, tuple) and len(value) == 2:
        scale, unit = value
        if not isinstance(unit, str):
            return None
        value = f"{scale:g}{unit}" if isinstance(scale, (int, float)) else f"{scale}{unit}"
    if not isinstance(value, str) or not value.strip():
        return None
    text = value.strip()
    if text.startswith("1") and len(text) > 1 and not text[1].isdigit() and text[1] != ".":
        text = text[1:]
    return text


def library_units(attrs: Mapping[str, object]) -> Units:
    """The Units of a library from its attributes (a mapping such as
    Group.attrs.snapshot()); units it does not state stay None."""
    return Units(
        time=_unit_text(attrs.get("time_unit")),
        capacitance=_unit_text(attrs.get("capacitive_load_unit")),
        voltage=_unit_text(attrs.get("voltage_unit")),
        current=_unit_text(attrs.get("current_unit")),
        power=_unit_text(attrs.get("leakage_power_unit")),
    )


def variable_kind(variable: Optional[str]) -> Optional[str]:
    """What a template variable measures ("time", "capacitance", ...), None
    when its name does not say."""
    if not variable:
        return None
    for word, kind in _VARIABLE_KINDS:
        if word in variable:
            return kind
    return None


def value_kind(table_type: str, in_current_group: bool) -> Optional[str]:
    """What the values of a table of table_type measure; a vector inside an
    output-current group measures current."""
    if in_current_group:
        return "current"
    return _VALUE_KINDS.get(table_type)


def label(name: str, unit: Optional[str]) -> str:
    """An axis label: "input_net_transition (ns)", or the name alone."""
    return f"{name} ({unit})" if unit else name

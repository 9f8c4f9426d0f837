"""Walking a library: groups and their properties, attribute values of every
kind, name patterns, and lib.get against what `dravik get` prints for the
same paths on the bundled examples and a generated library."""

from __future__ import annotations

import math

import pytest

from conftest import EXAMPLES

GET_PATHS = [
    "*",
    "cell(*)/area",
    "cell(*)/pin(*)/*",
    "cell(INV*)/pin(A)/capacitance",
    "cell(*)/pin(*)/timing/*",
    "cell(*)/pin(*)/timing()/timing_type",
    "cell(*)/*/*/*",
    "cell(?????)/bus(*)/pin(*)/direction",
    "*_template(*)/index_?",
    "library(*)/revision",
    "library(demo*)/cell(*)/pin(Y)/timing/related_pin",
    "operating_conditions/*",
    "nothere(*)/area",
]


def _same_value(cli_value, value) -> bool:
    """Whether a value of `dravik get --format json` is the package's value."""
    if isinstance(value, tuple):
        return isinstance(cli_value, list) and len(cli_value) == len(value) and all(
            _same_value(c, v) for c, v in zip(cli_value, value)
        )
    if isinstance(value, float) and not math.isfinite(value):
        return cli_value is None
    return isinstance(cli_value, bool) == isinstance(value, bool) and cli_value == value


@pytest.mark.parametrize("source", ["cells.lib", "cells_broken.lib", "small.lib", "kinds", "generated"])
def test_get_matches_dravik_get(source, request, cli_json, open_libraries):
    path = request.getfixturevalue(source) if source in ("kinds", "generated") else EXAMPLES / source
    lib = open_libraries(path)
    for query in GET_PATHS:
        expected = cli_json("get", path, query)
        got = lib.get(query)
        assert [(e["group"], e["attribute"]) for e in expected] == [
            (m.path, m.name) for m in got
        ], query
        for e, m in zip(expected, got):
            assert _same_value(e["value"], m.value), (query, e, m)
            assert (e["file"], e["line"]) == (m.file, m.line), (query, e, m)


def test_attribute_values_of_every_kind(kinds, open_libraries):
    lib = open_libraries(kinds)
    assert lib.attrs.snapshot() == {
        "technology": ("cmos",),
        "delay_model": "table_lookup",
        "voltage_map": [("VDD", 0.9), ("VSS", 0.0)],
        "nom_voltage": 0.9,
        "nom_temperature": 25,
        "default_threshold_voltage_group": "a b",
        "dont_use_me": True,
        "my_expr": "0.5 + VDD * 2",
    }
    types = {name: type(v) for name, v in lib.attrs.items()}
    assert types["nom_temperature"] is int and types["nom_voltage"] is float
    assert types["dont_use_me"] is bool
    cell = lib.cells[0]
    assert cell.attrs["dont_touch"] is False
    assert dict(cell.attrs) == {"area": 3, "dont_touch": False}
    assert len(cell.attrs) == 2 and "area" in cell.attrs and "nothere" not in cell.attrs
    assert cell.attrs.get("nothere", "default") == "default"
    with pytest.raises(KeyError):
        cell.attrs["nothere"]


def test_a_repeatable_name_is_a_list_even_once(write_lib, open_libraries):
    lib = open_libraries(write_lib("library (x) {\n  voltage_map (VDD, 1.0);\n  area : 1;\n}\n"))
    assert lib.attrs["voltage_map"] == [("VDD", 1.0)]


def test_group_properties(kinds, open_libraries):
    lib = open_libraries(kinds)
    cell = lib.cells[0]
    z = cell.groups("pin", "Z")[0]
    arc = z.timings[0]
    rise = arc.groups("cell_rise")[0]
    assert (lib.type, lib.name, lib.names) == ("library", "kinds", ("kinds",))
    assert (arc.type, arc.name, arc.names) == ("timing", None, ())
    assert arc.label == "timing[related_pin=A,timing_type=combinational]"
    assert rise.path == "cell(C1)/pin(Z)/timing[related_pin=A,timing_type=combinational]/cell_rise(t2)"
    assert lib.path == "" and cell.path == "cell(C1)"
    assert rise.parent == arc and arc.parent.parent == cell
    assert cell.parent is lib and lib.parent is None
    assert (cell.file, cell.line) == (str(kinds), 19)
    assert cell.comment.strip() == "the cell" and lib.comment.strip() == "library comment"
    assert z.comment is None
    assert lib.top_groups == [lib]
    assert cell in lib.cells and hash(cell) == hash(lib.cells[0])
    assert "cell(C1)" in repr(cell) and f"{kinds}:19" in repr(cell)


@pytest.mark.parametrize(
    "type_pattern, name_pattern, found",
    [
        ("cell", None, ["C1", "C2"]),
        ("cell", "C?", ["C1", "C2"]),
        ("cell", "*2", ["C2"]),
        ("cell", "c1", []),  # names are case-sensitive
        ("*_template", None, ["t2", "p1"]),
        ("*", "t*", ["t2"]),
        (None, "C1", ["C1"]),
        ("pin", None, []),  # only the direct children
    ],
)
def test_groups_by_pattern(kinds, open_libraries, type_pattern, name_pattern, found):
    lib = open_libraries(kinds)
    assert [g.name for g in lib.groups(type_pattern, name_pattern)] == found


def test_an_unnamed_group_matches_an_empty_name_pattern(kinds, open_libraries):
    z = open_libraries(kinds).cells[0].pins[1]
    assert len(z.groups("timing", "")) == 1 and len(z.groups("timing", "*")) == 1
    assert z.groups("timing", "?") == []


def test_get_below_a_group(kinds, open_libraries):
    cell = open_libraries(kinds).cells[0]
    got = cell.get("pin(*)/direction")
    assert [(m.path, m.value) for m in got] == [("pin(A)", "input"), ("pin(Z)", "output")]
    assert got[0].group == cell.pins[0]


@pytest.mark.parametrize(
    "path, problem",
    [
        ("", "an empty step"),
        ("cell(*)//area", "an empty step"),
        ("cell(*", "a '(' without its ')'"),
        ("cell(*)x/area", "a step goes on after its ')'"),
        ("cell(*)", "the last step must name an attribute"),
    ],
)
def test_malformed_paths(kinds, open_libraries, cli, path, problem):
    lib = open_libraries(kinds)
    with pytest.raises(ValueError, match=problem.replace("(", r"\(").replace(")", r"\)")):
        lib.get(path)
    assert problem in cli("get", kinds, path).stderr  # the same words as the command

"""Tables as numpy arrays: every table, its numbers and its place against
`dravik tables --format json`, the cell and pin selections, the template's
variable names, table problems as messages, and what stays after close."""

from __future__ import annotations

import math

import numpy as np
import pytest

import dravik
from conftest import EXAMPLES, KINDS


def _numbers(cli_value):
    """A JSON number or nesting of them with null (a non-finite value) as NaN."""
    if isinstance(cli_value, list):
        return [_numbers(v) for v in cli_value]
    return math.nan if cli_value is None else cli_value


def _assert_same(expected: dict, table: dravik.Table) -> None:
    """The package's table shows what `dravik tables` printed for it."""
    place = (table.path, table.file, table.line, table.cell, table.pin, table.related_pin,
             table.timing_type, table.when, table.type, table.template)
    keys = ("path", "file", "line", "cell", "pin", "related_pin", "timing_type", "when",
            "table", "template")
    assert tuple(e if e is not None else "" for e in place) == tuple(expected[k] for k in keys)
    assert [a.values.tolist() for a in table.axes] == expected["index"]
    assert (table.valid, table.problem) == (expected["valid"], expected["problem"])
    if not expected["valid"]:  # the numbers as read, never shaped
        assert table.values.ndim == 1
        assert table.values.tolist() == _numbers(expected["values"])
        return
    if table.values.size == 0:
        assert expected["values"] in ([], None)
    else:
        np.testing.assert_array_equal(table.values, np.array(_numbers(expected["values"])))
    assert table.values.shape == tuple(len(a.values) for a in table.axes)


@pytest.mark.parametrize("source", ["cells.lib", "cells_broken.lib", "small.lib", "kinds", "generated"])
def test_tables_match_dravik_tables(source, request, cli_json, open_libraries):
    path = request.getfixturevalue(source) if source in ("kinds", "generated") else EXAMPLES / source
    expected = cli_json("tables", path)
    got = list(open_libraries(path).tables())
    assert len(got) == len(expected) > 0
    for e, t in zip(expected, got):
        _assert_same(e, t)


@pytest.mark.parametrize(
    "cell, pin",
    [("INV*", None), (None, "Y"), ("DFF*", "Q*"), ("*X1", "?"), ("nothere", None), (None, "D*")],
)
def test_selections_match_dravik_tables(cell, pin, cli_json, open_libraries, generated):
    for path in (EXAMPLES / "cells.lib", generated):
        options = [*(["--cell", cell] if cell else []), *(["--pin", pin] if pin else [])]
        expected = cli_json("tables", *options, path)
        got = list(open_libraries(path).tables(cell=cell, pin=pin))
        assert [t.path for t in got] == [e["path"] for e in expected], (path, cell, pin)


def test_axes_carry_the_template_variables(kinds, open_libraries):
    rise, fall, scalar = open_libraries(kinds).tables(cell="C1")
    assert [a.variable for a in rise.axes] == ["input_net_transition", "total_output_net_capacitance"]
    assert rise.template == "t2" and rise.type == "cell_rise"
    assert fall.axes[0].values.tolist() == [0.5, 0.7]  # stated by the table itself
    assert fall.axes[1].values is rise.axes[1].values  # equal axes are one shared array
    np.testing.assert_array_equal(rise.values, [[1, 2, 3], [4, 5, 6]])
    assert (scalar.template, scalar.values.tolist(), [a.variable for a in scalar.axes]) == (
        "scalar", [0.25], [None])


def test_variables_come_from_the_template_the_table_takes(write_lib, open_libraries):
    # a delay template and a power template of one name: each table type
    # takes its own kind of template
    path = write_lib("library (x) {\n"
                     "  power_lut_template (t) { variable_1 : input_transition_time; "
                     "index_1 (\"1, 2\"); }\n"
                     "  lu_table_template (t) { variable_1 : input_net_transition; "
                     "index_1 (\"3, 4\"); }\n"
                     "  cell (A) {\n    pin (Z) {\n"
                     "      internal_power () { rise_power (t) { values (\"5, 6\"); } }\n"
                     "      timing () { cell_rise (t) { values (\"7, 8\"); } }\n"
                     "    }\n  }\n}\n")
    power, delay = open_libraries(path).tables()
    assert [(a.variable, a.values.tolist()) for a in power.axes] == [("input_transition_time", [1, 2])]
    assert [(a.variable, a.values.tolist()) for a in delay.axes] == [("input_net_transition", [3, 4])]
    assert power.template == delay.template == "t"
    assert (power.template_group.type, delay.template_group.type) == (
        "power_lut_template", "lu_table_template")


def test_a_table_inside_a_table(kinds, open_libraries):
    outer, inner = open_libraries(kinds).tables(cell="C2")
    assert (outer.type, inner.type) == ("internal_power", "rise_power")
    assert inner.group.parent == outer.group
    assert outer.values.tolist() == [1, 2] and inner.values.tolist() == [3, 4]
    assert [a.variable for a in inner.axes] == ["input_transition_time"]


def test_values_are_writable_copies_and_axes_read_only(kinds, open_libraries):
    rise = next(open_libraries(kinds).tables())
    rise.values[0, 0] = 99.0  # a copy: the library is not changed
    assert next(open_libraries(kinds).tables()).values[0, 0] == 1.0
    with pytest.raises(ValueError):
        rise.axes[0].values[0] = 1.0


def test_table_problems_become_placed_messages(open_libraries):
    lib = open_libraries(EXAMPLES / "cells_broken.lib")
    read_messages = len(lib.messages)
    tables = list(lib.tables())
    problems = lib.messages[read_messages:]
    assert problems, "the broken example has tables with problems"
    lines = {t.line for t in tables}
    for m in problems:
        assert m.file == str(EXAMPLES / "cells_broken.lib") and m.line in lines, m
    assert any("delay_5x5" in m.text for m in problems)


# One table per problem the library tells apart: (table line, problem kind,
# axis, row, the numbers as read).
PROBLEMS = [
    ('cell_rise (t2) { values ("1, 2, 3", "4, 5"); }', "row_length", 0, 2, [1, 2, 3, 4, 5]),
    ('cell_fall (t2) { values ("1, 2, 3", "4, 5, 6", "7, 8, 9"); }', "count", 0, 0,
     [1, 2, 3, 4, 5, 6, 7, 8, 9]),
    ('rise_transition (t2) { values ("1, 2, x", "4, 5, 6"); }', "not_a_number", 0, 1,
     [1, 2, 4, 5, 6]),
    ('fall_transition (t2) { index_1 ("a, b"); values ("1, 2, 3", "4, 5, 6"); }', "bad_axis", 1, 0,
     []),
    ('rise_constraint (nothere) { values ("1, 2"); }', "no_template", 0, 0, [1, 2]),
    ("fall_constraint (t2) { values (1, 2); }", "not_a_string", 0, 1, []),
]


def test_invalid_tables_keep_the_numbers_as_read(write_lib, open_libraries, cli_json):
    body = "\n".join(f"        {p[0]}" for p in PROBLEMS)
    path = write_lib(KINDS.split("  /* the cell */")[0] + "  cell (C) {\n    pin (Z) {\n"
                     "      timing () {\n        related_pin : \"A\";\n" + body + "\n      }\n"
                     "    }\n  }\n}\n")
    got = list(open_libraries(path).tables())
    assert [(t.status.kind, t.status.axis, t.status.row, t.values.tolist()) for t in got] == [
        p[1:] for p in PROBLEMS]
    assert all(t.problem == t.status.text and not t.valid for t in got)
    for e, t in zip(cli_json("tables", path), got):
        _assert_same(e, t)


def test_a_missing_template_leaves_variables_unknown(write_lib, open_libraries):
    path = write_lib("library (x) {\n  cell (A) {\n    pin (Z) {\n      timing () {\n"
                     "        cell_rise (none) { index_1 (\"1, 2\"); values (\"3, 4\"); }\n"
                     "      }\n    }\n  }\n}\n")
    lib = open_libraries(path)
    (t,) = lib.tables()
    assert t.template == "none" and [a.variable for a in t.axes] == [None]
    assert t.values.tolist() == [3.0, 4.0]
    assert any("none" in m.text and m.line == 5 for m in lib.messages)


def test_tables_outlive_the_library_but_not_their_place(kinds):
    lib = dravik.read(kinds)
    first = next(lib.tables())
    lazy = list(lib.tables())[1]
    assert first.path.endswith("cell_rise(t2)")  # read while open, kept
    lib.close()
    assert first.values.tolist() == [[1, 2, 3], [4, 5, 6]]
    assert first.path.endswith("cell_rise(t2)")
    with pytest.raises(dravik.ClosedError):
        lazy.path
    with pytest.raises(dravik.ClosedError):
        next(lib.tables())


def test_a_table_deleted_during_the_walk_is_left_out(generated, open_libraries, monkeypatch):
    from dravik import _tables

    monkeypatch.setattr(_tables, "_BATCH", 16)  # so that the walk has batches still to come
    lib = open_libraries(generated)
    every = [t.cell for t in lib.tables()]
    last = lib.cells[-1]
    name = last.name
    walk = lib.tables()
    assert next(walk).cell == every[0]
    last.delete()  # its tables come long after the first batch
    rest = [t.cell for t in walk]
    assert every.count(name) > 0 and name not in rest
    assert len(rest) == len(every) - 1 - every.count(name)


@pytest.mark.parametrize("room, batch", [(1, 4096), (7, 4096), (64, 4096), (1 << 16, 16)])
def test_batches_split_over_small_rooms_give_the_same_tables(room, batch, monkeypatch, generated):
    """Tables read through many short batch calls (each table's numbers
    placed after the numbers of the calls before), or through many batches
    that use the same buffer in turn, equal those of one call."""
    from dravik import _tables

    def numbers(tables):  # read once every table is made, so that later batches came first
        return [(t.path, t.values.tolist(), [a.values.tolist() for a in t.axes], t.valid)
                for t in tables]

    one = dravik.read(generated)
    whole = numbers(list(one.tables()))
    monkeypatch.setattr(_tables, "_ROOM", room)
    monkeypatch.setattr(_tables, "_BATCH", batch)
    other = dravik.read(generated)
    split = numbers(list(other.tables()))
    assert split == whole and len(whole) > 0

"""Edits round-tripped through write and read: attributes set and deleted,
groups added and deleted, writing a subset of the cells and the float
forms, against `dravik write` where the command does the same."""

from __future__ import annotations

import pytest

import dravik
from conftest import EXAMPLES


@pytest.mark.parametrize(
    "name, value",
    [
        ("area", 2.5),  # int to float
        ("area", 7),
        ("area", "big"),  # to a string
        ("dont_touch", True),
        ("my_count", -12),  # a new attribute
        ("my_text", "a b; c"),
        ("my_pair", ("a", 1, 2.5, True)),  # a complex attribute
        ("area", ("1",)),  # simple to complex
        ("voltage_map", [("VDD", 0.8), ("VSS", 0.0), ("VNW", 1.2)]),
    ],
)
def test_set_round_trips(kinds, tmp_path, open_libraries, name, value):
    lib = open_libraries(kinds)
    cell = lib.cells[0]
    cell.attrs[name] = value
    assert cell.attrs[name] == value
    out = tmp_path / "out.lib"
    lib.write(out)
    again = open_libraries(out).cells[0]
    assert again.attrs[name] == value
    assert type(again.attrs[name]) is type(value)
    others = {k: v for k, v in again.attrs.items() if k != name}
    assert others == {k: v for k, v in {"area": 3, "dont_touch": False}.items() if k != name}


def test_delete_attributes_round_trips(kinds, tmp_path, open_libraries):
    lib = open_libraries(kinds)
    del lib.attrs["voltage_map"]  # both of them
    del lib.cells[0].attrs["area"]
    with pytest.raises(KeyError):
        del lib.cells[0].attrs["area"]
    lib.write(tmp_path / "out.lib")
    again = open_libraries(tmp_path / "out.lib")
    assert "voltage_map" not in again.attrs
    assert dict(again.cells[0].attrs) == {"dont_touch": False}


def test_add_and_delete_groups_round_trips(kinds, tmp_path, open_libraries):
    lib = open_libraries(kinds)
    cell = lib.cells[0]
    pin = cell.add_group("pin", "Z2")
    pin.attrs["direction"] = "output"
    pin.attrs["function"] = "A"
    bundle = cell.add_group("bundle", "B", "B2")
    assert bundle.names == ("B", "B2") and pin.parent == cell
    with pytest.raises(dravik.Error) as taken:
        cell.add_group("pin", "A")  # a pin of that name is there
    assert taken.value.code_name == "KO4DR_OBJECT_NAME_IN_USE"
    lib.cells[1].delete()
    cell.pins[0].delete()
    lib.write(tmp_path / "out.lib")
    again = open_libraries(tmp_path / "out.lib")
    assert [c.name for c in again.cells] == ["C1"]
    assert [p.name for p in again.cells[0].pins] == ["Z", "Z2"]
    assert again.cells[0].pins[1].attrs.snapshot() == {"direction": "output", "function": "A"}
    assert again.cells[0].groups("bundle")[0].names == ("B", "B2")


def test_write_as_the_command_writes(cli, tmp_path, open_libraries, generated):
    for path in (EXAMPLES / "cells.lib", generated):
        lib = open_libraries(path)
        for options, kwargs in [([], {}), (["--fixed-floats"], {"exact_floats": False}),
                                (["--cell", "DFF*", "--cell", "INV*"], {"cells": ["DFF*", "INV*"]}),
                                (["--cell", "NAND*"], {"cells": "NAND*"})]:
            ours, theirs = tmp_path / "ours.lib", tmp_path / "theirs.lib"
            lib.write(ours, **kwargs)
            assert cli("write", path, "-o", theirs, *options).returncode == 0
            assert ours.read_bytes() == theirs.read_bytes(), (path, options)
        assert len(lib.cells) > 4  # writing a subset leaves the library whole


def test_exact_and_fixed_floats(kinds, tmp_path, open_libraries):
    lib = open_libraries(kinds)
    lib.cells[0].attrs["area"] = 0.1234567891
    lib.write(tmp_path / "exact.lib")
    lib.write(tmp_path / "fixed.lib", exact_floats=False)
    assert open_libraries(tmp_path / "exact.lib").cells[0].attrs["area"] == 0.1234567891
    assert open_libraries(tmp_path / "fixed.lib").cells[0].attrs["area"] == 0.123457


def test_a_cell_pattern_that_matches_nothing_writes_nothing(kinds, tmp_path, open_libraries):
    lib = open_libraries(kinds)
    with pytest.raises(dravik.Error, match="XOR"):
        lib.write(tmp_path / "out.lib", cells=["C1", "XOR*"])
    assert not (tmp_path / "out.lib").exists()
    with pytest.raises(ValueError):
        lib.write(tmp_path / "out.lib", cells=[])
    with pytest.raises(TypeError):
        lib.write(tmp_path / "out.lib", cells=[1])


@pytest.mark.parametrize("where", ["folder", "missing/out.lib"])
def test_a_file_that_cannot_be_written(kinds, tmp_path, open_libraries, where):
    (tmp_path / "folder").mkdir()
    with pytest.raises(dravik.FileError) as caught:
        open_libraries(kinds).write(tmp_path / where)
    assert caught.value.filename == str(tmp_path / where)
    assert caught.value.errno != 0

"""Misuse raises and never crashes: objects of a closed library, deleted
groups and what was in them, values and arguments of the wrong type, and
threads sharing libraries. The worst cases run in a child interpreter, so
that a crash would show as its exit status."""

from __future__ import annotations

import threading

import pytest

import dravik
from conftest import EXAMPLES

# Every way of using a group, as (label, function of the group).
USES = [
    ("type", lambda g: g.type),
    ("names", lambda g: g.names),
    ("name", lambda g: g.name),
    ("file", lambda g: g.file),
    ("line", lambda g: g.line),
    ("comment", lambda g: g.comment),
    ("parent", lambda g: g.parent),
    ("label", lambda g: g.label),
    ("path", lambda g: g.path),
    ("groups", lambda g: g.groups()),
    ("pins", lambda g: g.pins),
    ("get", lambda g: g.get("*")),
    ("attrs[]", lambda g: g.attrs["area"]),
    ("attrs in", lambda g: "area" in g.attrs),
    ("attrs iter", lambda g: list(g.attrs)),
    ("attrs len", lambda g: len(g.attrs)),
    ("attrs set", lambda g: g.attrs.__setitem__("area", 1.0)),
    ("attrs set new", lambda g: g.attrs.__setitem__("new_one", 1)),
    ("attrs del", lambda g: g.attrs.__delitem__("area")),
    ("add_group", lambda g: g.add_group("pin", "N")),
    ("delete", lambda g: g.delete()),
]


@pytest.mark.parametrize("label, use", USES, ids=[u[0] for u in USES])
def test_a_group_of_a_closed_library(kinds, label, use):
    lib = dravik.read(kinds)
    cell = lib.cells[0]
    lib.close()
    for group in (cell, lib) if label != "delete" else (cell,):  # lib.delete() is close()
        with pytest.raises(dravik.ClosedError):
            use(group)
    assert "closed" in repr(cell) and "closed" in repr(lib)


@pytest.mark.parametrize(
    "use",
    [
        lambda lib: lib.tables(),
        lambda lib: lib.check(),
        lambda lib: lib.top_groups,
        lambda lib: lib.write("never.lib"),
        lambda lib: lib.__enter__(),
    ],
)
def test_the_library_itself_once_closed(kinds, use, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    lib = dravik.read(kinds)
    lib.close()
    with pytest.raises(dravik.ClosedError):
        result = use(lib)
        next(iter(result))
    assert not (tmp_path / "never.lib").exists()


@pytest.mark.parametrize("label, use", USES, ids=[u[0] for u in USES])
def test_a_deleted_group_and_what_was_in_it(kinds, open_libraries, label, use):
    lib = open_libraries(kinds)
    cell = lib.cells[0]
    pin = cell.pins[0]
    twin = lib.cells[0]  # another object for the same group
    cell.delete()
    for group in (cell, pin, twin):
        with pytest.raises(dravik.DeletedError):
            use(group)
    assert repr(pin).endswith("(deleted)>")
    assert [c.name for c in lib.cells] == ["C2"]  # the rest is untouched


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda c: c.attrs[1], TypeError),
        (lambda c: c.attrs.__setitem__(1, 1), TypeError),
        (lambda c: c.attrs.__setitem__("area", object()), TypeError),
        (lambda c: c.attrs.__setitem__("area", None), TypeError),
        (lambda c: c.attrs.__setitem__("area", [1, 2]), TypeError),  # not a repeatable name
        (lambda c: c.attrs.__setitem__("area", ("ok", {})), TypeError),
        (lambda c: c.attrs.__setitem__("area", 2**31), OverflowError),
        (lambda c: c.attrs.__setitem__("area", "a\0b"), ValueError),
        (lambda c: c.attrs.__setitem__("", 1), dravik.Error),
        (lambda c: c.attrs.__delitem__(1), TypeError),
        (lambda c: c.groups(type=1), TypeError),
        (lambda c: c.groups(name=b"x"), TypeError),
        (lambda c: c.add_group(None), TypeError),
        (lambda c: c.add_group("pin", "N\0"), ValueError),
        (lambda c: c.add_group(""), dravik.Error),
        (lambda c: c.get(3), TypeError),
    ],
)
def test_wrong_arguments_raise_and_change_nothing(kinds, open_libraries, call, error):
    lib = open_libraries(kinds)
    cell = lib.cells[0]
    before = (cell.attrs.snapshot(), [g.label for g in cell.groups()])
    with pytest.raises(error):
        call(cell)
    assert (cell.attrs.snapshot(), [g.label for g in cell.groups()]) == before


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda lib: lib.tables(cell=3), TypeError),
        (lambda lib: lib.write(3), TypeError),
        (lambda lib: lib.write("out.lib", cells=[None]), TypeError),
        (lambda lib: lib.write("out.lib", exact_floats=True, cells=""), ValueError),
    ],
)
def test_wrong_arguments_of_the_library(kinds, open_libraries, call, error):
    with pytest.raises(error):
        call(open_libraries(kinds))


def test_misuse_never_takes_the_interpreter_down(child, kinds):
    code = f"""
import gc, dravik
lib = dravik.read({str(kinds)!r})
cell, tables = lib.cells[0], list(lib.tables())
arc = cell.pins[1].timings[0]
arc.delete()
for use in (lambda: arc.attrs["related_pin"], lambda: arc.groups(), lambda: tables[0].group.attrs["x"],
            lambda: arc.delete(), lambda: tables[0].path, lambda: arc.add_group("cell_rise", "t2")):
    try:
        use()
        raise SystemExit("a use of a deleted group did not raise")
    except dravik.DeletedError:
        pass
other = dravik.read({str(kinds)!r})
lib.close()
for use in (lambda: cell.delete(), lambda: cell.attrs.snapshot(), lambda: lib.get("*"),
            lambda: tables[1].cell, lambda: lib.write("x.lib"), lambda: lib.check(),
            lambda: tables[0].template_group):
    try:
        use()
        raise SystemExit("a use of a closed library did not raise")
    except dravik.ClosedError:
        pass
assert other.cells[0].attrs["area"] == 3
for i in range(50):  # libraries dropped without close, released on later reads
    dravik.read({str(kinds)!r}).cells[0].pins
    gc.collect()
other.close()
left_open = dravik.read({str(kinds)!r})  # and one left open at exit
print("survived")
"""
    done = child(code)
    assert done.returncode == 0 and done.stdout.strip() == "survived", done.stderr
    assert done.stderr == ""


def test_threads_share_libraries_safely(kinds, generated, open_libraries):
    shared = open_libraries(generated)
    expected = [t.values.sum() for t in shared.tables()]
    failures = []

    def work() -> None:
        try:
            for _ in range(3):
                with dravik.read(kinds) as mine:
                    mine.cells[0].attrs["area"] = 9
                    assert mine.cells[0].attrs["area"] == 9
                got = [t.values.sum() for t in shared.tables()]
                assert got == expected
        except BaseException as e:  # noqa: B036 - reported below
            failures.append(e)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_messages_from_a_callable_that_raises(kinds):
    def boom(message):
        raise RuntimeError("the caller's own fault")

    with pytest.raises(RuntimeError):
        dravik.read(EXAMPLES / "cells_broken.lib", messages=boom)

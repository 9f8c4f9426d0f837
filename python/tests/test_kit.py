"""dravik.kit() gives the records the dravik kit program prints: on a
generated kit with injected faults, with the order, a waiver and a corner
that cannot be read, and its errors."""

from __future__ import annotations

import json
import subprocess
import sys

import pytest

from conftest import EXAMPLES, ROOT
from dravik import Error, kit


@pytest.fixture(scope="module")
def faulty(tmp_path_factory):
    """A kit of three corners with a missing cell, a spike and an order violation."""
    out = tmp_path_factory.mktemp("kit")
    subprocess.run([sys.executable, str(ROOT / "bench" / "make_kit.py"), "--corners", "3",
                    "--cells", "6", "--fault", "missing-cell", "--fault", "spike",
                    "--fault", "order", "-o", str(out)], check=True)
    manifest = json.loads((out / "kit.json").read_text())
    return [out / name for name in manifest["corners"]], manifest["faults"]


def _program_records(cli, *args):
    done = cli("kit", "--format", "json", *args)
    return done.returncode, [json.loads(line) for line in done.stdout.splitlines() if line]


def test_the_records_of_the_program(cli, faulty):
    files, faults = faulty
    order = [f.name for f in files]
    result = kit(files, order=order, jobs=2)
    status, records = _program_records(cli, "--order", ",".join(order), *files)
    assert result.records == records
    assert result.status == status == 1
    assert {(r["rule"], r["file"], r["path"]) for r in result.reports} == {
        (f["rule"], str(files[0].parent / f["corner"]), f["path"]) for f in faults}
    assert [c["file"] for c in result.corners] == [str(f) for f in files]
    assert result.summary["rules"] == {f["rule"]: 1 for f in faults}
    assert result.summary["order"] == [str(f) for f in files]


def test_options_reach_the_program(cli, faulty, tmp_path):
    files, faults = faulty
    waivers = tmp_path / "waivers.txt"
    waivers.write_text("kit-table-spike *  # a known spike\n")
    missing = next(f for f in faults if f["rule"] == "kit-cell-missing")
    result = kit(files, waive=[f"kit-cell-missing:{missing['path']}"], waivers=waivers,
                 tolerance=0.5, spike=4)
    status, records = _program_records(cli, "--waive", f"kit-cell-missing:{missing['path']}",
                                       "--waivers", waivers, "--tolerance", "0.5", "--spike",
                                       "4", *files)
    assert result.records == records
    assert result.status == status == 0
    # the missing cell waived; the tripled entry no spike at a factor of 4
    # and no fall within a half, so the spike waiver is told as unused
    assert result.summary["waived"] == 1
    assert [r["rule"] for r in result.reports] == ["waiver-unused"]
    assert result.summary["tolerance"] == 0.5


def test_a_corner_that_cannot_be_read(tmp_path):
    result = kit([EXAMPLES / "cells.lib", tmp_path / "missing.lib"])
    assert result.status == 2
    assert [c["status"] for c in result.corners] == ["read", "unreadable"]
    assert result.summary["status"] == "unreadable"


def test_errors():
    with pytest.raises(ValueError):
        kit([])
    with pytest.raises(Error, match="--order names 'nothing.lib'"):
        kit([EXAMPLES / "cells.lib"], order=["nothing.lib", "cells.lib"])
    with pytest.raises(Error, match="no rule is named"):
        kit([EXAMPLES / "cells.lib"], waive="no-such-rule")

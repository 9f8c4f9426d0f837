"""The example scripts in examples/python run and tell the truth about the
bundled example library."""

from __future__ import annotations

import os
import subprocess
import sys
from collections import defaultdict

from conftest import EXAMPLES, PACKAGE, ROOT

SCRIPTS = ROOT / "examples" / "python"


def _run(script: str, *args) -> subprocess.CompletedProcess:
    env = dict(os.environ, PYTHONPATH=str(PACKAGE))
    return subprocess.run([sys.executable, str(SCRIPTS / script), *map(str, args)],
                          capture_output=True, text=True, env=env, timeout=120)


def test_slowest_arcs(cli_json):
    done = _run("slowest_arcs.py", EXAMPLES / "cells.lib")
    assert done.returncode == 0, done.stderr
    shown = {line.split()[0]: float(line.split()[1]) for line in done.stdout.splitlines()}
    expected = defaultdict(float)
    for t in cli_json("tables", EXAMPLES / "cells.lib"):
        if t["table"] in ("cell_rise", "cell_fall"):
            flat = t["values"]
            while flat and isinstance(flat[0], list):
                flat = [v for row in flat for v in row]
            flat = flat if isinstance(flat, list) else [flat]
            expected[t["cell"]] = max(expected[t["cell"]], *flat)
    assert shown == {cell: float(f"{v:.4g}") for cell, v in expected.items()}


def test_compare_corners(tmp_path):
    text = (EXAMPLES / "cells.lib").read_text()
    slow = tmp_path / "slow.lib"
    slow.write_text(text.replace("0.019, 0.036, 0.095", "0.038, 0.036, 0.095", 1))
    done = _run("compare_corners.py", EXAMPLES / "cells.lib", slow, "--top", "2")
    assert done.returncode == 0, done.stderr
    first = done.stdout.splitlines()[0]
    assert first.startswith("x1.000 .. x2.000  cell(INVX1)/pin(Y)/timing[related_pin=A]/cell_rise")
    assert done.stdout.splitlines()[1].startswith("x1.000 .. x1.000")


def test_check_kit(cli, tmp_path):
    files = [EXAMPLES / "cells.lib", EXAMPLES / "cells_broken.lib", tmp_path / "nothere.lib"]
    done = _run("check_kit.py", *files)
    assert done.returncode == 2, done.stderr  # as dravik check: a file not read
    lines = done.stdout.splitlines()
    expected = [cli("check", f).stdout.splitlines()[-1] for f in files]
    assert [line for line in lines if line in expected] == expected  # in the order given
    assert sum(": error: " in line for line in lines) == 6  # the broken five, the missing one

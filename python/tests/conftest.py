"""Shared fixtures of the package's tests: the bundled example libraries, a
small generated library, the `dravik` command to compare against, and a
way to run a snippet in a child interpreter (to show that misuse never
takes the interpreter down)."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
PACKAGE = ROOT / "python"
EXAMPLES = ROOT / "examples"
SO = Path(os.environ.get("DRAVIK_LIBRARY") or ROOT / "build" / "libdravik64.so")

sys.path.insert(0, str(PACKAGE))


def _cli() -> str:
    """The dravik program beside the library in use, else on the PATH."""
    beside = SO.parent / "dravik"
    if beside.exists():
        return str(beside)
    found = shutil.which("dravik")
    if not found:
        pytest.skip("no dravik program beside the library or on the PATH")
    return found


@pytest.fixture(scope="session")
def cli():
    """Runs the dravik program; returns (exit status, stdout, stderr)."""
    exe = _cli()

    def run(*args: str) -> subprocess.CompletedProcess:
        return subprocess.run([exe, *map(str, args)], capture_output=True, text=True)

    return run


@pytest.fixture(scope="session")
def cli_json(cli):
    """The JSON lines a dravik command prints, as a list of objects, without
    the summary record that ends them."""

    def run(*args: str) -> list:
        out = cli(*args, "--format", "json")
        assert out.returncode in (0, 1), out.stderr
        objects = [json.loads(line) for line in out.stdout.splitlines() if line]
        assert objects and objects[-1]["kind"] == "summary"
        return objects[:-1]

    return run


@pytest.fixture(scope="session")
def generated(tmp_path_factory) -> Path:
    """A generated library of 40 cells with output-current vectors."""
    out = tmp_path_factory.mktemp("generated") / "gen.lib"
    subprocess.run(
        [sys.executable, str(ROOT / "bench" / "make_library.py"), "--cells", "40", "--ccs", "4",
         "-o", str(out)],
        check=True, stdout=subprocess.DEVNULL,
    )
    return out


@pytest.fixture
def write_lib(tmp_path):
    """Writes library text to a file in the test's folder; returns its path."""

    def write(text: str, name: str = "test.lib") -> Path:
        path = tmp_path / name
        path.write_text(text)
        return path

    return write


@pytest.fixture
def child():
    """Runs Python code in a fresh interpreter with the package (or another
    copy of it) importable; returns the completed process (never raises
    for its exit status)."""

    def run(code: str, package: Path = PACKAGE, **env_changes: str) -> subprocess.CompletedProcess:
        """env_changes set variables; an empty value removes one."""
        env = dict(os.environ, PYTHONPATH=str(package))
        for name, value in env_changes.items():
            if value:
                env[name] = value
            else:
                env.pop(name, None)
        return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                              env=env, cwd=package, timeout=120)

    return run


@pytest.fixture
def open_libraries():
    """Closes at the end of a test every library it opened through the
    returned function, so that one test's libraries never reach the next."""
    import dravik

    opened = []

    def read(path, **kwargs):
        lib = dravik.read(path, **kwargs)
        opened.append(lib)
        return lib

    yield read
    for lib in opened:
        lib.close()


# A library with one of each kind of value, unnamed groups, comments,
# a scalar table, a table that states its own first axis and a table
# inside another.
KINDS = """/* library comment */
library (kinds) {
  technology (cmos);
  delay_model : table_lookup;
  voltage_map (VDD, 0.9);
  voltage_map (VSS, 0.0);
  nom_voltage : 0.9;
  nom_temperature : 25;
  default_threshold_voltage_group : "a b";
  dont_use_me : true;
  my_expr : 0.5 + VDD * 2;
  lu_table_template (t2) {
    variable_1 : input_net_transition;
    variable_2 : total_output_net_capacitance;
    index_1 ("0.1, 0.2");
    index_2 ("1, 2, 3");
  }
  /* the cell */
  cell (C1) {
    area : 3;
    dont_touch : false;
    pin (A) { direction : input; capacitance : 0.01; }
    pin (Z) {
      direction : output;
      function : "!A";
      timing () {
        related_pin : "A";
        timing_type : combinational;
        cell_rise (t2) { values ("1, 2, 3", "4, 5, 6"); }
        cell_fall (t2) { index_1 ("0.5, 0.7"); values ("1, 2, 3", "4, 5, 6"); }
        rise_transition (scalar) { values ("0.25"); }
      }
    }
  }
  power_lut_template (p1) {
    variable_1 : input_transition_time;
    index_1 ("0.1, 0.2");
  }
  cell (C2) {
    area : 4.5;
    pin (Y) {
      internal_power (p1) {
        values ("1, 2");
        rise_power (p1) { values ("3, 4"); }
      }
    }
  }
}
"""


@pytest.fixture
def kinds(write_lib) -> Path:
    """The KINDS library as a file."""
    return write_lib(KINDS, "kinds.lib")

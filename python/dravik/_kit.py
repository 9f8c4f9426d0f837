"""A kit of corner libraries checked against itself: ``kit()`` runs the
``dravik kit`` program and returns its records.

The comparison reads every corner in a worker process of its own, which is
the program's business: the package's one store per process holds a
library while it is open, and a kit is tens of corners of hundreds of
megabytes.  The program is the one beside the C library the package
loaded, else the one in the build tree of the source checkout, else the
one on the PATH.
"""

from __future__ import annotations

import json
import os
import shutil
import subprocess
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Dict, Iterable, List, Optional, Union

from ._errors import Error

PathLike = Union[str, "os.PathLike[str]"]


@dataclass
class KitResult:
    """What ``dravik kit --format json`` printed, record by record.

    ``records`` holds every record as the program gave it (dicts with a
    ``kind``); ``corners`` the corner records, ``reports`` the report
    records (the same fields as ``dravik check`` gives them: rule, file,
    line, severity, path, text, ...), ``summary`` the last record (counts,
    a count per rule, the order) and ``status`` the program's exit status:
    0 nothing counted, 1 problems counted, 2 a corner could not be read.
    """

    records: List[Dict[str, Any]] = field(default_factory=list)
    status: int = 0

    @property
    def corners(self) -> List[Dict[str, Any]]:
        return [r for r in self.records if r.get("kind") == "corner"]

    @property
    def reports(self) -> List[Dict[str, Any]]:
        return [r for r in self.records if r.get("kind") == "report"]

    @property
    def summary(self) -> Dict[str, Any]:
        return self.records[-1] if self.records else {}


def _program() -> str:
    """The dravik program: beside the loaded library, in the build tree, or
    on the PATH. Raises Error naming the places tried when there is none."""
    tried = []
    try:
        from . import _native

        beside = Path(_native.library_path()).resolve().parent / "dravik"
        if beside.is_file() and os.access(beside, os.X_OK):
            return str(beside)
        tried.append(str(beside))
    except Error:
        tried.append("beside the library (it does not load)")
    build = Path(__file__).resolve().parents[2] / "build" / "dravik"
    if build.is_file() and os.access(build, os.X_OK):
        return str(build)
    tried.append(str(build))
    found = shutil.which("dravik")
    if found:
        return found
    tried.append("the PATH")
    raise Error("cannot find the dravik program; tried " + "; ".join(tried))


def _words(value: Union[None, str, PathLike, Iterable[Any]]) -> List[str]:
    """A value that may be one word or several, as a list of strings."""
    if value is None:
        return []
    if isinstance(value, (str, os.PathLike)):
        return [os.fspath(value)]
    return [os.fspath(v) if isinstance(v, os.PathLike) else str(v) for v in value]


def kit(
    paths: Iterable[PathLike],
    order: Optional[Iterable[PathLike]] = None,
    tolerance: Optional[float] = None,
    waive: Union[None, str, Iterable[str]] = None,
    waivers: Union[None, PathLike, Iterable[PathLike]] = None,
    jobs: Optional[int] = None,
    spike: Optional[float] = None,
) -> KitResult:
    """Checks the corner libraries at paths against each other, as
    ``dravik kit`` does, and returns its records.

    order names the corners from slowest to fastest (each as given in paths
    or by its file name); tolerance is the relative tolerance of falling
    tables and of the order (the program's default 0.01); waive takes
    ``"RULE"`` or ``"RULE:GLOB"`` words and waivers waiver files, shared
    with ``dravik check``; jobs the number of worker processes; spike the
    factor beyond which an entry is a spike.

    A corner that cannot be read does not raise: its corner record says
    so and the status is 2.  Raises ValueError for no paths, and Error when
    the program cannot be found or refuses the call (its message given).
    """
    files = _words(paths)
    if not files:
        raise ValueError("kit() needs one path or more")
    args = [_program(), "kit", "--format", "json"]
    ranked = _words(order)
    if ranked:
        args += ["--order", ",".join(ranked)]
    if tolerance is not None:
        args += ["--tolerance", repr(float(tolerance))]
    if spike is not None:
        args += ["--spike", repr(float(spike))]
    if jobs is not None:
        args += ["-j", str(int(jobs))]
    for w in _words(waive):
        args += ["--waive", w]
    for w in _words(waivers):
        args += ["--waivers", w]
    done = subprocess.run(args + ["--"] + files, capture_output=True, text=True,
                          encoding="utf-8", errors="replace")
    records = [json.loads(line) for line in done.stdout.splitlines() if line.strip()]
    if not records or records[-1].get("kind") != "summary":
        raise Error(done.stderr.strip() or f"dravik kit ended with status {done.returncode}")
    return KitResult(records, done.returncode)

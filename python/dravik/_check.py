"""Checking libraries: one library in this process, one file, or a kit of
many files in worker processes.

A check gives a CheckResult that holds what `dravik check --format json`
prints for the file: every report of the read and of the check in line
order, the counts as shown, the technology, delay model and syntax tables
the check took, and the verdict.  The options are the command's: the
built-in syntax tables alone or with the entries shipped for current
kits, accept files with more entries, and waivers.  The accept entries are
process-wide in the library, so a check loads them for itself and clears
them when it is done.
"""

from __future__ import annotations

import concurrent.futures
import ctypes
import functools
import os
from dataclasses import dataclass, field
from typing import Dict, Iterable, Iterator, List, Optional, Sequence, Tuple, Union

from . import _messages, _native
from ._errors import Error
from ._messages import Report, decode
from ._native import LOCK, OID
from ._waivers import Waiver, WaiveOption, _items, is_kit_rule, waivers_of

PathLike = Union[str, "os.PathLike[str]"]


@dataclass(frozen=True)
class CheckResult:
    """What checking one library came to, as `dravik check` gives it.

    ``status`` is "passed", "failed" (a counted report that no waiver took),
    "syntax_error" or "unreadable" (the file could not be read: the reports
    say why); ``ok`` is whether it passed.  ``reports`` are the reports of
    the read and of the check (Report records), in line order per file, the
    waived ones marked; ``errors``, ``warnings`` and ``notes`` count those
    not waived by the severity they are shown with, ``waived`` the others.
    ``technology``, ``delay_model`` and ``syntax_tables`` are what the check
    took (None when it took none, and for a file not checked).
    ``unused_waivers`` are the waivers of the library's rules that took no
    report here (those of dravik kit's rules are that command's), ``reason``
    why an unreadable file was not read or not checked (the system's
    reason, or what the reader said; None otherwise).  A result holds no
    handle of the library: it can be pickled and outlives it.
    """

    file: str
    status: str
    reports: Tuple[Report, ...] = ()
    errors: int = 0
    warnings: int = 0
    notes: int = 0
    waived: int = 0
    technology: Optional[str] = None
    delay_model: Optional[str] = None
    syntax_tables: Optional[str] = None
    unused_waivers: Tuple[Waiver, ...] = field(default=())
    reason: Optional[str] = None

    @property
    def ok(self) -> bool:
        """Whether the check passed."""
        return self.status == "passed"

    def __str__(self) -> str:
        """The summary line `dravik check` prints for the file."""
        counts = (f"{_plural(self.errors, 'error')}, {_plural(self.warnings, 'warning')}, "
                  f"{_plural(self.notes, 'note')}")
        if self.waived:
            counts += f", {self.waived} waived"
        if self.status == "syntax_error":
            return f"{self.file}: not checked: the read found a syntax error ({counts})"
        if self.status == "unreadable":
            opened = all(r.rule != "file-cannot-open" for r in self.reports)
            return f"{self.file}: {'not checked' if opened else 'not read'}: {self.reason}"
        return f"{self.file}: {self.status} ({counts}; syntax tables: {self.syntax_tables or 'none'})"


def _plural(n: int, word: str) -> str:
    """"1 error", "2 errors"."""
    return f"{n} {word}{'' if n == 1 else 's'}"


@dataclass(frozen=True)
class Options:
    """The options of a check, checked: the built-in syntax tables alone or not,
    the accept files (as given), the waivers (parsed)."""

    syntax_tables_only: bool = False
    accept: Tuple[str, ...] = ()
    waivers: Tuple[Waiver, ...] = ()


def options(
    syntax_tables_only: bool = False,
    accept: Union[None, PathLike, Iterable[PathLike]] = None,
    waive: Union[None, WaiveOption, Iterable[WaiveOption]] = None,
    waivers: Union[None, PathLike, Iterable[PathLike]] = None,
) -> Options:
    """The Options of the keyword arguments of a check (see Library.check).
    Raises TypeError for arguments of the wrong type, ValueError for a
    malformed waiver, OSError when a waiver file cannot be read."""
    if not isinstance(syntax_tables_only, bool):
        raise TypeError("syntax_tables_only must be a bool, not "
                        f"{type(syntax_tables_only).__name__}")
    paths = tuple(os.fsdecode(p) for p in _items(accept, (str, os.PathLike), "accept"))
    for p in paths:
        if not p or "\0" in p:
            raise ValueError(f"accept: {p!r} is no file name")
    return Options(syntax_tables_only, paths, tuple(waivers_of(waive, waivers)))


def _load_accept(opts: Options) -> None:
    """Replaces the library's accept entries with those of opts (the
    shipped entries unless syntax_tables_only, then the accept files). The caller
    holds the lock and clears them when done. Raises Error, with the
    library's "FILE:LINE: what is wrong" or the system's reason, when an
    accept file cannot be read or holds a malformed line."""
    lib = _native.lib()
    lib.dravik_check_accept_clear()
    if not opts.syntax_tables_only:
        lib.dravik_check_accept_kits()
    for path in opts.accept:
        problem = ctypes.c_char_p()
        if not lib.dravik_check_accept_file(os.fsencode(path), ctypes.byref(problem)):
            why = decode(problem.value) or path  # valid until the next accept call
            lib.dravik_check_accept_clear()
            raise Error(f"accept: {why}", _native.INVALID_VALUE)


def validate(opts: Options) -> None:
    """Loads the accept files of opts once and clears them again, so that a
    bad one is told before any check starts. Raises Error as _load_accept."""
    with LOCK:
        try:
            _load_accept(opts)
        finally:
            _native.lib().dravik_check_accept_clear()


def _in_line_order(reports: List[Report]) -> List[Report]:
    """The reports as `dravik check` orders them: files in the order of
    their first report; within a file by line, those without a line last,
    each kept in the order made."""
    files: Dict[Optional[str], int] = {}
    for r in reports:
        files.setdefault(r.file, len(files))
    return sorted(reports, key=lambda r: (files[r.file], r.line if r.line > 0 else 1 << 62))


def result_of(file: str, status: str, reports: List[Report], opts: Options,
              facts: Tuple[Optional[str], ...] = (None, None, None),
              reason: Optional[str] = None) -> CheckResult:
    """The CheckResult of the reports of a read and a check: put in line
    order, the waivers applied, counted; a checked file ("passed") fails
    when a counted report is left that no waiver took. reason says why an
    unreadable file was not read or not checked."""
    used = [0] * len(opts.waivers)
    marked = []
    for r in _in_line_order(reports):
        for i, w in enumerate(opts.waivers):
            if r.rule and w.takes(r.rule, r.path):
                used[i] += 1
                r = r._replace(waived=True)
                break
        marked.append(r)
    counts = {"error": 0, "warning": 0, "note": 0}
    for r in marked:
        if not r.waived:
            counts[r.severity] += 1
    if status == "passed" and any(r.counted and not r.waived for r in marked):
        status = "failed"
    return CheckResult(
        file=file,
        status=status,
        reports=tuple(marked),
        errors=counts["error"],
        warnings=counts["warning"],
        notes=counts["note"],
        waived=sum(r.waived for r in marked),
        technology=facts[0],
        delay_model=facts[1],
        syntax_tables=facts[2],
        unused_waivers=tuple(w for w, n in zip(opts.waivers, used)
                             if n == 0 and not is_kit_rule(w.rule)),
        reason=reason,
    )


def run_check(tops: List[OID], file: str, read_reports: List[Report], opts: Options) -> CheckResult:
    """Checks each live group of tops (the null handle when none is left,
    on which the check reports that it got no library) with the options'
    accept entries, and gives the result of the read's reports and the
    check's. The caller holds the lock. Raises Error for a bad accept
    file; the accept entries are cleared in every case."""
    lib = _native.lib()
    live = [g for g in tops if _native.is_live(g)] or [OID()]
    collector = _messages.Collector(file)
    facts: Tuple[Optional[str], ...] = (None, None, None)
    try:
        _load_accept(opts)
        with _messages.collecting(collector):
            for g in live:
                lib.ko4drCheckDravikLibrary(g, None)
                s = lib.dravik_last_check_summary()
                facts = tuple(decode(t) or None for t in (s.technology, s.delay_model, s.tables))
    finally:
        lib.dravik_check_accept_clear()
    return result_of(file, "passed", [*read_reports, *collector.messages], opts, facts)


def check(
    path: PathLike,
    syntax_tables_only: bool = False,
    accept: Union[None, PathLike, Iterable[PathLike]] = None,
    waive: Union[None, WaiveOption, Iterable[WaiveOption]] = None,
    waivers: Union[None, PathLike, Iterable[PathLike]] = None,
) -> CheckResult:
    """Reads the library file at path, checks it (with the options of
    Library.check) and gives the CheckResult, as `dravik check FILE` does;
    nothing stays in the store.  A file that cannot be read gives the
    status "unreadable", one with a syntax error "syntax_error", their
    reports saying why; neither raises.

    Raises TypeError or ValueError for bad arguments (a malformed waiver),
    OSError when a waiver file cannot be read, Error for a bad accept file.
    """
    from ._library import read_for_check

    opts = options(syntax_tables_only, accept, waive, waivers)
    return read_for_check(path, opts)


# ---- Many files ------------------------------------------------------------


def _memory_available() -> int:
    """The memory available to new processes in bytes (MemAvailable, which
    counts the page cache that can be given back), 0 when unknown."""
    try:
        with open("/proc/meminfo", encoding="ascii") as f:
            for line in f:
                if line.startswith("MemAvailable:"):
                    return int(line.split()[1]) * 1024
    except (OSError, ValueError, IndexError):
        pass
    try:
        return os.sysconf("SC_AVPHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
    except (ValueError, OSError, AttributeError):
        return 0


def _memory_size(path: str) -> int:
    """The size a worker's memory is judged by: the file's, eight times a
    gzip-compressed one's (known by its first two bytes); 0 for a file
    that cannot be read."""
    try:
        with open(path, "rb") as f:
            compressed = f.read(2) == b"\x1f\x8b"
            return os.fstat(f.fileno()).st_size * (8 if compressed else 1)
    except OSError:
        return 0


def default_workers(paths: Sequence[str]) -> int:
    """How many worker processes check paths by default: the processors
    this process may run on, but no more than the available memory holds
    at about twice the largest file per worker (eight times a compressed
    one), nor more than there are files; at least one."""
    try:
        cores = len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        cores = os.cpu_count() or 1
    workers = min(cores, len(paths))
    largest = max((_memory_size(p) for p in paths), default=0)
    available = _memory_available()
    if largest > 0 and available > 0:
        workers = min(workers, available // (2 * largest))
    return max(1, workers)


def check_many(
    paths: Iterable[PathLike],
    executor: Optional[concurrent.futures.Executor] = None,
    **check_options: object,
) -> Iterator[CheckResult]:
    """Checks each file of paths in worker processes and yields their
    CheckResults in the order given, each as soon as it and those before
    it are done; check_options are those of check() (syntax_tables_only, accept,
    waive, waivers).

    The library keeps one store per process, so files are checked in
    processes, never threads: by default in a pool made for the call
    (default_workers: the processors, bounded by memory at about twice the
    largest file per worker, eight times a compressed one), else by
    ``executor``, any concurrent.futures.Executor whose workers can import
    dravik, such as the executor of a Dask distributed client for kits that
    outgrow one machine (the paths and accept files must then be reachable
    from every worker).  The options are checked here, before any worker
    starts; waiver files are read here and their waivers sent along.

    Raises TypeError, ValueError, OSError or Error for bad options as
    check() does, at the call; an exception in a worker (a library that
    cannot be loaded there, say) is raised when its result is due, and the
    checks not yet started are cancelled.
    """
    files = [os.fsdecode(p) for p in _items(paths, (str, os.PathLike), "paths")]
    if executor is not None and not isinstance(executor, concurrent.futures.Executor):
        raise TypeError(f"executor must be a concurrent.futures.Executor, "
                        f"not {type(executor).__name__}")
    opts = options(**check_options)  # type: ignore[arg-type]
    validate(opts)
    job = functools.partial(check, syntax_tables_only=opts.syntax_tables_only,
                            accept=list(opts.accept),
                            waive=list(opts.waivers))
    return _results(files, executor, job)


def _results(files: List[str], executor: Optional[concurrent.futures.Executor],
             job: functools.partial) -> Iterator[CheckResult]:
    """Submits job for every file to executor (a process pool of its own
    when None, shut down at the end) and yields the results in order. When
    the caller stops early or a job fails, the jobs not started are
    cancelled."""
    own = executor is None
    if own:
        executor = concurrent.futures.ProcessPoolExecutor(max_workers=default_workers(files))
    futures: List[concurrent.futures.Future] = []
    try:
        futures = [executor.submit(job, f) for f in files]
        for future in futures:
            yield future.result()
    finally:
        for future in futures:
            future.cancel()
        if own:
            executor.shutdown(wait=True)

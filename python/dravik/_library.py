"""Reading a library file into the store, and the Library object that owns
what the read added: closing, querying, table extraction and writing.
"""

from __future__ import annotations

import ctypes
import errno as errno_codes
import os
import stat
import tempfile
from ctypes import byref, c_int
from typing import Callable, Iterable, Iterator, List, Optional, Tuple, Union

from . import _check, _messages, _native, _store
from ._errors import ClosedError, Error, FileError, MissingFileError, ParseError
from ._group import Group, checked, encode, group_type, names_match, sub_groups
from ._messages import Report
from ._native import LOCK, OID
from ._query import Match, parse_path, walk
from ._tables import Table, tables

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
MessageCallback = Callable[[Report], object]


def _file_name(path: PathLike, what: str) -> bytes:
    """path as the bytes to hand to the library. Raises TypeError for
    something that is not a path and ValueError for one holding a NUL."""
    try:
        raw = os.fsencode(os.fspath(path))  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{what} must be a str or os.PathLike, not {type(path).__name__}") from None
    if b"\0" in raw:
        raise ValueError(f"{what} holds a NUL character")
    if not raw:
        raise ValueError(f"{what} is empty")
    return raw


def _check_readable(raw: bytes, shown: str) -> None:
    """Opens the file as the reader will. Raises MissingFileError when it
    does not exist and FileError when it cannot be opened or is a directory."""
    try:
        fd = os.open(raw, os.O_RDONLY | getattr(os, "O_CLOEXEC", 0))
    except FileNotFoundError as e:
        raise MissingFileError(
            f"cannot open {shown}: {e.strerror}", _native.INVALID_NAME, e.errno, shown
        ) from None
    except OSError as e:
        raise FileError(
            f"cannot open {shown}: {e.strerror}", _native.INVALID_NAME, e.errno or 0, shown
        ) from None
    try:
        is_dir = stat.S_ISDIR(os.fstat(fd).st_mode)
    finally:
        os.close(fd)
    if is_dir:
        reason = os.strerror(errno_codes.EISDIR)
        raise FileError(f"cannot open {shown}: {reason}", _native.INVALID_NAME, errno_codes.EISDIR, shown)


#: The rules of the reports that say why a read failed without a syntax error.
_READ_FAILURES = ("input-read-error", "gzip-truncated", "gzip-corrupt")


def _read_failure(code: int, shown: str, collector: _messages.Collector) -> Error:
    """The exception for a read that ended with code (or added no group),
    from the reports of the read: the syntax error's record gives a
    ParseError its file and line."""
    said = collector.messages
    if code == _native.SYNTAX_ERROR:
        syntax = collector.syntax
        file, line = (syntax.file, syntax.line) if syntax else (None, 0)
        text = syntax.text if syntax else "syntax error"
        if syntax and syntax.hint:
            text += f" ({syntax.hint})"
        where = (f"{file}:{line}: " if line > 0 else f"{file}: ") if file else f"{shown}: "
        return ParseError(f"{where}{text}", file, line, said)
    if code == _native.INVALID_NAME:
        return FileError(f"cannot open {shown}: {_failure_reason(code, collector)}", code, 0, shown)
    if code == _native.NO_ERROR:
        return Error(f"{shown} holds no library group", _native.OBJECT_NOT_FOUND)
    return Error(f"cannot read {shown}: {_failure_reason(code, collector)}", code)


def _failure_reason(code: int, collector: _messages.Collector) -> str:
    """Why a read that ended with code (neither success nor a syntax error)
    failed: the last report of the read saying so, else a reason for the
    code."""
    reasons = [m.text for m in collector.messages if m.rule in _READ_FAILURES]
    if reasons:
        return reasons[-1]
    if code == _native.INVALID_NAME:
        return "the reader could not open it"
    if code == _native.INTERNAL_SYSTEM_ERROR:
        return "out of memory"
    return f"unexpected result {_native.code_name(code)}"


def _read_into_store(raw: bytes, shown: str) -> Tuple[List[OID], int, _messages.Collector]:
    """Reads the file raw into the store, opening it when needed, and counts
    one more open library. Returns the top-level groups the read added, the
    read's error code and the collector of its reports. When the read
    fails, or is interrupted (the exception is raised again), what it added
    is deleted and the library counted closed again; a read that succeeds
    leaves that to the caller, also when it added no group. The caller
    holds the lock."""
    _store.release_abandoned()
    _store.ensure_open()
    _store.library_opened()
    name = _store.keep_name(raw)
    before = {(g.v1, g.v2) for g in _store.top_groups()}
    err = c_int()
    collector = _messages.Collector(shown)
    interrupted: Optional[BaseException] = None
    try:
        with _messages.collecting(collector):
            _native.blocking().ko4drReadDravikFile(name, byref(err))
    except BaseException as e:  # noqa: B036 - what was read goes first
        interrupted = e
    new = [g for g in _store.top_groups() if (g.v1, g.v2) not in before]
    if interrupted is not None or err.value != _native.NO_ERROR:
        _discard(new)
        if interrupted is not None:
            raise interrupted
    return new, err.value, collector


def _discard(tops: List[OID]) -> None:
    """Deletes the top-level groups of a read that no Library owns, and
    counts the library closed (which may close the store)."""
    if not _store.library_closed():
        lib = _native.lib()
        for g in tops:
            lib.ko4drObjectDelete(g, None)
        _store.note_deletion()


def read(path: PathLike, messages: Optional[MessageCallback] = None) -> Library:
    """Reads the library file at path (plain or gzip-compressed) into the
    process's store and returns it as a Library, to be closed when done
    (it is a context manager).

    What the reader says (warnings, notes, the syntax error) is kept as
    Report records in ``Library.messages`` and never printed; give
    ``messages`` a callable (``messages=print`` prints them) to be handed
    each as well, once the read is over.

    Raises MissingFileError when the file does not exist, FileError when it
    cannot be opened, ParseError (with the file and line of the syntax
    error's record) for a syntax error, Error for a damaged compressed
    file, a file without any group, or a store that cannot be made;
    nothing stays in the store then.
    """
    raw = _file_name(path, "path")
    shown = os.fsdecode(raw)
    if messages is not None and not callable(messages):
        raise TypeError(f"messages must be callable, not {type(messages).__name__}")
    _check_readable(raw, shown)
    with LOCK:
        new, code, collector = _read_into_store(raw, shown)
        if code != _native.NO_ERROR or not new:
            if code == _native.NO_ERROR:
                _discard(new)
            _deliver_to(messages, collector.messages)
            raise _read_failure(code, shown, collector)
        library = Library(new, shown, messages, collector.messages)
        try:
            library._deliver(collector.messages)
        except BaseException:
            library.close()  # the caller never gets it
            raise
        return library


def read_for_check(path: PathLike, opts: _check.Options) -> _check.CheckResult:
    """Reads the file at path and checks what it holds with opts, as
    `dravik check` does; nothing stays in the store. A file that cannot be
    opened or read, or has a syntax error, gives a result that says so.
    Raises TypeError or ValueError for a bad path, Error for a bad accept
    file."""
    raw = _file_name(path, "path")
    shown = os.fsdecode(raw)
    try:
        _check_readable(raw, shown)
    except FileError as e:
        reason = os.strerror(e.errno) if e.errno else e.message
        cannot = Report("error", f"cannot open the file: {reason}", shown, 0,
                        _native.INVALID_NAME, rule="file-cannot-open", library_severity="error",
                        counted=True)
        return _check.result_of(shown, "unreadable", [cannot], opts, reason=reason)
    with LOCK:
        new, code, collector = _read_into_store(raw, shown)
        if code == _native.SYNTAX_ERROR:
            return _check.result_of(shown, "syntax_error", collector.messages, opts)
        if code != _native.NO_ERROR:
            reason = _failure_reason(code, collector)
            return _check.result_of(shown, "unreadable", collector.messages, opts, reason=reason)
        try:
            return _check.run_check(new, shown, collector.messages, opts)
        finally:
            _discard(new)


def _deliver_to(callback: Optional[MessageCallback], said: List[Report]) -> None:
    """Hands each message to callback, when there is one."""
    if callback is not None:
        for m in said:
            callback(m)


def _patterns(cells: Union[str, Iterable[str]]) -> List[str]:
    """The cell patterns of a write. Raises TypeError for anything but a str
    or an iterable of str, ValueError for none or an empty one."""
    patterns = [cells] if isinstance(cells, str) else list(cells)
    if not patterns:
        raise ValueError("cells names no pattern (give None to write every cell)")
    for p in patterns:
        encode(p, "a cell pattern")
        if not p:
            raise ValueError("an empty cell pattern (use '*' for every cell)")
    return patterns


class Library(Group):
    """A library read from a file: the top-level group the read added (its
    ``library`` group), with everything a Group offers, and what belongs to
    the read as a whole.

    Several libraries may be open at once, also two with the same name
    (corners of one kit); each read adds its own groups to the one store
    of the process.  ``close()`` (or leaving a ``with`` block) deletes them;
    afterwards any use of the library or of its groups raises ClosedError.
    A library that is no longer referenced is released at the next read.

    ``file`` is the file as given to read(), ``messages`` the Report
    records of everything the library said about it so far (the read's,
    then those of table extractions), ``top_groups`` every top-level group
    the read added (itself first; a file normally holds one).
    """

    __slots__ = ("messages", "_source", "_tops", "_closed", "_notify", "_read_reports")

    def __init__(self, tops: List[OID], source: str, notify: Optional[MessageCallback],
                 read_reports: List[Report]) -> None:
        super().__init__(self, tops[0])
        self._source = source
        self.messages: List[Report] = []
        self._tops = tops
        self._closed = False
        self._notify = notify
        self._read_reports = list(read_reports)

    def _check_open(self) -> None:
        """Raises ClosedError once the library is closed."""
        if self._closed:
            raise ClosedError("the library was closed", _native.OID_NOT_USABLE)

    def _deliver(self, said: List[Report]) -> None:
        """Keeps messages and hands them to the callback given to read()."""
        self.messages.extend(said)
        _deliver_to(self._notify, said)

    @property
    def closed(self) -> bool:
        """Whether the library was closed."""
        return self._closed

    @property
    def top_groups(self) -> List[Group]:
        """Every top-level group the read added, in the store's order, this
        library's own group first."""
        with LOCK:
            self._check_open()
            return [self._wrap(g) for g in self._tops]

    def close(self) -> None:
        """Deletes everything the read added from the store; closing twice
        does nothing. When no library is left open the store itself is
        closed, which gives its memory back."""
        with LOCK:
            if self._closed:
                return
            self._closed = True
            if not _store.library_closed():
                lib = _native.lib()
                for g in self._tops:
                    lib.ko4drObjectDelete(g, None)  # already deleted ones are refused
                _store.note_deletion()
            _store.release_abandoned()

    def delete(self) -> None:
        """The same as close(): the library's group goes with the library."""
        self.close()

    def __enter__(self) -> Library:
        self._check_open()
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        # Nothing may call into the library from here (this can run inside
        # one of its callbacks); the groups are deleted at a safe point.
        # At interpreter exit the modules may be gone: nothing is left to do.
        try:
            if not self._closed:
                self._closed = True
                _store.abandon(self._tops)
        except Exception:
            pass

    def get(self, path: str) -> List[Match]:
        """The attributes a path selects, as Match records in walk order, with
        the syntax of `dravik get`: group steps TYPE(NAME) or TYPE below the
        library and an attribute last, with * and ? wildcards, such as
        "cell(INV*)/pin(A)/capacitance" or "nom_voltage"; a first step
        library(NAME) selects the library itself. Raises ValueError for a
        malformed path."""
        steps = parse_path(path)
        with LOCK:
            self._check_open()
            out: List[Match] = []
            explicit = len(steps) > 1 and steps[0].type == "library"
            for top in self._tops:
                if not explicit:
                    walk(self, top, steps, 0, "", out)
                elif group_type(top) == "library" and (
                    steps[0].names is None or names_match(top, steps[0].names)
                ):
                    walk(self, top, steps, 1, self._wrap(top).label, out)
            return out

    def tables(self, cell: Optional[str] = None, pin: Optional[str] = None) -> Iterator[Table]:
        """Yields every table group (a group with ``values``) as a Table of
        numpy arrays, in file order. ``cell`` keeps the tables of the cells
        whose name matches the pattern (and nothing outside cells); ``pin``
        the tables below a pin, bus or bundle whose name matches. Patterns
        take * and ?. The tables are those there when the iteration starts;
        problems of a table (a missing template, a wrong count of values)
        make it invalid (Table.valid, Table.problem) and become reports
        placed at the table. A cell nested in another group (which the check
        rejects) is not told apart: its tables come with the group it lies
        in, where `dravik tables` leaves them out."""
        for pattern, what in ((cell, "cell"), (pin, "pin")):
            if pattern is not None:
                encode(pattern, what)
        self._check_open()
        return tables(self, self._tops, cell, pin)

    def check(
        self,
        syntax_tables_only: bool = False,
        accept: Union[None, PathLike, Iterable[PathLike]] = None,
        waive: Union[None, str, _check.Waiver, Iterable[Union[str, _check.Waiver]]] = None,
        waivers: Union[None, PathLike, Iterable[PathLike]] = None,
    ) -> _check.CheckResult:
        """Checks the library, as `dravik check` checks its file, and returns
        a CheckResult: ``ok``, the counts as shown, every report of the read
        and of the check in line order (Report records), the technology,
        delay model and syntax tables the check took.  The library is not
        changed, except that each define_cell_area declares its area
        attribute for cells.

        By default the check accepts, beyond the built-in syntax tables,
        what clean libraries of current kits write (the entries shipped
        with the library); ``syntax_tables_only=True`` leaves those out.
        ``accept`` names accept files with more entries (one path or
        several).  ``waive`` is a waiver "RULE" or "RULE:GLOB" (or several),
        ``waivers`` the path of a waiver file (or several) with one "RULE
        PATH-GLOB  # reason" per line: a waived report does not fail the
        check and is counted apart.

        Raises TypeError or ValueError for bad arguments (a malformed
        waiver, a rule the library does not know), OSError when a waiver
        file cannot be read, Error for an accept file that cannot be read or
        holds a malformed line (the check does not run), ClosedError once
        the library is closed.
        """
        opts = _check.options(syntax_tables_only, accept, waive, waivers)
        with LOCK:
            self._check_open()
            return _check.run_check(self._tops, self._source, self._read_reports, opts)

    def write(
        self,
        path: PathLike,
        cells: Union[None, str, Iterable[str]] = None,
        exact_floats: bool = True,
    ) -> None:
        """Writes the library to path (created or replaced).

        ``cells`` (a pattern with * and ?, or several) keeps only the cells
        whose name matches one of them; a pattern that matches no cell
        raises Error and nothing is written.  With ``exact_floats`` a
        floating value that the fixed six-decimal form would change is
        written in the shortest form that reads back the same; without it
        every value takes the fixed form.  Raises FileError when the file
        cannot be written (an incomplete file is removed).
        """
        raw = _file_name(path, "path")
        shown = os.fsdecode(raw)
        patterns = None if cells is None else _patterns(cells)
        with LOCK:
            self._check_open()
            if patterns is None:
                self._write_group(self._oid, raw, shown, exact_floats)
                return
            self._write_cells(patterns, raw, shown, exact_floats)

    def _write_cells(self, patterns: List[str], raw: bytes, shown: str, exact: bool) -> None:
        """Writes a copy of the library without the cells that match none of
        patterns; the library itself is left as it is."""
        cells = [c for c in sub_groups(self._oid) if group_type(c) == "cell"]
        for p in patterns:
            if not any(names_match(c, p) for c in cells):
                raise Error(f"no cell of {self._source} matches {p!r}; nothing written",
                            _native.OBJECT_NOT_FOUND)
        with tempfile.TemporaryDirectory(prefix="dravik-") as scratch:
            whole = os.path.join(scratch, "copy.lib")
            self._write_group(self._oid, os.fsencode(whole), whole, True)
            with read(whole) as copy:  # what the reader says of it is no news
                for c in sub_groups(copy._oid):
                    if group_type(c) == "cell" and not any(names_match(c, p) for p in patterns):
                        checked(_native.lib().ko4drObjectDelete, c)
                self._write_group(copy._oid, raw, shown, exact)

    def _write_group(self, oid: OID, raw: bytes, shown: str, exact: bool) -> None:
        """Writes the group oid (of this library or a copy of it) to the file
        raw; what the writer says goes to this library. Raises FileError."""
        lib = _native.lib()
        err = c_int()
        previous = lib.dravik_set_exact_floats(1 if exact else 0)
        try:
            ctypes.set_errno(0)
            with _messages.collecting() as collector:
                _native.blocking().ko4drWriteDravikFile(raw, oid, None, byref(err))
            reason = ctypes.get_errno()
        finally:
            lib.dravik_set_exact_floats(previous)
        self._deliver(collector.messages)
        if err.value == _native.NO_ERROR:
            return
        if err.value == _native.INTERNAL_SYSTEM_ERROR and os.path.isfile(raw):
            os.unlink(raw)  # an incomplete file is worse than none
        why = os.strerror(reason) if reason else _native.error_text(err.value)
        raise FileError(f"cannot write {shown}: {why}", err.value, reason, shown)

    def __repr__(self) -> str:
        if self._closed:
            return f"<Library {self._source} (closed)>"
        return super().__repr__()

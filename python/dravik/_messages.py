"""What the library says, gathered as Report records instead of printed.

The reader and the checker hand each report to the report sink as one
record (rule, severity, place, group path, text, continuation lines,
allowed values, a related place, a hint); the package's sink turns it into
a Report.  Two other channels remain: the message handler, which gets only
the interface's own messages (debug mode, iterators left open), and the
print sink, which gets the texts the library prints outside its records
(table extraction problems, an allocator failure).  Everything goes to the
Collector of the operation running, so nothing reaches the terminal; what
arrives while no operation collects is dropped.
"""

from __future__ import annotations

from typing import List, NamedTuple, Optional, Tuple

from . import _native


def decode(raw: Optional[bytes]) -> Optional[str]:
    """A text of the library as str (bytes that are not UTF-8 kept as
    surrogate escapes, so they encode back unchanged); None stays None."""
    return None if raw is None else raw.decode("utf-8", "surrogateescape")


class Place(NamedTuple):
    """A second place a report names: ``file`` (None when unknown) and
    ``line`` (0 when unknown)."""

    file: Optional[str]
    line: int


class Report(NamedTuple):
    """One thing the library said: a report of the reader or the checker, or
    a text the library would have printed.

    ``severity`` is the one shown, "note", "warning" or "error": an error
    the library does not count is shown as a warning, as `dravik check`
    shows it, so that "error" always means a counted problem;
    ``library_severity`` is the library's own and ``counted`` its flag (a
    counted report fails the check, or the read).  ``text`` is the first
    line without its place, ``more`` the continuation lines, ``values`` the
    allowed values of a value-list report, ``message`` the first
    message text as the library's handler would get it.  ``file`` and ``line`` place
    it (``None`` and 0 when unknown), ``path`` names the group it is about
    below the library ("cell(INV)/pin(A)", "" for the library itself or
    none), ``related`` a second place (a Place, or None), ``hint`` what else
    helps (what a syntax error expected), ``rule`` the rule's stable name
    (None for a text the library printed).  ``code`` is the library's error
    code, ``source`` "report" for a record, "handler" for the interface's
    own message, "stdout" or "stderr" for a printed text.  ``waived`` is
    True for a report a waiver of a check took.
    """

    severity: str
    text: str
    file: Optional[str] = None
    line: int = 0
    code: int = 0
    source: str = "report"
    rule: Optional[str] = None
    library_severity: str = "note"
    counted: bool = False
    path: str = ""
    message: str = ""
    more: Tuple[str, ...] = ()
    values: Tuple[str, ...] = ()
    related: Optional[Place] = None
    hint: Optional[str] = None
    waived: bool = False

    @property
    def code_name(self) -> str:
        """The C name of the code, such as "KO4DR_SEMANTIC_ERROR"."""
        return _native.code_name(self.code)

    def __str__(self) -> str:
        """The report as `dravik check` prints it: "FILE:LINE: severity: text
        [rule]", then the continuation lines, the allowed values and the
        hint, each on a line of its own, indented."""
        place = ""
        if self.file:
            place = f"{self.file}:{self.line}: " if self.line > 0 else f"{self.file}: "
        head = f"{place}{self.severity}: {self.text}"
        if self.rule:
            head += f" [{self.rule}]"
        if self.waived:
            head += " (waived)"
        lines = [head, *(f"    {m}" for m in self.more)]
        if self.values:
            lines.append("    allowed: " + " ".join(self.values))
        if self.hint:
            lines.append(f"    {self.hint}")
        return "\n".join(lines)


#: The name that earlier versions of the package gave its records.
Message = Report


def shown_severity(severity: str, counted: bool) -> str:
    """The severity a report is shown with: a warning for an error that
    does not count, else its own."""
    return "warning" if severity == "error" and not counted else severity


def _lines(text: str) -> List[str]:
    """The lines of text, each without the blanks at its ends, the empty
    ones left out."""
    return [line.strip() for line in text.split("\n") if line.strip()]


def _texts(array, count: int) -> List[str]:
    """The count texts of a C array of strings (an empty one for null)."""
    return [decode(array[i]) or "" for i in range(count)] if count > 0 and array else []


class Collector:
    """Gathers the reports of one operation.

    ``file`` is the file that records without a place of their own are
    given (the file being read or checked); ``place`` the (file, line) that
    printed texts are about (the table being extracted, say), during a read
    the file being scanned is asked of the library instead.  ``failure``
    keeps an exception raised while a report was taken in, to be raised
    once the C call is over (an exception cannot cross the C frames).
    ``syntax`` is the first counted syntax error record of a read.
    """

    def __init__(self, file: Optional[str] = None) -> None:
        self.messages: List[Report] = []
        self.file = file
        self.place: Tuple[Optional[str], int] = (None, 0)
        self.failure: Optional[BaseException] = None
        self.syntax: Optional[Report] = None
        self._partial = {1: "", 2: ""}

    def record(self, rec: _native.ReportRecord) -> None:
        """Takes in one record of the report sink. Calls nothing of the
        library (a report sink must not)."""
        first = _lines(decode(rec.text) or "")
        more = first[1:]  # a text of several lines
        for m in _texts(rec.more, rec.more_count):
            more.extend(_lines(m))
        related_file = decode(rec.related_file) or None
        severity = _native.severity_word(rec.severity)
        counted = bool(rec.counted)
        report = Report(
            severity=shown_severity(severity, counted),
            text=first[0] if first else "",
            file=decode(rec.file) or self.file,
            line=max(rec.line, 0),
            code=rec.code,
            source="report",
            rule=decode(rec.rule) or None,
            library_severity=severity,
            counted=counted,
            path=decode(rec.path) or "",
            message=decode(rec.message) or "",
            more=tuple(more),
            values=tuple(_texts(rec.values, rec.value_count)),
            related=Place(related_file, rec.related_line)
            if related_file or rec.related_line
            else None,
            hint=decode(rec.hint) or None,
        )
        if self.syntax is None and counted and rec.code == _native.SYNTAX_ERROR:
            self.syntax = report
        self.messages.append(report)

    def report(self, severity: int, code: int, raw: Optional[bytes]) -> None:
        """Takes in one message of the handler (the interface's own)."""
        self.flush()
        lines = _lines(decode(raw) or "") or [_native.error_text(code)]
        word = _native.severity_word(severity)
        self.messages.append(
            Report(word, lines[0], self._file(), self.place[1], code, "handler",
                   library_severity=word, counted=word == "error", message=lines[0],
                   more=tuple(lines[1:]))
        )

    def _file(self) -> Optional[str]:
        """The file being read, else the file of the place, else the
        operation's file."""
        scanned = decode(_native.lib().dravik_read_file_name())
        return scanned or self.place[0] or self.file

    def printed(self, stream: int, raw: Optional[bytes]) -> None:
        """Takes in a piece of text the library printed on stream 1 or 2; each
        complete line becomes one warning."""
        stream = 2 if stream == 2 else 1
        pending = self._partial[stream] + (decode(raw) or "")
        *lines, self._partial[stream] = pending.split("\n")
        for line in lines:
            self._printed_line(stream, line)

    def _printed_line(self, stream: int, line: str) -> None:
        """One complete printed line as a warning (blank lines are dropped)."""
        line = line.strip()
        if not line:
            return
        source = "stderr" if stream == 2 else "stdout"
        self.messages.append(Report("warning", line, self._file(), self.place[1], 0, source,
                                    library_severity="warning", message=line))

    def flush(self) -> None:
        """Turns printed text not yet ended by a newline into reports."""
        for stream in (1, 2):
            rest, self._partial[stream] = self._partial[stream], ""
            self._printed_line(stream, rest)


_stack: List[Collector] = []


def _hand_to_collector(method: str, *args: object) -> None:
    """Calls method of the active collector with args; an exception is kept
    for later, since it must not cross into C."""
    if _stack:
        collector = _stack[-1]
        try:
            getattr(collector, method)(*args)
        except BaseException as e:  # noqa: B036 - must not cross into C
            collector.failure = collector.failure or e


def _on_record(rec, _context: int) -> None:
    """The report sink."""
    _hand_to_collector("record", rec.contents)


def _on_report(severity: int, code: int, text: Optional[bytes], _err: int) -> None:
    """The message handler."""
    _hand_to_collector("report", severity, code, text)


def _on_print(stream: int, text: Optional[bytes], _context: int) -> None:
    """The print sink."""
    _hand_to_collector("printed", stream, text)


# The C side keeps only the function pointers: these objects must live as
# long as the process.
HANDLER = _native.MessageHandler(_on_report)
SINK = _native.PrintSink(_on_print)
REPORT_SINK = _native.ReportSink(_on_record)


class collecting:
    """Context manager: the reports the library gives while it is active go
    to collector (a new one when none is given), which it returns.  Nested
    uses collect into the innermost.  On leaving, partial lines are flushed
    and an exception raised while taking in a report is raised."""

    def __init__(self, collector: Optional[Collector] = None) -> None:
        self.collector = collector if collector is not None else Collector()

    def __enter__(self) -> Collector:
        _stack.append(self.collector)
        return self.collector

    def __exit__(self, *exc: object) -> None:
        _stack.pop()
        self.collector.flush()
        failure, self.collector.failure = self.collector.failure, None
        if failure is not None and exc[0] is None:
            raise failure

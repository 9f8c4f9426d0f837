"""What the library says, gathered as Message records instead of printed.

The library reports through its message handler (the reader's syntax
errors and other reports) and prints other texts itself (the reader's
warnings and include notices, table problems) through its print sink.  The
package installs a handler and a sink of its own; both hand what arrives to
the Collector of the operation running, so nothing reaches the terminal.
What arrives while no operation collects is dropped.

Until the library hands out report records, the place of a report is taken
from its text in two small functions below (syntax_error_place,
leading_place).
"""

from __future__ import annotations

import re
from typing import List, NamedTuple, Optional, Tuple

from . import _native


class Message(NamedTuple):
    """One thing the library said.

    ``severity`` is "note", "warning" or "error"; ``code`` the library's error
    code (0 for a text it printed); ``file`` and ``line`` the place it is
    about (``None`` and 0 when unknown); ``source`` "handler" for a report of
    the message handler, "stdout" or "stderr" for a text the library would
    have printed on that stream.
    """

    severity: str
    text: str
    file: Optional[str] = None
    line: int = 0
    code: int = 0
    source: str = "handler"

    def __str__(self) -> str:
        place = ""
        if self.file:
            place = f"{self.file}:{self.line}: " if self.line > 0 else f"{self.file}: "
        return f"{place}{self.severity}: {self.text}"


def decode(raw: Optional[bytes]) -> Optional[str]:
    """A text of the library as str (bytes that are not UTF-8 kept as
    surrogate escapes, so they encode back unchanged); None stays None."""
    return None if raw is None else raw.decode("utf-8", "surrogateescape")


_SYNTAX_RE = re.compile(r"^ERROR === (.*?) ?file: (.*), line number (\d+)\s*$")


def syntax_error_place(text: str) -> Optional[Tuple[str, str, int]]:
    """The reader's syntax error report, whose middle line reads
    "ERROR === TEXT file: F, line number N", as (TEXT, F, N); None for any
    other report."""
    for line in text.splitlines():
        m = _SYNTAX_RE.match(line)
        if m:
            return (m.group(1).strip() or "syntax error", m.group(2), int(m.group(3)))
    return None


def leading_place(text: str, file: Optional[str]) -> Tuple[str, int]:
    """A report text that starts with "FILE:LINE: " for the given file, as
    (the rest of the text, LINE); (text, 0) for any other text."""
    if file:
        prefix = file + ":"
        if text.startswith(prefix):
            digits, sep, rest = text[len(prefix):].partition(":")
            if sep and digits.isdigit():
                return rest.strip(), int(digits)
    return text, 0


class Collector:
    """Gathers the messages of one operation.

    ``place`` is the (file, line) that texts printed outside a read are
    about (the table being extracted, say); during a read the file being
    scanned is asked of the library instead.  ``failure`` keeps an exception
    raised while a message was taken in, to be raised once the C call is
    over (an exception cannot cross the C frames).
    """

    def __init__(self) -> None:
        self.messages: List[Message] = []
        self.place: Tuple[Optional[str], int] = (None, 0)
        self.failure: Optional[BaseException] = None
        self.syntax: Optional[Message] = None  # the reader's syntax error report
        self._partial = {1: "", 2: ""}

    def _file(self) -> Optional[str]:
        """The file being read, else the file of the place."""
        scanned = decode(_native.lib().dravik_read_file_name())
        return scanned if scanned is not None else self.place[0]

    def report(self, severity: int, code: int, raw: Optional[bytes]) -> None:
        """Takes in one report of the message handler."""
        self.flush()
        text = (decode(raw) or "").strip() or _native.error_text(code)
        word = _native.SEVERITY_WORDS.get(severity, "error")
        syntax = syntax_error_place(text)
        if syntax is not None:
            body, file, line = syntax
            self.syntax = Message(word, body, file, line, code)
            self.messages.append(self.syntax)
            return
        file = self._file()
        body, line = leading_place(text, file)
        self.messages.append(Message(word, body, file, line or self.place[1], code))

    def printed(self, stream: int, raw: Optional[bytes]) -> None:
        """Takes in a piece of text the library printed on stream 1 or 2; each
        complete line becomes one message."""
        stream = 2 if stream == 2 else 1
        pending = self._partial[stream] + (decode(raw) or "")
        *lines, self._partial[stream] = pending.split("\n")
        for line in lines:
            self._printed_line(stream, line)

    def _printed_line(self, stream: int, line: str) -> None:
        """One complete printed line as a message (blank lines are dropped)."""
        line = line.strip()
        if not line:
            return
        severity, source = ("error", "stderr") if stream == 2 else ("warning", "stdout")
        self.messages.append(Message(severity, line, self._file(), self.place[1], 0, source))

    def flush(self) -> None:
        """Turns printed text not yet ended by a newline into messages."""
        for stream in (1, 2):
            rest, self._partial[stream] = self._partial[stream], ""
            self._printed_line(stream, rest)


_stack: List[Collector] = []


def _on_report(severity: int, code: int, text: Optional[bytes], _err: int) -> None:
    """The message handler: hands the report to the active collector."""
    if _stack:
        collector = _stack[-1]
        try:
            collector.report(severity, code, text)
        except BaseException as e:  # noqa: B036 - must not cross into C
            collector.failure = collector.failure or e


def _on_print(stream: int, text: Optional[bytes], _context: int) -> None:
    """The print sink: hands the text to the active collector."""
    if _stack:
        collector = _stack[-1]
        try:
            collector.printed(stream, text)
        except BaseException as e:  # noqa: B036 - must not cross into C
            collector.failure = collector.failure or e


# The C side keeps only the function pointers: these objects must live as
# long as the process.
HANDLER = _native.MessageHandler(_on_report)
SINK = _native.PrintSink(_on_print)


class collecting:
    """Context manager: the messages the library gives while it is active go
    to collector (a new one when none is given), which it returns.  Nested
    uses collect into the innermost.  On leaving, partial lines are flushed
    and an exception raised while taking in a message is raised."""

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

"""The exceptions of the dravik package.

Every failure the C library reports becomes a dravik.Error carrying the
library's error code; the subclasses name the failures callers handle
apart: a file that cannot be opened, a syntax error, an object of a closed
library, a deleted group.  Each keeps its constructor's arguments as its
``args``, so that it pickles: one raised in a worker process reaches the
caller whole.  Misuse that never reaches the library (a value of the
wrong Python type) raises TypeError or ValueError as usual.
"""

from __future__ import annotations

from typing import Optional, Sequence


class Error(Exception):
    """A failure reported by the dravik library, or one it would report.

    ``code`` is the library's error code (0 when the failure has none),
    ``code_name`` its C name and ``text`` the library's fixed text for it.
    """

    def __init__(self, message: str, code: int = 0) -> None:
        super().__init__(message)
        self.args = (message, code)
        self.message = message
        self.code = code

    @property
    def code_name(self) -> str:
        """The C name of the code, such as "KO4DR_SYNTAX_ERROR"."""
        from . import _native

        return _native.code_name(self.code)

    @property
    def text(self) -> str:
        """The library's fixed text for the code, such as "Syntax Error."."""
        from . import _native

        return _native.error_text(self.code)

    def __str__(self) -> str:
        return self.message


class LibraryNotFoundError(Error):
    """libdravik64.so could not be loaded; the message names every place tried."""


class ClosedError(Error):
    """An object of a library that was closed was used."""


class DeletedError(Error):
    """A group that was deleted (or lies below a deleted group) was used."""


class FileError(Error, OSError):
    """A file could not be opened, read or written.

    As an OSError it carries ``errno``, ``strerror`` and ``filename``.
    """

    def __init__(self, message: str, code: int, errno: int, filename: str) -> None:
        Error.__init__(self, message, code)
        self.args = (message, code, errno, filename)
        self.errno = errno
        self.strerror = message
        self.filename = filename

    def __str__(self) -> str:
        return self.message


class MissingFileError(FileError, FileNotFoundError):
    """The file to read does not exist."""


class ParseError(Error):
    """The file has a syntax error.

    ``file`` and ``line`` give its place (the included file when the error is
    inside one; ``None`` and 0 when the reader did not say), ``messages`` all
    the reader said during the read.
    """

    def __init__(
        self,
        message: str,
        file: Optional[str],
        line: int,
        messages: Sequence[object] = (),
    ) -> None:
        super().__init__(message, 2)
        self.args = (message, file, line, list(messages))
        self.file = file
        self.line = line
        self.messages = list(messages)

"""dravik: read, query, edit and write Dravik cell libraries from Python.

A pure-Python package over the C library libdravik64.so (through ctypes),
with numpy arrays for the tables::

    import dravik

    with dravik.read("corner_tt.lib") as lib:        # plain or gzip
        print(lib.name, lib.attrs["nom_voltage"])
        for cell in lib.cells:
            print(cell.name, cell.attrs.get("area"))
        for t in lib.tables(cell="INV*"):
            print(t.path, t.values.max())             # numpy arrays
        for m in lib.get("cell(*)/pin(A)/capacitance"):
            print(m.path, m.value)
        print(lib.check(waive="attr-enum-value").ok)  # as dravik check
        lib.cells[0].attrs["area"] = 2.5
        lib.write("out.lib", cells="INV*")

    for result in dravik.check_many(corner_files):   # in worker processes
        print(result)

    corners = dravik.kit(corner_files, order=corner_files)  # as dravik kit
    print(corners.status, len(corners.reports))

Finding the C library: the file named by the environment variable
DRAVIK_LIBRARY when it is set (and only that); else libdravik64.so beside
this package, then in the build tree of the source checkout, then through
the system's loader path.  library_path() names the file in use; when none
loads, LibraryNotFoundError lists every place tried.

One store per process, one lock: the C library keeps a single object store,
reader and checker per process.  Every read adds its groups to that store,
so several libraries (also two corners with the same library name) can be
open at once; closing one deletes its groups, and when none is left open
the store itself is freed.  The package serialises every call into the
library with one reentrant lock, so threads may share libraries safely,
but they take turns: for parallel work use processes, as check_many does
(with a pool of its own or any concurrent.futures.Executor).

Nothing the library says is printed: the reports of the reader and the
checker arrive as records and become Report objects (``Library.messages``,
``CheckResult.reports``; ``read(path, messages=print)`` shows the read's as
well).  Failures raise dravik.Error or one of its subclasses.
"""

from ._check import CheckResult, check, check_many, default_workers
from ._errors import (
    ClosedError,
    DeletedError,
    Error,
    FileError,
    LibraryNotFoundError,
    MissingFileError,
    ParseError,
)
from ._group import AttrMap, Group
from ._kit import KitResult, kit
from ._library import Library, read
from ._messages import Message, Place, Report
from ._native import library_path
from ._query import Match
from ._tables import Axis, Table, TableStatus
from ._waivers import Rule, Waiver, parse_waivers, rules

__version__ = "0.2.0"

__all__ = [
    "AttrMap",
    "Axis",
    "CheckResult",
    "ClosedError",
    "DeletedError",
    "Error",
    "FileError",
    "Group",
    "KitResult",
    "Library",
    "LibraryNotFoundError",
    "Match",
    "Message",
    "MissingFileError",
    "ParseError",
    "Place",
    "Report",
    "Rule",
    "Table",
    "TableStatus",
    "Waiver",
    "check",
    "check_many",
    "default_workers",
    "kit",
    "library_path",
    "parse_waivers",
    "read",
    "rules",
]

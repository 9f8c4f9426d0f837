"""Finding and loading libdravik64.so, and the ctypes form of its C interface.

Every prototype the package uses is declared here, in one table, so that no
call crosses into C with a Python value of the wrong type; so are the
records the interface fills (a table's values and status, a report, a
rule, a check's summary).  The one lock
that serialises every call into the library lives here too: the library
keeps one object store, one reader and one checker per process, and none of
them may be entered by two threads at once.
"""

from __future__ import annotations

import ctypes
import os
import threading
from ctypes import POINTER, c_char_p, c_double, c_int, c_int32, c_int64, c_void_p
from pathlib import Path
from typing import Optional, Tuple

from ._errors import LibraryNotFoundError

#: Serialises every call into the C library (reentrant, so that one public
#: operation may call another while holding it).
LOCK = threading.RLock()

# A process forked while another thread is inside the library would start
# with a half-changed store and a lock nobody releases: a fork waits for the
# lock, and both processes go on with it free.
os.register_at_fork(before=LOCK.acquire, after_in_parent=LOCK.release,
                    after_in_child=LOCK.release)

LIBRARY_ENV = "DRAVIK_LIBRARY"
_SONAMES = ("libdravik64.so.1", "libdravik64.so")


class OID(ctypes.Structure):
    """A handle as the C interface passes it: two pointer-sized words."""

    _fields_ = [("v1", c_void_p), ("v2", c_void_p)]


class ValueData(ctypes.Structure):
    """The record dravik_get_values_data returns: a table's axes and entries."""

    _fields_ = [
        ("dim_count", c_int32),
        ("dim_sizes", POINTER(c_int32)),
        ("index_values", POINTER(c_void_p)),  # one double array per axis
        ("entries", c_void_p),
    ]


class TableRow(ctypes.Structure):
    """dravik_table_row: one table of a batch, its numbers in the caller's array."""

    _fields_ = [
        ("problem", c_int32),
        ("dim_count", c_int32),
        ("dim_sizes", c_int32 * 7),
        ("unused", c_int32),
        ("numbers_at", c_int64),
        ("entry_count", c_int64),
        ("number_count", c_int64),
        ("template_group", OID),
    ]


class TableStatus(ctypes.Structure):
    """dravik_table_status: whether a table read cleanly, and what was read."""

    _fields_ = [
        ("problem", c_int),
        ("text", c_char_p),
        ("numbers", c_int64),
        ("kept", c_int64),
        ("expected", c_int64),
        ("axis", c_int32),
        ("row", c_int32),
    ]


class ReportRecord(ctypes.Structure):
    """dravik_report: one report of the reader or the checker."""

    _fields_ = [
        ("rule", c_char_p),
        ("severity", c_int),
        ("counted", c_int32),
        ("code", c_int),
        ("file", c_char_p),
        ("line", c_int32),
        ("path", c_char_p),
        ("text", c_char_p),
        ("message", c_char_p),
        ("more", POINTER(c_char_p)),
        ("more_count", c_int32),
        ("values", POINTER(c_char_p)),
        ("value_count", c_int32),
        ("related_file", c_char_p),
        ("related_line", c_int32),
        ("hint", c_char_p),
    ]


class Rule(ctypes.Structure):
    """dravik_rule: a rule's stable name, severity, whether it counts, what it checks."""

    _fields_ = [
        ("name", c_char_p),
        ("severity", c_int),
        ("counted", c_int32),
        ("description", c_char_p),
    ]


class CheckSummary(ctypes.Structure):
    """dravik_check_summary: what the last check took and counted."""

    _fields_ = [
        ("technology", c_char_p),
        ("delay_model", c_char_p),
        ("tables", c_char_p),
        ("counted", c_int32),
    ]


# Error codes of the interface (ko4drErrorT) by value; their C names come
# from dravik_error_name.
NO_ERROR = 0
INTERNAL_SYSTEM_ERROR = 1
SYNTAX_ERROR = 2
INVALID_VALUE = 4
INVALID_NAME = 5
INVALID_OBJECTTYPE = 6
OID_NOT_USABLE = 7
OBJECT_NAME_IN_USE = 8
OBJECT_NOT_FOUND = 9
INVALID_ATTRTYPE = 10
PIINIT_NOT_CALLED = 11

# Attribute kinds (ko4drAttrTypeT) and value types (ko4drValueTypeT).
SIMPLE = 0
COMPLEX = 1
UNDEFINED_VALUETYPE = 0
BOOLEAN = 1
INT32 = 2
FLOAT64 = 4
STRING = 5
EXPR = 9

# Severities of the message handler and the reports (ko4drSeverityT).
SEVERITY_NOTE = 0
SEVERITY_WARNING = 1
SEVERITY_ERROR = 2


def severity_word(severity: int) -> str:
    """"note", "warning" or "error" for a library severity; values outside
    the named ones read as notes below them and as errors above."""
    if severity == SEVERITY_WARNING:
        return "warning"
    return "error" if severity >= SEVERITY_ERROR else "note"

#: ko4drMessageHandlerT: severity, code, text, scratch error pointer.
MessageHandler = ctypes.CFUNCTYPE(None, c_int, c_int, c_char_p, c_void_p)
#: dravik_print_sink: stream (1 or 2), text, context.
PrintSink = ctypes.CFUNCTYPE(None, c_int, c_char_p, c_void_p)
#: dravik_report_sink: the record (valid during the call), context.
ReportSink = ctypes.CFUNCTYPE(None, POINTER(ReportRecord), c_void_p)

_ERRP = POINTER(c_int)
_I32P = POINTER(c_int32)
_F64P = POINTER(c_double)
_STRP = POINTER(c_char_p)
_VOIDPP = POINTER(c_void_p)

# name: (result type, argument types)
_PROTOTYPES = {
    "ko4drPIInit": (None, [_ERRP]),
    "ko4drPIQuit": (None, [_ERRP]),
    "ko4drPISetMessageHandler": (None, [MessageHandler, _ERRP]),
    "ko4drPIGetErrorText": (c_char_p, [c_int, _ERRP]),
    "ko4drGroupCreateGroup": (OID, [OID, c_char_p, c_char_p, _ERRP]),
    "ko4drGroupAddName": (None, [OID, c_char_p, _ERRP]),
    "ko4drGroupFindGroupByName": (OID, [OID, c_char_p, c_char_p, _ERRP]),
    "ko4drGroupGetGroupType": (c_char_p, [OID, _ERRP]),
    "ko4drGroupGetComment": (c_char_p, [OID, _ERRP]),
    "ko4drGroupCreateAttr": (OID, [OID, c_char_p, c_int, _ERRP]),
    "ko4drGroupFindAttrByName": (OID, [OID, c_char_p, _ERRP]),
    "ko4drAttrGetAttrType": (c_int, [OID, _ERRP]),
    "ko4drAttrGetName": (c_char_p, [OID, _ERRP]),
    "ko4drSimpleAttrGetValueType": (c_int, [OID, _ERRP]),
    "ko4drSimpleAttrGetInt32Value": (c_int32, [OID, _ERRP]),
    "ko4drSimpleAttrGetFloat64Value": (c_double, [OID, _ERRP]),
    "ko4drSimpleAttrGetStringValue": (c_char_p, [OID, _ERRP]),
    "ko4drSimpleAttrGetBooleanValue": (c_int32, [OID, _ERRP]),
    "ko4drSimpleAttrGetExprValue": (c_void_p, [OID, _ERRP]),
    "ko4drSimpleAttrSetInt32Value": (None, [OID, c_int32, _ERRP]),
    "ko4drSimpleAttrSetFloat64Value": (None, [OID, c_double, _ERRP]),
    "ko4drSimpleAttrSetStringValue": (None, [OID, c_char_p, _ERRP]),
    "ko4drSimpleAttrSetBooleanValue": (None, [OID, c_int32, _ERRP]),
    "ko4drComplexAttrAddInt32Value": (None, [OID, c_int32, _ERRP]),
    "ko4drComplexAttrAddFloat64Value": (None, [OID, c_double, _ERRP]),
    "ko4drComplexAttrAddStringValue": (None, [OID, c_char_p, _ERRP]),
    "ko4drComplexAttrAddBooleanValue": (None, [OID, c_int32, _ERRP]),
    "ko4drPIGetGroups": (c_void_p, [_ERRP]),
    "ko4drGroupGetGroups": (c_void_p, [OID, _ERRP]),
    "ko4drGroupGetNames": (c_void_p, [OID, _ERRP]),
    "ko4drGroupGetAttrs": (c_void_p, [OID, _ERRP]),
    "ko4drComplexAttrGetValues": (c_void_p, [OID, _ERRP]),
    "ko4drIterNextGroup": (OID, [c_void_p, _ERRP]),
    "ko4drIterNextAttr": (OID, [c_void_p, _ERRP]),
    "ko4drIterNextName": (c_char_p, [c_void_p, _ERRP]),
    "ko4drIterNextComplexValue": (
        None,
        [c_void_p, POINTER(c_int), _I32P, _F64P, _STRP, _I32P, _VOIDPP, _ERRP],
    ),
    "ko4drIterQuit": (None, [c_void_p, _ERRP]),
    "ko4drObjectDelete": (None, [OID, _ERRP]),
    "ko4drObjectGetOwner": (OID, [OID, _ERRP]),
    "ko4drObjectGetFileName": (c_char_p, [OID, _ERRP]),
    "ko4drObjectGetLineNo": (c_int32, [OID, _ERRP]),
    "ko4drExprToString": (c_char_p, [c_void_p, _ERRP]),
    "ko4drReadDravikFile": (None, [c_char_p, _ERRP]),
    "ko4drWriteDravikFile": (None, [c_char_p, OID, c_char_p, _ERRP]),
    "ko4drCheckDravikLibrary": (c_int, [OID, _ERRP]),
    "dravik_error_name": (c_char_p, [c_int]),
    "dravik_get_values_data": (c_void_p, [OID]),  # a ValueData record
    "dravik_get_values_status": (c_int32, [c_void_p, POINTER(TableStatus)]),
    "dravik_destroy_value_data": (None, [c_void_p]),
    "dravik_table_groups": (c_int64, [OID, POINTER(OID), c_int64]),
    "dravik_table_template": (OID, [OID]),
    "dravik_table_rows": (
        c_int64,
        [c_void_p, c_int64, c_void_p, c_void_p, c_int64, POINTER(c_int64)],
    ),
    "dravik_group_children": (c_int32, [OID, POINTER(OID), c_int32]),
    "dravik_group_first_name": (c_char_p, [OID]),
    "dravik_object_is_live": (c_int32, [OID]),
    "dravik_group_path": (c_char_p, [OID]),
    "dravik_group_label": (c_char_p, [OID]),
    "dravik_set_print_sink": (PrintSink, [PrintSink, c_void_p]),
    "dravik_set_report_sink": (ReportSink, [ReportSink, c_void_p]),
    "dravik_rule_count": (c_int32, []),
    "dravik_rule_at": (POINTER(Rule), [c_int32]),
    "dravik_last_check_summary": (CheckSummary, []),
    "dravik_check_accept_kits": (None, []),
    "dravik_check_accept_file": (c_int32, [c_char_p, _STRP]),
    "dravik_check_accept_clear": (None, []),
    "dravik_read_file_name": (c_char_p, []),
    "dravik_set_exact_floats": (c_int, [c_int]),
}

def _candidates() -> list[tuple[str, Optional[Path]]]:
    """The places to look, in order: (description, file or None for the loader)."""
    here = Path(__file__).resolve().parent
    places: list[tuple[str, Optional[Path]]] = []
    places += [("beside the package", here / name) for name in _SONAMES]
    places.append(("the build tree", here.parent.parent / "build" / "libdravik64.so"))
    places += [("the system's loader path", None)]
    return places


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    """Sets the result and argument types of every function the package
    calls; raises LibraryNotFoundError when the library lacks one (an older build)."""
    for name, (restype, argtypes) in _PROTOTYPES.items():
        try:
            fn = getattr(lib, name)
        except AttributeError:
            raise LibraryNotFoundError(
                f"{lib._name} has no function {name}: it is older than this package"
            ) from None
        fn.restype = restype
        fn.argtypes = argtypes
    return lib


def _open(path: str) -> Tuple[ctypes.CDLL, ctypes.CDLL]:
    """The library at path (or a name for the loader) opened twice: as a
    PyDLL, for the short calls, which then keep the interpreter lock and
    so cost less, and as a CDLL for reading and writing files, which let
    other threads run meanwhile. Raises OSError when it cannot be loaded."""
    quick = ctypes.PyDLL(path, use_errno=True)
    blocking = ctypes.CDLL(quick._name, use_errno=True)
    return _declare(quick), _declare(blocking)


def _load() -> Tuple[ctypes.CDLL, ctypes.CDLL]:
    """Loads the library: the file DRAVIK_LIBRARY names when it is set (and
    only that), else the first that loads of: beside the package, the build
    tree of the source checkout, the system's loader path. Raises
    LibraryNotFoundError naming every place tried and why each failed."""
    explicit = os.environ.get(LIBRARY_ENV)
    if explicit:
        try:
            return _open(explicit)
        except OSError as e:
            raise LibraryNotFoundError(
                f"cannot load libdravik64.so from {LIBRARY_ENV}={explicit}: {e}"
            ) from None
    tried = [f"{LIBRARY_ENV} (not set)"]
    for where, path in _candidates():
        if path is not None:
            if not path.exists():
                tried.append(f"{where}: {path} (no such file)")
                continue
            target = str(path)
        else:
            target = _SONAMES[0]
        try:
            return _open(target)
        except OSError as e:
            tried.append(f"{where}: {target} ({e})")
    raise LibraryNotFoundError(
        "cannot find libdravik64.so; tried "
        + "; ".join(tried)
        + f". Build it (cmake --build build) or set {LIBRARY_ENV} to its path."
    )


_handles: Optional[Tuple[ctypes.CDLL, ctypes.CDLL]] = None


def _loaded() -> Tuple[ctypes.CDLL, ctypes.CDLL]:
    """Both handles of the library, loaded on first use. Raises
    LibraryNotFoundError when it cannot be loaded (and tries again next time)."""
    global _handles
    if _handles is None:
        with LOCK:
            if _handles is None:
                _handles = _load()
    return _handles


def lib() -> ctypes.CDLL:
    """The library for short calls (they keep the interpreter lock)."""
    return (_handles or _loaded())[0]


def blocking() -> ctypes.CDLL:
    """The library for long calls, reading and writing a file: they release
    the interpreter lock while they run."""
    return (_handles or _loaded())[1]


def library_path() -> str:
    """The file the library was loaded from (loading it if needed): its
    full path, also when the system's loader found it by name (read from
    the process's memory map where there is one, else the name given to
    the loader)."""
    name = lib()._name
    if os.sep in name:
        return name
    try:
        with open("/proc/self/maps", encoding="utf-8", errors="replace") as maps:
            for line in maps:
                path = line.rstrip("\n").split(maxsplit=5)[-1]
                if os.path.basename(path).startswith(name) and os.path.isabs(path):
                    return path
    except OSError:
        pass
    return name


def error_text(code: int) -> str:
    """The library's fixed text for an error code ("?" for an unknown one)."""
    text = lib().ko4drPIGetErrorText(code, None)
    return text.decode("utf-8", "replace") if text else "?"


def code_name(code: int) -> str:
    """The C name of an error code (dravik_error_name), "KO4DR_ERROR_<n>"
    for one without a name."""
    name = lib().dravik_error_name(code)
    return name.decode("ascii", "replace") if name else f"KO4DR_ERROR_{code}"


def is_null(oid: OID) -> bool:
    """Whether a handle's record word is null (the end of a listing, nothing found)."""
    return not oid.v2


def is_live(oid: OID) -> bool:
    """Whether a handle is of a live group, attribute or define of the open
    store (dravik_object_is_live); never fails."""
    return bool(lib().dravik_object_is_live(oid))

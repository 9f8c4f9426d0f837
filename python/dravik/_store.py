"""The process's one object store, as the package keeps it.

The store is opened on first use and closed again (freeing everything it
holds, its texts included) when the last open library is closed; deleting
a library's groups alone gives little memory back.  It also keeps alive the
file names the store refers to, and counts deletions so that a walk can
tell whether the groups it listed may have gone since.

All functions here expect the caller to hold _native.LOCK.
"""

from __future__ import annotations

import ctypes
from typing import List

from . import _messages, _native
from ._errors import Error

_open = False
_libraries = 0
_kept_names: List[ctypes.Array] = []
_abandoned: List[List[_native.OID]] = []  # top groups of libraries dropped unclosed

#: Bumped by every deletion of a group or attribute through the package.
deletions = 0


def ensure_open() -> ctypes.CDLL:
    """Opens the store when it is not open (installing the package's
    report sink, message handler and print sink) and returns the library.
    Raises LibraryNotFoundError when the library cannot be loaded and Error
    when the store cannot be made."""
    global _open
    lib = _native.lib()
    if not _open:
        lib.dravik_set_print_sink(_messages.SINK, None)
        lib.dravik_set_report_sink(_messages.REPORT_SINK, None)
        err = ctypes.c_int()
        lib.ko4drPIInit(ctypes.byref(err))
        if err.value != _native.NO_ERROR:
            raise Error("cannot open the object store: out of memory", err.value)
        lib.ko4drPISetMessageHandler(_messages.HANDLER, None)
        _open = True
    return lib


def keep_name(encoded: bytes) -> ctypes.Array:
    """A buffer holding encoded that lives until the store is closed; the
    store refers to the file names it is given without copying them."""
    buffer = ctypes.create_string_buffer(encoded)
    _kept_names.append(buffer)
    return buffer


def library_opened() -> None:
    """Counts one more open library."""
    global _libraries
    _libraries += 1


def library_closed() -> bool:
    """Counts one library fewer; when none is left the store is closed, its
    memory freed, and True returned (the caller need not delete its groups)."""
    global _libraries, _open
    _libraries -= 1
    if _libraries > 0 or not _open:
        return False
    with _messages.collecting():  # what the close says is nobody's concern
        _native.lib().ko4drPIQuit(None)
    _open = False
    _kept_names.clear()
    return True


def abandon(tops: List[_native.OID]) -> None:
    """Notes the top groups of a library that was dropped without being
    closed, to be released at the next safe point. Safe to call anywhere
    (from a finalizer too): it only appends to a list."""
    _abandoned.append(tops)


def release_abandoned() -> None:
    """Releases the libraries dropped without being closed, as closing
    them would."""
    lib = _native.lib()
    while _abandoned:
        tops = _abandoned.pop()
        if not library_closed():
            for g in tops:
                lib.ko4drObjectDelete(g, None)
            note_deletion()


def note_deletion() -> None:
    """Records that a group or attribute was deleted."""
    global deletions
    deletions += 1


def top_groups() -> List[_native.OID]:
    """The top-level groups of the store, as it lists them (newest first)."""
    lib = _native.lib()
    it = lib.ko4drPIGetGroups(None)
    groups = []
    g = lib.ko4drIterNextGroup(it, None)
    while g.v2:
        groups.append(g)
        g = lib.ko4drIterNextGroup(it, None)
    lib.ko4drIterQuit(it, None)
    return groups

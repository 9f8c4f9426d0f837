"""Tables as numpy arrays: the walk that finds the table groups of a library
(each group with a ``values`` attribute, selected by cell and pin as `dravik
tables` selects them) and the extraction of each through
dravik_get_values_data, copied into numpy in one step per array.

Most tables share their axes with a few templates, so equal axes are made
into one read-only array, shared.  The entries of each table are its own
writable array.  The place of a table (path, cell, pin, arc) is read from
the store only when asked for.
"""

from __future__ import annotations

import ctypes
from math import prod
from typing import TYPE_CHECKING, Dict, Iterator, List, NamedTuple, Optional, Tuple

import numpy as np

from . import _messages, _native, _store
from ._group import Group, group_names, group_type, names_match, string_attr, sub_groups
from ._messages import decode
from ._native import LOCK, OID

if TYPE_CHECKING:
    from ._library import Library

_PIN_TYPES = (b"pin", b"bus", b"bundle")
_VARIABLES = tuple(f"variable_{k}".encode() for k in range(1, 8))
_BATCH = 256  # tables extracted per hold of the lock


class Axis(NamedTuple):
    """One axis of a table: the template's variable for it (such as
    "input_net_transition"; None when the table has no template or the
    template does not name it) and its breakpoints (a read-only float64
    array)."""

    variable: Optional[str]
    values: np.ndarray


class Table:
    """One table group of a library as numbers.

    ``values`` is a float64 array shaped by the axes (index_1 first, the last
    axis fastest; shape () for a table without axes), ``axes`` the Axis of
    each dimension, ``template`` the template the table names (None for a
    scalar table or one without a name).  Axes the table does not state
    come from its template, as the library reads them.  These are copies,
    still there after the library is closed.

    What the table is and where (``type``, ``group``, ``path``, ``file``,
    ``line``, ``cell``, ``pin``, ``related_pin``, ``timing_type``, ``when``)
    is read from the library when first asked for, and raises ClosedError
    once the library is closed.
    """

    __slots__ = ("values", "axes", "template", "_lib", "_oid", "_place")

    def __init__(
        self,
        library: Library,
        oid: OID,
        template: Optional[str],
        values: np.ndarray,
        axes: Tuple[Axis, ...],
    ) -> None:
        self.values = values
        self.axes = axes
        self.template = template
        self._lib = library
        self._oid = oid
        self._place: Optional[Dict[str, object]] = None

    @property
    def group(self) -> Group:
        """The table group."""
        return self._lib._wrap(self._oid)

    def _where(self) -> Dict[str, object]:
        """The place of the table, read once: its path, file and line, and
        the cell, pin, related pin, timing type and when condition of the
        groups around it (the innermost that states each)."""
        if self._place is not None:
            return self._place
        with LOCK:
            group = self.group
            place: Dict[str, object] = {
                "type": group.type,
                "path": group.path,
                "file": group.file,
                "line": group.line,
            }
            fields = {"pin": None, "related_pin": None, "timing_type": None, "when": None}
            lib = _native.lib()
            oid, cell = self._oid, None
            while True:
                owner = lib.ko4drObjectGetOwner(oid, None)
                if not owner.v2:
                    break  # the library itself is no part of the place
                kind = group_type(oid).encode()
                if fields["pin"] is None and kind in _PIN_TYPES:
                    names = group_names(oid)
                    fields["pin"] = names[0] if names else ""
                for key in ("related_pin", "timing_type", "when"):
                    if fields[key] is None:
                        fields[key] = string_attr(oid, key.encode())
                if kind == b"cell" and not lib.ko4drObjectGetOwner(owner, None).v2:
                    names = group_names(oid)
                    cell = names[0] if names else ""
                oid = owner
            place.update(fields, cell=cell)
            self._place = place
            return place

    @property
    def type(self) -> str:
        """The table's group type: "cell_rise", "rise_power", "vector", ..."""
        return self._where()["type"]  # type: ignore[return-value]

    @property
    def path(self) -> str:
        """The labels of the groups from below the library down to the table,
        joined with "/", as `dravik tables` shows them."""
        return self._where()["path"]  # type: ignore[return-value]

    @property
    def file(self) -> Optional[str]:
        """The file the table was read from."""
        return self._where()["file"]  # type: ignore[return-value]

    @property
    def line(self) -> int:
        """The line the table group starts on."""
        return self._where()["line"]  # type: ignore[return-value]

    @property
    def cell(self) -> Optional[str]:
        """The name of the library's cell the table is in (None outside cells)."""
        return self._where()["cell"]  # type: ignore[return-value]

    @property
    def pin(self) -> Optional[str]:
        """The name of the pin, bus or bundle the table is in, or None."""
        return self._where()["pin"]  # type: ignore[return-value]

    @property
    def related_pin(self) -> Optional[str]:
        """The related pin of the arc the table is in, or None."""
        return self._where()["related_pin"]  # type: ignore[return-value]

    @property
    def timing_type(self) -> Optional[str]:
        """The timing type of the arc the table is in, or None."""
        return self._where()["timing_type"]  # type: ignore[return-value]

    @property
    def when(self) -> Optional[str]:
        """The ``when`` condition of the groups the table is in, or None."""
        return self._where()["when"]  # type: ignore[return-value]

    def __repr__(self) -> str:
        shape = "x".join(str(n) for n in self.values.shape) or "no axes"
        return f"<Table ({self.template or ''}) {shape}>"


def _collect(top: OID, cell: Optional[str], pin: Optional[str]) -> List[OID]:
    """The table groups below the top-level group top that the selection
    takes, in walk order. A cell selection takes the library's cells whose
    names match and nothing outside cells; a pin selection the tables below
    a pin, bus or bundle whose name matches. Cells nested in other groups
    are not walked. The caller holds the lock.

    A group's type costs a call, so it is asked only where it decides
    something: for the library's children, for groups with children (a
    nested cell is skipped) and for every group under a pin selection; a
    nested cell without groups inside counts as any other group."""
    lib = _native.lib()
    get_groups, next_group = lib.ko4drGroupGetGroups, lib.ko4drIterNextGroup
    quit_iter, find_attr, get_type = lib.ko4drIterQuit, lib.ko4drGroupFindAttrByName, lib.ko4drGroupGetGroupType
    values = ctypes.c_char_p(b"values")
    found: List[OID] = []
    add = found.append

    def walk(it: int, c: OID, at_top: bool, in_pin: bool) -> None:
        """Walks c and the groups after it that iterator it lists, then quits it."""
        while c.v2:
            below = get_groups(c, None)
            first = next_group(below, None)
            kind = get_type(c, None) if at_top or first.v2 or pin is not None else None
            if kind == b"cell":
                take = at_top and (cell is None or names_match(c, cell))
            else:
                take = not at_top or cell is None
            if take:
                pin_here = in_pin or (
                    pin is not None and kind in _PIN_TYPES and names_match(c, pin)
                )
                if find_attr(c, values, None).v2 and (pin is None or pin_here):
                    add(c)
                if first.v2:
                    walk(below, first, False, pin_here)
                else:
                    quit_iter(below, None)  # a leaf, most often a table
            else:
                quit_iter(below, None)
            c = next_group(it, None)
        quit_iter(it, None)

    it = get_groups(top, None)
    walk(it, next_group(it, None), True, False)
    return found


class _Extractor:
    """Turns table groups into Table objects: one value-data record each,
    copied into numpy, with the template's variable names found once per
    template name and equal axes made into one shared array."""

    def __init__(self, library: Library, top: OID) -> None:
        self._library = library
        self._top = top
        self._axes: Dict[tuple, Tuple[Axis, ...]] = {}
        self._arrays: Dict[bytes, np.ndarray] = {}
        self._variables: Optional[Dict[str, Tuple[Optional[str], ...]]] = None
        self._chars: Dict[int, type] = {}

    def _char_array(self, nbytes: int) -> type:
        """The ctypes array type of nbytes bytes (made once per size)."""
        t = self._chars.get(nbytes)
        if t is None:
            t = self._chars[nbytes] = ctypes.c_char * nbytes
        return t

    def _template_variables(self, name: Optional[str]) -> Tuple[Optional[str], ...]:
        """variable_1 ... variable_7 of the library's template named name (the
        first group of a type ending in "_template" with that name), None
        for each it does not state, for a scalar table and when there is
        no such template."""
        if name is None or name.lower() == "scalar":
            return (None,) * 7
        if self._variables is None:
            self._variables = {}
            for g in sub_groups(self._top):
                if not group_type(g).endswith("_template"):
                    continue
                variables = tuple(string_attr(g, v) for v in _VARIABLES)
                for n in group_names(g):
                    self._variables.setdefault(n, variables)
        return self._variables.get(name, (None,) * 7)

    def _make_axes(self, key: tuple) -> Tuple[Axis, ...]:
        """The axes for a key of (the template name as the library gives it,
        the breakpoint bytes of each axis), made once per key as read-only
        arrays."""
        variables = self._template_variables(decode(key[0]))
        axes = []
        for k, raw in enumerate(key[1:]):
            a = self._arrays.get(raw)
            if a is None:
                a = self._arrays[raw] = np.frombuffer(raw, np.float64) if raw else _EMPTY
            axes.append(Axis(variables[k], a))
        made = self._axes[key] = tuple(axes)
        return made

    def extract(self, found: List[OID], collector: _messages.Collector) -> List[Table]:
        """The Tables of the table groups found (live ones); what the
        extraction prints goes to collector, placed at its table."""
        lib = _native.lib()
        get_values, destroy = lib.dravik_get_values_data, lib.dravik_destroy_value_data
        get_names, next_name, quit_iter = lib.ko4drGroupGetNames, lib.ko4drIterNextName, lib.ko4drIterQuit
        arrays, made, library, f64, ndarray = self._chars, self._axes, self._library, np.float64, np.ndarray
        record_at = _native.ValueData.from_address
        messages = collector.messages
        out = []
        for oid in found:
            before = len(messages)
            record = get_values(oid)
            if not record:
                raise MemoryError("no memory for a table's values")
            try:
                d = record_at(record)
                count = d.dim_count
                shape = d.dim_sizes[:count] if count > 0 else []
                nbytes = 8 * prod(shape)
                entries = d.entries
                if entries and nbytes:
                    chars = arrays.get(nbytes) or self._char_array(nbytes)
                    values = ndarray(shape, f64, bytearray(chars.from_address(entries)))
                else:
                    values = np.zeros(shape, f64)
                it = get_names(oid, None)
                first = next_name(it, None)
                quit_iter(it, None)
                key = [first]
                index = d.index_values
                for k in range(count):
                    a = index[k]
                    if a:
                        nbytes = 8 * shape[k]
                        chars = arrays.get(nbytes) or self._char_array(nbytes)
                        key.append(chars.from_address(a).raw)
                    else:
                        key.append(b"")
            finally:
                destroy(record)
            key = tuple(key)
            axes = made.get(key) or self._make_axes(key)
            if len(messages) > before:
                self._place(oid, collector, before)
            template = None if first is None else first.decode("utf-8", "surrogateescape")
            out.append(Table(library, oid, template, values, axes))
        return out

    @staticmethod
    def _place(oid: OID, collector: _messages.Collector, since: int) -> None:
        """Gives the messages from index since on the file and line of oid."""
        lib = _native.lib()
        collector.flush()
        file = decode(lib.ko4drObjectGetFileName(oid, None))
        line = lib.ko4drObjectGetLineNo(oid, None)
        for i in range(since, len(collector.messages)):
            collector.messages[i] = collector.messages[i]._replace(file=file, line=line)


_EMPTY = np.zeros(0, np.float64)
_EMPTY.flags.writeable = False


def tables(
    library: Library, tops: List[OID], cell: Optional[str], pin: Optional[str]
) -> Iterator[Table]:
    """Yields the Table of every table group under the selection, in walk
    order. The groups are listed when iteration starts; one deleted before
    its turn is left out. Holds the lock only while it works, never across
    a yield."""
    with LOCK:
        library._check_open()
        work = [(top, _collect(top, cell, pin)) for top in tops]
        seen = _store.deletions
    lib = _native.lib()
    for top, found in work:
        extractor = _Extractor(library, top)
        for start in range(0, len(found), _BATCH):
            with LOCK:
                library._check_open()
                batch = found[start : start + _BATCH]
                if _store.deletions != seen:  # leave out what was deleted since the walk
                    batch = [g for g in batch if lib.ko4drGroupGetGroupType(g, None) is not None]
                with _messages.collecting() as collector:
                    made = extractor.extract(batch, collector)
                library._deliver(collector.messages)
            yield from made

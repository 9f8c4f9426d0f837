"""Tables as numpy arrays: the table groups of a library (each group with a
``values`` attribute, selected by cell and pin as `dravik tables` selects
them), listed in one call per cell, and read in batches through
dravik_table_rows, which puts the numbers of many tables into one array;
each table's values are a view of it. A batch in which the extraction
printed something is read again one table at a time
(dravik_get_values_data and dravik_get_values_status), so that each text
is placed at its table.

Most tables share their axes with a few templates, so equal axes of one
template are made into one read-only array, shared.  The entries of each
table are a writable array of its own numbers (a view of its batch's
array, which no other table shares).  The place of a table (path, cell,
pin, arc) is read from the store only when asked for.
"""

from __future__ import annotations

import ctypes
from itertools import repeat
from typing import TYPE_CHECKING, Dict, Iterator, List, NamedTuple, Optional, Sequence, Tuple

import numpy as np

from . import _messages, _native, _store
from ._group import (
    Group,
    failure,
    group_names,
    group_path,
    group_type,
    names_match,
    string_attr,
    sub_groups,
)
from ._messages import decode
from ._native import LOCK, OID

if TYPE_CHECKING:
    from ._library import Library

_PIN_TYPES = ("pin", "bus", "bundle")
_VARIABLES = tuple(f"variable_{k}".encode() for k in range(1, 8))
_BATCH = 4096  # tables extracted per hold of the lock
_ROOM = 1 << 16  # numbers a batch call has room for at first; grown for a larger batch

#: The problem kinds of dravik_table_status, by value.
PROBLEM_KINDS = {
    1: "no_template",
    2: "bad_axis",
    3: "no_values",
    4: "not_a_string",
    5: "not_a_number",
    6: "row_length",
    7: "count",
    8: "too_large",
}


class Axis(NamedTuple):
    """One axis of a table: the template's variable for it (such as
    "input_net_transition"; None when the table has no template or the
    template does not name it) and its breakpoints (a read-only float64
    array)."""

    variable: Optional[str]
    values: np.ndarray


class TableStatus(NamedTuple):
    """Why a table did not read cleanly, as the library says: ``kind`` (see
    PROBLEM_KINDS: "no_template", "bad_axis", "no_values", "not_a_string",
    "not_a_number", "row_length", "count", "too_large"), ``text`` the
    problem as one sentence, ``numbers`` read from values, ``kept`` of them
    in the table's values, ``expected`` the entries its axes give (-1
    beyond 64 bits), ``axis`` the index_N of a bad axis and ``row`` the
    string of values (1 for the first) of a problem in one (0 otherwise)."""

    kind: str
    text: str
    numbers: int
    kept: int
    expected: int
    axis: int
    row: int


class Table:
    """One table group of a library as numbers.

    For a table that reads cleanly (``valid``), ``values`` is a float64
    array shaped by the axes (index_1 first, the last axis fastest; shape
    () for a table without axes).  A table with a problem (a missing
    template, an axis that is no list of numbers, a row of the wrong
    length, too few or too many numbers) is not shaped into something that
    looks sound: its ``values`` are the numbers as read, in one flat array,
    as `dravik tables` gives them; ``problem`` is the library's sentence
    for it (None for a valid table) and ``status`` the TableStatus.

    ``axes`` are the Axis of each dimension the library read, ``template``
    the template name the table states (None for a table without a name),
    ``template_group`` the template group its missing axes and variable
    names come from (None when there is none).  Axes the table does not
    state come from that template, as the library reads them.  values,
    axes, template, valid, problem and status are copies, still there after
    the library is closed.

    What the table is and where (``type``, ``group``, ``path``, ``file``,
    ``line``, ``cell``, ``pin``, ``related_pin``, ``timing_type``, ``when``)
    is read from the library when first asked for, and raises ClosedError
    once the library is closed.
    """

    __slots__ = ("values", "axes", "template", "status", "_lib", "_handle", "_template", "_place")

    def __init__(
        self,
        library: Library,
        handle: Sequence[int],
        template: Optional[str],
        values: np.ndarray,
        axes: Tuple[Axis, ...],
        status: Optional[TableStatus] = None,
        template_oid: Optional[OID] = None,
    ) -> None:
        self.values = values
        self.axes = axes
        self.template = template
        self.status = status
        self._lib = library
        self._handle = handle  # the table group's handle words (an OID is made on use)
        self._template = template_oid
        self._place: Optional[Dict[str, object]] = None

    @property
    def valid(self) -> bool:
        """Whether the table read cleanly."""
        return self.status is None

    @property
    def problem(self) -> Optional[str]:
        """The problem of a table that did not read cleanly, as one sentence
        (such as "expected 9 numbers in values, found 8"); None for a valid one."""
        return None if self.status is None else self.status.text

    @property
    def template_group(self) -> Optional[Group]:
        """The template group the table takes its missing axes and its
        variable names from; None for a scalar table, one without a name and
        one whose template is missing. Raises ClosedError once the library
        is closed."""
        if self._template is None:
            return None
        with LOCK:
            self._lib._check_open()
            return self._lib._wrap(self._template)

    @property
    def _oid(self) -> OID:
        """The table group's handle."""
        return OID(*self._handle)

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
                "path": group_path(self._oid),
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
                kind = group_type(oid)
                if fields["pin"] is None and kind in _PIN_TYPES:
                    names = group_names(oid)
                    fields["pin"] = names[0] if names else ""
                for key in ("related_pin", "timing_type", "when"):
                    if fields[key] is None:
                        fields[key] = string_attr(oid, key.encode())
                if kind == "cell" and not lib.ko4drObjectGetOwner(owner, None).v2:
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
        if self.status is not None:
            return f"<Table ({self.template or ''}) invalid: {self.status.text}>"
        shape = "x".join(str(n) for n in self.values.shape) or "no axes"
        return f"<Table ({self.template or ''}) {shape}>"


_MIX: Dict[int, np.ndarray] = {}  # odd multipliers of the row hash, by row width


def _group_rows(a: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """Groups the equal rows of the 2-D integer array a: the index of the
    first row of each group and each row's group. Rows are hashed, the
    hashes sorted (sorting rows themselves is slow), and the grouping is
    checked against the rows, grouping by the rows' bytes when two
    different rows share a hash."""
    n, width = a.shape
    if width == 0 or n == 0:
        return np.zeros(min(n, 1), np.intp), np.zeros(n, np.intp)
    a = a.astype(np.uint64, copy=False)
    mix = _MIX.get(width)
    if mix is None:
        mix = _MIX[width] = np.random.default_rng(width).integers(
            1, 2**63, width, dtype=np.uint64) * np.uint64(2) + np.uint64(1)
    h = (a * mix).sum(axis=1, dtype=np.uint64)
    _, first, inverse = np.unique(h, return_index=True, return_inverse=True)
    inverse = inverse.reshape(-1)
    if (a == a[first[inverse]]).all():
        return first, inverse
    seen: Dict[bytes, int] = {}
    firsts, groups = [], []
    for i, row in enumerate(a):
        g = seen.setdefault(row.tobytes(), len(seen))
        if g == len(firsts):
            firsts.append(i)
        groups.append(g)
    return np.array(firsts, np.intp), np.array(groups, np.intp)


Handles = np.ndarray  # table group handles, one row of two words (v1, v2) each
_NO_HANDLES = np.zeros((0, 2), np.uint64)


def _handles(oids: List[OID]) -> Handles:
    """The handle words of oids."""
    if not oids:
        return _NO_HANDLES
    return np.array([(o.v1 or 0, o.v2 or 0) for o in oids], np.uint64)


def _tables_below(group: OID) -> Handles:
    """The table groups below group, depth first in list order, listed in
    one call (and one more to size the array). Raises DeletedError for a
    deleted group."""
    lib = _native.lib()
    count = lib.dravik_table_groups(group, None, 0)
    if count < 0:
        raise failure(_native.OID_NOT_USABLE, "tables")
    found = np.zeros((count, 2), np.uint64)
    count = min(count, lib.dravik_table_groups(group, found.ctypes.data_as(ctypes.POINTER(OID)),
                                               count))
    return found[:count]


def _is_table(group: OID) -> bool:
    """Whether a group has a values attribute."""
    return bool(_native.lib().ko4drGroupFindAttrByName(group, b"values", None).v2)


def _with_own(group: OID) -> List[Handles]:
    """group itself when it is a table, then the table groups below it."""
    return ([_handles([group])] if _is_table(group) else []) + [_tables_below(group)]


def _under_pins(group: OID, pin: str, out: List[Handles]) -> None:
    """Appends to out, in walk order, the table groups at or below group
    that lie at or below a pin, bus or bundle whose name matches pin."""
    if group_type(group) in _PIN_TYPES and names_match(group, pin):
        out += _with_own(group)
        return
    for c in sub_groups(group):
        _under_pins(c, pin, out)


def _collect(top: OID, cell: Optional[str], pin: Optional[str]) -> Handles:
    """The table groups below the top-level group top that the selection
    takes, in walk order (depth first, a table before those inside it). A
    cell selection takes the tables of the library's cells whose names
    match, and nothing outside cells; a pin selection the tables at or
    below a pin, bus or bundle whose name matches. The caller holds the
    lock.

    Without a selection this is one listing call for the whole library,
    with a cell selection one per cell; only a pin selection walks the
    groups down to the pins."""
    if cell is None and pin is None:
        return _tables_below(top)
    found: List[Handles] = []
    for c in sub_groups(top):
        if cell is not None and (group_type(c) != "cell" or not names_match(c, cell)):
            continue
        if pin is None:
            found += _with_own(c)
        else:
            _under_pins(c, pin, found)
    return np.concatenate(found) if found else _NO_HANDLES


_EMPTY = np.zeros(0, np.float64)
_EMPTY.flags.writeable = False
_NULL_OID = OID()

#: dravik_table_row as a numpy record, the template handle as two words.
_ROW_DTYPE = np.dtype([
    ("problem", "<i4"), ("dim_count", "<i4"), ("dim_sizes", "<i4", (7,)), ("unused", "<i4"),
    ("numbers_at", "<i8"), ("entry_count", "<i8"), ("number_count", "<i8"),
    ("template_v1", "<u8"), ("template", "<u8"),
])


class _Extractor:
    """Turns table groups into Table objects: one value-data record each,
    copied into numpy, with the variable names found once per template and
    equal axes of a template made into one shared array."""

    def __init__(self, library: Library) -> None:
        self._library = library
        self._axes: Dict[tuple, Tuple[Axis, ...]] = {}
        self._arrays: Dict[bytes, np.ndarray] = {}
        self._variables: Dict[int, Tuple[Optional[str], ...]] = {}
        self._names: Dict[int, str] = {}  # by template address, for one-name templates
        self._chars: Dict[int, type] = {}
        self._status = _native.TableStatus()
        self._templates: Dict[int, OID] = {}  # template group by address
        self._room = _ROOM
        self._buffer = _EMPTY  # the numbers of a batch call, used again by the next batch

    def _char_array(self, nbytes: int) -> type:
        """The ctypes array type of nbytes bytes (made once per size)."""
        t = self._chars.get(nbytes)
        if t is None:
            t = self._chars[nbytes] = ctypes.c_char * nbytes
        return t

    def _template_variables(self, template: OID) -> Tuple[Optional[str], ...]:
        """variable_1 ... variable_7 of a template group, None for each it
        does not state (all None for the null handle), read once per
        template."""
        variables = self._variables.get(template.v2 or 0)
        if variables is None:
            variables = (None,) * 7
            if template.v2:
                variables = tuple(string_attr(template, v) for v in _VARIABLES)
            self._variables[template.v2 or 0] = variables
        return variables

    def _make_axes(self, key: tuple, template: OID) -> Tuple[Axis, ...]:
        """The axes for a key of (the template's address, the breakpoint
        bytes of each axis), made once per key as read-only arrays."""
        variables = self._template_variables(template)
        axes = []
        for k, raw in enumerate(key[1:]):
            a = self._arrays.get(raw)
            if a is None:
                a = self._arrays[raw] = np.frombuffer(raw, np.float64) if raw else _EMPTY
            axes.append(Axis(variables[k] if k < 7 else None, a))
        made = self._axes[key] = tuple(axes)
        return made

    def _status_of(self) -> TableStatus:
        """The problem in the status record last filled."""
        s = self._status
        return TableStatus(PROBLEM_KINDS.get(s.problem, f"problem_{s.problem}"),
                           decode(s.text) or "", s.numbers, s.kept, s.expected, s.axis, s.row)

    def _template_name(self, template: OID, oid: OID) -> Optional[str]:
        """The template name table oid states, its template being the live
        group template: the template's name when it has only one (read once
        per template), else the table's first name."""
        name = self._names.get(template.v2)
        if name is None:
            names = group_names(template)
            if len(names) != 1:
                return decode(_native.lib().dravik_group_first_name(oid))
            name = self._names[template.v2] = names[0]
        return name

    def extract(self, found: Handles, collector: _messages.Collector) -> List[Table]:
        """The Tables of the table groups found (live ones); what the
        extraction prints goes to collector, placed at its table. The
        caller holds the lock. Raises MemoryError when the library has no
        memory for a record.

        The tables are read in batches of one call (dravik_table_rows)
        into one array of numbers, and the tables of one shape are made
        together: their values gathered into one block and their axes
        made once for each distinct template and breakpoints. A batch in
        which the extraction printed something (a table with a problem)
        is read again one table at a time, so that each text is placed at
        its table and each problem has its sentence."""
        if len(found) == 0:
            return []
        before = len(collector.messages)
        rows, numbers = self._rows(found)
        collector.flush()
        if len(collector.messages) > before:
            del collector.messages[before:]
            return self._extract_each(found, collector)
        return self._from_rows(found, rows, numbers)

    def _rows(self, found: Handles) -> Tuple[np.ndarray, np.ndarray]:
        """The rows of the tables found, as a structured array, and the
        numbers they index (numbers_at made absolute): when one call read
        the whole batch, a view of the extractor's buffer, which the next
        batch writes over, so nothing made from it may keep it. Raises
        MemoryError when the library has no memory for a record."""
        lib = _native.lib()
        found = np.ascontiguousarray(found)
        n = len(found)
        rows = np.zeros(n, _ROW_DTYPE)
        row_size, handle_size = _ROW_DTYPE.itemsize, found.itemsize * 2
        used = ctypes.c_int64()
        pieces: List[np.ndarray] = []
        calls: List[Tuple[int, int, int]] = []  # (first row, rows, offset of its numbers)
        start = base = 0
        while start < n:
            if len(self._buffer) < self._room:
                self._buffer = np.empty(self._room, np.float64)
            numbers, room = self._buffer, len(self._buffer)
            filled = lib.dravik_table_rows(
                found.ctypes.data + start * handle_size, n - start,
                rows.ctypes.data + start * row_size, numbers.ctypes.data, room,
                ctypes.byref(used))
            if filled < 0:
                raise ValueError("dravik_table_rows refused its arguments")
            if filled < n - start:
                need = int(rows["number_count"][start + filled])
                if need < 0:
                    raise MemoryError("no memory for a table's values")
                self._room = max(2 * room, need)
            if filled:
                # the buffer serves the next call: a batch of several calls keeps copies
                piece = numbers[: used.value]
                pieces.append(piece if filled == n else piece.copy())
                calls.append((start, filled, base))
                base += used.value
            start += filled
        if len(pieces) == 1:
            return rows, pieces[0]
        for first, count, offset in calls[1:]:
            rows["numbers_at"][first : first + count] += offset
        return rows, np.concatenate(pieces) if pieces else _EMPTY

    def _from_rows(self, found: Handles, rows: np.ndarray, numbers: np.ndarray) -> List[Table]:
        """The Tables of the rows of one batch in which nothing was
        printed. The tables of one shape are made together: the values of
        the clean ones gathered into one block, one view each, and the
        axes made once per distinct (template, breakpoints)."""
        n = len(rows)
        values = np.full(n, None, object)
        axes = np.empty(n, object)
        words = rows["template"]
        starts = rows["numbers_at"]
        shapes = np.concatenate([rows["dim_count"][:, None], rows["dim_sizes"]], axis=1)
        kind_rows, of_kind = _group_rows(shapes)
        bits = numbers.view(np.uint64)
        for k, kind in enumerate(shapes[kind_rows].tolist()):
            members = np.flatnonzero(of_kind == k)
            shape = tuple(kind[1 : 1 + kind[0]])
            width = sum(shape)
            # the axes: once per distinct template and breakpoints
            keys = words[members][:, None]
            if width:
                keys = np.concatenate([keys, bits[starts[members][:, None] + np.arange(width)]], axis=1)
            first, which = _group_rows(keys)
            made = np.empty(len(first), object)
            for j, f in enumerate(first.tolist()):  # one per distinct axes: few
                made[j] = self._axes_of(found[members[f]], shape, keys[f])
            axes[members] = made[which]
            # the values of the clean tables, one block of this shape, a view each
            clean = members[rows["problem"][members] == 0]
            if len(clean) and kind[0] > 0:
                size = int(np.prod(shape))
                if size:
                    block = numbers[(starts[clean] + width)[:, None] + np.arange(size)]
                    block = block.reshape((len(clean),) + shape)
                else:
                    block = np.zeros((len(clean),) + shape, np.float64)
                values[clean] = np.fromiter(iter(block), object, len(clean))
        return self._tables(found, rows, numbers, values.tolist(), axes.tolist())

    def _tables(self, found: Handles, rows: np.ndarray, numbers: np.ndarray,
                values: List[Optional[np.ndarray]], axes: List[Optional[Tuple[Axis, ...]]]
                ) -> List[Table]:
        """The Tables of one batch, given the values made for its clean
        tables and the axes of each: the values of the others (the numbers
        as read, flat) and their sentences are made here, one table at a
        time."""
        lib = _native.lib()
        names, templates = self._names, self._templates
        handles = found.tolist()
        words = rows["template"].tolist()
        statuses: List[Optional[TableStatus]] = [None] * len(handles)
        value_starts = (rows["numbers_at"] + rows["dim_sizes"].sum(axis=1)).tolist()
        entries, problems = rows["entry_count"].tolist(), rows["problem"].tolist()
        for i in [i for i, v in enumerate(values) if v is None]:
            start, count = value_starts[i], entries[i]
            if problems[i]:  # the numbers as read, flat
                values[i] = numbers[start : start + count].copy()
                statuses[i] = self._status_for(OID(*handles[i]))
            elif count:  # a clean table without axes: one entry
                values[i] = numbers[start : start + 1].copy().reshape(())
            else:
                values[i] = np.zeros((), np.float64)
        distinct, which = np.unique(rows["template"], return_inverse=True)
        per_word = np.empty(len(distinct), object)
        per_name = np.empty(len(distinct), object)
        for j, w in enumerate(distinct.tolist()):  # a few templates
            per_word[j] = templates[w] if w else None
            per_name[j] = names.get(w)
        template_list = per_word[which.reshape(-1)].tolist()
        name_list = per_name[which.reshape(-1)].tolist()
        for i in [i for i, name in enumerate(name_list) if name is None]:
            oid = OID(*handles[i])
            if words[i]:
                name_list[i] = self._template_name(template_list[i], oid)
            else:
                name_list[i] = decode(lib.dravik_group_first_name(oid))
        return list(map(Table, repeat(self._library), handles, name_list, values, axes, statuses,
                        template_list))

    def _axes_of(self, handle: np.ndarray, shape: Tuple[int, ...], key: np.ndarray
                 ) -> Tuple[Axis, ...]:
        """The axes of a table of the given shape whose template word and
        breakpoint bits are key, handle being one such table: made once per
        key as read-only arrays shared with the single-table path. Finds
        the table's template group (once per template)."""
        word = int(key[0])
        template = _NULL_OID
        if word:
            template = self._templates.get(word)
            if template is None:
                template = self._templates[word] = _native.lib().dravik_table_template(
                    OID(int(handle[0]), int(handle[1])))
        raw, parts, at = key[1:].tobytes(), [template.v2], 0
        for size in shape:
            parts.append(raw[at : at + 8 * size])
            at += 8 * size
        whole = tuple(parts)
        return self._axes.get(whole) or self._make_axes(whole, template)

    def _status_for(self, oid: OID) -> TableStatus:
        """The status of one table, from a record of its own."""
        lib = _native.lib()
        record = lib.dravik_get_values_data(oid)
        if not record:
            raise MemoryError("no memory for a table's values")
        try:
            lib.dravik_get_values_status(record, ctypes.byref(self._status))
            return self._status_of()
        finally:
            lib.dravik_destroy_value_data(record)

    def _extract_each(self, found: Handles, collector: _messages.Collector) -> List[Table]:
        """The Tables of the table groups found, one record each, with
        what each prints placed at it."""
        lib = _native.lib()
        get_values, destroy = lib.dravik_get_values_data, lib.dravik_destroy_value_data
        get_status, status = lib.dravik_get_values_status, ctypes.byref(self._status)
        table_template = lib.dravik_table_template
        record_at = _native.ValueData.from_address
        chars, made, names, library = self._chars, self._axes, self._names, self._library
        ndarray, f64, zeros = np.ndarray, np.float64, np.zeros
        messages = collector.messages
        out = []
        for handle in map(tuple, found.tolist()):
            oid = OID(*handle)
            before = len(messages)
            record = get_values(oid)
            if not record:
                raise MemoryError("no memory for a table's values")
            try:
                problem = None if get_status(record, status) else self._status_of()
                d = record_at(record)
                count = d.dim_count
                sizes = d.dim_sizes[:count] if count > 0 else []
                if problem is None:
                    shape, n = sizes, 8
                    for size in sizes:
                        n *= size
                else:
                    shape, n = [problem.kept], 8 * problem.kept
                entries = d.entries
                if entries and n:
                    t = chars.get(n) or self._char_array(n)
                    values = ndarray(shape, f64, bytearray(t.from_address(entries)))
                else:
                    values = zeros(shape, f64)
                template = table_template(oid)
                key = [template.v2]
                if count > 0:
                    for a, size in zip(d.index_values[:count], sizes):
                        if a:
                            t = chars.get(8 * size) or self._char_array(8 * size)
                            key.append(t.from_address(a).raw)
                        else:
                            key.append(b"")
            finally:
                destroy(record)
            key = tuple(key)
            axes = made.get(key) or self._make_axes(key, template)
            if len(messages) > before:
                self._place(oid, collector, before)
            if template.v2:
                name = names.get(template.v2) or self._template_name(template, oid)
                out.append(Table(library, handle, name, values, axes, problem, template))
            else:
                name = decode(lib.dravik_group_first_name(oid))
                out.append(Table(library, handle, name, values, axes, problem))
        return out

    @staticmethod
    def _place(oid: OID, collector: _messages.Collector, since: int) -> None:
        """Gives the reports from index since on the file and line of oid."""
        lib = _native.lib()
        collector.flush()
        file = decode(lib.ko4drObjectGetFileName(oid, None))
        line = lib.ko4drObjectGetLineNo(oid, None)
        for i in range(since, len(collector.messages)):
            collector.messages[i] = collector.messages[i]._replace(file=file, line=line)


def tables(
    library: Library, tops: List[OID], cell: Optional[str], pin: Optional[str]
) -> Iterator[Table]:
    """Yields the Table of every table group under the selection, in walk
    order. The groups are listed when iteration starts; one deleted before
    its turn is left out. Holds the lock only while it works, never across
    a yield."""
    with LOCK:
        library._check_open()
        work = [_collect(top, cell, pin) for top in tops if _native.is_live(top)]
        seen = _store.deletions
    extractor = _Extractor(library)
    for found in work:
        for start in range(0, len(found), _BATCH):
            with LOCK:
                library._check_open()
                batch = found[start : start + _BATCH]
                if _store.deletions != seen:  # leave out what was deleted since the listing
                    live = [_native.is_live(OID(*h)) for h in batch.tolist()]
                    batch = batch[np.array(live, bool)]
                with _messages.collecting() as collector:
                    made = extractor.extract(batch, collector)
                library._deliver(collector.messages)
            yield from made

"""Groups and their attributes as Python objects over the library's handles.

A Group holds its library and its two-word handle; every property asks
the library afresh, so what it shows is the store's state at that moment.
A group of a closed library raises ClosedError; a deleted one DeletedError
(the library refuses its handle).  Attributes appear as a mutable mapping
from name to a Python value.
"""

from __future__ import annotations

import numbers
from collections.abc import MutableMapping
from ctypes import byref, c_char_p, c_double, c_int, c_int32, c_void_p
from typing import TYPE_CHECKING, Any, Dict, Iterator, List, Optional, Tuple, Union

from . import _native, _store
from ._errors import ClosedError, DeletedError, Error
from ._messages import decode
from ._native import LOCK, OID
from ._query import glob_match

if TYPE_CHECKING:
    from ._library import Library
    from ._query import Match

#: A value of an attribute as Python gives it: a simple attribute's value,
#: a tuple for a complex one, a list of those for a name that may repeat.
Scalar = Union[str, int, float, bool]
Value = Union[Scalar, Tuple[Scalar, ...], List[Union[Scalar, Tuple[Scalar, ...]]], None]

#: The attribute names that may repeat in one group; their value is always
#: a list, one item per attribute.
REPEATABLE = frozenset(
    ("define_group", "curve_y", "library_features", "vector", "power_rail", "voltage_map")
)

_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1


def encode(text: object, what: str) -> bytes:
    """text as the library's bytes. Raises TypeError for anything but str
    and ValueError for a text holding a NUL character (C would cut it)."""
    if not isinstance(text, str):
        raise TypeError(f"{what} must be a str, not {type(text).__name__}")
    raw = text.encode("utf-8", "surrogateescape")
    if b"\0" in raw:
        raise ValueError(f"{what} holds a NUL character")
    return raw


def failure(code: int, what: str) -> Error:
    """The exception for a refused call: DeletedError for a handle of a
    deleted object, Error with the code otherwise."""
    if code == _native.OID_NOT_USABLE:
        return DeletedError(f"{what}: the group was deleted", code)
    return Error(f"{what}: {_native.error_text(code)}", code)


def checked(fn: Any, *args: Any, what: str = "") -> Any:
    """Calls fn with args and an error slot; raises failure() when the
    library stores a code other than KO4DR_NO_ERROR."""
    err = c_int()
    result = fn(*args, byref(err))
    if err.value != _native.NO_ERROR:
        raise failure(err.value, what or fn.__name__)
    return result


# ---- Reading the tree --------------------------------------------------


def group_type(oid: OID) -> str:
    """The type of a group. Raises DeletedError for a deleted group."""
    return decode(checked(_native.lib().ko4drGroupGetGroupType, oid, what="group type")) or ""


def group_names(oid: OID) -> Tuple[str, ...]:
    """The names of a group, in order. Raises DeletedError for a deleted group."""
    lib = _native.lib()
    it = checked(lib.ko4drGroupGetNames, oid, what="group names")
    names = []
    name = lib.ko4drIterNextName(it, None)
    while name is not None:
        names.append(decode(name))
        name = lib.ko4drIterNextName(it, None)
    lib.ko4drIterQuit(it, None)
    return tuple(names)


def live(oid: OID, what: str) -> None:
    """Raises DeletedError, naming what, unless oid is a live object."""
    if not _native.is_live(oid):
        raise failure(_native.OID_NOT_USABLE, what)


def sub_groups(oid: OID) -> List[OID]:
    """The child groups of a group, in order, listed in one call. Raises
    DeletedError for a deleted group."""
    lib = _native.lib()
    count = lib.dravik_group_children(oid, None, 0)
    if count < 0:
        raise failure(_native.OID_NOT_USABLE, "sub-groups")
    children = (OID * count)()  # a fresh array: its items share its memory
    count = min(count, lib.dravik_group_children(oid, children, count))
    return list(children[:count])


def group_attrs(oid: OID) -> List[OID]:
    """The attribute handles of a group, in order. Raises DeletedError for a
    deleted group."""
    lib = _native.lib()
    it = checked(lib.ko4drGroupGetAttrs, oid, what="attributes")
    attrs = []
    a = lib.ko4drIterNextAttr(it, None)
    while a.v2:
        attrs.append(a)
        a = lib.ko4drIterNextAttr(it, None)
    lib.ko4drIterQuit(it, None)
    return attrs


def attr_name(attr: OID) -> str:
    """The name of an attribute ("" when the library gives none)."""
    return decode(_native.lib().ko4drAttrGetName(attr, None)) or ""


def names_match(oid: OID, pattern: str) -> bool:
    """Whether some name of the group matches pattern; a group without names
    matches a pattern that matches ""."""
    names = group_names(oid)
    if not names:
        return glob_match(pattern, "")
    return any(glob_match(pattern, n) for n in names)


def string_attr(oid: OID, name: bytes) -> Optional[str]:
    """The text of the simple string attribute name of a group, else None."""
    lib = _native.lib()
    a = lib.ko4drGroupFindAttrByName(oid, name, None)
    if not a.v2 or lib.ko4drAttrGetAttrType(a, None) != _native.SIMPLE:
        return None
    if lib.ko4drSimpleAttrGetValueType(a, None) != _native.STRING:
        return None
    return decode(lib.ko4drSimpleAttrGetStringValue(a, None))


def group_label(oid: OID) -> str:
    """The label of a group in a path, as reports and `dravik get` give it:
    "type(name,...)" for a named group, "type[related_pin=A,...]" for one
    without names from the attributes that tell such groups apart,
    "type()" when it has none of them. Raises DeletedError for a deleted
    group."""
    live(oid, "label")
    return decode(_native.lib().dravik_group_label(oid)) or ""


def group_path(oid: OID) -> str:
    """The labels of the groups from below the top-level group down to the
    group, joined with "/" ("" for a top-level group). Raises DeletedError
    for a deleted group."""
    live(oid, "path")
    return decode(_native.lib().dravik_group_path(oid)) or ""


def _expr_text(expr: Optional[int]) -> str:
    """The text form of an expression record ("" when it has none)."""
    if not expr:
        return ""
    return decode(_native.lib().ko4drExprToString(expr, None)) or ""


def attr_value(attr: OID) -> Any:
    """The value of an attribute: int, float, bool, str (an expression as its
    text) or None for a simple attribute without a value; a tuple of those
    for a complex attribute."""
    lib = _native.lib()
    if lib.ko4drAttrGetAttrType(attr, None) == _native.COMPLEX:
        return _complex_values(attr)
    kind = lib.ko4drSimpleAttrGetValueType(attr, None)
    if kind == _native.INT32:
        return lib.ko4drSimpleAttrGetInt32Value(attr, None)
    if kind == _native.FLOAT64:
        return lib.ko4drSimpleAttrGetFloat64Value(attr, None)
    if kind == _native.BOOLEAN:
        return bool(lib.ko4drSimpleAttrGetBooleanValue(attr, None))
    if kind == _native.STRING:
        return decode(lib.ko4drSimpleAttrGetStringValue(attr, None)) or ""
    if kind == _native.EXPR:
        return _expr_text(lib.ko4drSimpleAttrGetExprValue(attr, None))
    return None


def _complex_values(attr: OID) -> Tuple[Any, ...]:
    """The values of a complex attribute in order, as attr_value gives them."""
    lib = _native.lib()
    it = lib.ko4drComplexAttrGetValues(attr, None)
    kind, i, d, s, b, e = c_int(), c_int32(), c_double(), c_char_p(), c_int32(), c_void_p()
    refs = (byref(kind), byref(i), byref(d), byref(s), byref(b), byref(e))
    values: List[Any] = []
    while True:
        lib.ko4drIterNextComplexValue(it, *refs, None)
        k = kind.value
        if k == _native.UNDEFINED_VALUETYPE:
            break
        if k == _native.INT32:
            values.append(i.value)
        elif k == _native.FLOAT64:
            values.append(d.value)
        elif k == _native.BOOLEAN:
            values.append(bool(b.value))
        elif k == _native.STRING:
            values.append(decode(s.value) or "")
        elif k == _native.EXPR:
            values.append(_expr_text(e.value))
        else:
            values.append(None)
    lib.ko4drIterQuit(it, None)
    return tuple(values)


# ---- Changing attributes -------------------------------------------------


def _check_scalar(value: object, what: str) -> Scalar:
    """value as one the library can hold; TypeError for another type,
    OverflowError for an int outside 32 bits, ValueError for a NUL."""
    if isinstance(value, bool):
        return value
    if isinstance(value, numbers.Integral):
        v = int(value)
        if not _INT32_MIN <= v <= _INT32_MAX:
            raise OverflowError(f"{what}: {v} does not fit a 32-bit integer (give a float)")
        return v
    if isinstance(value, numbers.Real):
        return float(value)
    if isinstance(value, str):
        encode(value, what)
        return value
    raise TypeError(
        f"{what}: a value must be str, int, float, bool or a tuple of them, "
        f"not {type(value).__name__}"
    )


def _checked_items(name: str, value: object) -> List[Union[Scalar, Tuple[Scalar, ...]]]:
    """The attributes that assigning value to name makes, one item each
    (a scalar for a simple attribute, a tuple for a complex one), checked
    before anything changes."""
    what = f"attribute {name!r}"
    if isinstance(value, list):
        if name not in REPEATABLE:
            raise TypeError(
                f"{what}: a list is only for the names that may repeat "
                f"({', '.join(sorted(REPEATABLE))}); give a tuple for a complex attribute"
            )
        items = value
    else:
        items = [value]
    checked_items: List[Union[Scalar, Tuple[Scalar, ...]]] = []
    for item in items:
        if isinstance(item, tuple):
            checked_items.append(tuple(_check_scalar(v, what) for v in item))
        else:
            checked_items.append(_check_scalar(item, what))
    return checked_items


def _set_simple(attr: OID, value: Scalar) -> None:
    """Replaces the value of a simple attribute."""
    lib = _native.lib()
    if isinstance(value, bool):
        checked(lib.ko4drSimpleAttrSetBooleanValue, attr, int(value))
    elif isinstance(value, int):
        checked(lib.ko4drSimpleAttrSetInt32Value, attr, value)
    elif isinstance(value, float):
        checked(lib.ko4drSimpleAttrSetFloat64Value, attr, value)
    else:
        checked(lib.ko4drSimpleAttrSetStringValue, attr, encode(value, "value"))


def _add_complex(attr: OID, value: Scalar) -> None:
    """Appends one value to a complex attribute."""
    lib = _native.lib()
    if isinstance(value, bool):
        checked(lib.ko4drComplexAttrAddBooleanValue, attr, int(value))
    elif isinstance(value, int):
        checked(lib.ko4drComplexAttrAddInt32Value, attr, value)
    elif isinstance(value, float):
        checked(lib.ko4drComplexAttrAddFloat64Value, attr, value)
    else:
        checked(lib.ko4drComplexAttrAddStringValue, attr, encode(value, "value"))


class AttrMap(MutableMapping):
    """The attributes of a group as a mapping from name to value.

    A simple attribute reads as str, int, float or bool (an expression as
    its text), a complex one as a tuple; the names that may repeat
    (``voltage_map``, ``define_group``, ...) always as a list, one item per
    attribute.  Of any other name that occurs twice the first counts, as in
    the library's own lookups.  Assigning a scalar sets a simple attribute
    (the value's type may change), a tuple makes a complex one, a list (for
    a repeatable name) one attribute per item; an attribute that is made
    anew, or changes between simple and complex, comes last in the group.
    Deleting a name deletes every attribute of that name.  The mapping is a
    live view: each access asks the library.
    """

    __slots__ = ("_group",)

    def __init__(self, group: Group) -> None:
        self._group = group

    def _named(self, name: object) -> List[OID]:
        """The handles of the group's attributes called name, in order."""
        key = encode(name, "an attribute name")
        oid = self._group._handle()
        if name in REPEATABLE:
            return [a for a in group_attrs(oid) if attr_name(a) == name]
        err = c_int()
        a = _native.lib().ko4drGroupFindAttrByName(oid, key, byref(err))
        if a.v2:
            return [a]
        if err.value not in (_native.NO_ERROR, _native.OBJECT_NOT_FOUND):
            raise failure(err.value, f"attribute {name!r}")  # a deleted group, say
        return []

    def __getitem__(self, name: str) -> Value:
        with LOCK:
            attrs = self._named(name)
            if not attrs:
                raise KeyError(name)
            if name in REPEATABLE:
                return [attr_value(a) for a in attrs]
            return attr_value(attrs[0])

    def __contains__(self, name: object) -> bool:
        if not isinstance(name, str):
            return False
        with LOCK:
            return bool(self._named(name))

    def __setitem__(self, name: str, value: Value) -> None:
        key = encode(name, "an attribute name")
        items = _checked_items(name, value)  # before anything changes
        with LOCK:
            lib = _native.lib()
            oid = self._group._handle()
            old = self._named(name)
            if (
                len(items) == 1
                and len(old) == 1
                and not isinstance(items[0], tuple)
                and lib.ko4drAttrGetAttrType(old[0], None) == _native.SIMPLE
            ):
                _set_simple(old[0], items[0])
                return
            for a in [a for a in group_attrs(oid) if attr_name(a) == name]:  # every one
                checked(lib.ko4drObjectDelete, a)
                _store.note_deletion()
            for item in items:
                kind = _native.COMPLEX if isinstance(item, tuple) else _native.SIMPLE
                attr = checked(lib.ko4drGroupCreateAttr, oid, key, kind, what=f"attribute {name!r}")
                if isinstance(item, tuple):
                    for v in item:
                        _add_complex(attr, v)
                else:
                    _set_simple(attr, item)

    def __delitem__(self, name: str) -> None:
        encode(name, "an attribute name")
        with LOCK:
            attrs = [a for a in group_attrs(self._group._handle()) if attr_name(a) == name]
            if not attrs:
                raise KeyError(name)
            lib = _native.lib()
            for a in attrs:
                checked(lib.ko4drObjectDelete, a)
            _store.note_deletion()

    def snapshot(self) -> Dict[str, Value]:
        """All attributes as a dict, in the group's order, read in one pass."""
        with LOCK:
            out: Dict[str, Value] = {}
            for a in group_attrs(self._group._handle()):
                name = attr_name(a)
                if name in REPEATABLE:
                    out.setdefault(name, []).append(attr_value(a))  # type: ignore[union-attr]
                elif name not in out:
                    out[name] = attr_value(a)
            return out

    def __iter__(self) -> Iterator[str]:
        return iter(self.snapshot())

    def __len__(self) -> int:
        return len(self.snapshot())

    def items(self):  # type: ignore[override]
        """(name, value) pairs of a snapshot, read in one pass."""
        return self.snapshot().items()

    def values(self):  # type: ignore[override]
        """The values of a snapshot, read in one pass."""
        return self.snapshot().values()

    def __repr__(self) -> str:
        try:
            return f"AttrMap({self.snapshot()!r})"
        except Error as e:
            return f"<AttrMap ({e})>"


class Group:
    """A group of a library: a ``cell``, a ``pin``, a ``timing`` arc, a table...

    Properties read the library each time.  Using a group of a closed
    library raises ClosedError; a group that was deleted (or lies below a
    deleted group) raises DeletedError.  Two Group objects are equal when
    they stand for the same group.
    """

    __slots__ = ("_lib", "_oid")

    def __init__(self, library: Library, oid: OID) -> None:
        self._lib = library
        self._oid = oid

    def _handle(self) -> OID:
        """The handle, after checking that the library is open (the caller
        holds the lock). Raises ClosedError."""
        if self._lib._closed:
            raise ClosedError("the library was closed", _native.OID_NOT_USABLE)
        return self._oid

    def _wrap(self, oid: OID) -> Group:
        """A Group of the same library for a handle (the library itself for
        its own group)."""
        lib = self._lib
        if oid.v1 == lib._oid.v1 and oid.v2 == lib._oid.v2:
            return lib
        return Group(lib, oid)

    @property
    def type(self) -> str:
        """The group type, such as "cell" or "cell_rise"."""
        with LOCK:
            return group_type(self._handle())

    @property
    def names(self) -> Tuple[str, ...]:
        """All names of the group, in order (empty for an unnamed group)."""
        with LOCK:
            return group_names(self._handle())

    @property
    def name(self) -> Optional[str]:
        """The first name, or None for a group without names."""
        names = self.names
        return names[0] if names else None

    @property
    def file(self) -> Optional[str]:
        """The file the group was read from (an included file where it came
        from one); None for a group made by the program."""
        with LOCK:
            return decode(checked(_native.lib().ko4drObjectGetFileName, self._handle(), what="file"))

    @property
    def line(self) -> int:
        """The line the group starts on in its file; 0 when unknown."""
        with LOCK:
            return checked(_native.lib().ko4drObjectGetLineNo, self._handle(), what="line")

    @property
    def comment(self) -> Optional[str]:
        """The comment that preceded the group in the file, or None."""
        with LOCK:
            oid = self._handle()
            live(oid, "comment")  # the comment getter cannot tell a deleted group apart
            return decode(_native.lib().ko4drGroupGetComment(oid, None))

    @property
    def parent(self) -> Optional[Group]:
        """The group this one is in, or None for a top-level group."""
        with LOCK:
            owner = checked(_native.lib().ko4drObjectGetOwner, self._handle(), what="parent")
            return None if not owner.v2 else self._wrap(owner)

    @property
    def attrs(self) -> AttrMap:
        """The attributes, as a live mapping from name to value (see AttrMap)."""
        return AttrMap(self)

    @property
    def label(self) -> str:
        """The group's step in a path: "cell(INVX1)", or for an unnamed group
        the attributes that tell it apart, "timing[related_pin=A]"."""
        with LOCK:
            return group_label(self._handle())

    @property
    def path(self) -> str:
        """The labels of the groups from below the top-level group down to
        this one, joined with "/" ("" for the top-level group itself)."""
        with LOCK:
            return group_path(self._handle())

    def groups(self, type: Optional[str] = None, name: Optional[str] = None) -> List[Group]:
        """The child groups, in order, whose type matches the pattern type and
        one of whose names matches the pattern name (None: any). Patterns
        take * for any run of characters and ? for any one; a group without
        names matches a name pattern that matches ""."""
        if type is not None:
            encode(type, "type")
        if name is not None:
            encode(name, "name")
        with LOCK:
            out = []
            for c in sub_groups(self._handle()):
                if type is not None and not glob_match(type, group_type(c)):
                    continue
                if name is not None and not names_match(c, name):
                    continue
                out.append(self._wrap(c))
            return out

    @property
    def cells(self) -> List[Group]:
        """The ``cell`` groups directly in this group."""
        return self.groups("cell")

    @property
    def pins(self) -> List[Group]:
        """The ``pin`` groups directly in this group (those inside a bus or
        bundle are in its own ``pins``)."""
        return self.groups("pin")

    @property
    def timings(self) -> List[Group]:
        """The ``timing`` groups directly in this group."""
        return self.groups("timing")

    def get(self, path: str) -> List[Match]:
        """The attributes a path selects below this group, as Match records
        in walk order. A path is group steps TYPE(NAME) or TYPE (any names)
        and an attribute last, joined with "/", with * and ? wildcards:
        "pin(A)/capacitance", "pin(*)/timing/timing_type". Raises
        ValueError for a malformed path."""
        from ._query import parse_path, walk

        steps = parse_path(path)
        with LOCK:
            out: List[Match] = []
            walk(self, self._handle(), steps, 0, "", out)
            return out

    def add_group(self, type: str, *names: str) -> Group:
        """Makes a child group of the given type and names, last among the
        children, and returns it. Raises Error (KO4DR_OBJECT_NAME_IN_USE)
        when a sibling of that type holds the name and the type may not
        share it."""
        raw_type = encode(type, "type")
        raw_names = [encode(n, "a group name") for n in names]
        with LOCK:
            lib = _native.lib()
            oid = self._handle()
            first = raw_names[0] if raw_names else None
            child = checked(lib.ko4drGroupCreateGroup, oid, first, raw_type, what=f"add {type}")
            group = Group(self._lib, child)
            for n in raw_names[1:]:
                checked(lib.ko4drGroupAddName, child, n, what=f"name {n.decode()!r}")
            return group

    def delete(self) -> None:
        """Deletes the group with everything in it. Using it, or a group that
        was in it, afterwards raises DeletedError."""
        with LOCK:
            checked(_native.lib().ko4drObjectDelete, self._handle(), what="delete")
            _store.note_deletion()

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Group):
            return NotImplemented
        # the library too: a closed store's addresses may be a new one's
        return self._lib is other._lib and (self._oid.v1, self._oid.v2) == (
            other._oid.v1,
            other._oid.v2,
        )

    def __hash__(self) -> int:
        return hash((self._oid.v1, self._oid.v2))

    def __repr__(self) -> str:
        try:
            with LOCK:
                oid = self._handle()
                label = group_label(oid)
                file = decode(_native.lib().ko4drObjectGetFileName(oid, None))
                line = _native.lib().ko4drObjectGetLineNo(oid, None)
        except ClosedError:
            return f"<{type(self).__name__} of a closed library>"
        except DeletedError:
            return f"<{type(self).__name__} (deleted)>"
        where = f" {file}:{line}" if file else ""
        return f"<{type(self).__name__} {label}{where}>"

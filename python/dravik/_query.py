"""Name patterns and attribute paths, with the syntax of `dravik get`.

A pattern takes * for any run of characters and ? for any one character;
every other character stands for itself.  A path is group steps TYPE(NAME)
or TYPE (any names) and an attribute name last, joined with "/".
"""

from __future__ import annotations

import functools
import re
from typing import TYPE_CHECKING, Any, List, NamedTuple, Optional

from . import _native
from ._messages import decode

if TYPE_CHECKING:
    from ._group import Group
    from ._native import OID


@functools.lru_cache(maxsize=256)
def _pattern(pattern: str) -> re.Pattern[str]:
    """The regular expression that matches what pattern matches."""
    parts = [".*" if c == "*" else "." if c == "?" else re.escape(c) for c in pattern]
    return re.compile("".join(parts), re.DOTALL)


def glob_match(pattern: str, text: str) -> bool:
    """Whether all of text matches pattern (* any run, ? any one character)."""
    return _pattern(pattern).fullmatch(text) is not None


class Step(NamedTuple):
    """One step of a path: a type pattern (the attribute pattern for the last
    step) and a name pattern, None for a step that takes any names."""

    type: str
    names: Optional[str]


def parse_path(text: str) -> List[Step]:
    """The steps of a path. Raises TypeError for a path that is not a str
    and ValueError, saying what is wrong, for a malformed one."""
    if not isinstance(text, str):
        raise TypeError(f"a path must be a str, not {type(text).__name__}")

    def bad(problem: str) -> ValueError:
        return ValueError(f"bad path {text!r}: {problem}")

    steps: List[Step] = []
    i = 0
    while True:
        end = i
        while end < len(text) and text[end] not in "/(":
            end += 1
        kind = text[i:end]
        names = None
        if end < len(text) and text[end] == "(":
            close = text.find(")", end)
            if close < 0:
                raise bad("a '(' without its ')'")
            names = text[end + 1 : close]
            end = close + 1
            if end < len(text) and text[end] != "/":
                raise bad("a step goes on after its ')'")
        if not kind:
            raise bad("an empty step")
        steps.append(Step(kind, names))
        if end >= len(text):
            break
        i = end + 1
    if steps[-1].names is not None:
        raise bad("the last step must name an attribute (as in cell(*)/area), not a group")
    return steps


class Match(NamedTuple):
    """One attribute a path selected.

    ``path`` is the path of its group (labels joined with "/", as `dravik
    get` shows it), ``name`` the attribute's name, ``value`` its value (as
    Group.attrs gives it, a tuple for a complex attribute), ``file`` and
    ``line`` where the attribute was read, ``group`` the group holding it.
    """

    path: str
    name: str
    value: Any
    file: Optional[str]
    line: int
    group: Group


def walk(
    origin: Group, oid: OID, steps: List[Step], step: int, path: str, out: List[Match]
) -> None:
    """Appends to out the matches of steps[step:] below the group oid, whose
    path is path; origin gives the library the Group objects belong to.
    The caller holds the lock."""
    from ._group import (
        attr_name,
        attr_value,
        group_attrs,
        group_label,
        group_type,
        names_match,
        sub_groups,
    )

    lib = _native.lib()
    if step + 1 == len(steps):
        group = origin._wrap(oid)
        for a in group_attrs(oid):
            name = attr_name(a)
            if glob_match(steps[step].type, name):
                file = decode(lib.ko4drObjectGetFileName(a, None))
                line = lib.ko4drObjectGetLineNo(a, None)
                out.append(Match(path, name, attr_value(a), file, line, group))
        return
    s = steps[step]
    for c in sub_groups(oid):
        if not glob_match(s.type, group_type(c)):
            continue
        if s.names is not None and not names_match(c, s.names):
            continue
        label = group_label(c)
        walk(origin, c, steps, step + 1, f"{path}/{label}" if path else label, out)

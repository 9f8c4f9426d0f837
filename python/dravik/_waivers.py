"""Waivers of a check: which reports a user has judged and set aside.

A waiver is a rule name and a glob over the report's group path: it takes
the reports of that rule whose path, or the path of one of its ancestors
("cell(SRAM*)" takes every report inside such a cell), matches the glob;
"*" takes every report of the rule.  The file form has one
``RULE PATH-GLOB  # reason`` per line, '#' lines and blank lines ignored,
the glob left out for every path; the option form is ``RULE`` or
``RULE:GLOB``.  Both read exactly as `dravik check` reads its --waivers
files and --waive options.
"""

from __future__ import annotations

import os
from dataclasses import dataclass, replace
from typing import Iterable, List, NamedTuple, Sequence, Union

from . import _native
from ._native import LOCK
from ._query import glob_match

_BLANKS = " \t\n\v\f\r"  # what the command's trimming takes for blanks


@dataclass(frozen=True)
class Waiver:
    """One waiver: ``rule``, ``glob`` over group paths ("*" for all),
    ``reason`` (the comment after '#', "" when none) and ``origin``, where it
    was given ("waivers.txt:3", "--waive attr-enum-value:cell(X*)")."""

    rule: str
    glob: str = "*"
    reason: str = ""
    origin: str = ""

    def takes(self, rule: str, path: str) -> bool:
        """Whether the waiver takes a report of rule about the group at path:
        the rule is its own and the glob matches the path or the path of one
        of its ancestors."""
        if rule != self.rule:
            return False
        if self.glob in ("", "*"):
            return True
        while True:
            if glob_match(self.glob, path):
                return True
            slash = path.rfind("/")
            if slash < 0:
                return False
            path = path[:slash]


class Rule(NamedTuple):
    """One rule the reader and the checker report by: its stable ``name``
    (what a waiver names), ``severity`` ("note", "warning" or "error"),
    whether a report of it is ``counted`` as a problem, and what it checks
    (``description``)."""

    name: str
    severity: str
    counted: bool
    description: str


def rules() -> List[Rule]:
    """Every rule of the library's reports, in the library's order (what
    `dravik check --list-rules` prints). Raises LibraryNotFoundError when
    the library cannot be loaded."""
    with LOCK:
        lib = _native.lib()
        out = []
        for i in range(lib.dravik_rule_count()):
            r = lib.dravik_rule_at(i).contents
            out.append(Rule(r.name.decode("ascii", "replace"), _native.severity_word(r.severity),
                            bool(r.counted), (r.description or b"").decode("utf-8", "replace")))
        return out


def rule_names() -> frozenset:
    """The names of the rules the library reports by."""
    return frozenset(r.name for r in rules())


def is_kit_rule(rule: str) -> bool:
    """Whether rule is one of dravik kit's (they all begin "kit-"): a
    waiver file may serve both commands, and dravik kit, which names its
    rules exactly, judges those waivers."""
    return rule.startswith("kit-")


def parse_waivers(text: str, name: str) -> List[Waiver]:
    """The waivers of a waiver file's text, named name in the origins
    ("NAME:LINE"). Raises ValueError, saying "NAME:LINE: problem", for a
    rule neither the library nor dravik kit reports by, or a line with more
    than a rule and a glob."""
    known = rule_names()
    waivers = []
    for number, line in enumerate(text.split("\n"), start=1):
        reason = ""
        if "#" in line:
            line, _, comment = line.partition("#")
            reason = comment.strip(_BLANKS)
        line = line.strip(_BLANKS)
        if not line:
            continue
        cut = min((i for i in (line.find(" "), line.find("\t")) if i >= 0), default=-1)
        rule = line if cut < 0 else line[:cut]
        glob = "*" if cut < 0 else line[cut:].strip(_BLANKS)
        origin = f"{name}:{number}"
        if rule not in known and not is_kit_rule(rule):
            raise ValueError(
                f"{origin}: no rule is named '{rule}' (dravik check --list-rules lists them)"
            )
        if " " in glob or "\t" in glob:
            raise ValueError(f"{origin}: a waiver is RULE PATH-GLOB, one per line")
        waivers.append(Waiver(rule, glob, reason, origin))
    return waivers


WaiveOption = Union[str, Waiver]


def waivers_of(waive: Union[None, WaiveOption, Iterable[WaiveOption]],
               files: Union[None, str, os.PathLike, Iterable[Union[str, os.PathLike]]]
               ) -> List[Waiver]:
    """The waivers of a check's options: ``waive`` a "RULE" or "RULE:GLOB"
    (or a Waiver), or several; ``files`` the path of a waiver file, or
    several. Raises TypeError for other types, ValueError for a malformed
    waiver or an unknown rule, OSError when a file cannot be read."""
    out: List[Waiver] = []
    for w in _items(waive, (str, Waiver), "waive"):
        if isinstance(w, Waiver):
            out.append(w)
            continue
        rule, colon, glob = w.partition(":")
        origin = f"--waive {w}"
        try:
            parsed = parse_waivers(f"{rule} {glob if colon else '*'}", origin)
        except ValueError as e:  # an option has no line: drop the ":1"
            raise ValueError(str(e).replace(f"{origin}:1:", f"{origin}:", 1)) from None
        out += [replace(p, origin=origin) for p in parsed]
    for f in _items(files, (str, os.PathLike), "waivers"):
        with open(f, encoding="utf-8", errors="surrogateescape") as stream:
            out += parse_waivers(stream.read(), os.fsdecode(f))
    return out


def _items(value: object, kinds: tuple, what: str) -> Sequence:
    """value as a list: [] for None, [value] for one of kinds, else the
    items of an iterable, each one of kinds. Raises TypeError otherwise."""
    if value is None:
        return []
    if isinstance(value, kinds):
        return [value]
    try:
        items = list(value)  # type: ignore[call-overload]
    except TypeError:
        raise TypeError(f"{what} must be one item or an iterable of them, "
                        f"not {type(value).__name__}") from None
    for item in items:
        if not isinstance(item, kinds):
            raise TypeError(f"{what}: an item must be {' or '.join(k.__name__ for k in kinds)}, "
                            f"not {type(item).__name__}")
    return items

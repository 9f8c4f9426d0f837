"""Building the page's HTML, with every text escaped in one place.

A text given to el() as a child or as an attribute value is always
escaped; only a Markup object (HTML this package made) goes in as it is.
Texts from a library may hold anything: markup characters, bytes that are
not UTF-8 (kept by the package as surrogate escapes) and control
characters, which HTML does not allow; clean() makes each of them a
character a page may hold.
"""

from __future__ import annotations

import html
import re
from typing import Iterable, Mapping, Optional, Union

# C0 and C1 controls other than tab, newline and carriage return, lone
# surrogates (bytes that were not UTF-8) and the noncharacters: none of
# them may stand in an HTML page.
_NOT_ALLOWED = re.compile(
    "[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f\ud800-\udfff\ufdd0-\ufdef\ufffe\uffff]"
)


class Markup(str):
    """A piece of HTML that goes into the page as it is: made by el() or
    by this package from texts that were escaped. Never wrap a text that
    came from a library in it."""

    __slots__ = ()


Child = Union[str, "Markup", None, Iterable["Child"]]


def clean(text: object) -> str:
    """text (any object, as str()) with every character a page may not hold
    replaced by U+FFFD."""
    return _NOT_ALLOWED.sub("\ufffd", str(text))


def esc(text: object) -> Markup:
    """text as HTML: cleaned and escaped (quotes too), so that it can stand
    in an element or in a quoted attribute value. Markup stays as it is."""
    if isinstance(text, Markup):
        return text
    return Markup(html.escape(clean(text), quote=True))


def join(children: Child) -> Markup:
    """The HTML of children: a text (escaped), Markup, None (nothing) or an
    iterable of those, nested to any depth."""
    if children is None:
        return Markup("")
    if isinstance(children, str):
        return esc(children)
    return Markup("".join(join(c) for c in children))


_NAME = re.compile(r"^[a-z][a-z0-9-]*$")


def el(tag: str, attrs: Optional[Mapping[str, object]] = None, *children: Child) -> Markup:
    """The element tag with attrs (None or False values left out, True as an
    attribute without value, other values escaped) and children (see join).
    Void elements (br, input, meta, ...) get no end tag. Raises ValueError
    for a tag or attribute name that is not a plain lowercase name (names
    are the package's own, never a library's)."""
    if not _NAME.match(tag):
        raise ValueError(f"bad tag name {tag!r}")
    parts = [f"<{tag}"]
    for name, value in (attrs or {}).items():
        if not _NAME.match(name):
            raise ValueError(f"bad attribute name {name!r}")
        if value is None or value is False:
            continue
        if value is True:
            parts.append(f" {name}")
        else:
            parts.append(f' {name}="{esc(value)}"')
    parts.append(">")
    if tag in _VOID:
        if children:
            raise ValueError(f"<{tag}> takes no children")
        return Markup("".join(parts))
    return Markup("".join(parts) + join(children) + f"</{tag}>")


_VOID = frozenset(("br", "hr", "img", "input", "meta", "link", "col", "wbr"))

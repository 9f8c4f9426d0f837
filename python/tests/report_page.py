"""Reading a report page back for the tests: parsed strictly as HTML5 by
html5lib (any parse error fails), and the parts the tests compare (the
counts per rule, the reports table, the plotted tables) taken out of the
tree."""

from __future__ import annotations

from pathlib import Path
from typing import Dict, List, Tuple
from xml.etree import ElementTree

import html5lib

SVG = "{http://www.w3.org/2000/svg}svg"


def parse(path: Path) -> ElementTree.Element:
    """The page's tree; raises html5lib's ParseError at the first error."""
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    with open(path, "rb") as f:
        return parser.parse(f)


def text(e: ElementTree.Element) -> str:
    """All text inside an element."""
    return "".join(e.itertext())


def by_id(root: ElementTree.Element, ident: str) -> ElementTree.Element:
    """The element with the id; fails when there is none."""
    found = root.find(f".//*[@id='{ident}']")
    assert found is not None, f"no element with id {ident}"
    return found


def rows(table: ElementTree.Element) -> List[List[str]]:
    """The body rows of a table, each a list of its cells' texts."""
    return [[text(td).strip() for td in tr.findall("td")] for tr in table.findall("./tbody/tr")]


def rule_counts(root: ElementTree.Element, file: str) -> Dict[str, Tuple[int, int]]:
    """A file's counts per rule as the page shows them: rule -> (reports
    not waived, waived), added up over the severities."""
    tables = [t for t in root.iter("table")
              if "rule-counts" in t.get("class", "") and t.get("data-file") == file]
    assert len(tables) <= 1
    out: Dict[str, Tuple[int, int]] = {}
    for rule, _severity, count, waived in (rows(tables[0]) if tables else []):
        rule = "" if rule == "(none)" else rule
        n, w = out.get(rule, (0, 0))
        out[rule] = (n + int(count), w + int(waived))
    return out


def plotted(root: ElementTree.Element) -> List[List[Tuple[str, int]]]:
    """The tables of each plot as (path, line), in page order."""
    return [list(zip(svg.get("data-tables").split("\n"), map(int, svg.get("data-lines").split())))
            for svg in root.iter(SVG)]


def cell_sections(root: ElementTree.Element) -> List[ElementTree.Element]:
    """The sections of the cells shown in detail."""
    return [s for s in root.iter("section") if "cell" in s.get("class", "").split()]

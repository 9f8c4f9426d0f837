"""The HTML report (dravik.report and `python3 -m dravik report`): a valid
page with its sections, counts per rule equal to `dravik check --format
json`, one plot per drawn table with the numbers of `dravik tables`, the
limits honoured and said, library texts escaped, no external address, the
comparison with another library, the command's exit status, and the page
in headless Chromium (its script runs clean, its filters work, its plots
are not blank)."""

from __future__ import annotations

import math
import os
import re
import shutil
import subprocess
import sys
from collections import Counter
from pathlib import Path

import numpy as np
import pytest

from conftest import EXAMPLES, PACKAGE, ROOT, SO
from report_page import by_id, cell_sections, parse, plotted, rows, rule_counts, text

from dravik.report import Limits, make_report

SOURCES = ["cells.lib", "cells_broken.lib", "small.lib", "kit_cells.lib", "generated"]
LIMITS = Limits(cells=3)  # fewer plots than by default, for quick tests


def _source(name: str, generated: Path) -> Path:
    """The library file of a source name."""
    if name == "generated":
        return generated
    if name == "kit_cells.lib":
        return ROOT / "tests" / "data" / name
    return EXAMPLES / name


@pytest.fixture(scope="module")
def pages(tmp_path_factory, generated):
    """Makes (once per source) the default report of a source; gives
    (library path, page path, parsed page)."""
    made = {}
    folder = tmp_path_factory.mktemp("pages")

    def page(name: str):
        if name not in made:
            lib = _source(name, generated)
            out = folder / f"{name}.html"
            make_report([str(lib)], out, limits=LIMITS)
            made[name] = (lib, out, parse(out))
        return made[name]

    return page


def _flat(values):
    """The numbers of a nested JSON list, flat (null as NaN)."""
    if isinstance(values, list):
        return [v for item in values for v in _flat(item)]
    return [math.nan if values is None else values]


@pytest.mark.parametrize("source", SOURCES)
def test_page_is_valid_html_with_its_sections(source, pages):
    lib, _, root = pages(source)
    for ident in ("limits", "files", "files-table", "file-0", "reports", "reports-table",
                  "report-filters", "cells", "summary"):
        by_id(root, ident)
    assert len(list(root.iter("script"))) == 1 and len(list(root.iter("style"))) == 1
    (row,) = rows(by_id(root, "files-table"))
    assert row[0] == str(lib)
    assert "Limits of this page" in text(by_id(root, "limits"))


@pytest.mark.parametrize("source", SOURCES)
def test_counts_equal_the_command(source, pages, cli_json):
    lib, _, root = pages(source)
    records = cli_json("check", lib)
    reports = [r for r in records if r["kind"] == "report"]
    (summary,) = [r for r in records if r["kind"] == "file"]
    expected = {}
    for r in reports:
        n, w = expected.get(r["rule"] or "", (0, 0))
        expected[r["rule"] or ""] = (n + (not r["waived"]), w + r["waived"])
    assert rule_counts(root, str(lib)) == expected
    (row,) = rows(by_id(root, "files-table"))
    assert row[3:7] == [str(summary[k]) for k in ("errors", "warnings", "notes", "waived")]
    assert len(rows(by_id(root, "reports-table"))) == len(reports)
    shown = Counter((r[0], r[2]) for r in rows(by_id(root, "reports-table")))
    name = os.path.basename(str(lib))
    assert shown == Counter((f"{name}:{r['line']}" if r["line"] else name, r["rule"])
                            for r in reports)


def _figure_numbers(root, path):
    """The numbers table under the plot of the table at path: (rows of
    first-axis value and entries)."""
    for fig in root.iter("figure"):
        svg = next(iter(fig.iter("{http://www.w3.org/2000/svg}svg")), None)
        if svg is not None and svg.get("data-tables") == path:
            return [[float(v) for v in r] for r in rows(fig.find(".//details/table"))]
    raise AssertionError(f"no figure of {path}")


@pytest.mark.parametrize("source", SOURCES)
def test_one_plot_per_drawn_table(source, pages, cli_json):
    lib, _, root = pages(source)
    figures = plotted(root)
    in_figures = Counter(p for paths in figures for p in paths)
    assert all(n == 1 for n in in_figures.values()), "a table drawn twice"
    invalid = {d.get("data-table"): text(d) for d in root.iter("div") if d.get("class") == "invalid"}
    single = {d.get("data-table"): text(d) for d in root.iter("div") if d.get("class") == "single"}
    sections = cell_sections(root)
    assert sections
    for section in sections:
        cell = section.get("data-cell")
        tables = [t for t in cli_json("tables", "--cell", cell, lib) if t["cell"] == cell]
        drawn = [t for t in tables if t["valid"] and len(_flat(t["values"])) > 1]
        assert {(t["path"], t["line"]) for t in drawn} == {
            p for p in in_figures if p[0].startswith(f"cell({cell})/")}
        for t in tables:
            if not t["valid"]:
                assert t["problem"] in invalid[t["path"]]
            elif t not in drawn:
                assert f"{float(_flat(t['values'])[0]):.10g}" in single[t["path"]]
            elif t["table"] != "vector":
                assert [(t["path"], t["line"])] in figures  # a figure of its own
                numbers = _figure_numbers(root, t["path"])
                values = t["values"] if isinstance(t["values"][0], list) else [[v] for v in t["values"]]
                if len(t["index"]) <= 2:
                    got = [r[1:] for r in numbers]
                    assert [r[0] for r in numbers] == pytest.approx(t["index"][0], rel=1e-9)
                    assert got == [pytest.approx(r, rel=1e-9) for r in values]


def test_vectors_of_a_group_share_one_waveform_plot(pages, cli_json):
    lib, _, root = pages("generated")
    svgs = [s for s in root.iter("{http://www.w3.org/2000/svg}svg") if "\n" in s.get("data-tables")]
    assert svgs, "no waveform plot in the generated library's page"
    vectors = {(t["path"], t["line"]) for t in cli_json("tables", lib) if t["table"] == "vector"}
    for svg in svgs:
        paths = svg.get("data-tables").split("\n")
        assert len(set(paths)) == 1 and "/output_current_" in paths[0]
        assert set(zip(paths, map(int, svg.get("data-lines").split()))) <= vectors
    labels = text(svgs[0])
    assert "time (ns)" in labels and "current (mA)" in labels


def test_default_choice_puts_cells_with_problems_first(pages, cli_json):
    lib, _, root = pages("cells_broken.lib")
    bad = []
    for r in cli_json("check", lib):
        m = re.match(r"cell\((.*?)\)", r.get("path") or "")
        if r["kind"] == "report" and r["severity"] in ("error", "warning") and m and m.group(1) not in bad:
            bad.append(m.group(1))
    shown = [s.get("data-cell") for s in cell_sections(root)]
    assert bad and set(bad[: LIMITS.cells]) <= set(shown)
    assert len(shown) == LIMITS.cells


def test_limits_are_honoured_and_said(generated, tmp_path, cli_json):
    limits = Limits(plot_bytes=120_000, cells=3, detail_cells=5, report_rows=2, summary_rows=7)
    out = tmp_path / "limited.html"
    result = make_report([generated], out, cells="*", limits=limits)
    root = parse(out)
    svgs = re.findall(r"<svg\b.*?</svg>", out.read_text(), re.S)
    assert 0 < sum(len(s.encode()) for s in svgs) <= limits.plot_bytes
    assert result.drawn == len(svgs) and result.left_out > 0
    sections = cell_sections(root)
    assert len(sections) == limits.detail_cells
    drawable = 0
    for s in sections:
        cell = s.get("data-cell")
        tables = [t for t in cli_json("tables", "--cell", cell, generated) if t["cell"] == cell]
        drawable += sum(1 for t in tables if t["valid"] and len(_flat(t["values"])) > 1)
    skipped = sum(int(text(d).split()[0]) for d in root.iter("div") if d.get("class") == "skipped")
    drawn_tables = sum(len(p) for p in plotted(root))
    assert drawn_tables + skipped == drawable  # every table drawn or said to be left out
    assert len(rows(by_id(root, "reports-table"))) == 2
    (summary,) = [t for t in root.iter("table") if "summary" in t.get("class", "")]
    assert len(rows(summary)) == 7
    said = text(by_id(root, "limits"))
    assert f"{result.left_out} left out" in said and "1 left out" in said  # plots, report rows
    assert "35 more cells match" in text(root)


HOSTILE = """library (hostile) {
  technology (cmos);
  delay_model : table_lookup;
  time_unit : "1ns";
  lu_table_template (t2) {
    variable_1 : "in$b$put_net_transition";
    variable_2 : total_output_net_capacitance;
    index_1 ("1, 2");
    index_2 ("0.1, 0.2");
  }
  cell ("</script><script>window.bad=1</script>") {
    area : 1;
    pin ("<b>A</b>") { direction : "</style><img src=x onerror=alert(1)>"; capacitance : 0.1; }
    pin (Z) {
      direction : output;
      function : "<i>!A</i> & x";
      timing () {
        related_pin : "<b>A</b>";
        cell_rise (t2) { values ("1, 2", "3, 4"); }
      }
    }
  }
}
"""


def test_library_texts_are_escaped(write_lib, tmp_path):
    lib = write_lib(HOSTILE, "hostile.lib")
    out = tmp_path / "hostile.html"
    make_report([lib], out)
    root = parse(out)
    assert len(list(root.iter("script"))) == 1 and len(list(root.iter("style"))) == 1
    assert not [e for e in root.iter() if e.tag in ("img", "b", "i")]
    (section,) = cell_sections(root)
    assert section.get("data-cell") == "</script><script>window.bad=1</script>"
    page = text(root)
    for said in ("<b>A</b>", "<i>!A</i> & x", "</style><img src=x onerror=alert(1)>"):
        assert said in page
    (svg,) = root.iter("{http://www.w3.org/2000/svg}svg")
    assert "in$b$put_net_transition" in text(svg)  # shown as written, not as mathematics


def test_texts_a_page_may_not_hold_are_replaced(tmp_path):
    lib = tmp_path / "odd.lib"
    lib.write_bytes(HOSTILE.replace("window.bad=1", "\x01\x7f").replace("<i>!A</i>", "\udcff")
                    .encode("utf-8", "surrogateescape"))
    out = tmp_path / "odd.html"
    make_report([lib], out)
    (section,) = cell_sections(parse(out))
    assert section.get("data-cell") == "</script><script>\ufffd\ufffd</script>"


def test_nothing_comes_from_outside(pages):
    for source in SOURCES:
        _, out, root = pages(source)
        for e in root.iter():
            for name, value in e.attrib.items():
                if name.split("}")[-1] in ("src", "href", "action", "data", "poster"):
                    assert value.startswith("#"), (source, e.tag, name, value)
        page = out.read_text()
        assert not re.search(r"https?:|//[a-z]|@import|url\((?!#)", page, re.I), source
        assert not [e for e in root.iter() if e.tag in ("link", "iframe", "img", "object", "embed")]


def test_against_draws_the_tables_that_differ(tmp_path):
    text_lib = (EXAMPLES / "cells.lib").read_text()
    slow = tmp_path / "slow.lib"
    changed = text_lib.replace("0.019, 0.036, 0.095", "0.038, 0.036, 0.095", 1)
    slow.write_text(re.sub(r"\n  /\* Four-bit register.*?\n  }\n", "\n", changed, flags=re.S))
    out = tmp_path / "against.html"
    make_report([EXAMPLES / "cells.lib"], out, cells=["INVX1", "REG4X1"], against=slow)
    root = parse(out)
    against = [s for s in root.iter("section") if s.find("h2[@id='against']") is not None][0]
    (figure,) = against.iter("figure")
    (svg,) = figure.iter("{http://www.w3.org/2000/svg}svg")
    assert svg.get("data-tables") == "cell(INVX1)/pin(Y)/timing[related_pin=A]/cell_rise(delay_3x3)"
    said = text(figure.find("figcaption"))
    assert "largest difference +0.019 ns (0.019 against 0.038) at 0.01, 0.001" in said
    assert "largest difference +0.019 ns (+100.0%)" in text(svg)
    assert "Cells " in text(against) and "REG4X1" in text(against)  # the copy lacks it


def _run(*args, cwd=None):
    """Runs python3 -m dravik with args; gives the completed process."""
    env = dict(os.environ, PYTHONPATH=str(PACKAGE))
    return subprocess.run([sys.executable, "-m", "dravik", *map(str, args)], capture_output=True,
                          text=True, env=env, timeout=120, cwd=cwd)


def test_command_line(tmp_path, cli_json):
    clean = _run("report", EXAMPLES / "cells.lib", "-o", tmp_path / "a.html")
    assert clean.returncode == 0 and (tmp_path / "a.html").stat().st_size > 0, clean.stderr
    assert "plots" in clean.stdout
    broken = _run("report", EXAMPLES / "cells_broken.lib", "-o", tmp_path / "b.html",
                  "--waive", "attr-enum-value", "--cell", "INV*")
    assert broken.returncode == 1, broken.stderr
    root = parse(tmp_path / "b.html")
    assert [s.get("data-cell") for s in cell_sections(root)] == ["INVX1"]
    (waiver,) = rows([t for t in root.iter("table") if "waivers" in t.get("class", "")][0])
    waived = [r for r in cli_json("check", "--waive", "attr-enum-value", "--show-waived",
                                  EXAMPLES / "cells_broken.lib") if r["kind"] == "report" and r["waived"]]
    assert waiver[:4] == ["--waive attr-enum-value", "attr-enum-value", "*", str(len(waived))]
    assert waived
    for args, said in ((["report", EXAMPLES / "cells.lib"], "-o"),
                       (["report", EXAMPLES / "cells.lib", "-o", tmp_path / "c.html", "--waive",
                         "no-such-rule"], "no-such-rule"),
                       (["nothing"], "unknown command"),
                       ([], "no command")):
        bad = _run(*args)
        assert bad.returncode == 2 and said in bad.stderr, (args, bad.stderr)
    assert "report" in _run("--help").stdout


def test_an_unreadable_file_is_on_the_page(tmp_path, write_lib):
    broken = write_lib("library (x) {\n  cell (A) {\n    area : ;\n}\n", "syntax.lib")
    out = tmp_path / "bad.html"
    result = make_report([EXAMPLES / "cells.lib", broken, tmp_path / "missing.lib"], out)
    assert result.statuses[0] == "passed" and result.statuses[1:] == ["syntax_error", "unreadable"]
    root = parse(out)
    files = rows(by_id(root, "files-table"))
    assert [r[2] for r in files] == ["passed", "syntax error", "not read"]
    assert "syntax.lib:3" in text(by_id(root, "reports-table"))


# ---- In a browser -------------------------------------------------------------


def _chromium():
    """The Chromium program, or None."""
    return shutil.which("chromium") or shutil.which("chromium-browser")


def _browse(exe, url, tmp_path, *extra):
    """Runs headless Chromium, offline, on url with the extra arguments;
    gives its standard output."""
    args = [exe, "--headless", "--disable-gpu", f"--user-data-dir={tmp_path / 'profile'}",
            "--no-first-run", "--host-resolver-rules=MAP * ~NOTFOUND", *extra, url]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    done = subprocess.run(args, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr[-2000:]
    return done.stdout


@pytest.fixture(scope="module")
def browser():
    exe = _chromium()
    if exe is None:
        pytest.skip("no chromium (scripts/deps.sh installs Debian's chromium)")
    return exe


def _dom(browser, page, query, tmp_path):
    """The page's tree after its script ran, opened with the query string."""
    import html5lib

    dumped = _browse(browser, page.as_uri() + query, tmp_path, "--dump-dom")
    root = html5lib.parse(dumped, namespaceHTMLElements=False)
    assert root.get("data-script") == "ready", dumped[:500]
    errors = by_id(root, "script-errors")
    assert text(errors).strip() == "" and "hidden" in errors.attrib
    return root


def test_filters_and_sorting_in_a_browser(browser, pages, tmp_path, cli_json):
    lib, page, _ = pages("cells_broken.lib")
    reports = [r for r in cli_json("check", lib) if r["kind"] == "report"]
    cases = [
        ("", lambda r: True),
        ("?severity=error", lambda r: r["severity"] == "error" and not r["waived"]),
        ("?rule=attr-enum-value", lambda r: r["rule"] == "attr-enum-value"),
        ("?cell=NAND*", lambda r: (r["path"] or "").startswith("cell(NAND")),
        ("?text=capacitence", lambda r: "capacitence" in r["text"]),
    ]
    for query, wanted in cases:
        root = _dom(browser, page, query, tmp_path)
        table = by_id(root, "reports-table")
        shown = [tr for tr in table.findall("./tbody/tr") if "hidden" not in tr.attrib]
        assert len(shown) == sum(1 for r in reports if wanted(r)) > 0, query
        assert "hidden" not in by_id(root, "report-filters").attrib
        assert text(by_id(root, "f-count")).startswith(f"{len(shown)} of {len(reports)}")
    root = _dom(browser, page, "?sort=-place", tmp_path)
    lines = [int(r[0].split(":")[1]) for r in rows(by_id(root, "reports-table")) if ":" in r[0]]
    assert lines == sorted(lines, reverse=True) and len(lines) > 2


def test_screenshot_shows_the_plots(browser, pages, tmp_path):
    from PIL import Image

    _, page, _ = pages("cells.lib")
    shot = SO.parent / "report-screenshot.png"
    shot.unlink(missing_ok=True)
    _browse(browser, page.as_uri(), tmp_path, f"--screenshot={shot}", "--window-size=1280,2000",
            "--hide-scrollbars")
    image = Image.open(shot).convert("RGB")
    assert image.size == (1280, 2000)
    pixels = np.asarray(image, dtype=np.int32)
    # the curves are drawn in matplotlib's first colours: blue, orange, green
    for colour in ((31, 119, 180), (255, 127, 14), (44, 160, 44)):
        near = np.abs(pixels - np.array(colour)).sum(axis=2) < 40
        assert near.sum() > 200, colour
    plots = np.asarray(image.convert("L"), dtype=np.float64)[1000:]  # where the first plots are
    assert plots.var() > 100  # not one flat colour

"""Checking from Python: lib.check and dravik.check against `dravik check
--format json` (every report field, the counts, the facts) with and
without the shipped accept entries, accept files and waivers; files that
cannot be read; the waiver parser; and the accept entries being cleared
after each check."""

from __future__ import annotations

import gzip
import json
import pickle

import pytest

import dravik
from conftest import EXAMPLES, ROOT

KIT = ROOT / "tests" / "data" / "kit_cells.lib"

# The broken example's pin capacitence, accepted as a float attribute.
ACCEPT = "# what this test accepts\npin capacitence : float\n"

WAIVERS = """# judged and set aside
attr-enum-value cell(INVX1)   # a typo in the source, fixed upstream
table-row-length cell(NAND*)/pin(Y)
attr-out-of-range
timing-delay-without-transition cell(NOTHERE)  # matches nothing
"""


def _as_cli(r: dravik.Report) -> dict:
    """A Report as the JSON record `dravik check` prints for it."""
    return {
        "kind": "report", "file": r.file, "line": r.line or None, "severity": r.severity,
        "library_severity": r.library_severity, "counted": r.counted, "rule": r.rule,
        "code": r.code_name, "path": r.path, "text": r.text, "more": list(r.more),
        "values": list(r.values),
        "related": None if r.related is None else {"file": r.related.file,
                                                   "line": r.related.line or None},
        "hint": r.hint, "waived": r.waived,
    }


@pytest.fixture(scope="module")
def option_files(tmp_path_factory):
    """An accept file and a waiver file."""
    folder = tmp_path_factory.mktemp("options")
    (folder / "extra.accept").write_text(ACCEPT)
    (folder / "judged.waivers").write_text(WAIVERS)
    return folder


# (options of `dravik check`, the same as keyword arguments)
OPTIONS = [
    ([], {}),
    (["--syntax-tables-only"], {"syntax_tables_only": True}),
    (["--accept", "{dir}/extra.accept"], {"accept": "{dir}/extra.accept"}),
    (["--syntax-tables-only", "--accept", "{dir}/extra.accept"],
     {"syntax_tables_only": True, "accept": ["{dir}/extra.accept"]}),
    (["--waive", "attr-enum-value", "--waive", "attr-not-allowed:cell(NAND*)"],
     {"waive": ["attr-enum-value", "attr-not-allowed:cell(NAND*)"]}),
    (["--waivers", "{dir}/judged.waivers"], {"waivers": "{dir}/judged.waivers"}),
    (["--syntax-tables-only", "--waive", "attr-not-allowed:cell(*)/pin(A*)"],
     {"syntax_tables_only": True, "waive": "attr-not-allowed:cell(*)/pin(A*)"}),
]


def _filled(value, folder):
    """value (a text, a list of them, or another value) with {dir} filled in."""
    if isinstance(value, str):
        return value.format(dir=folder)
    if isinstance(value, list):
        return [_filled(v, folder) for v in value]
    return value


def _cli_check(cli, path, args):
    """The report records and the file record `dravik check` prints for path."""
    out = cli("check", "--format", "json", "--show-waived", *args, path)
    assert out.returncode in (0, 1, 2), out.stderr
    records = [json.loads(line) for line in out.stdout.splitlines()]
    (file_record,) = [r for r in records if r["kind"] == "file"]
    reports = [r for r in records if r["kind"] == "report" and r["rule"] != "waiver-unused"]
    return reports, file_record


def _assert_same(result: dravik.CheckResult, reports, file_record) -> None:
    """The result says what `dravik check` printed."""
    assert [_as_cli(r) for r in result.reports] == reports
    got = (result.status, result.errors, result.warnings, result.notes, result.waived,
           result.syntax_tables, result.technology, result.delay_model)
    keys = ("status", "errors", "warnings", "notes", "waived", "syntax_tables", "technology",
            "delay_model")
    assert got == tuple(file_record[k] for k in keys)
    assert result.ok == (file_record["exit"] == 0)


@pytest.mark.parametrize("args, kwargs", OPTIONS, ids=[" ".join(o[0]) or "default" for o in OPTIONS])
@pytest.mark.parametrize("source", ["cells.lib", "cells_broken.lib", "small.lib", "kit", "kinds",
                                    "generated"])
def test_check_matches_dravik_check(source, args, kwargs, request, cli, option_files,
                                    open_libraries):
    path = {"kit": KIT, "kinds": None, "generated": None}.get(source, EXAMPLES / source)
    if path is None:
        path = request.getfixturevalue(source)
    reports, file_record = _cli_check(cli, path, _filled(args, option_files))
    options = {k: _filled(v, option_files) for k, v in kwargs.items()}
    _assert_same(open_libraries(path).check(**options), reports, file_record)
    _assert_same(dravik.check(path, **options), reports, file_record)


def test_a_result_pickles_and_reads_as_the_summary(option_files, cli):
    path, waivers = EXAMPLES / "cells_broken.lib", option_files / "judged.waivers"
    result = dravik.check(path, waivers=waivers)
    assert pickle.loads(pickle.dumps(result)) == result
    summary = cli("check", "--waivers", waivers, path).stdout.splitlines()
    assert str(result) in summary and "3 waived" in str(result)
    assert [w.origin for w in result.unused_waivers] == [
        f"{option_files / 'judged.waivers'}:5"]
    waived = [r for r in result.reports if r.waived]
    assert {r.rule for r in waived} == {"attr-enum-value", "table-row-length",
                                        "attr-out-of-range"}


def test_files_that_cannot_be_checked(tmp_path, cli, write_lib):
    packed = gzip.compress((EXAMPLES / "cells.lib").read_bytes())
    (tmp_path / "damaged.lib.gz").write_bytes(packed[: len(packed) // 2])
    cases = [
        (write_lib("library (x) {\n  cell (A) {\n    area : 1 @@ ;\n  }\n}\n"), "syntax_error"),
        (tmp_path / "nothere.lib", "unreadable"),
        (tmp_path, "unreadable"),
        (tmp_path / "damaged.lib.gz", "unreadable"),
        (write_lib("/* no group at all */\n", "empty.lib"), "syntax_error"),
    ]
    for path, status in cases:
        result = dravik.check(path)
        assert (result.status, result.ok) == (status, False), path
        _assert_same(result, *_cli_check(cli, path, []))
        assert str(result) == cli("check", path).stdout.splitlines()[-1]


@pytest.mark.parametrize(
    "text, problem",
    [
        ("no-such-rule cell(*)\n", "w:1: no rule is named 'no-such-rule'"),
        ("# fine\nattr-not-allowed cell(A) pin(B)\n", "w:2: a waiver is RULE PATH-GLOB"),
    ],
)
def test_malformed_waivers(text, problem, tmp_path):
    (tmp_path / "w").write_text(text)
    with pytest.raises(ValueError, match=problem.replace("(", r"\(").replace(")", r"\)")):
        dravik.check(EXAMPLES / "cells.lib", waivers=str(tmp_path / "w"))


def test_a_waiver_file_shared_with_dravik_kit(tmp_path, cli):
    """A waiver of one of dravik kit's rules is read, and judged by that
    command: the check neither refuses it nor calls it unused."""
    shared = tmp_path / "shared.waivers"
    shared.write_text("kit-cell-missing cell(NOR2*)\nbus-type-missing *\n")
    result = dravik.check(EXAMPLES / "cells.lib", waivers=shared)
    assert [w.rule for w in result.unused_waivers] == ["bus-type-missing"]
    printed = cli("check", "--waivers", shared, EXAMPLES / "cells.lib").stdout
    assert "bus-type-missing * matched no report" in printed
    assert "kit-cell-missing" not in printed


def test_a_waive_option_is_named_as_given():
    """An option's waiver and its problem name the option, with no line."""
    result = dravik.check(EXAMPLES / "cells.lib", waive="attr-enum-value:cell(NOTHERE)")
    assert [w.origin for w in result.unused_waivers] == ["--waive attr-enum-value:cell(NOTHERE)"]
    with pytest.raises(ValueError, match=r"^--waive no-such-rule: no rule is named"):
        dravik.check(EXAMPLES / "cells.lib", waive="no-such-rule")


def test_waivers_read_as_the_command_reads_them():
    assert dravik.parse_waivers(WAIVERS, "j") == [
        dravik.Waiver("attr-enum-value", "cell(INVX1)", "a typo in the source, fixed upstream",
                      "j:2"),
        dravik.Waiver("table-row-length", "cell(NAND*)/pin(Y)", "", "j:3"),
        dravik.Waiver("attr-out-of-range", "*", "", "j:4"),
        dravik.Waiver("timing-delay-without-transition", "cell(NOTHERE)", "matches nothing", "j:5"),
    ]
    w = dravik.Waiver("attr-not-allowed", "cell(NAND*)")
    for rule, path, taken in [
        ("attr-not-allowed", "cell(NAND2X1)/pin(B)", True),  # an ancestor matches
        ("attr-not-allowed", "cell(NAND2X1)", True),
        ("attr-not-allowed", "cell(INVX1)/pin(NAND)", False),
        ("attr-not-allowed", "", False),
        ("attr-enum-value", "cell(NAND2X1)", False),
    ]:
        assert w.takes(rule, path) == taken, (rule, path)


def test_accept_entries_hold_for_one_check_only(option_files, open_libraries):
    lib = open_libraries(EXAMPLES / "cells_broken.lib")
    rules = lambda result: [r.rule for r in result.reports]  # noqa: E731
    assert "attr-not-allowed" in rules(lib.check())
    assert "attr-not-allowed" not in rules(lib.check(accept=option_files / "extra.accept"))
    assert "attr-not-allowed" in rules(lib.check())  # cleared again


def test_bad_accept_files_and_options(tmp_path, open_libraries):
    lib = open_libraries(EXAMPLES / "cells.lib")
    (tmp_path / "bad.accept").write_text("pin capacitence : floaty\n")
    with pytest.raises(dravik.Error, match="bad.accept:1:"):
        lib.check(accept=tmp_path / "bad.accept")
    with pytest.raises(dravik.Error):
        lib.check(accept=tmp_path / "nothere.accept")
    for kwargs, error in [({"syntax_tables_only": "yes"}, TypeError), ({"accept": 3}, TypeError),
                          ({"waive": [None]}, TypeError), ({"waivers": tmp_path / "no"}, OSError),
                          ({"waive": "nothing-like-it"}, ValueError)]:
        with pytest.raises(error):
            lib.check(**kwargs)
    assert lib.check().ok  # nothing of the failed calls stays

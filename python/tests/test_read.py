"""Reading libraries: plain and compressed files, several libraries in one
store, closing, the exceptions of a failed read, the messages the reader
gives, and how the package finds libdravik64.so."""

from __future__ import annotations

import gzip
import shutil
from pathlib import Path

import pytest

import dravik
from dravik import _store
from conftest import EXAMPLES, KINDS, PACKAGE, SO


def test_read_plain_gzip_and_pathlike(tmp_path, open_libraries):
    packed = tmp_path / "cells.lib.gz"
    packed.write_bytes(gzip.compress((EXAMPLES / "cells.lib").read_bytes()))
    plain = open_libraries(str(EXAMPLES / "cells.lib"))
    compressed = open_libraries(packed)  # os.PathLike
    assert plain.name == compressed.name == "demo_cells"
    assert [c.name for c in plain.cells] == [c.name for c in compressed.cells]
    assert compressed.file == str(packed)


def test_two_corners_of_the_same_name_stay_apart(write_lib, open_libraries):
    slow = open_libraries(write_lib(KINDS, "ss.lib"))
    fast = open_libraries(write_lib(KINDS.replace("area : 3;", "area : 2;"), "ff.lib"))
    assert slow.name == fast.name == "kinds"
    assert slow != fast
    assert slow.cells[0].attrs["area"] == 3
    assert fast.cells[0].attrs["area"] == 2
    assert slow.cells[0].file.endswith("ss.lib")


def test_close_deletes_what_the_read_added(kinds):
    keep = dravik.read(kinds)
    before = len(_store.top_groups())
    with dravik.read(kinds) as lib:
        assert len(_store.top_groups()) == before + 1
        assert not lib.closed
    assert lib.closed
    assert len(_store.top_groups()) == before
    lib.close()  # a second close does nothing
    assert keep.cells[0].name == "C1"
    keep.close()


def test_the_store_is_freed_when_no_library_is_open(child, kinds):
    # in a fresh interpreter: whether the store is open is the process's state
    done = child(f"""
import gc, dravik
from dravik import _store
lib = dravik.read({str(kinds)!r})
kept = dravik.read({str(kinds)!r})
old_cell = lib.cells[0]
lib.close()
assert _store._open and len(_store.top_groups()) == 1
kept.close()
assert not _store._open
dropped = dravik.read({str(kinds)!r})
del dropped  # never closed: released at the next read
gc.collect()
again = dravik.read({str(kinds)!r})
assert len(_store.top_groups()) == 1 and again.cells[0].name == "C1"
assert again.cells[0] != old_cell  # whatever addresses the new store uses
again.close()
assert not _store._open
print("ok")
""")
    assert done.stdout.strip() == "ok", done.stderr


@pytest.mark.parametrize(
    "text, error, place",
    [
        # a syntax error names its file and line
        ("library (x) {\n  cell (A) {\n    area : 1 @@ ;\n  }\n}\n", dravik.ParseError, 3),
        # a file without any group
        ("/* only a comment */\n", dravik.Error, None),
    ],
)
def test_a_bad_file_raises_and_leaves_nothing(write_lib, text, error, place):
    path = write_lib(text)
    was_open = _store._open
    before = len(_store.top_groups()) if was_open else 0
    with pytest.raises(error) as caught:
        dravik.read(path)
    if place is not None:
        assert caught.value.file == str(path)
        assert caught.value.line == place
        assert str(caught.value).startswith(f"{path}:{place}: ")
        assert caught.value.code_name == "KO4DR_SYNTAX_ERROR"
        syntax = [m for m in caught.value.messages if m.rule == "syntax-error"]
        assert [(m.file, m.line, m.counted) for m in syntax] == [(str(path), place, True)]
        assert syntax[0].hint and f"({syntax[0].hint})" in str(caught.value)
    assert (len(_store.top_groups()) if _store._open else 0) == before


def test_a_syntax_error_in_an_included_file_is_placed_there(tmp_path, monkeypatch):
    (tmp_path / "part.lib").write_text("  cell (B) {\n    area : @@ 2;\n  }\n")
    main = tmp_path / "main.lib"
    main.write_text("library (x) {\n  include_file (part.lib);\n}\n")
    monkeypatch.chdir(tmp_path)  # the include is found from the working folder
    with pytest.raises(dravik.ParseError) as caught:
        dravik.read("main.lib")
    assert caught.value.file == "part.lib"
    assert caught.value.line == 2


def test_file_errors_are_os_errors(tmp_path):
    with pytest.raises(dravik.MissingFileError) as missing:
        dravik.read(tmp_path / "nothere.lib")
    assert isinstance(missing.value, FileNotFoundError)
    assert missing.value.filename == str(tmp_path / "nothere.lib")
    assert "nothere.lib" in str(missing.value)
    with pytest.raises(dravik.FileError) as directory:
        dravik.read(tmp_path)
    assert isinstance(directory.value, OSError)
    assert not isinstance(directory.value, FileNotFoundError)


def test_a_damaged_compressed_file_raises(tmp_path):
    packed = gzip.compress((EXAMPLES / "cells.lib").read_bytes())
    damaged = tmp_path / "damaged.lib.gz"
    damaged.write_bytes(packed[: len(packed) // 2])
    with pytest.raises(dravik.Error) as caught:
        dravik.read(damaged)
    assert caught.value.code_name == "KO4DR_INTERNAL_SYSTEM_ERROR"
    assert not isinstance(caught.value, dravik.ParseError)


def test_the_reader_prints_nothing_but_keeps_its_reports(tmp_path, capfd, open_libraries):
    # an include that cannot be found: the notice and the error are records
    path = tmp_path / "inc.lib"
    path.write_text("library (z) {\n  include_file (nothere.lib);\n  cell (A) { area : 2; }\n}\n")
    lib = open_libraries(path)
    assert capfd.readouterr() == ("", "")
    notice, missing = lib.messages
    assert (notice.rule, notice.severity, notice.file, notice.line) == (
        "include-file", "note", str(path), 2)
    # an error the library does not count is shown as a warning
    assert (missing.rule, missing.severity, missing.library_severity, missing.counted) == (
        "include-not-found", "warning", "error", False)
    assert "nothere.lib" in missing.text and missing.source == "report"
    assert "nothere.lib" in missing.message  # the text a message handler gets
    assert str(missing) == f"{path}:2: warning: {missing.text} [include-not-found]"


def test_messages_go_to_the_callable_asked_for(capsys, open_libraries):
    heard = []
    lib = open_libraries(EXAMPLES / "cells_broken.lib", messages=heard.append)
    assert heard == lib.messages and heard
    warning = heard[0]
    assert warning.severity == "warning"
    assert "Opening Curly" in warning.text
    open_libraries(EXAMPLES / "cells_broken.lib", messages=print)
    assert str(warning) in capsys.readouterr().out


def test_a_syntax_error_is_told_to_the_callable_too(write_lib):
    heard = []
    with pytest.raises(dravik.ParseError) as caught:
        dravik.read(write_lib("library (x) {\n  a : 1 2;\n}\n"), messages=heard.append)
    assert heard and heard == caught.value.messages
    assert any(m.severity == "error" and m.line == 2 for m in heard)


@pytest.mark.parametrize("path, error", [(42, TypeError), ("a\0b", ValueError), ("", ValueError)])
def test_bad_paths(path, error):
    with pytest.raises(error):
        dravik.read(path)


def test_messages_must_be_callable(kinds):
    with pytest.raises(TypeError):
        dravik.read(kinds, messages="loud")


def test_library_search(child, tmp_path):
    code = (
        "import dravik\n"
        "try:\n    print(dravik.library_path())\n"
        "except dravik.LibraryNotFoundError as e:\n    print(e)\n"
    )
    found = child(code)
    assert Path(found.stdout.strip()).name.startswith("libdravik64.so"), found.stderr
    # a copy of the package away from the build tree, nothing installed
    away = tmp_path / "site"
    shutil.copytree(PACKAGE / "dravik", away / "dravik")
    lost = child(code, away, DRAVIK_LIBRARY="", LD_LIBRARY_PATH="")
    for place in ("DRAVIK_LIBRARY (not set)",
                  f"beside the package: {away / 'dravik' / 'libdravik64.so.1'} (no such file)",
                  f"the build tree: {tmp_path / 'build' / 'libdravik64.so'} (no such file)",
                  "the system's loader path: libdravik64.so.1 ("):
        assert place in lost.stdout, lost.stdout
    # the variable, when set, is the only place
    wrong = child(code, away, DRAVIK_LIBRARY=str(tmp_path / "nothere.so"))
    assert f"DRAVIK_LIBRARY={tmp_path / 'nothere.so'}" in wrong.stdout
    assert "beside the package" not in wrong.stdout
    # a library beside the package is found there
    shutil.copy(SO.resolve(), away / "dravik" / "libdravik64.so.1")
    beside = child(code, away, DRAVIK_LIBRARY="")
    assert beside.stdout.strip() == str(away / "dravik" / "libdravik64.so.1")

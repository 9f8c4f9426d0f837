"""Kits of many files: check_many gives the results of dravik.check in the
order given, with its own process pool, with any executor (threads, a
process pool whose workers cannot load the library, a local Dask
cluster), and sizes its pool by processors and memory."""

from __future__ import annotations

import concurrent.futures
import gzip
import multiprocessing

import pytest

import dravik
from dravik import _check
from conftest import EXAMPLES


@pytest.fixture(scope="module")
def kit(tmp_path_factory):
    """A small kit: clean, broken, missing, unreadable and generated files."""
    folder = tmp_path_factory.mktemp("kit")
    (folder / "syntax.lib").write_text("library (x) {\n  cell (A) {\n    area : 1 @@ ;\n  }\n}\n")
    (folder / "cells.lib.gz").write_bytes(gzip.compress((EXAMPLES / "cells.lib").read_bytes()))
    return [EXAMPLES / "cells_broken.lib", EXAMPLES / "cells.lib", folder / "nothere.lib",
            folder / "syntax.lib", EXAMPLES / "small.lib", folder / "cells.lib.gz"]


OPTIONS = {"waive": "attr-enum-value", "syntax_tables_only": True}


def test_results_come_in_the_order_given(kit):
    expected = [dravik.check(p, **OPTIONS) for p in kit]
    assert [r.status for r in expected] == ["failed", "passed", "unreadable", "syntax_error",
                                            "passed", "passed"]
    assert list(dravik.check_many(kit, **OPTIONS)) == expected
    assert list(dravik.check_many(kit[::-1], **OPTIONS)) == expected[::-1]


def test_any_executor_will_do(kit):
    expected = [dravik.check(p) for p in kit]
    with concurrent.futures.ThreadPoolExecutor(3) as threads:  # they take turns
        assert list(dravik.check_many(kit, executor=threads)) == expected
        assert list(dravik.check_many(kit[:2], executor=threads)) == expected[:2]  # still open


def test_a_failure_in_a_worker_reaches_the_caller(kit, monkeypatch):
    # workers started from scratch that find no library: its exception
    # crosses back whole when the first result is due
    monkeypatch.setenv("DRAVIK_LIBRARY", "/nothere/libdravik64.so")
    spawn = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(1, mp_context=spawn) as pool:
        with pytest.raises(dravik.LibraryNotFoundError, match="/nothere/libdravik64.so"):
            next(dravik.check_many(kit, executor=pool))


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda k: dravik.check_many(k, nope=True), TypeError),
        (lambda k: dravik.check_many(k, waive="no-such-rule"), ValueError),
        (lambda k: dravik.check_many(k, executor=object()), TypeError),
        (lambda k: dravik.check_many([1]), TypeError),
        (lambda k: dravik.check_many(k, accept=k[2]), dravik.Error),  # a missing accept file
    ],
)
def test_bad_options_raise_at_the_call(kit, call, error):
    with pytest.raises(error):
        call(kit)  # before anything is iterated


def test_the_default_pool_is_sized_by_memory(tmp_path, monkeypatch):
    plain = tmp_path / "plain.lib"
    plain.write_bytes(b"x" * 1000)
    packed = tmp_path / "packed.lib.gz"
    packed.write_bytes(gzip.compress(b"x" * 10) + b"\0" * (1000 - len(gzip.compress(b"x" * 10))))
    monkeypatch.setattr(_check, "_memory_available", lambda: 16_000)
    monkeypatch.setattr(_check.os, "sched_getaffinity", lambda pid: set(range(64)))
    assert dravik.default_workers([plain] * 100) == 8  # 16000 / (2 * 1000)
    assert dravik.default_workers([plain, packed]) == 1  # eight times a compressed file
    assert dravik.default_workers([plain] * 3) == 3  # no more than the files
    monkeypatch.setattr(_check, "_memory_available", lambda: 100)
    assert dravik.default_workers([plain]) == 1  # at least one


@pytest.mark.filterwarnings("ignore::DeprecationWarning")  # of the event loop Dask uses
def test_a_local_dask_cluster(kit):
    distributed = pytest.importorskip("distributed")
    expected = [dravik.check(p, **OPTIONS) for p in kit]
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            got = list(dravik.check_many(kit, executor=client.get_executor(), **OPTIONS))
    assert got == expected

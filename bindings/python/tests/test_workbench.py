"""Seeds of their own for every process, and the workbench's functions over libzopdic."""

from __future__ import annotations

import multiprocessing
import os
import subprocess

import pytest

import zop
from conftest import DATA, SAMPLE

ZOPDIC = os.environ.get("ZOP_ZOPDIC")
SERIES = 6  # maxims in each process's series


def _series(_: object = None) -> tuple[str | None, ...]:
    return tuple(zop.make() for _ in range(SERIES))


def _load_sample() -> None:
    zop.load(SAMPLE)


def _load_and_series(_: object = None) -> tuple[str | None, ...]:
    _load_sample()
    return _series()


@pytest.mark.parametrize("label, method, initializer, work", [
    ("forked after the parent's load", "fork", None, _series),
    ("forked, loading in the initializer", "fork", _load_sample, _series),
    ("spawned, loading in the initializer", "spawn", _load_sample, _series),
    ("forkserver, loading in each task", "forkserver", None, _load_and_series),
])
def test_the_workers_of_a_pool_never_repeat_each_other(label, method, initializer, work):
    if method not in multiprocessing.get_all_start_methods():
        pytest.skip(f"this system has no {method} start method")
    zop.load(SAMPLE)
    context = multiprocessing.get_context(method)
    with context.Pool(4, initializer=initializer) as pool:
        # A worker that takes two tasks goes on with its series: still no repeat.
        results = pool.map(work, range(8), chunksize=1)
    series = results + [_series()]
    assert len(set(series)) == len(series), label


def test_a_child_of_os_fork_makes_a_series_of_its_own():
    zop.load(SAMPLE)
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:  # the child: its series to the parent, then out without cleanup
        os.close(read)
        os.write(write, repr(_series()).encode())
        os._exit(0)
    os.close(write)
    with os.fdopen(read, "rb") as pipe:
        child = pipe.read().decode()
    os.waitpid(pid, 0)
    assert child != repr(_series())


def test_a_seeded_sample_is_what_zopdic_sample_prints():
    if not ZOPDIC:
        pytest.skip("ZOP_ZOPDIC does not name the zopdic program")
    printed = subprocess.run([ZOPDIC, "sample", "--seed", "42", "-n", "5", str(SAMPLE)],
                             capture_output=True, timeout=30, check=True).stdout.decode()
    maxims = zop.sample(SAMPLE, seed=42, count=5)
    assert "".join(m if m.endswith("\n") else m + "\n" for m in maxims) == printed
    assert zop.sample(SAMPLE.read_bytes(), seed=42, count=5) == maxims  # bytes or a path
    with pytest.raises(ValueError):
        zop.sample(SAMPLE, seed=1, start="NoSuchTag")


def test_messages_reach_the_exception_as_text(write_dic):
    with pytest.raises(zop.BadTag) as raised:
        zop.load(DATA / "badtag.dic")
    assert raised.value.messages and "タグ名" in raised.value.messages[0]
    assert raised.value.messages[0] in str(raised.value)
    with pytest.raises(zop.BadTag) as isolated:
        zop.Isolated(DATA / "badtag.dic")
    assert isolated.value.messages == raised.value.messages
    runaway = write_dic(b"-Main\r\n$Main$Main\r\n")
    zop.load(runaway)
    with pytest.warns(zop.LibraryWarning) as warned:
        assert zop.make() is None
    assert warned[0].message.message  # the pass limit's message, as text


def test_check_stats_and_convert_give_the_module_s_shapes(write_dic):
    problems = zop.check(b"#ZopDic 1.00\r\n*Main\r\n$Nobody\r\n", name="mine.dic")
    assert problems and all(isinstance(p, zop.Problem) for p in problems)
    nobody = next(p for p in problems if "Nobody" in p.message)
    assert (nobody.line, nobody.severity) == (3, "warning") and nobody.code
    assert nobody.range and nobody.range[0] == zop.Position(2, nobody.range[0].character)
    stats = zop.stats(SAMPLE)
    assert stats.load_result == 0 and stats.tags > 30 and stats.words > stats.tags
    assert stats.figures["tags"] == stats.tags
    converted = zop.convert("#ZopDic 1.00\n*Main\n表\n")
    assert converted.output == b"#ZopDic 1.00\n*Main\n\x95\x5C\n"
    assert zop.convert(converted.output, to_utf8=True).output == "#ZopDic 1.00\n*Main\n表\n"
    with pytest.raises(zop.ConvertError) as raised:
        zop.convert("#ZopDic 1.00\n*Main\n\U0001F600\n")
    assert raised.value.problems[0].line == 3

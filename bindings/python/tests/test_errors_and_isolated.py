"""The package's exceptions as Python code meets them, and dictionaries in a child process."""

from __future__ import annotations

import errno
import os
import pickle
import signal
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

import pytest

import zop
from conftest import SAMPLE

# A dictionary whose maxim multiplies itself tenfold at every pass: the library ends the
# process when the text outgrows its ceiling.
GROWING = b"-Main\r\n" + b"$Main" * 10 + b"\r\n"


@pytest.mark.parametrize("label, make_path, cls, builtin, code", [
    ("a file that does not exist", lambda d: d / "none.dic", zop.NotFound,
     FileNotFoundError, errno.ENOENT),
    ("a directory", lambda d: d, zop.IsADirectory, IsADirectoryError, errno.EISDIR),
])
def test_an_open_that_failed_is_the_oserror_of_its_cause(label, make_path, cls, builtin, code,
                                                          tmp_path):
    path = make_path(tmp_path)
    with pytest.raises(builtin) as raised:
        zop.load(path)
    error = raised.value
    assert type(error) is cls
    assert isinstance(error, zop.OpenFailed) and isinstance(error, zop.LoadError)
    assert (error.errno, error.strerror, error.filename) == (code, os.strerror(code), path)
    assert error.result == 1 and error.path == path
    assert str(error) == f"{path!r}: cannot be opened ({os.strerror(code)}; load result 1)"


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads a file of mode 0000")
def test_a_file_that_may_not_be_read_is_a_permission_error(write_dic):
    path = write_dic(b"*Main\r\nx\r\n")
    path.chmod(0)
    with pytest.raises(PermissionError) as raised:
        zop.load(path)
    assert type(raised.value) is zop.NoPermission and raised.value.errno == errno.EACCES


def _load_in_worker(path: str) -> None:
    zop.load(path)


def test_exceptions_cross_a_process_pool_whole(tmp_path, write_dic):
    cases = [str(tmp_path / "none.dic"), str(write_dic(b"*Bad name\r\n"))]
    local = []
    for path in cases:
        with pytest.raises(zop.LoadError) as raised:
            zop.load(path)
        local.append(raised.value)
    with ProcessPoolExecutor(max_workers=1) as pool:
        for path, expected in zip(cases, local):
            with pytest.raises(zop.LoadError) as raised:
                pool.submit(_load_in_worker, path).result(timeout=60)
            got = raised.value
            assert type(got) is type(expected) and str(got) == str(expected)
            assert (got.path, got.result) == (expected.path, expected.result)
            assert getattr(got, "errno", None) == getattr(expected, "errno", None)
            assert got.messages == expected.messages
    ended = pickle.loads(pickle.dumps(zop.EngineEnded("realloc: Cannot allocate memory", 1)))
    assert (str(ended), ended.message, ended.status) == (
        "realloc: Cannot allocate memory", "realloc: Cannot allocate memory", 1)


def test_dir_lists_the_package_not_its_helpers():
    names = set(dir(zop))
    assert set(zop.__all__) <= names
    assert not names & {"ctypes", "os", "sys", "threading", "Optional", "Union", "annotations"}


def test_an_isolated_dictionary_makes_maxims_in_a_child(write_dic, capfd):
    with zop.Isolated(SAMPLE) as dic:
        maxim = dic.make()
        assert maxim and any(ord(c) > 0x3000 for c in maxim)
        assert isinstance(dic.make_bytes(), bytes)
    capfd.readouterr()
    with zop.Isolated(write_dic(b"*Main\r\n$Nobody\r\n")) as dic:
        with pytest.warns(zop.LibraryWarning, match="Nobody"):  # as text, not bytes
            assert dic.make() == ""
    assert capfd.readouterr().err == ""


def test_an_isolated_load_that_fails_raises_as_load_does(tmp_path):
    with pytest.raises(zop.NotFound):
        zop.Isolated(tmp_path / "none.dic")
    no_header = tmp_path / "h.dic"
    no_header.write_bytes(b"#ZopDic 1.0\r\n*Main\r\nx\r\n")
    with pytest.raises(zop.BadHeader):
        zop.Isolated(no_header)


def test_the_end_of_an_isolated_child_is_an_exception_and_the_next_call_starts_anew(
        write_dic):
    path = write_dic(GROWING)
    dic = zop.Isolated(path)
    try:
        for _ in range(2):  # each call meets a fresh child that ends the same way
            with pytest.raises(zop.EngineEnded) as raised:
                dic.make()
            assert raised.value.message == "realloc: Cannot allocate memory"
            assert raised.value.status == 1
    finally:
        dic.close()
    zop.load(SAMPLE)  # this process and its library go on
    assert zop.make()


def test_an_isolated_child_past_its_time_limit_is_ended_and_the_next_call_starts_anew():
    with zop.Isolated(SAMPLE, time_limit=1) as dic:
        assert dic.make()
        os.kill(dic._process.pid, signal.SIGSTOP)  # a child that will never answer
        with pytest.raises(zop.TimedOut) as raised:
            dic.make()
        assert isinstance(raised.value, TimeoutError) and raised.value.status == -signal.SIGKILL
        assert dic.make()


def test_an_isolated_maxim_larger_than_its_bound_is_refused_and_the_child_goes_on(write_dic):
    word = b"x" * 100
    with zop.Isolated(write_dic(b"*Main\r\n" + word + b"\r\n"), max_size=99) as dic:
        with pytest.raises(zop.MaximTooLarge) as raised:
            dic.make_bytes()
        assert (raised.value.size, raised.value.limit) == (100, 99)
        pid = dic._process.pid
        with pytest.raises(zop.MaximTooLarge):
            dic.make()
        assert dic._process.pid == pid
    with zop.Isolated(write_dic(b"*Main\r\n" + word + b"\r\n"), max_size=100) as dic:
        assert dic.make_bytes() == word

"""Tests of the zop package over the real shared library (ZOP_LIBRARY names the build's)."""

from __future__ import annotations

import os
import subprocess
import sys
import threading
import warnings
from pathlib import Path

import _ctypes
import pytest

import zop
from conftest import DATA, SAMPLE

KAKUGEN = os.environ.get("ZOP_KAKUGEN")


def run_python(code: str, **env: str) -> subprocess.CompletedProcess[bytes]:
    """Runs code in a fresh interpreter that imports the package from this tree."""
    package_dir = str(Path(zop.__file__).resolve().parent.parent)
    full_env = {**os.environ, "PYTHONPATH": package_dir, **env}
    return subprocess.run([sys.executable, "-c", code], env=full_env, capture_output=True,
                          timeout=60)


@pytest.mark.parametrize("label, make_path, error, result", [
    ("a file that does not exist", lambda w: w(b"").with_name("none.dic"), zop.OpenFailed, 1),
    ("a folder", lambda w: w(b"").parent, zop.OpenFailed, 1),
    ("a wrong header", lambda w: w(b"").with_name("h.dic"), zop.BadHeader, 2),
    ("an invalid tag name", lambda w: DATA / "badtag.dic", zop.BadTag, 4),
])
def test_a_failed_load_raises_its_result_and_leaves_nothing_loaded(label, make_path, error,
                                                                    result, write_dic):
    zop.load(SAMPLE)
    path = make_path(write_dic)
    if error is zop.BadHeader:
        path.write_bytes(b"#ZopDic 1.0\r\n*Main\r\nx\r\n")
    with pytest.raises(error) as raised:
        zop.load(path)
    assert isinstance(raised.value, zop.LoadError)
    assert raised.value.result == result
    assert zop.make() is None and zop.make_bytes() is None


def test_a_record_that_cannot_be_allocated_raises_no_memory(tmp_path):
    # Eight million one-byte words need a 128 MiB word array; the address space left
    # over is 64 MiB, which holds their texts but not the array.
    path = tmp_path / "large.dic"
    path.write_bytes(b"#ZopDic 1.00\n*Main\n" + b"a\n" * 8_000_000)
    code = f"""
import os, resource, sys, zop
with open("/proc/self/statm") as f:
    pages = int(f.read().split()[0])
limit = pages * os.sysconf("SC_PAGE_SIZE") + (64 << 20)
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
try:
    zop.load({str(path)!r})
except zop.NoMemory as error:
    os._exit(30 + error.result)
os._exit(0)
"""
    child = run_python(code)
    assert child.returncode == 33, child.stderr


def test_a_maxim_of_the_sample_is_decoded_from_shift_jis():
    zop.load(SAMPLE)
    maxim = zop.make()
    assert isinstance(maxim, str) and maxim
    assert any(ord(c) > 0x3000 for c in maxim)  # Japanese text, not mojibake
    raw = zop.make_bytes()
    assert isinstance(raw, bytes)
    raw.decode("cp932")  # the sample's maxims are whole CP932 text


# Dictionaries with one possible maxim each: the package must give kakugen's bytes.
SINGLE_MAXIMS = [
    ("escapes", b"*Main\r\nline\\nnext\\ttab \\\\ \\@end\\n\r\n", b"line\nnext\ttab \\ end\n"),
    ("a second byte 0x5C is no escape", b"*Main\r\n\x95\x5cn\x83\x5c\r\n", b"\x95\x5cn\x83\x5c"),
    ("a fixed tag twice", b"*Main\r\n$Who and $Who\r\n+Who\r\nAlice\r\n",
     b"Alice and Alice"),
    ("a continued word", b"*Main\r\none \\\r\ntwo\r\n", b"one two"),
    ("no Main: an empty maxim", b"*Other\r\nx\r\n", b""),
    ("a join after a reference", b"*Main\r\n$Num\\@0\r\n-Num\r\n1\r\n", b"10"),
]


@pytest.mark.skipif(not KAKUGEN, reason="ZOP_KAKUGEN does not name the kakugen program")
@pytest.mark.parametrize("label, body, expected", SINGLE_MAXIMS)
def test_make_bytes_gives_what_kakugen_prints(label, body, expected, write_dic):
    path = write_dic(body)
    printed = subprocess.run([KAKUGEN, str(path)], capture_output=True, timeout=30).stdout
    zop.load(path)
    assert zop.make_bytes() == printed == expected


@pytest.mark.parametrize("form", [str, os.fsencode, Path])
def test_a_path_is_a_str_bytes_or_path_object(form, tmp_path):
    path = tmp_path / "辞書.dic"  # a name that the file system's encoding must carry
    path.write_bytes(b"#ZopDic 1.00\n*Main\nok\n")
    zop.load(form(str(path)))
    assert zop.make() == "ok"


def test_a_path_with_a_null_byte_is_refused():
    with pytest.raises(ValueError):
        zop.load("kakugen.dic\0x")


def test_error_modes(write_dic, capfd):
    zop.load(write_dic(b"*Other\r\nx\r\n"))
    capfd.readouterr()
    # Mode 2, the package's: the message for the missing Main is a warning, as text, and
    # nothing reaches standard error.
    with pytest.warns(zop.LibraryWarning, match="Main"):
        assert zop.make() == ""
    assert capfd.readouterr().err == ""
    assert zop.set_error_mode(-1) == 2  # reads the mode
    # Mode 1, the library's own: its Shift_JIS line on standard error, and no warning.
    assert zop.set_error_mode(1) == 1
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            assert zop.make() == ""
        assert "Main".encode() in capfd.readouterr().err.encode("utf-8", "surrogateescape")
        with pytest.raises(zop.NotFound):  # a file that is not there: no library message
            zop.load(write_dic(b"").with_name("none.dic"))
        assert capfd.readouterr().err == ""
        with pytest.raises(ValueError):
            zop.set_error_mode(0)
        assert zop.set_error_mode(-1) == 1
        assert zop.set_error_mode(0, dialog=True) == 0
    finally:
        assert zop.set_error_mode(2) == 2


def test_threads_share_one_dictionary_and_never_see_a_torn_maxim(write_dic):
    first = write_dic(b"*Main\r\n" + b"".join(b"first %d\r\n" % i for i in range(50)))
    second = write_dic(b"*Main\r\n" + b"".join(b"second %d\r\n" % i for i in range(50)))
    valid = {b"first %d" % i for i in range(50)} | {b"second %d" % i for i in range(50)}
    seen: list[bytes] = []
    failures: list[BaseException] = []

    def work(path: Path) -> None:
        try:
            for _ in range(300):
                zop.load(path)
                maxim = zop.make_bytes()
                if maxim is not None:
                    seen.append(maxim)
        except BaseException as error:  # a worker's failure must fail the test
            failures.append(error)

    threads = [threading.Thread(target=work, args=(p,)) for p in [first, second] * 4]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    assert not failures
    assert seen and set(seen) <= valid


def test_a_missing_library_is_an_import_error_that_names_what_it_tried():
    # No library of that name opens, wherever it is installed: the loader's name, the
    # install prefixes' and the multiarch folder's.
    code = """
import ctypes, os
real = ctypes.CDLL
def cdll(name, *args, **kwargs):
    if os.path.basename(name) == "libzop.so.1":
        raise OSError(name + ": cannot open shared object file")
    return real(name, *args, **kwargs)
ctypes.CDLL = cdll
try:
    import zop
except ImportError as error:
    print(error)
"""
    env = {k: v for k, v in os.environ.items() if k != "ZOP_LIBRARY"}
    package_dir = str(Path(zop.__file__).resolve().parent.parent)
    child = subprocess.run([sys.executable, "-c", code], capture_output=True, timeout=60,
                           env={**env, "PYTHONPATH": package_dir})
    message = child.stdout.decode()
    assert "cannot load libzop.so.1; tried libzop.so.1 (" in message, child.stderr
    assert "Install the Debian package libzop1" in message


@pytest.mark.parametrize("label, make_path, why", [
    ("a path that does not exist", lambda d: d / "none.so", "no such file"),
    ("a file that is not a library", lambda d: d / "text.so", "not a library"),
    ("a library without the functions", lambda d: Path(_ctypes.__file__), "not libzop.so.1"),
])
def test_a_wrong_zop_library_is_an_import_error_naming_it(label, make_path, why, tmp_path):
    (tmp_path / "text.so").write_text("not a library\n")
    path = str(make_path(tmp_path))
    child = run_python("import zop", ZOP_LIBRARY=path)
    assert child.returncode != 0
    last = child.stderr.decode().strip().splitlines()[-1]
    assert last.startswith("ImportError: zop: ZOP_LIBRARY=" + path + ": " + why), last


"""The package against kakugen over the shared table of cases: same maxim, same messages."""

from __future__ import annotations

import json
import os
import subprocess
import warnings

import pytest

import zop
from conftest import SOURCE_DIR

KAKUGEN = os.environ.get("ZOP_KAKUGEN")
CASES_FILE = SOURCE_DIR / "tests" / "data" / "agree" / "cases.json"
SINGLE = json.loads(CASES_FILE.read_text(encoding="utf-8"))["single"] if CASES_FILE.exists() else []


def _load_and_make(path) -> tuple[bytes | None, list[str]]:
    """The maxim that load and make_bytes give, and the messages that come with them as
    text: the failed load's, or make's warnings."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            zop.load(path)
        except zop.LoadError as error:
            return None, error.messages
        maxim = zop.make_bytes()
    return maxim, [str(w.message) for w in caught if w.category is zop.LibraryWarning]


@pytest.mark.skipif(not KAKUGEN, reason="ZOP_KAKUGEN does not name the kakugen program")
@pytest.mark.parametrize("case", SINGLE, ids=[c["dictionary"] for c in SINGLE])
def test_load_and_make_agree_with_kakugen_byte_for_byte(case, capfdbinary):
    path = SOURCE_DIR / case["dictionary"]
    run = subprocess.run([KAKUGEN, str(path)], capture_output=True, timeout=30)
    messages = run.stderr
    if run.returncode == 1:  # kakugen's own failed-load line follows the library's messages
        messages = messages[:messages.rstrip(b"\n").rfind(b"\n") + 1]
    capfdbinary.readouterr()
    # Taken (the package's mode): the same lines as text, nothing on standard error.
    maxim, taken = _load_and_make(path)
    assert (maxim or b"") == run.stdout
    assert taken == messages.decode("cp932").splitlines()
    assert capfdbinary.readouterr().err == b""
    # Mode 1, the library's own: the same bytes on standard error.
    zop.set_error_mode(1)
    try:
        maxim, taken = _load_and_make(path)
    finally:
        zop.set_error_mode(2)
    assert (maxim or b"") == run.stdout and taken == []
    assert capfdbinary.readouterr().err == messages

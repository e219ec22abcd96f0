"""The package against kakugen over the shared table of cases: same maxim, same messages."""

from __future__ import annotations

import json
import os
import subprocess

import pytest

import zop
from conftest import SOURCE_DIR

KAKUGEN = os.environ.get("ZOP_KAKUGEN")
CASES_FILE = SOURCE_DIR / "tests" / "data" / "agree" / "cases.json"
SINGLE = json.loads(CASES_FILE.read_text(encoding="utf-8"))["single"] if CASES_FILE.exists() else []


@pytest.mark.skipif(not KAKUGEN, reason="ZOP_KAKUGEN does not name the kakugen program")
@pytest.mark.parametrize("case", SINGLE, ids=[c["dictionary"] for c in SINGLE])
def test_load_and_make_agree_with_kakugen_byte_for_byte(case, capfdbinary):
    path = SOURCE_DIR / case["dictionary"]
    run = subprocess.run([KAKUGEN, str(path)], capture_output=True, timeout=30)
    messages = run.stderr
    capfdbinary.readouterr()
    try:
        zop.load(path)
    except zop.LoadError:
        # kakugen's own failed-load line follows the library's messages.
        assert run.returncode == 1
        messages = messages[:messages.rstrip(b"\n").rfind(b"\n") + 1]
        maxim = None
    else:
        assert run.returncode == 0
        maxim = zop.make_bytes()
    captured = capfdbinary.readouterr()
    assert (maxim or b"") == run.stdout
    assert captured.err == messages

"""Shared fixtures of the zop package's tests: the tree's files and a temporary dictionary."""

from __future__ import annotations

import os
from pathlib import Path
from typing import Callable

import pytest

SOURCE_DIR = Path(os.environ.get("ZOP_SOURCE_DIR", Path(__file__).resolve().parents[3]))
SAMPLE = SOURCE_DIR / "kakugen.dic"
DATA = SOURCE_DIR / "tests" / "data"
HEADER = b"#ZopDic 1.00\r\n"


@pytest.fixture
def write_dic(tmp_path: Path) -> Callable[[bytes], Path]:
    """Writes the header and the given lines to a new file and returns its path."""
    count = 0

    def write(body: bytes) -> Path:
        nonlocal count
        count += 1
        path = tmp_path / f"d{count}.dic"
        path.write_bytes(HEADER + body)
        return path

    return write

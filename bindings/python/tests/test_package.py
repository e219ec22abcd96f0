"""The package as it is published and used: its sdist and wheel, the names it exports,
python -m zop, and an editable install."""

from __future__ import annotations

import importlib.util
import os
import shutil
import subprocess
import sys
import tarfile
import venv
import zipfile
from pathlib import Path

import pytest

import zop
from conftest import SAMPLE

PACKAGE_DIR = Path(zop.__file__).resolve().parent.parent
EPOCH = "1700000000"


def _build(out: Path, epoch: str = EPOCH) -> tuple[Path, Path]:
    """The sdist and the wheel that the package's own backend builds into out."""
    out.mkdir()
    code = ("import sys; sys.path.insert(0, '_backend'); import zop_build as b; "
            f"b.build_sdist({str(out)!r}); b.build_wheel({str(out)!r})")
    subprocess.run([sys.executable, "-c", code], cwd=PACKAGE_DIR, check=True, timeout=60,
                   env={**os.environ, "SOURCE_DATE_EPOCH": epoch})
    return out / "zop-1.0.0.tar.gz", out / "zop-1.0.0-py3-none-any.whl"


def test_the_sdist_and_wheel_are_reproducible_and_dated_source_date_epoch(tmp_path):
    first = _build(tmp_path / "first")
    second = _build(tmp_path / "second")
    assert [p.read_bytes() for p in first] == [p.read_bytes() for p in second]
    sdist, wheel = first
    with tarfile.open(sdist) as archive:
        members = {m.name: m for m in archive.getmembers()}
        info = archive.extractfile("zop-1.0.0/PKG-INFO").read().decode()  # type: ignore
    assert {"zop-1.0.0/LICENSE", "zop-1.0.0/PKG-INFO"} <= set(members)
    assert {m.mtime for m in members.values()} == {int(EPOCH)}
    assert "Metadata-Version: 2.2" in info and "Classifier: Typing :: Typed" in info
    with zipfile.ZipFile(wheel) as archive:
        assert {i.date_time[:3] for i in archive.infolist()} == {(2023, 11, 14)}
    assert _build(tmp_path / "other", "1700086400")[0].read_bytes() != sdist.read_bytes()


def test_twine_check_passes_the_sdist_and_wheel(tmp_path):
    twine = shutil.which("twine")
    if not twine:
        pytest.skip("twine is not installed (Debian: apt-get install twine)")
    sdist, wheel = _build(tmp_path / "dist")
    checked = subprocess.run([twine, "check", "--strict", str(sdist), str(wheel)],
                             capture_output=True, text=True, timeout=120)
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_the_metadata_keeps_its_classifiers_without_tomllib():
    # Pythons before 3.11 have no tomllib: the backend's own reading must give the same.
    code = ("import sys; sys.modules['tomllib'] = None; sys.path.insert(0, '_backend'); "
            "import zop_build; print(zop_build._metadata())")
    metadata = subprocess.run([sys.executable, "-c", code], cwd=PACKAGE_DIR, check=True,
                              capture_output=True, text=True, timeout=60).stdout
    for classifier in ("Programming Language :: Python :: 3", "Natural Language :: Japanese",
                       "Typing :: Typed"):
        assert f"Classifier: {classifier}\n" in metadata


def test_a_star_import_gives_what_dir_lists():
    names: dict[str, object] = {}
    exec("from zop import *", names)
    assert {"ERRMODE_DIALOG", "ERRMODE_STDERR", "ERRMODE_SILENT", "sample"} <= set(names)
    assert set(dir(zop)) - {"__version__"} <= set(names)


def test_python_m_zop_prints_a_seeded_series_as_utf8():
    run = subprocess.run([sys.executable, "-m", "zop", str(SAMPLE), "-n", "3", "--seed", "42"],
                         capture_output=True, timeout=60,
                         env={**os.environ, "PYTHONPATH": str(PACKAGE_DIR)})
    assert run.returncode == 0, run.stderr
    expected = "".join(m if m.endswith("\n") else m + "\n"
                       for m in zop.sample(SAMPLE, seed=42, count=3))
    assert run.stdout.decode("utf-8") == expected
    missing = subprocess.run([sys.executable, "-m", "zop", "/nonexistent.dic"],
                             capture_output=True, timeout=60,
                             env={**os.environ, "PYTHONPATH": str(PACKAGE_DIR)})
    assert missing.returncode == 1 and b"cannot be opened" in missing.stderr


def test_an_editable_install_makes_zop_importable_and_nothing_else(tmp_path):
    if importlib.util.find_spec("ensurepip") is None:
        pytest.skip("no ensurepip for a virtual environment with pip "
                    "(Debian: apt-get install python3-venv)")
    venv.create(tmp_path / "venv", with_pip=True)
    python = str(tmp_path / "venv" / "bin" / "python")
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", "--no-build-isolation",
                    "-e", str(PACKAGE_DIR)], check=True, timeout=300)
    code = ("import importlib.util, zop; "
            "print(zop.__file__, importlib.util.find_spec('tests'), "
            "importlib.util.find_spec('_backend'))")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    shown = subprocess.run([python, "-c", code], cwd=tmp_path, capture_output=True, text=True,
                           timeout=60, env=env)
    assert shown.returncode == 0, shown.stderr
    assert shown.stdout.split() == [str(PACKAGE_DIR / "zop" / "__init__.py"), "None", "None"]

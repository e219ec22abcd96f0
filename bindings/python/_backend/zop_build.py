"""zop_build -- the build backend of the zop package: a pure-Python wheel, stdlib only.

The wheel holds zop/ as it is and the core metadata of pyproject.toml's [project] table;
the sdist the sources, the project's LICENSE and PKG-INFO. Both are reproducible: every
member is dated SOURCE_DATE_EPOCH (without it, the newest of the sources' times), in a
fixed order with fixed modes and owners.
"""

from __future__ import annotations

import base64
import gzip
import hashlib
import io
import os
import re
import tarfile
import time
import zipfile
from pathlib import Path
from typing import Any, Optional

_ROOT = Path(__file__).resolve().parent.parent
_PACKAGE = "zop"


def _project() -> dict[str, Any]:
    text = (_ROOT / "pyproject.toml").read_text(encoding="utf-8")
    try:
        import tomllib
    except ImportError:  # Python before 3.11: the plain strings and lists of strings
        table = text.split("[project]", 1)[1].split("\n[", 1)[0]
        project: dict[str, Any] = dict(re.findall(r'(?m)^([a-z-]+) = "([^"]*)"$', table))
        for key, items in re.findall(r'(?ms)^([a-z-]+) = \[(.*?)\]', table):
            project[key] = re.findall(r'"([^"]*)"', items)
        return project
    return tomllib.loads(text)["project"]


def _metadata() -> str:
    project = _project()
    lines = [
        "Metadata-Version: 2.2",
        f"Name: {project['name']}",
        f"Version: {project['version']}",
        f"Summary: {project['description']}",
        "License: MIT",
        f"Requires-Python: {project['requires-python']}",
    ]
    lines += [f"Classifier: {c}" for c in project.get("classifiers", [])]
    lines.append("Description-Content-Type: text/markdown")
    readme = (_ROOT / "README.md").read_text(encoding="utf-8")
    return "\n".join(lines) + "\n\n" + readme


# The project's licence, two folders up in the source tree, or beside pyproject.toml in
# an unpacked sdist.
def _license() -> bytes:
    for path in (_ROOT / "LICENSE", _ROOT.parent.parent / "LICENSE"):
        if path.is_file():
            return path.read_bytes()
    raise FileNotFoundError("LICENSE: neither beside pyproject.toml nor in the project")


def _epoch(paths: list[Path]) -> int:
    """The time every member is dated: SOURCE_DATE_EPOCH, or the newest source's."""
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if value:
        return int(value)
    return int(max(p.stat().st_mtime for p in paths))


def _dist_info() -> str:
    project = _project()
    return f"{project['name']}-{project['version']}.dist-info"


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
    return f"{name},sha256={digest.decode()},{len(data)}"


def _package_files() -> list[Path]:
    return sorted(p for p in (_ROOT / _PACKAGE).rglob("*")
                  if p.is_file() and "__pycache__" not in p.parts)


def get_requires_for_build_wheel(config_settings: Optional[dict] = None) -> list[str]:
    return []


def get_requires_for_build_sdist(config_settings: Optional[dict] = None) -> list[str]:
    return []


def get_requires_for_build_editable(config_settings: Optional[dict] = None) -> list[str]:
    return []


def _write_wheel(wheel_directory: str, entries: list[tuple[str, bytes]]) -> str:
    project = _project()
    name = f"{project['name']}-{project['version']}-py3-none-any.whl"
    info = _dist_info()
    entries = entries + [
        (f"{info}/METADATA", _metadata().encode("utf-8")),
        (f"{info}/WHEEL", b"Wheel-Version: 1.0\nGenerator: zop_build\n"
                          b"Root-Is-Purelib: true\nTag: py3-none-any\n"),
    ]
    record = [_record_line(n, d) for n, d in entries] + [f"{info}/RECORD,,"]
    entries.append((f"{info}/RECORD", ("\n".join(record) + "\n").encode("utf-8")))
    # A zip file's dates begin in 1980.
    date = time.gmtime(max(_epoch(_package_files() + [_ROOT / "pyproject.toml"]), 315532800))
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w",
                         zipfile.ZIP_DEFLATED) as wheel:
        for entry, data in entries:
            member = zipfile.ZipInfo(entry, date_time=date[:6])
            member.external_attr = 0o644 << 16
            member.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(member, data)
    return name


def build_wheel(wheel_directory: str, config_settings: Optional[dict] = None,
                metadata_directory: Optional[str] = None) -> str:
    files = [(p.relative_to(_ROOT).as_posix(), p.read_bytes()) for p in _package_files()]
    return _write_wheel(wheel_directory, files)


def build_editable(wheel_directory: str, config_settings: Optional[dict] = None,
                   metadata_directory: Optional[str] = None) -> str:
    # A path file imports a finder that maps the name zop, and only it, to the tree's
    # zop/: putting this folder on sys.path would make tests and _backend importable too.
    init = str(_ROOT / _PACKAGE / "__init__.py")
    finder = f'''"""The zop package, installed editable: imported from {init!r}."""
import importlib.util
import os
import sys

_INIT = {init!r}


class _Finder:
    @classmethod
    def find_spec(cls, name, path=None, target=None):
        if name != {_PACKAGE!r}:
            return None
        return importlib.util.spec_from_file_location(
            name, _INIT, submodule_search_locations=[os.path.dirname(_INIT)])


sys.meta_path.append(_Finder)
'''
    return _write_wheel(wheel_directory, [
        (f"_{_PACKAGE}_editable.py", finder.encode("utf-8")),
        (f"_{_PACKAGE}_editable.pth", f"import _{_PACKAGE}_editable\n".encode("utf-8"))])


def build_sdist(sdist_directory: str, config_settings: Optional[dict] = None) -> str:
    project = _project()
    base = f"{project['name']}-{project['version']}"
    name = f"{base}.tar.gz"
    members = [_ROOT / "pyproject.toml", _ROOT / "README.md", *_package_files(),
               *sorted((_ROOT / "_backend").glob("*.py"))]
    date = _epoch(members)
    files = [(path.relative_to(_ROOT).as_posix(), path.read_bytes()) for path in members]
    files += [("LICENSE", _license()), ("PKG-INFO", _metadata().encode("utf-8"))]
    with open(os.path.join(sdist_directory, name), "wb") as out, \
            gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=date) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as sdist:
        for arcname, data in sorted(files):
            member = tarfile.TarInfo(f"{base}/{arcname}")
            member.size, member.mtime, member.mode = len(data), date, 0o644
            member.uid = member.gid = 0
            member.uname = member.gname = ""
            sdist.addfile(member, io.BytesIO(data))
    return name

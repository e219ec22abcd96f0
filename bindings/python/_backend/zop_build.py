"""zop_build -- the build backend of the zop package: a pure-Python wheel, stdlib only.

The wheel holds zop/ as it is and the core metadata of pyproject.toml's [project] table.
"""

from __future__ import annotations

import base64
import hashlib
import os
import re
import tarfile
import zipfile
from pathlib import Path
from typing import Any, Optional

_ROOT = Path(__file__).resolve().parent.parent
_PACKAGE = "zop"


def _project() -> dict[str, Any]:
    text = (_ROOT / "pyproject.toml").read_text(encoding="utf-8")
    try:
        import tomllib
    except ImportError:  # Python before 3.11: the plain string fields are enough
        table = text.split("[project]", 1)[1].split("\n[", 1)[0]
        return dict(re.findall(r'(?m)^([a-z-]+) = "([^"]*)"$', table))
    return tomllib.loads(text)["project"]


def _metadata() -> str:
    project = _project()
    lines = [
        "Metadata-Version: 2.1",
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
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w",
                         zipfile.ZIP_DEFLATED) as wheel:
        for entry, data in entries:
            wheel.writestr(entry, data)
    return name


def build_wheel(wheel_directory: str, config_settings: Optional[dict] = None,
                metadata_directory: Optional[str] = None) -> str:
    files = [(p.relative_to(_ROOT).as_posix(), p.read_bytes()) for p in _package_files()]
    return _write_wheel(wheel_directory, files)


def build_editable(wheel_directory: str, config_settings: Optional[dict] = None,
                   metadata_directory: Optional[str] = None) -> str:
    # A path file puts this folder on sys.path, so the tree's zop/ is what is imported.
    return _write_wheel(wheel_directory, [(f"_{_PACKAGE}_editable.pth",
                                           (str(_ROOT) + "\n").encode("utf-8"))])


def build_sdist(sdist_directory: str, config_settings: Optional[dict] = None) -> str:
    project = _project()
    base = f"{project['name']}-{project['version']}"
    name = f"{base}.tar.gz"
    members = [_ROOT / "pyproject.toml", _ROOT / "README.md", *_package_files(),
               *sorted((_ROOT / "_backend").glob("*.py"))]
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz") as sdist:
        for path in members:
            sdist.add(path, arcname=f"{base}/{path.relative_to(_ROOT).as_posix()}")
    return name

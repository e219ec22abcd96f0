#!/usr/bin/env python3
"""How well `zopdic check` tells UTF-8 from Shift_JIS over real Japanese text.

Run by hand:  python3 bench/measure_utf8_detection.py build/tools/zopdic

The text comes from the Japanese message catalogues of the installed Debian packages
(/usr/share/locale/ja/LC_MESSAGES/*.mo, read with msgunfmt from gettext) and from the
Japanese manual pages (/usr/share/man/ja, Debian's manpages-ja). Each piece that code page
932 can hold becomes dictionaries of three sizes: one line, ten lines, and a whole
catalogue or page. Each dictionary is checked twice: in Shift_JIS, where the note that
the file is UTF-8 is a false alarm, and in UTF-8, where it must be given. When
libuchardet is installed, its verdict on the same files is counted beside ours.
"""

from __future__ import annotations

import ctypes
import gzip
import os
import subprocess
import sys
import tempfile
from collections import Counter
from pathlib import Path

HEADER = "#ZopDic 1.00\n*Main\n"
UTF8_NOTE = ":1: error: the file is UTF-8,"


def catalogue_texts() -> list[list[str]]:
    """The translated messages of each catalogue, one line each."""
    texts = []
    for mo in sorted(Path("/usr/share/locale/ja/LC_MESSAGES").glob("*.mo")):
        run = subprocess.run(["msgunfmt", "--no-wrap", str(mo)], capture_output=True,
                             text=True, errors="replace")
        lines = []
        for line in run.stdout.splitlines():
            if line.startswith("msgstr") and '"' in line:
                body = line[line.index('"') + 1:-1]
                body = body.replace("\\n", " ").replace('\\"', '"').replace("\\t", " ")
                lines.append(body)
        texts.append(lines)
    return texts


def manual_texts() -> list[list[str]]:
    """The lines of each Japanese manual page."""
    texts = []
    for page in sorted(Path("/usr/share/man/ja").rglob("*.gz")):
        try:
            texts.append(gzip.decompress(page.read_bytes()).decode("utf-8").splitlines())
        except (OSError, UnicodeDecodeError):
            continue
    return texts


def word_line(line: str) -> str | None:
    """The line as a word of a dictionary, or None when it holds no Japanese or no
    Shift_JIS form."""
    line = line.strip()
    if not any(ord(c) >= 0x3000 for c in line):
        return None
    try:
        line.encode("cp932")
    except UnicodeEncodeError:
        return None
    return "\\" + line if line[0] in "#*+-" else line


def dictionaries(texts: list[list[str]]) -> dict[str, list[str]]:
    """Dictionary texts by size: one line, ten lines, and a whole source."""
    out: dict[str, list[str]] = {"one line": [], "ten lines": [], "whole": []}
    for text in texts:
        lines = [w for w in map(word_line, text) if w]
        if not lines:
            continue
        out["one line"] += [HEADER + w + "\n" for w in lines]
        out["ten lines"] += [HEADER + "\n".join(lines[i:i + 10]) + "\n"
                             for i in range(0, len(lines), 10)]
        out["whole"].append(HEADER + "\n".join(lines) + "\n")
    return out


def noted_as_utf8(zopdic: str, files: list[bytes]) -> list[bool]:
    """Whether zopdic check says of each file that it is UTF-8."""
    noted = []
    with tempfile.TemporaryDirectory() as tmp:
        for start in range(0, len(files), 2000):
            batch = files[start:start + 2000]
            names = [f"{start + i}.dic" for i in range(len(batch))]
            for name, data in zip(names, batch):
                Path(tmp, name).write_bytes(data)
            run = subprocess.run([zopdic, "check", *names], cwd=tmp, capture_output=True)
            out = run.stdout.decode("utf-8", "replace")
            flagged = {line.split(":", 1)[0] for line in out.splitlines() if UTF8_NOTE in line}
            noted += [name in flagged for name in names]
            for name in names:
                os.unlink(Path(tmp, name))
    return noted


def uchardet() -> ctypes.CDLL | None:
    try:
        lib = ctypes.CDLL("libuchardet.so.0")
    except OSError:
        return None
    lib.uchardet_new.restype = ctypes.c_void_p
    lib.uchardet_handle_data.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.uchardet_data_end.argtypes = [ctypes.c_void_p]
    lib.uchardet_get_charset.argtypes = [ctypes.c_void_p]
    lib.uchardet_get_charset.restype = ctypes.c_char_p
    lib.uchardet_delete.argtypes = [ctypes.c_void_p]
    return lib


def detect(lib: ctypes.CDLL, data: bytes) -> str:
    d = lib.uchardet_new()
    lib.uchardet_handle_data(d, data, len(data))
    lib.uchardet_data_end(d)
    name = lib.uchardet_get_charset(d).decode()
    lib.uchardet_delete(d)
    return name


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    zopdic = os.path.abspath(sys.argv[1])
    lib = uchardet()
    for source, texts in (("catalogues", catalogue_texts()), ("manual pages", manual_texts())):
        for size, dics in dictionaries(texts).items():
            sjis = [d.encode("cp932") for d in dics]
            utf8 = [d.encode("utf-8") for d in dics]
            false_alarms = sum(noted_as_utf8(zopdic, sjis))
            recognised = sum(noted_as_utf8(zopdic, utf8))
            valid = sum(1 for s in sjis if _valid_utf8(s))
            line = (f"{source}, {size}: {len(dics)} dictionaries; Shift_JIS: {valid} valid "
                    f"UTF-8, {false_alarms} taken for UTF-8; UTF-8: {recognised} recognised")
            if lib:
                verdicts = Counter(detect(lib, s) for s in sjis if _valid_utf8(s))
                found = sum(1 for u in utf8 if detect(lib, u) == "UTF-8")
                line += (f"; uchardet: on the valid-UTF-8 Shift_JIS ones {dict(verdicts)}, "
                         f"{found} UTF-8 forms named UTF-8")
            print(line, flush=True)
    return 0


def _valid_utf8(data: bytes) -> bool:
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return True


if __name__ == "__main__":
    sys.exit(main())

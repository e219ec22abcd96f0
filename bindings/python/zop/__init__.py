"""zop: random maxims from a Shift_JIS dictionary, through the zop library.

The package binds the shared library ``libzop.so.1`` (``zop.dll`` on Windows) with
ctypes. Set ``ZOP_LIBRARY`` to the path of a library to use that one instead of the one
the system's loader finds.

The library keeps one state for the whole process: one dictionary, one seed and one
error mode. Two parts of a program that both use this package share that dictionary:
loading in one replaces it for the other. Every call takes one lock, so threads may call
the package freely, but a ``load`` in one thread can come between another thread's
``load`` and ``make``.

Two conditions end the whole process from inside the library, with exit status 1 and a
line on standard error, and no Python code can catch them: memory for text running out,
and a fixed tag that cannot be prepared within the pass limit (during ``load`` or
``make``). ``zopdic check`` tells beforehand whether a dictionary can do either.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from typing import Optional, Union

__all__ = [
    "BadHeader",
    "BadTag",
    "LoadError",
    "NoMemory",
    "OpenFailed",
    "load",
    "make",
    "make_bytes",
    "set_error_mode",
]

__version__ = "1.0.0"

ERRMODE_DIALOG = 0
ERRMODE_STDERR = 1
ERRMODE_SILENT = 2


class LoadError(Exception):
    """A dictionary did not load; ``result`` is the library's load result (1 to 4)."""

    result: int = 0

    def __init__(self, path: Union[str, bytes], result: Optional[int] = None) -> None:
        if result is not None:
            self.result = result
        self.path = path
        super().__init__(f"{path!r}: {self._what} (load result {self.result})")

    _what = "cannot be loaded"


class OpenFailed(LoadError):
    """The file cannot be opened for reading (load result 1)."""

    result = 1
    _what = "cannot be opened"


class BadHeader(LoadError):
    """The first line does not begin with "#ZopDic 1.00" (load result 2)."""

    result = 2
    _what = "has no \"#ZopDic 1.00\" header"


class NoMemory(LoadError):
    """A tag or word record cannot be allocated (load result 3)."""

    result = 3
    _what = "does not fit in memory"


class BadTag(LoadError):
    """A tag line has no name or an invalid name (load result 4)."""

    result = 4
    _what = "has an invalid tag line"


_ERRORS: dict[int, type[LoadError]] = {
    1: OpenFailed,
    2: BadHeader,
    3: NoMemory,
    4: BadTag,
}


def _candidates() -> list[str]:
    """The libraries to try, in order: ZOP_LIBRARY, then the name the loader resolves."""
    names = []
    override = os.environ.get("ZOP_LIBRARY")
    if override:
        names.append(override)
    names.append("zop.dll" if sys.platform == "win32" else "libzop.so.1")
    return names


def _bind() -> ctypes.CDLL:
    tried = []
    for name in _candidates():
        try:
            lib = ctypes.CDLL(name)
        except OSError as error:
            tried.append(f"{name} ({error})")
            continue
        lib.ZOP_SetErrorMode.argtypes = [ctypes.c_int32]
        lib.ZOP_SetErrorMode.restype = ctypes.c_int32
        lib.ZOP_LoadDic.argtypes = [ctypes.c_char_p]
        lib.ZOP_LoadDic.restype = ctypes.c_int32
        # A plain pointer, not c_char_p: the text is copied while the lock is held.
        lib.ZOP_MakeKakugen.argtypes = []
        lib.ZOP_MakeKakugen.restype = ctypes.c_void_p
        return lib
    raise ImportError(
        "zop: cannot load the zop library; tried " + ", ".join(tried)
        + ". Install libzop1 (or the library with 'cmake --install'), or set ZOP_LIBRARY"
        " to the path of libzop.so.1"
    )


_lib = _bind()
_lock = threading.Lock()

with _lock:
    # A notice that waits for a key (the library's default) has nobody to answer it in
    # a bot or a server: messages go to standard error unless the program asks otherwise.
    _lib.ZOP_SetErrorMode(ERRMODE_STDERR)


def set_error_mode(mode: int, *, dialog: bool = False) -> int:
    """Sets how the library reports its messages and returns the mode in force after.

    1 writes each message as a line on standard error (the package's default), 2 drops
    them. 0 shows each as a blocking notice (a dialog on Windows; on Linux a prompt on
    the controlling terminal that waits for Enter), which nobody answers in a bot or a
    service; it is refused with ValueError unless asked for with ``dialog=True``. Any
    other number changes nothing, so ``set_error_mode(-1)`` reads the mode.
    """
    if mode == ERRMODE_DIALOG and not dialog:
        raise ValueError(
            "error mode 0 waits for a key press at every message; "
            "pass dialog=True if a person will answer it"
        )
    with _lock:
        return int(_lib.ZOP_SetErrorMode(mode))


def load(path: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]) -> None:
    """Loads the dictionary at path, replacing the loaded one.

    A str path is encoded with the file system's encoding. Returns None when the whole
    file was read; otherwise raises the LoadError subclass of the result (OpenFailed,
    BadHeader, NoMemory or BadTag), after which nothing is loaded and ``make`` returns
    None. May end the process (see the package's documentation).
    """
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("embedded null byte in the path")  # as open() says
    with _lock:
        result = int(_lib.ZOP_LoadDic(encoded))
    if result != 0:
        raise _ERRORS.get(result, LoadError)(path, result)


def make_bytes() -> Optional[bytes]:
    """The next maxim as the library's Shift_JIS bytes.

    Returns None when no dictionary is loaded or the expansion ran past its pass limit.
    May end the process (see the package's documentation).
    """
    with _lock:
        text = _lib.ZOP_MakeKakugen()
        return None if text is None else ctypes.string_at(text)


def make() -> Optional[str]:
    """The next maxim decoded from Shift_JIS (code page 932), or None as ``make_bytes``.

    A byte sequence that is no character of code page 932 becomes U+FFFD.
    """
    text = make_bytes()
    return None if text is None else text.decode("cp932", errors="replace")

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
``make``). ``zopdic check`` tells beforehand whether a dictionary can do either; a
program that loads dictionaries it does not trust uses ``Isolated``, which loads and
makes maxims in a child process and turns its end into ``EngineEnded``.

The library seeds itself from the clock at every load, so maxims cannot be repeated
from Python; ``zopdic sample --seed`` (or the npm package's ``sample`` with a seed)
makes a repeatable series.
"""

from __future__ import annotations

import ctypes as _ctypes
import errno as _errno
import os as _os
import sys as _sys
import sysconfig as _sysconfig
import threading as _threading
from typing import Optional as _Optional
from typing import Union as _Union

__all__ = [
    "BadHeader",
    "BadTag",
    "EngineEnded",
    "IsADirectory",
    "Isolated",
    "LoadError",
    "NoMemory",
    "NoPermission",
    "NotFound",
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

# What a caller may pass as a dictionary's path.
_Path = _Union[str, bytes, "_os.PathLike[str]", "_os.PathLike[bytes]"]


class LoadError(Exception):
    """A dictionary did not load; ``result`` is the library's load result (1 to 4)."""

    result: int = 0

    def __init__(self, path: _Path, result: _Optional[int] = None) -> None:
        if result is not None:
            self.result = result
        self.path = path
        super().__init__(self._message())

    _what = "cannot be loaded"

    def _message(self) -> str:
        return f"{self.path!r}: {self._what} (load result {self.result})"

    def __reduce__(self) -> tuple[type[LoadError], tuple[object, ...]]:
        return (type(self), (self.path, self.result))


class OpenFailed(LoadError, OSError):
    """The file cannot be opened for reading (load result 1).

    It is an ``OSError`` too, with the ``errno``, ``strerror`` and ``filename`` of the
    failed open where the package can tell them; ``NotFound``, ``IsADirectory`` and
    ``NoPermission`` are the common causes, which are also ``FileNotFoundError``,
    ``IsADirectoryError`` and ``PermissionError``.
    """

    result = 1
    _what = "cannot be opened"

    def __init__(self, path: _Path, result: _Optional[int] = None,
                 errno: _Optional[int] = None, strerror: _Optional[str] = None) -> None:
        self.path = path
        if result is not None:
            self.result = result
        if errno is None:
            OSError.__init__(self, self._message())
        else:
            OSError.__init__(self, errno, strerror, path)

    def _message(self) -> str:
        reason = f"{self.strerror}; " if getattr(self, "strerror", None) else ""
        return f"{self.path!r}: {self._what} ({reason}load result {self.result})"

    def __str__(self) -> str:
        return self._message()

    def __reduce__(self) -> tuple[type[LoadError], tuple[object, ...]]:
        return (type(self), (self.path, self.result, self.errno, self.strerror))


class NotFound(OpenFailed, FileNotFoundError):
    """The file does not exist (load result 1, ``ENOENT``)."""


class IsADirectory(OpenFailed, IsADirectoryError):
    """The path names a directory (load result 1, ``EISDIR``)."""


class NoPermission(OpenFailed, PermissionError):
    """The file may not be read (load result 1, ``EACCES`` or ``EPERM``)."""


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

_OPEN_ERRORS: dict[int, type[OpenFailed]] = {
    _errno.ENOENT: NotFound,
    _errno.EISDIR: IsADirectory,
    _errno.EACCES: NoPermission,
    _errno.EPERM: NoPermission,
}


def _load_error(path: _Path, result: int) -> LoadError:
    """The exception for a failed load; for an open that failed, with the reason why."""
    if result != 1:
        return _ERRORS.get(result, LoadError)(path, result)
    # The library says only that it could not open the file; opening it here again
    # tells why. A directory opens on POSIX, so it is told apart by its type.
    try:
        if _os.path.isdir(path):
            raise IsADirectoryError(_errno.EISDIR, _os.strerror(_errno.EISDIR))
        with open(path, "rb"):
            pass
    except OSError as error:
        if error.errno is not None:
            cls = _OPEN_ERRORS.get(error.errno, OpenFailed)
            return cls(path, 1, error.errno, _os.strerror(error.errno))
    return OpenFailed(path, 1)


class EngineEnded(RuntimeError):
    """The library ended the child process of an ``Isolated`` dictionary.

    ``message`` is what the library wrote on standard error before it ended (its
    ``realloc: Cannot allocate memory`` line, say), ``status`` the child's exit status
    (negative: the signal that ended it).
    """

    def __init__(self, message: str, status: int) -> None:
        self.message = message
        self.status = status
        super().__init__(message or f"the maxim process ended with status {status}")

    def __reduce__(self) -> tuple[type[EngineEnded], tuple[object, ...]]:
        return (type(self), (self.message, self.status))


def _library_dirs() -> list[str]:
    """Where ``cmake --install`` puts the library under the usual prefixes.

    The system's loader finds a library in /usr/local/lib only once ldconfig has run
    after the install, so the package looks there itself.
    """
    multiarch = _sysconfig.get_config_var("MULTIARCH") or ""
    dirs = []
    for prefix in ("/usr/local", "/usr"):
        if multiarch:
            dirs.append(f"{prefix}/lib/{multiarch}")
        dirs += [f"{prefix}/lib64", f"{prefix}/lib"]
    return dirs


def _system_candidates(soname: str) -> list[str]:
    """The libraries to try where no variable names one: the name the loader resolves,
    then the library under the usual install prefixes."""
    names = [soname]
    names += [_os.path.join(d, soname) for d in _library_dirs()
              if _os.path.exists(_os.path.join(d, soname))]
    return names


def _bind_named(variable: str, soname: str, symbol: str) -> _ctypes.CDLL:
    """The library that the environment variable names, or the system's.

    A variable that is set is taken at its word: where its path does not exist, or is not
    a library that has the function symbol, ImportError says which and why, rather than
    another library being bound in its place.
    """
    override = _os.environ.get(variable)
    if override:
        if not _os.path.exists(override):
            raise ImportError(f"zop: {variable}={override}: no such file")
        try:
            lib = _ctypes.CDLL(override)
        except OSError as error:
            raise ImportError(f"zop: {variable}={override}: not a library ({error})") from None
        if not hasattr(lib, symbol):
            raise ImportError(f"zop: {variable}={override}: not {soname} (it has no {symbol})")
        return lib
    tried = []
    for name in _system_candidates(soname):
        try:
            return _ctypes.CDLL(name)
        except OSError as error:
            tried.append(f"{name} ({error})")
    raise ImportError(f"zop: cannot load {soname}; tried " + ", ".join(tried) + ".")


def _bind() -> _ctypes.CDLL:
    soname = "zop.dll" if _sys.platform == "win32" else "libzop.so.1"
    try:
        lib = _bind_named("ZOP_LIBRARY", soname, "ZOP_LoadDic")
    except ImportError as error:
        if _os.environ.get("ZOP_LIBRARY"):
            raise
        raise ImportError(
            f"{error} Install the Debian package libzop1, or the library with 'cmake"
            " --install build' (under /usr/local or /usr), or set ZOP_LIBRARY to the path"
            f" of {soname}") from None
    lib.ZOP_SetErrorMode.argtypes = [_ctypes.c_int32]
    lib.ZOP_SetErrorMode.restype = _ctypes.c_int32
    lib.ZOP_LoadDic.argtypes = [_ctypes.c_char_p]
    lib.ZOP_LoadDic.restype = _ctypes.c_int32
    # A plain pointer, not c_char_p: the text is copied while the lock is held.
    lib.ZOP_MakeKakugen.argtypes = []
    lib.ZOP_MakeKakugen.restype = _ctypes.c_void_p
    return lib


_lib = _bind()
_lock = _threading.Lock()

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


def _encode_path(path: _Path) -> bytes:
    encoded = _os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("embedded null byte in the path")  # as open() says
    return encoded


def load(path: _Path) -> None:
    """Loads the dictionary at path, replacing the loaded one.

    A str path is encoded with the file system's encoding. Returns None when the whole
    file was read; otherwise raises the LoadError subclass of the result (OpenFailed,
    BadHeader, NoMemory or BadTag), after which nothing is loaded and ``make`` returns
    None. May end the process (see the package's documentation).
    """
    encoded = _encode_path(path)
    with _lock:
        result = int(_lib.ZOP_LoadDic(encoded))
    if result != 0:
        raise _load_error(path, result)


def make_bytes() -> _Optional[bytes]:
    """The next maxim as the library's Shift_JIS bytes.

    Returns None when no dictionary is loaded or the expansion ran past its pass limit.
    May end the process (see the package's documentation).
    """
    with _lock:
        text = _lib.ZOP_MakeKakugen()
        return None if text is None else _ctypes.string_at(text)


def make() -> _Optional[str]:
    """The next maxim decoded from Shift_JIS (code page 932), or None as ``make_bytes``.

    A byte sequence that is no character of code page 932 becomes U+FFFD.
    """
    text = make_bytes()
    return None if text is None else text.decode("cp932", errors="replace")


from ._isolated import Isolated  # noqa: E402  (it uses the names above)


def __dir__() -> list[str]:
    return sorted(__all__ + ["ERRMODE_DIALOG", "ERRMODE_STDERR", "ERRMODE_SILENT",
                             "__version__"])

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

The library seeds itself from the clock's millisecond at every load, so processes that
load at once would repeat each other. The package makes its maxims with the same engine
in ``libzopdic.so.1`` (``ZOPDIC_LIBRARY`` names another), from the bytes it read and a
seed from ``os.urandom`` drawn at every load and again in a child after a fork; the
library's messages become text in the exceptions and ``LibraryWarning`` warnings.
``sample`` repeats a series from a seed, as ``zopdic sample --seed`` does.
"""

from __future__ import annotations

import ctypes as _ctypes
import errno as _errno
import os as _os
import sys as _sys
import sysconfig as _sysconfig
import threading as _threading
import warnings as _warnings
from typing import Optional as _Optional
from typing import Sequence as _Sequence
from typing import Union as _Union

from . import _workbench
from ._workbench import Conversion, ConvertError, Position, Problem, Stats

__all__ = [
    "ERRMODE_DIALOG",
    "ERRMODE_SILENT",
    "ERRMODE_STDERR",
    "BadHeader",
    "Conversion",
    "ConvertError",
    "BadTag",
    "EngineEnded",
    "IsADirectory",
    "Isolated",
    "LibraryWarning",
    "LoadError",
    "MaximTooLarge",
    "NoMemory",
    "NoPermission",
    "NotFound",
    "OpenFailed",
    "Position",
    "Problem",
    "Stats",
    "TimedOut",
    "check",
    "convert",
    "load",
    "make",
    "make_bytes",
    "sample",
    "set_error_mode",
    "stats",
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

    def __init__(self, path: _Path, result: _Optional[int] = None,
                 messages: _Sequence[str] = ()) -> None:
        if result is not None:
            self.result = result
        self.path = path
        self.messages = list(messages)
        super().__init__(self._message())

    _what = "cannot be loaded"

    def _message(self) -> str:
        detail = "".join(": " + m for m in self.messages[:1])
        more = f" (and {len(self.messages) - 1} more)" if len(self.messages) > 1 else ""
        return f"{self.path!r}: {self._what} (load result {self.result}){detail}{more}"

    def __reduce__(self) -> tuple[type[LoadError], tuple[object, ...]]:
        return (type(self), (self.path, self.result, self.messages))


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
        self.messages = []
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


def _load_error(path: _Path, result: int, messages: _Sequence[str] = ()) -> LoadError:
    """The exception for a failed load; for an open that failed, with the reason why."""
    if result == 1:
        try:
            _read(path)
        except OpenFailed as error:
            return error
        return OpenFailed(path, 1)
    return _ERRORS.get(result, LoadError)(path, result, messages)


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


class TimedOut(EngineEnded, TimeoutError):
    """An ``Isolated`` child gave no answer within its time limit and was ended."""


class MaximTooLarge(RuntimeError):
    """An ``Isolated`` maxim of ``size`` bytes was larger than the ``limit`` it was
    given, and was not sent."""

    def __init__(self, size: int, limit: int) -> None:
        self.size = size
        self.limit = limit
        super().__init__(f"the maxim has {size} bytes, more than the {limit} allowed")

    def __reduce__(self) -> tuple[type[MaximTooLarge], tuple[object, ...]]:
        return (type(self), (self.size, self.limit))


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


def _bind_workbench() -> _ctypes.CDLL:
    try:
        lib = _bind_named("ZOPDIC_LIBRARY", "libzopdic.so.1", "zw_load_seeded")
    except ImportError as error:
        if _os.environ.get("ZOPDIC_LIBRARY"):
            raise
        raise ImportError(
            f"{error} Install the Debian package libzopdic1, or the libraries with 'cmake"
            " --install build', or set ZOPDIC_LIBRARY to the path of libzopdic.so.1"
        ) from None
    return _workbench.declare(lib)


_lib = _bind()
_wb = _bind_workbench()
_lock = _threading.Lock()


def _new_seed() -> int:
    return int.from_bytes(_os.urandom(4), "little")


# The library seeds itself from the clock's millisecond at each load, so processes that
# load at once, or a child forked after the load, would make the same maxims. The
# package makes them through the workbench's seeded engine instead, from a seed drawn
# from os.urandom at each load, and again in a child after a fork.
def _reseed_after_fork() -> None:
    global _lock
    _lock = _threading.Lock()  # another thread may have held it at the fork
    _wb.zw_reseed(_new_seed())


if hasattr(_os, "register_at_fork"):
    _os.register_at_fork(after_in_child=_reseed_after_fork)

with _lock:
    # A notice that waits for a key (the library's default) has nobody to answer it in
    # a bot or a server. The package takes the messages itself, into its exceptions and
    # warnings, and neither library writes them on standard error unless asked.
    _lib.ZOP_SetErrorMode(ERRMODE_SILENT)
    _wb.zw_take_messages(1)
_mode = ERRMODE_SILENT


class LibraryWarning(UserWarning):
    """A message of the library while it made a maxim: a reference to a tag that does
    not exist, an expansion that ran past its pass limit. ``message`` is its text."""

    def __init__(self, message: str) -> None:
        self.message = message
        super().__init__(message)

    def __reduce__(self) -> tuple[type[LibraryWarning], tuple[object, ...]]:
        return (type(self), (self.message,))


def _warn(messages: list[str]) -> None:
    for message in messages:
        _warnings.warn(LibraryWarning(message), stacklevel=3)


def set_error_mode(mode: int, *, dialog: bool = False) -> int:
    """Sets where the library's messages go and returns the mode in force after.

    2 (the package's default) takes them: a failed load's exception carries them as
    text (``.messages``, and the first in its ``str``), and those of ``make`` are
    ``LibraryWarning`` warnings; nothing is written on standard error. 1 is the
    library's own way: each message a line of Shift_JIS bytes on standard error (file
    descriptor 2), and the exceptions without them. 0 shows each as a blocking notice of
    libzop (a dialog on Windows; on Linux a prompt on the controlling terminal that
    waits for Enter), which nobody answers in a bot or a service; it is refused with
    ValueError unless asked for with ``dialog=True``, and the package's maxims, made by
    the workbench, write theirs on standard error in it. Any other number changes
    nothing, so ``set_error_mode(-1)`` reads the mode.
    """
    global _mode
    if mode == ERRMODE_DIALOG and not dialog:
        raise ValueError(
            "error mode 0 waits for a key press at every message; "
            "pass dialog=True if a person will answer it"
        )
    with _lock:
        if mode in (ERRMODE_DIALOG, ERRMODE_STDERR, ERRMODE_SILENT):
            _lib.ZOP_SetErrorMode(mode)
            _wb.zw_take_messages(1 if mode == ERRMODE_SILENT else 0)
            _mode = mode
        return _mode


def _encode_path(path: _Path) -> bytes:
    encoded = _os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("embedded null byte in the path")  # as open() says
    return encoded


def _read(path: _Path) -> bytes:
    """The whole file at path, or the OpenFailed of why it cannot be read."""
    _encode_path(path)
    if _os.path.isdir(path):  # a directory opens on POSIX
        raise IsADirectory(path, 1, _errno.EISDIR, _os.strerror(_errno.EISDIR))
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError as error:
        if error.errno is None:
            raise OpenFailed(path, 1) from None
        cls = _OPEN_ERRORS.get(error.errno, OpenFailed)
        raise cls(path, 1, error.errno, _os.strerror(error.errno)) from None


def load(path: _Path) -> None:
    """Loads the dictionary at path, replacing the loaded one.

    The file is read once; its bytes are loaded as the library loads a file, and maxims
    are made from them with this process's own seed. Returns None when the whole file
    was read; otherwise raises the LoadError subclass of the result (OpenFailed,
    BadHeader, NoMemory or BadTag) with the library's messages, after which nothing is
    loaded and ``make`` returns None. May end the process (see the package's
    documentation).
    """
    try:
        data = _read(path)
    except OpenFailed:
        with _lock:  # as the library's failed load, it leaves nothing loaded
            taking = _wb.zw_take_messages(1)  # the empty load's message is no one's
            _wb.zw_load_seeded(b"", 0, 0)
            _wb.zw_take_messages(taking)
        raise
    with _lock:
        result = int(_wb.zw_load_seeded(data, len(data), _new_seed()))
        messages = _workbench.messages(_wb)
    if result != 0:
        raise _ERRORS.get(result, LoadError)(path, result, messages)


def make_bytes() -> _Optional[bytes]:
    """The next maxim as the library's Shift_JIS bytes.

    Returns None when no dictionary is loaded or the expansion ran past its pass limit;
    the library's messages are ``LibraryWarning`` warnings (see ``set_error_mode``).
    May end the process (see the package's documentation).
    """
    with _lock:
        text = _wb.zw_make()
        maxim = None if text is None else _ctypes.string_at(text, _wb.zw_make_size())
        messages = _workbench.messages(_wb)
    _warn(messages)
    return maxim


def make() -> _Optional[str]:
    """The next maxim decoded from Shift_JIS (code page 932), or None as ``make_bytes``.

    A byte sequence that is no character of code page 932 becomes U+FFFD.
    """
    text = make_bytes()
    return None if text is None else text.decode("cp932", errors="replace")


_Dictionary = _Union[bytes, bytearray, memoryview, str, "_os.PathLike[str]", "_os.PathLike[bytes]"]


def _dictionary_bytes(dictionary: _Dictionary) -> bytes:
    """A dictionary given as its bytes, or as a path (str or path object) to read."""
    if isinstance(dictionary, (bytes, bytearray, memoryview)):
        return bytes(dictionary)
    return _read(dictionary)


def sample(dictionary: _Dictionary, *, seed: int, count: int = 1,
           start: _Optional[str] = None) -> list[_Optional[str]]:
    """count maxims of the dictionary (its bytes, or a path) from seed, the same as
    ``zopdic sample --seed SEED`` and the npm package's ``sample()`` give: each a str as
    zopdic shows it (bytes that do not decode as \\xHH), None where one ran past the pass
    limit. start names the tag to expand in place of Main. Raises the LoadError of a
    load that failed, ValueError where start names no tag. May end the process where
    the library would (see the package's documentation).
    """
    if not 0 <= seed <= 0xFFFFFFFF:
        raise ValueError("the seed is a number from 0 to 4294967295")
    data = _dictionary_bytes(dictionary)
    where = dictionary if not isinstance(dictionary, (bytes, bytearray, memoryview)) else "<bytes>"
    with _lock:
        result = int(_wb.zw_sample(data, len(data), 0, float(max(count, 0)), 1, seed,
                                   (start or "").encode("ascii", "replace"), 0))
        messages = _workbench.messages(_wb)
        maxims = _workbench.maxims(_wb)
    if result == -2:
        raise ValueError(f"{start!r} names no tag of the dictionary")
    if result != 0:
        raise _ERRORS.get(result, LoadError)(where, result, messages)
    _warn(messages)
    return maxims


def check(dictionary: _Dictionary, *, name: str = "dictionary") -> list[Problem]:
    """Every problem ``zopdic check`` finds in the dictionary (its bytes, or a path), in
    its order; name stands for the file in their messages."""
    data = _dictionary_bytes(dictionary)
    with _lock:
        _wb.zw_check(data, len(data), 0, name.encode("utf-8"))
        return _workbench.problems(_workbench.json_result(_wb))


def stats(dictionary: _Dictionary) -> Stats:
    """The figures of ``zopdic stats`` for the dictionary (its bytes, or a path)."""
    data = _dictionary_bytes(dictionary)
    with _lock:
        _wb.zw_stats(data, len(data), 0)
        return Stats._from_json(_workbench.json_result(_wb))


def convert(data: _Union[bytes, str], *, to_utf8: bool = False) -> Conversion:
    """``zopdic convert``: UTF-8 text (a str, or its bytes) into Shift_JIS bytes, or with
    to_utf8 Shift_JIS bytes into text (a str). Raises ConvertError with every problem
    where something does not convert; the warnings are for characters that converted to
    another."""
    raw = data.encode("utf-8") if isinstance(data, str) else bytes(data)
    with _lock:
        result = int(_wb.zw_convert(raw, len(raw), 1 if to_utf8 else 0))
        found = _workbench.problems(_workbench.json_result(_wb))
        output = _workbench.bytes_result(_wb)
    if result != 0:
        raise ConvertError(found)
    return Conversion(output.decode("utf-8") if to_utf8 else output, found)


from ._isolated import Isolated  # noqa: E402  (it uses the names above)


def __dir__() -> list[str]:
    return sorted(__all__ + ["__version__"])

"""_isolated.py -- Isolated: a dictionary loaded, and its maxims made, in a child process.

The library ends its process when text memory runs out or a fixed tag cannot be
prepared; in the child that end becomes EngineEnded in the caller, and the next call
starts a new child. The parent and the child speak in frames: one byte, a 4-byte
big-endian length, then that many bytes. Each answer begins with the library's messages
of the request (a 4-byte length and their Shift_JIS lines), which the child takes as the
module does: they become the exception's or warnings, as in the module.
"""

from __future__ import annotations

import ctypes
import os
import select
import struct
import subprocess
import sys
import tempfile
import threading
import time
import weakref
from typing import IO, Optional

import zop

_LOAD = b"L"     # parent: the path to load; child: b"R", the messages, the load result
_MAKE = b"M"     # parent: make a maxim, with the largest size it takes (0: any);
                 # child: b"T", the messages, its bytes; b"N": none; b"B": its size alone
_HEADER = struct.Struct(">cI")


def _write_frame(stream: IO[bytes], kind: bytes, payload: bytes = b"") -> None:
    rest = memoryview(_HEADER.pack(kind, len(payload)) + payload)
    while rest:  # an unbuffered stream may take a part
        written = stream.write(rest)
        rest = rest[written if written is not None else 0:]
    stream.flush()


class _Late(Exception):
    """The other side gave no answer before the deadline."""


def _read_exactly(stream: IO[bytes], size: int,
                  deadline: Optional[float] = None) -> Optional[bytes]:
    data = b""
    while len(data) < size:
        if deadline is not None:
            wait = deadline - time.monotonic()
            if wait <= 0 or not select.select([stream], [], [], wait)[0]:
                raise _Late()
        piece = stream.read(size - len(data))
        if not piece:
            return None
        data += piece
    return data


def _read_frame(stream: IO[bytes],
                deadline: Optional[float] = None) -> Optional[tuple[bytes, bytes]]:
    """The next frame, or None where the stream ended (the other side is gone). Raises
    _Late where a deadline (of time.monotonic) passes first; the stream must then be
    unbuffered, so that select sees what is left of it."""
    header = _read_exactly(stream, _HEADER.size, deadline)
    if header is None:
        return None
    kind, size = _HEADER.unpack(header)
    payload = _read_exactly(stream, size, deadline)
    return None if payload is None else (kind, payload)


def serve() -> None:
    """The child's loop: answers the parent's frames on standard input and output until
    standard input ends, loading and making as the module does, with a seed of its own."""
    wb = zop._wb
    requests, replies = sys.stdin.buffer, sys.stdout.buffer

    def reply(kind: bytes, payload: bytes) -> None:
        taken = ctypes.string_at(wb.zw_messages(), wb.zw_messages_size())
        _write_frame(replies, kind, struct.pack(">I", len(taken)) + taken + payload)

    while (frame := _read_frame(requests)) is not None:
        kind, payload = frame
        if kind == _LOAD:
            try:
                data = zop._read(payload)
            except zop.OpenFailed:
                _write_frame(replies, b"R", struct.pack(">Ii", 0, 1))
                continue
            result = int(wb.zw_load_seeded(data, len(data), zop._new_seed()))
            reply(b"R", struct.pack(">i", result))
        elif kind == _MAKE:
            limit = struct.unpack(">Q", payload)[0] if payload else 0
            text = wb.zw_make()
            size = wb.zw_make_size()
            if text is None:
                reply(b"N", b"")
            elif limit and size > limit:
                reply(b"B", struct.pack(">Q", size))
            else:
                reply(b"T", ctypes.string_at(text, size))


def _stop(process: subprocess.Popen[bytes], log: IO[bytes]) -> None:
    if process.stdin:
        process.stdin.close()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    if process.stdout:
        process.stdout.close()
    log.close()


class Isolated:
    """A dictionary loaded in a child process of its own, for dictionaries that may end
    the process: memory for text running out, a fixed tag that cannot be prepared.

    ``Isolated(path, time_limit=None, max_size=None)`` loads the dictionary, raising
    the same ``LoadError`` subclasses as ``load``. With a time limit (seconds), a load
    or a maxim that takes longer ends the child and raises ``TimedOut``, an
    ``EngineEnded`` that is also a ``TimeoutError``; with a largest size (bytes), a
    maxim that is larger is not sent and raises ``MaximTooLarge``, and the child goes
    on. ``make()`` and ``make_bytes()`` give its maxims as ``make`` and
    ``make_bytes`` do. Where the library ends the child, the call raises
    ``EngineEnded`` with the library's message, and the next call starts a new child
    that loads the dictionary again. The library's other messages are the load's
    exception's and ``LibraryWarning`` warnings, as in the module. Each instance has its own dictionary and its own lock; it
    costs a Python process, so use it for dictionaries you do not control, and the
    module's functions for your own. ``close()`` (or a ``with`` block) ends the child.
    """

    def __init__(self, path: zop._Path, *, time_limit: Optional[float] = None,
                 max_size: Optional[int] = None) -> None:
        if time_limit is not None and not time_limit > 0:
            raise ValueError("the time limit is a number of seconds above 0")
        if max_size is not None and max_size < 1:
            raise ValueError("the largest size is a number of bytes above 0")
        self.time_limit = time_limit
        self.max_size = max_size
        self.path = path
        self._encoded = zop._encode_path(path)
        self._lock = threading.Lock()
        self._process: Optional[subprocess.Popen[bytes]] = None
        self._log: Optional[IO[bytes]] = None
        self._read_to = 0
        with self._lock:
            self._start()

    def _start(self) -> None:
        """Starts a child, binding the library this process bound, and loads the file."""
        self._log = tempfile.TemporaryFile()
        self._read_to = 0
        package_parent = os.path.dirname(os.path.dirname(os.path.abspath(zop.__file__)))
        env = {**os.environ, "ZOP_LIBRARY": zop._lib._name, "ZOPDIC_LIBRARY": zop._wb._name}
        code = ("import sys; sys.path.insert(0, sys.argv[1]); "
                "from zop._isolated import serve; serve()")
        self._process = subprocess.Popen(
            [sys.executable, "-c", code, package_parent], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=self._log, env=env, bufsize=0)
        self._finalizer = weakref.finalize(self, _stop, self._process, self._log)
        kind, messages, payload = self._ask(_LOAD, self._encoded)
        result = struct.unpack(">i", payload)[0]
        if result != 0:
            self._end()
            raise zop._load_error(self.path, result, messages)

    def _messages(self) -> bytes:
        assert self._log is not None
        self._log.seek(self._read_to)
        text = self._log.read()
        self._read_to += len(text)
        return text

    def _end(self) -> int:
        self._finalizer()
        status = self._process.returncode if self._process else 0
        self._process = None
        return status

    def _ask(self, kind: bytes, payload: bytes = b"") -> tuple[bytes, list[str], bytes]:
        """Sends one request and reads its answer: its kind, the library's messages as
        text, and its payload. Raises EngineEnded where the child ended first, with what
        it wrote on standard error; what else it wrote there goes to sys.stderr."""
        assert self._process and self._process.stdin and self._process.stdout
        deadline = None if self.time_limit is None else time.monotonic() + self.time_limit
        try:
            _write_frame(self._process.stdin, kind, payload)
            reply = _read_frame(self._process.stdout, deadline)
        except BrokenPipeError:
            reply = None
        except _Late:
            self._process.kill()
            self._process.wait()
            self._messages()
            status = self._end()
            raise zop.TimedOut(f"no answer within {self.time_limit} s", status) from None
        if reply is None:
            self._process.wait()
            message = self._messages().decode("cp932", errors="replace").rstrip("\n")
            status = self._end()
            raise zop.EngineEnded(message, status)
        written = self._messages()
        if written and sys.stderr is not None:
            sys.stderr.write(written.decode("cp932", errors="replace"))
        answer, body = reply
        size = struct.unpack(">I", body[:4])[0]
        taken = body[4:4 + size].decode("cp932", errors="replace").splitlines()
        return answer, taken, body[4 + size:]

    def make_bytes(self) -> Optional[bytes]:
        """The next maxim as the library's Shift_JIS bytes, or None as ``make_bytes``.
        Raises EngineEnded where the library ended the child."""
        with self._lock:
            if self._process is None:
                self._start()
            limit = struct.pack(">Q", self.max_size or 0)
            kind, messages, payload = self._ask(_MAKE, limit)
        zop._warn(messages)
        if kind == b"B":
            raise zop.MaximTooLarge(struct.unpack(">Q", payload)[0], self.max_size or 0)
        return payload if kind == b"T" else None

    def make(self) -> Optional[str]:
        """The next maxim decoded from code page 932, or None as ``make``."""
        text = self.make_bytes()
        return None if text is None else text.decode("cp932", errors="replace")

    def close(self) -> None:
        """Ends the child; a later call starts a new one."""
        with self._lock:
            if self._process is not None:
                self._end()

    def __enter__(self) -> Isolated:
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

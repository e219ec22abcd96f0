"""_workbench.py -- the workbench's C interface (libzopdic.so.1) bound with ctypes.

The WebAssembly module exports the same functions from the same source, so the
package's sample, check, stats and convert give what the npm package's do. The
interface keeps one state for the process; every call here is made under the package's
lock.
"""

from __future__ import annotations

import ctypes
import json
from dataclasses import dataclass, field
from typing import Any, Optional, Union

_c_char16_p = ctypes.POINTER(ctypes.c_uint16)

# Each function's argument and result types, as workbench.h declares them.
_SIGNATURES: dict[str, tuple[list[Any], Any]] = {
    "zw_json": ([], ctypes.c_void_p),
    "zw_json_size": ([], ctypes.c_size_t),
    "zw_bytes": ([], ctypes.c_void_p),
    "zw_bytes_size": ([], ctypes.c_size_t),
    "zw_make": ([], ctypes.c_void_p),
    "zw_make_size": ([], ctypes.c_int),
    "zw_sample": ([ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_double,
                   ctypes.c_int, ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int], ctypes.c_int),
    "zw_units": ([], ctypes.c_void_p),
    "zw_units_size": ([], ctypes.c_size_t),
    "zw_lengths": ([], ctypes.POINTER(ctypes.c_uint32)),
    "zw_lengths_count": ([], ctypes.c_size_t),
    "zw_check": ([ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_char_p], ctypes.c_int),
    "zw_stats": ([ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int], ctypes.c_int),
    "zw_convert": ([ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int], ctypes.c_int),
    "zw_take_messages": ([ctypes.c_int], ctypes.c_int),
    "zw_messages": ([], ctypes.c_void_p),
    "zw_messages_size": ([], ctypes.c_size_t),
    "zw_load_seeded": ([ctypes.c_char_p, ctypes.c_size_t, ctypes.c_uint32], ctypes.c_int),
    "zw_reseed": ([ctypes.c_uint32], None),
}

_NO_MAXIM = 0xFFFFFFFF


def declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    """Gives each function of the interface its types; returns lib."""
    for name, (argtypes, restype) in _SIGNATURES.items():
        function = getattr(lib, name)
        function.argtypes = argtypes
        function.restype = restype
    return lib


@dataclass(frozen=True)
class Position:
    """A place in the text as an editor counts it: line from 0, UTF-16 units from 0."""

    line: int
    character: int


@dataclass(frozen=True)
class Problem:
    """One problem of a dictionary, in the shape ``zopdic check --json`` and the module
    give: its line (from 1, 0 for the file as a whole), stable code, severity
    ("error" or "warning") and message; where it has a place in the bytes, its column
    (from 1), offset and length; for check, its range in the text."""

    line: int
    code: str
    severity: str
    message: str
    column: Optional[int] = None
    offset: Optional[int] = None
    length: Optional[int] = None
    range: Optional[tuple[Position, Position]] = None

    @classmethod
    def _from_json(cls, item: dict[str, Any]) -> Problem:
        span = item.get("range")
        where = None
        if span is not None:
            where = (Position(**span["start"]), Position(**span["end"]))
        return cls(line=item["line"], code=item["code"], severity=item["severity"],
                   message=item["message"], column=item.get("column"),
                   offset=item.get("offset"), length=item.get("length"), range=where)


@dataclass(frozen=True)
class Stats:
    """What ``zopdic stats`` counts and measures. A figure that cannot be told (a chain
    without end, more maxims than a number holds) is its text, as the module gives it."""

    load_result: int
    tags: int
    plain: int
    fixed: int
    repeatable: int
    names_declared_again: int
    invalid_tag_lines: int
    words: int
    references: int
    different_names: int
    to_undeclared_tags: int
    deepest_chain_from_main: Union[int, str]
    tags_reached_from_main: Union[int, str]
    passes_a_maxim_needs: Union[int, str]
    different_maxims: str
    tags_in_use: Optional[int] = None
    figures: dict[str, Union[int, str]] = field(default_factory=dict, compare=False)

    @classmethod
    def _from_json(cls, item: dict[str, Any]) -> Stats:
        def snake(key: str) -> str:
            return "".join("_" + c.lower() if c.isupper() else c for c in key)

        known = {f for f in cls.__dataclass_fields__ if f != "figures"}
        values = {snake(k): v for k, v in item.items()}
        return cls(**{k: v for k, v in values.items() if k in known},
                   figures={k: v for k, v in item.items() if k != "loadResult"})


@dataclass(frozen=True)
class Conversion:
    """What ``convert`` made: the output (Shift_JIS bytes, or the text in UTF-8 as str)
    and the warnings of characters that converted to something else."""

    output: Union[bytes, str]
    warnings: list[Problem]


class ConvertError(ValueError):
    """Some character does not convert; ``problems`` names each with its place."""

    def __init__(self, problems: list[Problem]) -> None:
        self.problems = problems
        first = problems[0].message if problems else "the text does not convert"
        super().__init__(f"{len(problems)} problem(s), the first: {first}")

    def __reduce__(self) -> tuple[type[ConvertError], tuple[object, ...]]:
        return (type(self), (self.problems,))


def json_result(lib: ctypes.CDLL) -> Any:
    return json.loads(ctypes.string_at(lib.zw_json(), lib.zw_json_size()).decode("utf-8"))


def bytes_result(lib: ctypes.CDLL) -> bytes:
    return ctypes.string_at(lib.zw_bytes(), lib.zw_bytes_size())


def messages(lib: ctypes.CDLL) -> list[str]:
    """The messages of the last call, decoded from Shift_JIS, one a line."""
    raw = ctypes.string_at(lib.zw_messages(), lib.zw_messages_size())
    return raw.decode("cp932", errors="replace").splitlines()


def problems(items: list[dict[str, Any]]) -> list[Problem]:
    return [Problem._from_json(item) for item in items]


def maxims(lib: ctypes.CDLL) -> list[Optional[str]]:
    """A sample's maxims from the units and lengths: None for a run without one."""
    count = lib.zw_lengths_count()
    lengths = lib.zw_lengths()
    size = lib.zw_units_size()
    units = ctypes.string_at(lib.zw_units(), size * 2)
    out: list[Optional[str]] = []
    at = 0
    for i in range(count):
        length = lengths[i]
        if length == _NO_MAXIM:
            out.append(None)
        else:
            out.append(units[at * 2:(at + length) * 2].decode("utf-16-le", "replace"))
            at += length
    return out

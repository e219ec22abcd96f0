#!/usr/bin/env python3
"""zopdic.exe and kakugen.exe on a console: run through wine on a pseudo-terminal, which
wine makes the program's console, their text must reach the terminal as the text it is,
Japanese and all, whatever the console's code page (932 under a Japanese locale, 437
under C.UTF-8). The same runs with their output in pipes give the bytes that a file or a
pipe gets, and show what the terminal should show.

Usage: console_test.py WINE ZOPDIC_EXE DICTIONARY [KAKUGEN_EXE]
Exits 0 when every case passes, 1 when one fails, 77 (skipped) when the locale is not a
UTF-8 one (the terminal's text is then not UTF-8).
"""
from __future__ import annotations

import fcntl
import locale
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time
from dataclasses import dataclass

# What a console adds around the text on a terminal: control sequences (the cursor
# hidden and shown, the rest of a line cleared) and carriage returns.
CONTROL = re.compile(rb"\x1b\[[0-9;?]*[@-~]|\x1b\][^\x07]*\x07|\r")
DEADLINE = 120.0


@dataclass
class Run:
    status: int
    out: bytes  # standard output, where it went to a pipe
    terminal: str  # what the terminal showed, without the console's control sequences


def run(argv: list[str], stdout_on_terminal: bool, env: dict[str, str] | None = None) -> Run:
    """Runs argv with its standard error (and output when asked) on a new pseudo-terminal,
    wide enough that the console breaks no line of its own, with env over the
    environment."""
    leader, follower = pty.openpty()
    fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 400, 0, 0))
    out = follower if stdout_on_terminal else subprocess.PIPE
    child = subprocess.Popen(argv, stdin=follower, stdout=out, stderr=follower,
                             start_new_session=True, env={**os.environ, **(env or {})})
    os.close(follower)
    from_pipe = b""
    shown = b""
    readers = [leader] + ([] if stdout_on_terminal else [child.stdout.fileno()])
    ends = time.monotonic() + DEADLINE
    while time.monotonic() < ends:
        ready, _, _ = select.select(readers, [], [], 0.5)
        if not ready and child.poll() is not None:
            break  # ended, and the terminal has been quiet since
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:  # the terminal's last holder closed it
                data = b""
            if not data:
                readers.remove(fd)
            elif fd == leader:
                shown += data
            else:
                from_pipe += data
        if not readers:
            break
    if child.poll() is None:
        child.kill()
    status = child.wait()
    os.close(leader)
    if child.stdout:
        child.stdout.close()
    text = CONTROL.sub(b"", shown).decode("utf-8", errors="replace")
    return Run(status, from_pipe, text)


def piped(argv: list[str], err_out: list[bytes] | None = None) -> Run:
    """Runs argv with no terminal at all, its output into a file: what a file or a pipe
    gets. (A file, since a helper process that wine starts may hold a pipe open.) Its
    standard error is appended to err_out when one is given."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=DEADLINE, check=False)
        out.seek(0)
        if err_out is not None:
            err.seek(0)
            err_out.append(err.read())
        return Run(done.returncode, out.read(), "")


def main() -> int:
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    wine, zopdic, dictionary = sys.argv[1:4]
    kakugen = sys.argv[4] if len(sys.argv) == 5 else None
    name = locale.setlocale(locale.LC_CTYPE, "")
    codeset = locale.nl_langinfo(locale.CODESET)
    if codeset.upper().replace("-", "") != "UTF8":
        print(f"skipped: the locale's character set is {codeset}, not UTF-8 "
              "(LANG=ja_JP.UTF-8, as the windows test preset sets it)")
        return 77
    # A Japanese locale makes the console's code page 932, in which raw bytes show right.
    japanese = name.startswith("ja")
    sample = [wine, zopdic, "sample", dictionary, "--seed", "1", "-n", "3"]
    failures: list[str] = []

    def expect(label: str, ok: bool, detail: str) -> None:
        print(("ok    " if ok else "FAIL  ") + label)
        if not ok:
            print("      " + detail.replace("\n", "\n      "))
            failures.append(label)

    reference = piped(sample)
    maxims = reference.out.decode("utf-8")
    expect("the maxims piped are UTF-8 holding Japanese",
           reference.status == 0 and any(ord(c) > 0x3000 for c in maxims), repr(maxims))

    raw = piped(sample + ["--raw"])
    expect("sample --raw piped is the Shift_JIS of the same maxims",
           raw.status == 0 and raw.out != reference.out and raw.out.decode("cp932") == maxims,
           repr(raw.out))

    # What the terminal shows of each case, which has standard error on the terminal and
    # standard output there too or in a pipe: (label, arguments, standard output on the
    # terminal, status, text shown). The console puts spaces for a tab.
    tag = "日本語"
    shown_maxims = maxims.expandtabs(8)
    cases = [
        ("the maxims on the console", sample, True, 0, shown_maxims),
        ("a message with Japanese on standard error",
         [wine, zopdic, "sample", dictionary, "--start", tag], False, 2, f"'{tag}'"),
        ("a message naming a file in Japanese on standard error",
         [wine, zopdic, "stats", "存在しない辞書.dic"], False, 1,
         "zopdic: stats: 存在しない辞書.dic: cannot open the file"),
    ]
    raw_case = ("sample --raw on the console: its bytes in code page 932 show the same maxims",
                sample + ["--raw"], True, 0, shown_maxims)
    # One write of ASCII lines about a Shift_JIS one: each line goes its own way, in order.
    folder = tempfile.TemporaryDirectory()
    mixed = os.path.join(folder.name, "mixed.dic")
    with open(mixed, "wb") as f:
        f.write("#ZopDic 1.00\r\n*Main\r\nabc\\n日本語\\nxyz\r\n".encode("cp932"))
    mixed_case = ("sample --raw on the console: ASCII lines about a Shift_JIS one, in order",
                  [wine, zopdic, "sample", mixed, "--raw"], True, 0, "abc\n日本語\nxyz\n")
    utf8_file = os.path.join(folder.name, "mine.txt")
    with open(utf8_file, "wb") as f:
        f.write("#ZopDic 1.00\n*Main\n表\n".encode("utf-8"))
    device_case = ("convert -o con writes the Shift_JIS to the console, as to a device",
                   [wine, zopdic, "convert", utf8_file, "-o", "con"], True, 0,
                   "#ZopDic 1.00\n*Main\n表\n")
    if japanese:
        cases[1:1] = [raw_case, mixed_case, device_case]
    else:
        for case in (raw_case, mixed_case, device_case):
            print(f"skip  {case[0]}: the locale {name} is not a Japanese one")
    for label, argv, stdout_on_terminal, status, text in cases:
        shown = run(argv, stdout_on_terminal)
        expect(label, shown.status == status and text in shown.terminal,
               f"status {shown.status} (expected {status}), the terminal showed:\n"
               f"{shown.terminal!r}\nexpected in it: {text!r}")

    # Standard output in a pipe while standard error is the console: the pipe gets the
    # bytes a pipe always gets, and the trace of each maxim shows on the terminal.
    split = run(sample + ["--trace"], stdout_on_terminal=False)
    expect("standard output in a pipe beside the console keeps its bytes",
           split.status == 0 and split.out == reference.out, repr(split.out))
    first = maxims.split("\n", 1)[0]
    expect("the trace on the console shows the maxims it made",
           f"made \"{first[:8]}" in split.terminal, repr(split.terminal[:2000]))

    # Both on the console: each maxim right after its trace, as in a pipe that takes both.
    both = run(sample + ["--trace"], stdout_on_terminal=True)
    lines = both.terminal.split("\n")
    places = [lines.index(line) if line in lines else -1
              for line in ("maxim 1", first.expandtabs(8), "maxim 2")]
    expect("the trace and the maxims on one console keep their order",
           both.status == 0 and -1 not in places and places == sorted(places),
           f"lines of 'maxim 1', the first maxim and 'maxim 2': {places}\n"
           f"{both.terminal[:3000]!r}")

    dropped_case(wine, zopdic, mixed, expect)
    if kakugen:
        kakugen_cases(wine, kakugen, folder.name, expect)
    folder.cleanup()
    if failures:
        print(f"{len(failures)} failed", file=sys.stderr)
        return 1
    return 0


def dropped_case(wine: str, zopdic: str, dictionary: str, expect) -> None:
    """A file given with no command, as Explorer gives a file dropped on zopdic.exe, is
    checked; its console closes with the program, so the program waits for a key first,
    and ends when one is pressed."""
    leader, follower = pty.openpty()
    child = subprocess.Popen([wine, zopdic, dictionary], stdin=follower, stdout=follower,
                             stderr=follower, start_new_session=True)
    os.close(follower)
    shown = b""
    prompt = b"Press a key to close this window."
    ends = time.monotonic() + DEADLINE
    while prompt not in shown and child.poll() is None and time.monotonic() < ends:
        ready, _, _ = select.select([leader], [], [], 0.5)
        if ready:
            try:
                shown += os.read(leader, 65536)
            except OSError:
                break
    time.sleep(0.5)
    waited = child.poll() is None
    os.write(leader, b"x")
    try:
        status = child.wait(timeout=30)
    except subprocess.TimeoutExpired:
        child.kill()
        status = child.wait()
    os.close(leader)
    text = CONTROL.sub(b"", shown).decode("utf-8", errors="replace")
    expect("a dropped file is checked, and the console waits for a key before it closes",
           waited and status == 0 and "mixed.dic: no problems" in text
           and prompt.decode() in text,
           f"waited {waited}, status {status}, the terminal showed:\n{text!r}")


def kakugen_cases(wine: str, kakugen: str, folder: str, expect) -> None:
    """kakugen.exe writes its maxim and the library's messages (Shift_JIS) to a console
    as the text they are, under the Japanese console's code page and an English one's,
    and their bytes to pipes and files, line feeds as CR LF."""
    one = os.path.join(folder, "one.dic")
    with open(one, "wb") as f:
        f.write("#ZopDic 1.00\r\n*Main\r\n格言は「表」と\\\\で書く。\\n\r\n".encode("cp932"))
    maxim = "格言は「表」と\\で書く。\n"
    bad = os.path.join(folder, "bad.dic")
    with open(bad, "wb") as f:
        f.write(b"#ZopDic 1.00\r\n*\r\n")
    message = "名前のないタグがあります。読み込みを中止します。"
    failed = "bad.dic: 読み込みに失敗しました"

    errors: list[bytes] = []
    reference = piped([wine, kakugen, one])
    expect("kakugen.exe's maxim piped is its Shift_JIS bytes, CR LF at the end",
           reference.status == 0 and reference.out == maxim.replace("\n", "\r\n").encode("cp932"),
           repr(reference.out))
    refused = piped([wine, kakugen, bad], errors)
    expect("the library's message and kakugen.exe's piped are Shift_JIS",
           refused.status == 1 and message.encode("cp932") in errors[0]
           and failed.encode("cp932") in errors[0], repr(errors[0]))

    for code_page, env in (("932", None), ("437", {"LC_ALL": "C.UTF-8"})):
        shown = run([wine, kakugen, one], True, env)
        expect(f"kakugen.exe's maxim on a console of code page {code_page}",
               shown.status == 0 and maxim in shown.terminal,
               f"status {shown.status}, the terminal showed:\n{shown.terminal!r}")
        shown = run([wine, kakugen, bad], False, env)
        expect(f"the library's message and kakugen.exe's on a console of code page {code_page}",
               shown.status == 1 and message in shown.terminal and failed in shown.terminal,
               f"status {shown.status}, the terminal showed:\n{shown.terminal!r}")


if __name__ == "__main__":
    sys.exit(main())

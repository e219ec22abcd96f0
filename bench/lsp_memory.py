#!/usr/bin/env python3
# lsp_memory.py -- the memory of zopdic lsp over open, change and close cycles of one file.
#   python3 bench/lsp_memory.py ZOPDIC DICTIONARY [CYCLES] [EDITS]
# Starts `ZOPDIC lsp --pause 0` over pipes, as an editor does, and CYCLES times opens the
# dictionary by its file: URI (converted to UTF-8, as an editor holds it), types EDITS
# keystrokes into a word line in the middle (each an incremental didChange, waited for
# until its diagnostics come), and closes it. Prints the server's resident memory (VmRSS)
# when idle, after each open, after each cycle's keystrokes and after each close, and the
# peak (VmHWM), beside the document's size.
import json
import os
import subprocess
import sys
import time
import urllib.parse


def frame(message):
    content = json.dumps(message, ensure_ascii=False).encode("utf-8")
    return b"Content-Length: %d\r\n\r\n" % len(content) + content


class Server:
    def __init__(self, zopdic):
        self.proc = subprocess.Popen([zopdic, "lsp", "--pause", "0"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE)
        self.buffer = b""
        self.next_id = 1

    def send(self, message):
        self.proc.stdin.write(frame(message))
        self.proc.stdin.flush()

    def read(self):  # the content of the next message
        while True:
            end = self.buffer.find(b"\r\n\r\n")
            if end >= 0:
                length = int(self.buffer[16:end])
                if len(self.buffer) >= end + 4 + length:
                    content = self.buffer[end + 4:end + 4 + length]
                    self.buffer = self.buffer[end + 4 + length:]
                    return content
            block = os.read(self.proc.stdout.fileno(), 1 << 16)
            if not block:
                sys.exit("lsp_memory: the server ended")
            self.buffer += block

    def request(self, method, params):  # waits for its answer
        self.next_id += 1
        id = self.next_id
        self.send({"jsonrpc": "2.0", "id": id, "method": method, "params": params})
        marker = b'"id":%d,' % id
        while True:
            m = self.read()
            if marker in m and b'"method"' not in m[:40]:
                return json.loads(m)

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics(self, uri, version):  # waits for those of version (None: the empty ones)
        want = b'"version":%d}' % version if version is not None else b'"diagnostics":[]'
        while True:
            m = self.read()
            if b"textDocument/publishDiagnostics" in m and want in m:
                return json.loads(m)["params"]["diagnostics"]

    def status(self, field):  # in KiB
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return -1


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: lsp_memory.py ZOPDIC DICTIONARY [CYCLES] [EDITS]")
    zopdic, path = sys.argv[1], sys.argv[2]
    cycles = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    edits = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    with open(path, "rb") as f:
        text = f.read().decode("cp932", errors="replace")
    doc_mib = len(text.encode("utf-8")) / (1 << 20)
    uri = "file://" + urllib.parse.quote(os.path.realpath(path))
    lines = text.split("\n")
    line = len(lines) // 2  # a word line in the middle
    while lines[line][:1] in ("", "#", "*", "+", "-", "\r"):
        line += 1

    s = Server(zopdic)
    s.request("initialize", {"processId": None, "capabilities": {}})
    s.notify("initialized", {})
    mib = lambda kib: kib / 1024.0
    idle = s.status("VmRSS")
    print("%s: %.2f MiB of UTF-8, %d cycles of open, %d keystrokes and close" %
          (path, doc_mib, cycles, edits))
    print("idle: %.1f MiB" % mib(idle))
    version = 0
    for c in range(1, cycles + 1):
        version += 1
        s.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "zopdic", "version": version, "text": text}})
        found = len(s.diagnostics(uri, version))
        opened = s.status("VmRSS")
        for e in range(edits):
            version += 1
            end = 0 if e % 2 == 0 else 1
            s.notify("textDocument/didChange", {
                "textDocument": {"uri": uri, "version": version},
                "contentChanges": [{"range": {"start": {"line": line, "character": 0},
                                              "end": {"line": line, "character": end}},
                                    "text": "x" if e % 2 == 0 else ""}]})
            s.diagnostics(uri, version)
        changed = s.status("VmRSS")
        s.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
        s.diagnostics(uri, None)
        s.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})
        time.sleep(0.2)  # the worker lets its last analysis go
        closed = s.status("VmRSS")
        peak = s.status("VmHWM")
        print("cycle %d: %d diagnostics; after open %.1f MiB, after keystrokes %.1f MiB, "
              "after close %.1f MiB (%.1f over idle); peak so far %.1f MiB = %.1fx the document, "
              "%.1fx over idle"
              % (c, found, mib(opened), mib(changed), mib(closed), mib(closed - idle),
                 mib(peak), mib(peak) / doc_mib, mib(peak - idle) / doc_mib))
    s.request("shutdown", None)
    s.notify("exit", None)
    s.proc.wait()


if __name__ == "__main__":
    main()

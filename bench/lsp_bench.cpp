// lsp_bench.cpp -- zopdic lsp as an editor drives it: zop_lsp_bench ZOPDIC DICTIONARY [EDITS].
// Starts `ZOPDIC lsp --pause 0`, opens the dictionary by its file: URI (converted to UTF-8,
// as an editor holds it, and compared by the server with the file), then types EDITS
// keystrokes into one word line in the middle (a character put in, then taken out again),
// each an incremental didChange, and times each from its writing to the whole
// publishDiagnostics of its version. Prints the times and the server's peak memory
// (VmHWM) beside the document's size.
#include <iconv.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string ToUtf8(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out(sjis.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(sjis.data());
  size_t in_left = sjis.size();
  char* o = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1)) {
      ++in;  // a byte that does not convert is left out
      --in_left;
    }
  }
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

struct Server {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string buffer;
};

void Write(Server& s, const json& message) {
  std::string content = message.dump();
  std::string framed = "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
  for (size_t at = 0; at < framed.size();) {
    ssize_t n = write(s.in, framed.data() + at, framed.size() - at);
    if (n <= 0) {
      std::perror("write");
      std::exit(1);
    }
    at += static_cast<size_t>(n);
  }
}

// The content of the next message.
std::string Read(Server& s) {
  for (;;) {
    size_t end = s.buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      size_t length = std::stoul(s.buffer.substr(16, end - 16));
      if (s.buffer.size() >= end + 4 + length) {
        std::string content = s.buffer.substr(end + 4, length);
        s.buffer.erase(0, end + 4 + length);
        return content;
      }
    }
    char block[1 << 16];
    ssize_t n = read(s.out, block, sizeof block);
    if (n <= 0) {
      std::fprintf(stderr, "zop_lsp_bench: the server ended\n");
      std::exit(1);
    }
    s.buffer.append(block, static_cast<size_t>(n));
  }
}

// Waits for the diagnostics of version; returns the message.
std::string WaitForDiagnostics(Server& s, int version) {
  std::string marker = "\"version\":" + std::to_string(version) + "}";
  for (;;) {
    std::string m = Read(s);
    if (m.find("textDocument/publishDiagnostics") == std::string::npos) continue;
    if (m.find(marker) == std::string::npos) continue;
    return m;
  }
}

long PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zop_lsp_bench ZOPDIC DICTIONARY [EDITS]\n");
    return 2;
  }
  int edits = argc > 3 ? std::atoi(argv[3]) : 20;
  std::ifstream file(argv[2], std::ios::binary);
  std::stringstream ss;
  ss << file.rdbuf();
  std::string text = ToUtf8(ss.str());

  int to_server[2], from_server[2];
  if (pipe(to_server) != 0 || pipe(from_server) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
  posix_spawn_file_actions_addclose(&actions, to_server[1]);
  posix_spawn_file_actions_addclose(&actions, from_server[0]);
  char pause[] = "--pause", zero[] = "0", lsp[] = "lsp";
  char* args[] = {argv[1], lsp, pause, zero, nullptr};
  Server s;
  if (posix_spawn(&s.pid, argv[1], &actions, nullptr, args, environ) != 0) {
    std::perror("posix_spawn");
    return 1;
  }
  close(to_server[0]);
  close(from_server[1]);
  s.in = to_server[1];
  s.out = from_server[0];

  // The dictionary's own file: URI, so that the server compares the text with the file on
  // disk at open, as it does for a file an editor opens.
  char* real = realpath(argv[2], nullptr);
  if (!real) {
    std::perror(argv[2]);
    return 1;
  }
  std::string uri = "file://";
  for (const char* c = real; *c != '\0'; ++c) {  // percent-encoded but for the unreserved
    unsigned char b = static_cast<unsigned char>(*c);
    if (std::isalnum(b) || std::strchr("-._~/", b) != nullptr) {
      uri += *c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      uri += hex;
    }
  }
  std::free(real);
  Write(s, {{"jsonrpc", "2.0"},
            {"id", 1},
            {"method", "initialize"},
            {"params", {{"capabilities", json::object()}}}});
  Read(s);
  Write(s, {{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  Clock::time_point t0 = Clock::now();
  Write(s, {{"jsonrpc", "2.0"},
            {"method", "textDocument/didOpen"},
            {"params",
             {{"textDocument",
               {{"uri", uri}, {"languageId", "zopdic"}, {"version", 1}, {"text", text}}}}}});
  std::string opened = WaitForDiagnostics(s, 1);
  double open_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  size_t diagnostics = json::parse(opened)["params"]["diagnostics"].size();

  // A word line in the middle: not blank, no comment, no tag line.
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  size_t line = lines / 2, at = 0;
  for (size_t i = 0; i < line; ++i) at = text.find('\n', at) + 1;
  while (text[at] == '#' || text[at] == '*' || text[at] == '+' || text[at] == '-' ||
         text[at] == '\r' || text[at] == '\n') {
    at = text.find('\n', at) + 1;
    ++line;
  }
  std::vector<double> times;
  for (int e = 0; e < edits; ++e) {
    json range = {{"start", {{"line", line}, {"character", 0}}},
                  {"end", {{"line", line}, {"character", e % 2 == 0 ? 0 : 1}}}};
    Clock::time_point t = Clock::now();
    Write(s, {{"jsonrpc", "2.0"},
              {"method", "textDocument/didChange"},
              {"params",
               {{"textDocument", {{"uri", uri}, {"version", e + 2}}},
                {"contentChanges", {{{"range", range}, {"text", e % 2 == 0 ? "x" : ""}}}}}}});
    WaitForDiagnostics(s, e + 2);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  long peak = PeakKiB(s.pid);
  Write(s, {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
  Write(s, {{"jsonrpc", "2.0"}, {"method", "exit"}});
  close(s.in);
  int status = 0;
  waitpid(s.pid, &status, 0);

  std::sort(times.begin(), times.end());
  double median = times.empty() ? 0 : times[times.size() / 2];
  double worst = times.empty() ? 0 : times.back();
  double doc_mib = static_cast<double>(text.size()) / (1 << 20);
  std::printf(
      "%s: %.2f MiB of UTF-8 (%zu lines), %zu diagnostics; open %.1f ms; keystroke median "
      "%.2f ms, slowest %.2f ms (%d); peak %.1f MiB = %.1fx the document\n",
      argv[2], doc_mib, lines, diagnostics, open_ms, median, worst, edits, peak / 1024.0,
      peak / 1024.0 / doc_mib);
  return 0;
}

// lsp_fuzzer.cpp -- the language server's message handler on any bytes: as the input
// stream (framing and all) after a client's opening, as the content of one message, and
// as a session of openings, changes, closes and requests between which the input decides
// when the worker's analyses are taken and made. The server must answer or log, never
// crash, keep its memory bounded, write only JSON, and end each session with the
// diagnostics of each document's last text, as that text analysed alone has them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/server.h"

namespace {

using nlohmann::json;

std::string Framed(std::string_view content) {
  return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + std::string(content);
}

const char kInitialize[] =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})";
const char kOpen[] =
    R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
    R"({"uri":"untitled:a","version":1,"text":"#ZopDic 1.00\n*Main\n表 $A $Thnig\n*A\nx\n*Thing\n-5\n"}}})";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "lsp_fuzzer: %s\n", what.c_str());
  std::abort();
}

// JSON as text, with bytes that are no UTF-8 shown as U+FFFD.
std::string Shown(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The texts a session opens and changes documents to, besides pieces of the input.
const char* const kTexts[] = {
    "#ZopDic 1.00\n*Main\n表 $A $Thnig\n*A\nx\n*Thing\n-5\n",
    "#ZopDic 1.00\n*Main\n$Gone\n",
    "",
    "#ZopDic 1.00\n*Main\nx\n*Main\ny\n*Unused\n$Main\n",
    "*Main\n$A\n",
    "#ZopDic 1.00\n*Main\n$Num@0歳 \\\\ \xE3\x81\n+F\n$G$G\n-G\n1\n2\n",
};
const char* const kUris[] = {"untitled:a", "untitled:b"};

// The text as the content of a JSON string: quotes, backslashes and control characters
// escaped, other bytes as they are (the server mends those that are no UTF-8).
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + '"';
}

// A server fed whole messages, with the last diagnostics it published for each URI.
struct Session {
  std::map<std::string, json> diagnostics;
  zopdic::LspServerPtr server;

  explicit Session(bool deferred) {
    zopdic::LspOptions options;
    options.threaded = false;
    options.deferred = deferred;
    options.pause_ms = 0;
    options.longest_message = 1 << 16;
    options.longest_header = 1 << 10;
    server = zopdic::MakeLspServer(
        options,
        [this](const std::string& framed) {
          size_t at = framed.find("\r\n\r\n");
          json m = json::parse(framed.substr(at == std::string::npos ? 0 : at + 4), nullptr,
                               false);
          if (m.is_discarded()) Fail("the server wrote a message that is not JSON: " + framed);
          if (m.value("method", "") == "textDocument/publishDiagnostics") {
            diagnostics[m["params"]["uri"].get<std::string>()] = m["params"]["diagnostics"];
          }
        },
        [](const std::string&) {});
    Send(kInitialize);
  }
  void Send(const std::string& content) { zopdic::HandleLspMessage(*server, content); }
  void Open(const std::string& uri, int version, std::string_view text) {
    Send(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
         uri + R"(","version":)" + std::to_string(version) + R"(,"text":)" + JsonString(text) +
         "}}}");
  }
};

// What a session leaves a URI with.
struct Expected {
  enum { kText, kClosed, kOutOfStep } state = kClosed;
  std::string text;
};

// Reads the input as a session: each byte a step on one of two URIs, some followed by
// bytes of their own; then lets the worker finish, and requires that each URI's last
// diagnostics are what its state calls for.
void RunSession(std::string_view in) {
  Session s(true);
  std::map<std::string, Expected> expected;
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < in.size() ? static_cast<uint8_t>(in[at++]) : 0; };
  auto text = [&]() -> std::string {
    uint8_t pick = next();
    if (pick < 0xC0) return kTexts[pick % (sizeof kTexts / sizeof kTexts[0])];
    std::string piece(in.substr(at, pick & 0x3F));  // a piece of the input itself
    at += piece.size();
    return piece;
  };
  int version = 1;
  int id = 1;
  while (at < in.size()) {
    const uint8_t step = next();
    const std::string uri = kUris[(step >> 3) & 1];
    const std::string doc = R"({"textDocument":{"uri":")" + uri + R"(","version":)" +
                            std::to_string(++version) + "}";
    switch (step & 7) {
      case 0: {  // an opening, of a document open or not
        std::string t = text();
        s.Open(uri, version, t);
        expected[uri] = {Expected::kText, t};
        break;
      }
      case 1: {  // a change of the whole text, which brings any document in step
        std::string t = text();
        s.Send(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":)" + doc +
               R"(,"contentChanges":[{"text":)" + JsonString(t) + "}]}}");
        expected[uri] = {Expected::kText, t};
        break;
      }
      case 2:
        s.Send(R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":)"
               R"({"uri":")" + uri + R"("}}})");
        expected[uri] = {Expected::kClosed, {}};
        break;
      case 3:
        zopdic::StartLspWork(*s.server);
        break;
      case 4:
        zopdic::FinishLspWork(*s.server);
        break;
      case 5: {  // a hover, which analyses at once when the last analysis is old
        int line = next() % 8, character = next() % 8;
        s.Send(R"({"jsonrpc":"2.0","id":)" + std::to_string(id++) +
               R"(,"method":"textDocument/hover","params":{"textDocument":{"uri":")" + uri +
               R"("},"position":{"line":)" + std::to_string(line) + R"(,"character":)" +
               std::to_string(character) + "}}}");
        break;
      }
      case 6:  // a change that cannot be applied: the document waits to be opened again
        s.Send(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":)" + doc +
               R"(,"contentChanges":[{"range":{"start":{"line":0,"character":0}},"text":"x"}]}})");
        if (expected[uri].state != Expected::kOutOfStep) expected[uri] = {Expected::kOutOfStep, {}};
        break;
      default:
        if (zopdic::StartLspWork(*s.server)) zopdic::FinishLspWork(*s.server);
        break;
    }
  }
  // The worker goes on until nothing is left to analyse.
  for (bool worked = true; worked;) {
    worked = zopdic::FinishLspWork(*s.server);
    worked = zopdic::StartLspWork(*s.server) || worked;
  }
  for (const auto& [uri, e] : expected) {
    auto found = s.diagnostics.find(uri);
    if (found == s.diagnostics.end()) Fail(uri + ": nothing was published");
    const json& last = found->second;
    if (e.state == Expected::kClosed) {
      if (last != json::array()) Fail(uri + ": diagnostics after the close: " + Shown(last));
    } else if (e.state == Expected::kOutOfStep) {
      if (last.size() != 1 || last[0].value("message", "").rfind("the server's copy", 0) != 0) {
        Fail(uri + ": out of step, but published " + Shown(last));
      }
    } else {
      Session alone(false);
      alone.Open(uri, 1, e.text);
      if (last != alone.diagnostics[uri]) {
        Fail(uri + ": the last diagnostics are not those of the last text " + Shown(e.text) +
             "\npublished: " + Shown(last) + "\nthe text alone: " +
             Shown(alone.diagnostics[uri]));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  zopdic::LspOptions options;
  options.threaded = false;
  options.pause_ms = 0;
  options.longest_message = 1 << 16;
  options.longest_header = 1 << 10;
  size_t sent = 0;
  auto send = [&](const std::string& framed) { sent += framed.size(); };
  auto log = [](const std::string&) {};
  {
    zopdic::LspServerPtr server = zopdic::MakeLspServer(options, send, log);
    zopdic::FeedLsp(*server, Framed(kInitialize) + Framed(kOpen));
    zopdic::FeedLsp(*server, input);
  }
  {
    zopdic::LspServerPtr server = zopdic::MakeLspServer(options, send, log);
    zopdic::FeedLsp(*server, Framed(kInitialize) + Framed(kOpen));
    zopdic::FeedLsp(*server, Framed(input));
  }
  RunSession(input);
  return 0;
}

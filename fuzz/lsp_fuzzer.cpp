// lsp_fuzzer.cpp -- the language server's message handler on any bytes: once as the input
// stream (framing and all) after a client's opening, once as the content of one message.
// The server must answer or log, never crash, and keep its memory bounded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lsp/server.h"

namespace {

std::string Framed(std::string_view content) {
  return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + std::string(content);
}

const char kInitialize[] =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})";
const char kOpen[] =
    R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
    R"({"uri":"untitled:a","version":1,"text":"#ZopDic 1.00\n*Main\n表 $A $Thnig\n*A\nx\n*Thing\n-5\n"}}})";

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
  return 0;
}

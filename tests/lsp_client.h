// lsp_client.h -- a client of zopdic lsp in process: requests handed to a server that
// analyses at once, in the caller's thread, and everything it sends, parsed.
#ifndef ZOP_TESTS_LSP_CLIENT_H
#define ZOP_TESTS_LSP_CLIENT_H

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/server.h"

namespace zop_test {

// Drives the language server through framed JSON-RPC text and keeps each parsed reply and log line
// for a test to inspect. Construction completes the initialize handshake, so a test can open
// documents and send requests straight away. Requests and notifications all go through Send, and
// the server's output arrives through callbacks that append to the shared vectors.
struct LspClient {
  using json = nlohmann::json;
  std::vector<json> sent;  // everything the server sent, in order
  std::vector<std::string> log;
  // Declared after the vectors its callbacks fill, so it is destroyed before them. The callbacks
  // capture this, so the client must stay at its address.
  zopdic::LspServerPtr server;
  int next_id = 1;

  // A server initialized with the client capabilities caps.
  explicit LspClient(const json& caps = json::object()) {
    zopdic::LspOptions options;
    // Request relies on this: it looks for the answer as soon as Send returns, without waiting.
    options.threaded = false;
    options.program = ZOPDIC_PATH;
    server = zopdic::MakeLspServer(
        options,
        [this](const std::string& framed) {
          // Skips the header and its blank line; the rest must be exactly one JSON message, or
          // parse throws.
          sent.push_back(json::parse(framed.substr(framed.find("\r\n\r\n") + 4)));
        },
        [this](const std::string& line) { log.push_back(line); });
    Request("initialize", {{"processId", nullptr}, {"capabilities", caps}});
    Notify("initialized", json::object());
  }

  void Send(const json& message) {
    std::string content = message.dump();
    // The length counts the bytes of the serialized text, not its characters.
    zopdic::FeedLsp(*server, "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" +
                                 content);
  }
  void Notify(const std::string& method, const json& params) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  json Request(const std::string& method, const json& params) {
    int id = next_id++;
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    for (const json& m : sent) {
      if (m.contains("id") && m["id"] == id) return m;
    }
    ADD_FAILURE() << "no answer to " << method;
    return json();
  }
  json Diagnostics(const std::string& uri = "file:///t/a.dic") {
    // Searches from the newest message back, so a later publication for the same uri hides earlier
    // ones.
    for (auto m = sent.rbegin(); m != sent.rend(); ++m) {
      if (m->value("method", "") == "textDocument/publishDiagnostics" &&
          (*m)["params"]["uri"] == uri) {
        return (*m)["params"]["diagnostics"];
      }
    }
    // Nothing published looks the same as a published empty list.
    return json::array();
  }
  void Open(const std::string& text, const std::string& uri = "file:///t/a.dic") {
    Notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", uri}, {"languageId", "zopdic"}, {"version", 1}, {"text", text}}}});
  }
  json At(const std::string& method, int line, int character, json extra = json::object(),
          const std::string& uri = "file:///t/a.dic") {
    extra["textDocument"] = {{"uri", uri}};
    extra["position"] = {{"line", line}, {"character", character}};
    return Request(method, extra);
  }
};

inline nlohmann::json LspRange(int l1, int c1, int l2, int c2) {
  return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

}  // namespace zop_test

#endif  // ZOP_TESTS_LSP_CLIENT_H

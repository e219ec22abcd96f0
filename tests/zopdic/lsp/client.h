// client.h -- a client of zopdic lsp in process: requests handed to a server that
// analyses at once, in the caller's thread, and everything it sends, parsed. Samples are
// answered from their own thread, when they end: a request waits for its answer.
#ifndef ZOP_TESTS_LSP_CLIENT_H
#define ZOP_TESTS_LSP_CLIENT_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/server.h"

namespace zop_test {

struct LspClient {
  using json = nlohmann::json;
  std::vector<json> sent;  // everything the server sent, in order
  std::mutex mutex;        // of sent
  std::condition_variable arrived;
  std::vector<std::string> log;
  zopdic::LspServerPtr server;
  int next_id = 1;
  json initialized;  // the answer to initialize

  // A server initialized with the client capabilities caps, or not initialized at all.
  explicit LspClient(const json& caps = json::object(), bool initialize = true) {
    zopdic::LspOptions options;
    options.threaded = false;
    options.program = ZOPDIC_PATH;
    options.longest_message = 1 << 20;
#if defined(__SANITIZE_ADDRESS__)
    options.sample_memory = 0;  // AddressSanitizer reserves terabytes of address space
#endif
    server = zopdic::MakeLspServer(
        options,
        [this](const std::string& framed) {
          size_t at = framed.find("\r\n\r\n");
          EXPECT_EQ(0u, framed.rfind("Content-Length: ", 0));
          EXPECT_EQ(std::stoul(framed.substr(16)), framed.size() - at - 4);
          std::lock_guard<std::mutex> lock(mutex);
          sent.push_back(json::parse(framed.substr(at + 4)));
          arrived.notify_all();
        },
        [this](const std::string& line) { log.push_back(line); });
    if (!initialize) return;
    initialized = Request("initialize", {{"processId", nullptr}, {"capabilities", caps}});
    Notify("initialized", json::object());
  }

  void Feed(const std::string& bytes) { zopdic::FeedLsp(*server, bytes); }
  void Send(const json& message) {
    std::string content = message.dump();
    Feed("Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content);
  }
  void Notify(const std::string& method, const json& params) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  // The answer to a request.
  json Request(const std::string& method, const json& params) {
    int id = next_id++;
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    std::unique_lock<std::mutex> lock(mutex);
    json answer;
    auto answered = [&] {
      for (const json& m : sent) {
        if (m.contains("id") && m["id"] == id) {
          answer = m;
          return true;
        }
      }
      return false;
    };
    if (arrived.wait_for(lock, std::chrono::seconds(60), answered)) return answer;
    ADD_FAILURE() << "no answer to " << method;
    return json();
  }
  // The diagnostics last published for uri.
  json Diagnostics(const std::string& uri = "file:///t/a.dic") {
    for (auto m = sent.rbegin(); m != sent.rend(); ++m) {
      if (m->value("method", "") == "textDocument/publishDiagnostics" &&
          (*m)["params"]["uri"] == uri) {
        return (*m)["params"]["diagnostics"];
      }
    }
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

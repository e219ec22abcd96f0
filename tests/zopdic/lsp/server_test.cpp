// server_test.cpp -- zopdic lsp at the level of its JSON-RPC messages: a client's
// requests handed to the server in process, and the answers and notifications it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "lsp/server.h"
#include "lsp/uri.h"
#include "client.h"
#include "program.h"
#include "slow_dictionaries.h"
#include "text/positions.h"
#include "test_util.h"

namespace {

using nlohmann::json;

// The shared client, asking for positions in UTF-8 or in UTF-16, and initializing the
// server or not.
struct Client : zop_test::LspClient {
  explicit Client(bool utf8_positions = false, bool initialize = true)
      : LspClient(Capabilities(utf8_positions), initialize) {
    if (!initialize) return;
    EXPECT_EQ(utf8_positions ? "utf-8" : "utf-16",
              initialized["result"]["capabilities"]["positionEncoding"]);
  }
  static json Capabilities(bool utf8_positions) {
    json caps = json::object();
    if (utf8_positions) caps["general"]["positionEncodings"] = {"utf-8", "utf-16"};
    return caps;
  }
};

using zop_test::LspRange;

// The diagnostic whose message begins with begins.
json Find(const json& diagnostics, const std::string& begins) {
  for (const json& d : diagnostics) {
    if (d["message"].get<std::string>().rfind(begins, 0) == 0) return d;
  }
  ADD_FAILURE() << "no diagnostic \"" << begins << "\" in " << diagnostics.dump();
  return json();
}

const char kHead[] = "#ZopDic 1.00\n*Main\n";

TEST(ZopdicLsp, DiagnosticsCoverTheirCharactersInUtf16AndUtf8) {
  // Each case: a line after "*Main", the diagnostic, and its columns in UTF-16 and UTF-8.
  struct Case {
    std::string line;
    std::string begins;
    int utf16[2];
    int utf8[2];
  };
  const Case kCases[] = {
      {"$Gone", "reference to $Gone", {0, 5}, {0, 5}},
      {"表 $Gone", "reference to $Gone", {2, 7}, {4, 9}},       // 表 ends in the byte 0x5C
      {"ソ表\\n$Gone", "reference to $Gone", {4, 9}, {8, 13}},  // and an escape after it
      {"a😀b $Gone", "reference to $Gone", {5, 10}, {7, 12}},  // no Shift_JIS form, outside the BMP
      {"a😀b $Gone", "U+1F600 (😀) has no Shift_JIS form", {1, 3}, {1, 5}},
      {"ｶﾀｶﾅ $Gone", "reference to $Gone", {5, 10}, {13, 18}},  // one byte each in Shift_JIS
      {"ⅰ $Gone", "reference to $Gone", {2, 7}, {4, 9}},        // 0xFA 0x40, read apart
      {"ⅰ $Gone", "U+2170 (ⅰ) is 0xFA 0x40 in Shift_JIS", {0, 1}, {0, 3}},
      {"髙$Gone", "reference to $Gone", {1, 6}, {3, 8}},  // 0xFB 0xFC, an IBM extension
  };
  for (bool utf8 : {false, true}) {
    Client c(utf8);
    for (const Case& k : kCases) {
      SCOPED_TRACE(k.line + (utf8 ? " (UTF-8)" : " (UTF-16)"));
      c.Open(kHead + k.line + "\n");
      const int* cols = utf8 ? k.utf8 : k.utf16;
      EXPECT_EQ(LspRange(2, cols[0], 2, cols[1]), Find(c.Diagnostics(), k.begins)["range"]);
    }
  }
}

TEST(ZopdicLsp, DiagnosticsHaveCheckTextsAndSeverities) {
  Client c;
  c.Open("#ZopDic 1.00\r\n*Main\r\n$Thnig\r\n*Thing\r\nx\r\n*Bad name\r\n");
  json d = c.Diagnostics();
  json typo = Find(d, "reference to $Thnig, which no tag line declares (did you mean $Thing?)");
  EXPECT_EQ(2, typo["severity"]);
  EXPECT_EQ(LspRange(2, 0, 2, 6), typo["range"]);
  json bad = Find(d, "invalid tag name in the tag line \"*Bad name\"");
  EXPECT_EQ(1, bad["severity"]);
  EXPECT_EQ(LspRange(5, 1, 5, 9), bad["range"]);
  // A problem of a whole line covers the line without its line end.
  c.Open("#ZopDic 1.00\n*Mian\nx\n");
  EXPECT_EQ(LspRange(0, 0, 0, 12), Find(c.Diagnostics(), "the dictionary has no tag Main")["range"]);
}

TEST(ZopdicLsp, IncrementalEditsMakeTheTextAFullSyncWouldSend) {
  // Each case: the text, the edits (range in UTF-16, new text) and the text they make.
  struct Edit {
    int l1, c1, l2, c2;
    std::string text;
  };
  struct Case {
    std::string before;
    std::vector<Edit> edits;
    std::string after;
  };
  const std::string h = "#ZopDic 1.00\n";
  const Case kCases[] = {
      {h + "*Main\nab\n", {{2, 1, 2, 1, "$X "}}, h + "*Main\na$X b\n"},
      {h + "*Main\n表😀x\n", {{2, 3, 2, 4, "$Y"}}, h + "*Main\n表😀$Y\n"},
      {h + "*Main\nx\n*Y\ny\n", {{1, 0, 3, 0, "*Main\n$Y\n"}}, h + "*Main\n$Y\n*Y\ny\n"},
      // A CR and an LF joined into one line end, and parted again.
      {h + "*Main\r$Q\n", {{2, 0, 2, 0, "\n"}}, h + "*Main\r\n$Q\n"},
      {h + "*Main\r\n$Q\n",
       {{1, 5, 2, 0, ""}, {1, 5, 1, 5, "\n*Q\nq\n"}},
       h + "*Main\n*Q\nq\n$Q\n"},
      // Out of range: a line past the end is the end, a character past the line its end.
      {h + "*Main\nx\n", {{9, 0, 9, 0, "$Z\n"}, {2, 99, 2, 99, "!"}}, h + "*Main\nx!\n$Z\n"},
      // Ten thousand edits in a burst.
      {h + "*Main\n", std::vector<Edit>(10000, Edit{2, 0, 2, 0, "$A\n"}),
       h + "*Main\n" +
           [] {
             std::string s;
             for (int i = 0; i < 10000; ++i) s += "$A\n";
             return s;
           }()},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.after);
    Client c;
    c.Open(k.before);
    json changes = json::array();
    for (const Edit& e : k.edits) {
      changes.push_back({{"range", LspRange(e.l1, e.c1, e.l2, e.c2)}, {"text", e.text}});
    }
    c.Notify("textDocument/didChange",
             {{"textDocument", {{"uri", "file:///t/a.dic"}, {"version", 2}}},
              {"contentChanges", changes}});
    json incremental = c.Diagnostics();
    json symbols =
        c.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///t/a.dic"}}}});
    c.Open(k.after, "file:///t/b.dic");
    EXPECT_EQ(c.Diagnostics("file:///t/b.dic"), incremental);
    json full =
        c.Request("textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///t/b.dic"}}}});
    EXPECT_EQ(full["result"], symbols["result"]);
  }
}

// A threaded server in process, initialized, that keeps every message it sends.
struct Recorded {
  std::vector<json> sent;
  std::mutex mutex;  // of sent
  zopdic::LspServerPtr server;  // last, so that it stops before sent goes
  explicit Recorded(int pause_ms) {
    zopdic::LspOptions options;
    options.pause_ms = pause_ms;
    server = zopdic::MakeLspServer(
        options,
        [this](const std::string& framed) {
          std::lock_guard<std::mutex> lock(mutex);
          sent.push_back(json::parse(framed.substr(framed.find("\r\n\r\n") + 4)));
        },
        nullptr);
    Send({{"jsonrpc", "2.0"},
          {"id", 1},
          {"method", "initialize"},
          {"params", {{"capabilities", json::object()}}}});
  }
  void Send(const json& m) { zopdic::HandleLspMessage(*server, m.dump()); }
};

TEST(ZopdicLsp, ChangesInTheTypingPauseGetOneAnalysisOfTheLast) {
  Recorded r(500);  // a pause far longer than the five changes take
  std::vector<json>& sent = r.sent;
  std::mutex& mutex = r.mutex;
  zopdic::LspServer* server = r.server.get();
  auto send = [&](const json& m) { r.Send(m); };
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params",
         {{"textDocument", {{"uri", "file:///t/a.dic"}, {"version", 1}, {"text", kHead}}}}}});
  zopdic::WaitForLspIdle(*server);
  for (int v = 2; v <= 6; ++v) {
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/didChange"},
          {"params",
           {{"textDocument", {{"uri", "file:///t/a.dic"}, {"version", v}}},
            {"contentChanges",
             {{{"text", std::string(kHead) + "$V" + std::to_string(v) + "\n"}}}}}}});
  }
  zopdic::WaitForLspIdle(*server);
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<int> versions;
  for (const json& m : sent) {
    if (m.value("method", "") == "textDocument/publishDiagnostics") {
      versions.push_back(m["params"]["version"]);
    }
  }
  EXPECT_EQ(std::vector<int>({1, 6}), versions);
  EXPECT_EQ("reference to $V6, which no tag line declares",
            sent.back()["params"]["diagnostics"][0]["message"]);
}

// Documents opened, changed, closed and opened again under the same URI while the
// analysis of a slow text runs (Neovim closes and opens a file on :e ++enc=cp932): what
// stays is the diagnostics and the hover of the last text, and nothing of a closed text
// comes after its close.
TEST(ZopdicLsp, AReopenedDocumentIsItsNewTextWhileTheClosedOnesAnalysisRuns) {
  const std::string uri = "file:///t/a.dic";
  const std::string slow = zop_test::SlowToCheckDictionary();
  const std::string slow2 = zop_test::SlowToCheckDictionary(150);
  const std::string typo = std::string(kHead) + "表 $Thnig\n*Thing\nx\n";
  const std::string other = std::string(kHead) + "$Lost\n";
  enum Kind { kOpen, kChange, kClose };
  struct Step {
    Kind kind;
    const std::string* text;  // of an opening or a change
  };
  struct Case {
    const char* label;
    std::vector<Step> steps;
  };
  const Case kCases[] = {
      {"a slow text closed and a short one opened at once",
       {{kOpen, &slow}, {kClose, nullptr}, {kOpen, &typo}}},
      {"a slow text changed to another, closed, and a short one opened",
       {{kOpen, &slow}, {kChange, &slow2}, {kClose, nullptr}, {kOpen, &typo}}},
      {"a short text changed to a slow one, closed, and another short one opened",
       {{kOpen, &other}, {kChange, &slow}, {kClose, nullptr}, {kOpen, &typo}}},
      {"a slow text closed", {{kOpen, &slow}, {kClose, nullptr}}},
      {"a slow text closed, opened again, and changed to a short one",
       {{kOpen, &slow}, {kClose, nullptr}, {kOpen, &slow2}, {kChange, &typo}}},
      {"a slow text opened twice, without a close",
       {{kOpen, &slow}, {kOpen, &typo}}},
      {"closed and opened twice",
       {{kOpen, &slow}, {kClose, nullptr}, {kOpen, &slow2}, {kClose, nullptr}, {kOpen, &other},
        {kClose, nullptr}, {kOpen, &typo}}},
  };
  // The diagnostics and the hover at the reference of line 2 of each text, analysed alone.
  std::map<const std::string*, std::pair<json, json>> alone;
  for (const std::string* text : {&slow, &slow2, &typo, &other}) {
    zop_test::LspClient c;
    c.Open(*text, uri);
    alone[text] = {c.Diagnostics(uri), c.At("textDocument/hover", 2, 3)["result"]};
  }
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    Recorded r(0);
    std::vector<json>& sent = r.sent;
    std::mutex& mutex = r.mutex;
    zopdic::LspServer* server = r.server.get();
    auto send = [&](const json& m) { r.Send(m); };
    // After each close, what may be published: an empty list, or the diagnostics of a
    // text that came after the close.
    std::vector<size_t> closes;  // the place in sent of each close, and its step
    std::vector<size_t> close_steps;
    const std::string* last = nullptr;
    int version = 0;
    for (size_t i = 0; i < k.steps.size(); ++i) {
      const Step& step = k.steps[i];
      ++version;
      if (step.kind == kOpen) {
        send({{"jsonrpc", "2.0"},
              {"method", "textDocument/didOpen"},
              {"params",
               {{"textDocument",
                 {{"uri", uri}, {"languageId", "zopdic"}, {"version", version},
                  {"text", *step.text}}}}}});
      } else if (step.kind == kChange) {
        send({{"jsonrpc", "2.0"},
              {"method", "textDocument/didChange"},
              {"params",
               {{"textDocument", {{"uri", uri}, {"version", version}}},
                {"contentChanges", {{{"text", *step.text}}}}}}});
      } else {
        send({{"jsonrpc", "2.0"},
              {"method", "textDocument/didClose"},
              {"params", {{"textDocument", {{"uri", uri}}}}}});
        std::lock_guard<std::mutex> lock(mutex);
        closes.push_back(sent.size());
        close_steps.push_back(i);
      }
      last = step.kind == kClose ? nullptr : step.text;
      // Long enough for the worker to take the text, not to finish it.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    zopdic::WaitForLspIdle(*server);
    const json expected = last ? alone[last].first : json::array();
    std::vector<json> published;  // the diagnostics of each publish, and where it stands
    std::vector<size_t> at;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].value("method", "") == "textDocument/publishDiagnostics") {
          published.push_back(sent[i]["params"]["diagnostics"]);
          at.push_back(i);
        }
      }
    }
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(expected, published.back()) << published.back().dump().substr(0, 300);
    for (size_t c = 0; c < closes.size(); ++c) {
      std::vector<json> allowed = {json::array()};
      for (size_t i = close_steps[c] + 1; i < k.steps.size(); ++i) {
        if (k.steps[i].text) allowed.push_back(alone[k.steps[i].text].first);
      }
      for (size_t p = 0; p < published.size(); ++p) {
        if (at[p] < closes[c]) continue;
        EXPECT_NE(allowed.end(), std::find(allowed.begin(), allowed.end(), published[p]))
            << "published after the close: " << published[p].dump().substr(0, 300);
      }
    }
    if (last) {  // hover answers from the last text too
      json asked = json::parse(json{{"jsonrpc", "2.0"},
                                    {"id", 2},
                                    {"method", "textDocument/hover"},
                                    {"params",
                                     {{"textDocument", {{"uri", uri}}},
                                      {"position", {{"line", 2}, {"character", 3}}}}}}
                                   .dump());
      send(asked);
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_EQ(alone[last].second, sent.back()["result"]) << sent.back().dump().substr(0, 300);
    }
  }
}

TEST(ZopdicLsp, DefinitionReferencesHoverAndCompletion) {
  Client c;
  // Line 2: a reference after 表; line 4 an older Thing that the later one hides.
  c.Open("#ZopDic 1.00\n*Main\n表 $Thing $Thing\n*Thing\nold\n*Thing\none\ntwo\n");
  json def = c.At("textDocument/definition", 2, 3);
  EXPECT_EQ(LspRange(5, 1, 5, 6), def["result"]["range"]);
  json refs = c.At("textDocument/references", 5, 2, {{"context", {{"includeDeclaration", true}}}});
  ASSERT_EQ(3u, refs["result"].size());
  EXPECT_EQ(LspRange(5, 1, 5, 6), refs["result"][0]["range"]);
  EXPECT_EQ(LspRange(2, 2, 2, 8), refs["result"][1]["range"]);
  EXPECT_EQ(LspRange(2, 9, 2, 15), refs["result"][2]["range"]);
  std::string hover = c.At("textDocument/hover", 2, 10)["result"]["contents"]["value"];
  EXPECT_NE(std::string::npos, hover.find("**plain tag** `Thing`: 2 words, line 6")) << hover;
  EXPECT_NE(std::string::npos, hover.find("reached from Main")) << hover;
  std::string hidden = c.At("textDocument/hover", 3, 1)["result"]["contents"]["value"];
  EXPECT_NE(std::string::npos, hidden.find("hidden: the later tag Thing on line 6")) << hidden;
  EXPECT_TRUE(c.At("textDocument/hover", 0, 3)["result"].is_null());

  c.Open("#ZopDic 1.00\n*Main\n$\n+Fixed\nf\n-Again\na\nb\n");
  json items = c.At("textDocument/completion", 2, 1)["result"];
  ASSERT_EQ(3u, items.size());
  EXPECT_EQ("Main", items[0]["label"]);
  EXPECT_EQ("Fixed", items[1]["label"]);
  EXPECT_EQ("fixed, 1 word", items[1]["detail"]);
  EXPECT_EQ("repeatable, 2 words", items[2]["detail"]);
  EXPECT_TRUE(c.At("textDocument/completion", 3, 1)["result"].empty());  // no '$' before it
}

TEST(ZopdicLsp, RenameChangesTheTagAndItsReferencesOrSaysWhyNot) {
  Client c;
  c.Open("#ZopDic 1.00\n*Main\n😀 $Old and $Old\n*Old\nx\n*Other\ny $Old\n");
  json prep = c.At("textDocument/prepareRename", 2, 5);
  EXPECT_EQ(LspRange(2, 4, 2, 7), prep["result"]["range"]);
  EXPECT_EQ("Old", prep["result"]["placeholder"]);
  json r = c.At("textDocument/rename", 3, 2, {{"newName", "New_1"}});
  json edits = r["result"]["changes"]["file:///t/a.dic"];
  ASSERT_EQ(4u, edits.size());
  EXPECT_EQ(LspRange(3, 1, 3, 4), edits[0]["range"]);
  EXPECT_EQ(LspRange(2, 4, 2, 7), edits[1]["range"]);
  EXPECT_EQ(LspRange(2, 13, 2, 16), edits[2]["range"]);
  EXPECT_EQ(LspRange(6, 3, 6, 6), edits[3]["range"]);
  for (const json& e : edits) EXPECT_EQ("New_1", e["newText"]);
  // Each refusal: where, the new name, and the start of its reason.
  struct Case {
    int line, character;
    std::string name, reason;
  };
  const Case kRefusals[] = {
      {3, 2, "new name", "\"new name\" is not a tag name"},
      {3, 2, "Other", "the tag Other on line 6 already has that name"},
      {1, 2, "Start", "Main cannot be renamed"},
      {0, 2, "X", "there is no tag name here"},
  };
  for (const Case& k : kRefusals) {
    SCOPED_TRACE(k.name);
    json e = c.At("textDocument/rename", k.line, k.character, {{"newName", k.name}})["error"];
    EXPECT_EQ(-32803, e["code"]);
    EXPECT_EQ(0u, e["message"].get<std::string>().rfind(k.reason, 0)) << e;
  }
  EXPECT_EQ(-32803, c.At("textDocument/prepareRename", 1, 2)["error"]["code"]);
}

TEST(ZopdicLsp, CodeActionsMendWhatCheckKnowsHowTo) {
  Client c;
  c.Open("#ZopDic 1.00\n*Main\n$Thnig\n-5 apples\n*Thing\nx");
  auto actions = [&](int line) {
    return c.Request("textDocument/codeAction",
                     {{"textDocument", {{"uri", "file:///t/a.dic"}}},
                      {"range", LspRange(line, 0, line, 1)},
                      {"context", {{"diagnostics", json::array()}}}})["result"];
  };
  auto edit = [](const json& action) { return action["edit"]["changes"]["file:///t/a.dic"][0]; };
  json on_ref = actions(2);
  ASSERT_EQ(2u, on_ref.size());
  EXPECT_EQ("Change $Thnig to $Thing", on_ref[0]["title"]);
  EXPECT_EQ(LspRange(2, 0, 2, 6), edit(on_ref[0])["range"]);
  EXPECT_EQ("$Thing", edit(on_ref[0])["newText"]);
  EXPECT_EQ("Add the tag Thnig at the end", on_ref[1]["title"]);
  EXPECT_EQ(LspRange(5, 1, 5, 1), edit(on_ref[1])["range"]);
  EXPECT_EQ("\n*Thnig\n", edit(on_ref[1])["newText"]);
  json on_line = actions(3);
  ASSERT_EQ(1u, on_line.size());
  EXPECT_EQ(LspRange(3, 0, 3, 0), edit(on_line[0])["range"]);
  EXPECT_EQ("\\", edit(on_line[0])["newText"]);
  EXPECT_TRUE(actions(4).empty());
  // A fix of several places sends an edit for each, in the order of the text.
  c.Open("#ZopDic 1.00\n*main\n$main $main\n");
  json on_main = actions(1);
  ASSERT_EQ(1u, on_main.size());
  EXPECT_EQ("Rename the tag main to Main, with its 2 references", on_main[0]["title"]);
  EXPECT_EQ(true, on_main[0]["isPreferred"]);
  const json& edits = on_main[0]["edit"]["changes"]["file:///t/a.dic"];
  ASSERT_EQ(3u, edits.size());
  EXPECT_EQ(LspRange(1, 1, 1, 5), edits[0]["range"]);
  EXPECT_EQ(LspRange(2, 7, 2, 11), edits[2]["range"]);
  for (const json& e : edits) EXPECT_EQ("Main", e["newText"]);
}

TEST(ZopdicLsp, TheSampleLensMakesThreeMaximsInAChildProcess) {
  Client c;
  c.Open("#ZopDic 1.00\n*Main\n$A and $B\n*A\n表\n*B\n裏\n*A\n面\n");
  json lens = c.Request("textDocument/codeLens",
                        {{"textDocument", {{"uri", "file:///t/a.dic"}}}})["result"];
  // One on each tag that lookups find: Main, B and the later A.
  ASSERT_EQ(3u, lens.size());
  EXPECT_EQ(LspRange(1, 1, 1, 5), lens[0]["range"]);
  EXPECT_EQ(LspRange(5, 1, 5, 2), lens[1]["range"]);
  EXPECT_EQ(LspRange(7, 1, 7, 2), lens[2]["range"]);
  json r = c.Request("workspace/executeCommand", lens[0]["command"]);
  EXPECT_EQ(json({"面 and 裏", "面 and 裏", "面 and 裏"}), r["result"]["maxims"]);
  EXPECT_EQ("window/showMessage", c.sent[c.sent.size() - 2]["method"]);
  // A tag's own lens samples from it.
  r = c.Request("workspace/executeCommand", lens[1]["command"]);
  EXPECT_EQ(json({"裏", "裏", "裏"}), r["result"]["maxims"]);
  // A tag that the document does not have, or a name that is no tag name.
  r = c.Request("workspace/executeCommand",
                {{"command", "zopdic.sample"}, {"arguments", {"file:///t/a.dic", "Gone"}}});
  EXPECT_TRUE(r["result"]["maxims"].empty());
  EXPECT_EQ("there is no tag Gone to sample from", r["result"]["message"]);
  r = c.Request("workspace/executeCommand",
                {{"command", "zopdic.sample"}, {"arguments", {"file:///t/a.dic", "$A"}}});
  EXPECT_EQ(-32602, r["error"]["code"]);
  // A fixed tag that cannot be prepared ends the engine: the library's message is shown.
  c.Open("#ZopDic 1.00\n*Main\n$F\n+F\n$F\n");
  json fail = c.Request("workspace/executeCommand", lens[0]["command"]);
  EXPECT_TRUE(fail["result"]["maxims"].empty());
  EXPECT_NE("", fail["result"]["message"]);
  EXPECT_EQ(1, c.sent[c.sent.size() - 2]["params"]["type"]);
}

TEST(ZopdicLsp, MisreadFilesAndFilesThatSavingWouldChange) {
  Client c;
  // The advice to reopen the file as Shift_JIS, on the first line, only where the text as a
  // whole reads as Shift_JIS decoded otherwise; a single replacement character is told at
  // its place.
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* label;
    std::string text;
    bool advice;
  };
  const Case kCases[] = {
      {"あい read as Latin-1", "\xC2\x82\xC2\xA0\xC2\x82\xC2\xA2", true},
      {"表示 read as UTF-8", r + "\\" + r + r, true},
      {"アイウ read as UTF-8", r + "A" + r + "C" + r + "E", true},
      {"one lone lead byte read as Shift_JIS", "x" + r + " y", false},
      {"one U+FFFD typed in a UTF-8 dictionary", "\xE7\x8C\xAB" + r, false},
      {"one double-byte character read as UTF-8", r + r, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    c.Open("#ZopDic 1.00\n*Main\n" + k.text + "\n");
    json note, at_place;
    for (const json& d : c.Diagnostics()) {
      const std::string m = d["message"];
      if (m.rfind("the editor did not read this file as Shift_JIS (line 3", 0) == 0) note = d;
      if (m.rfind("U+FFFD", 0) == 0 && d["range"]["start"]["line"] == 2) at_place = d;
    }
    EXPECT_EQ(k.advice, !note.is_null()) << c.Diagnostics().dump();
    if (k.advice) {
      EXPECT_EQ(LspRange(0, 0, 0, 0), note["range"]);
      EXPECT_NE(std::string::npos, note["message"].get<std::string>().find(":e ++enc=cp932"));
    } else {
      EXPECT_FALSE(at_place.is_null()) << c.Diagnostics().dump();
    }
  }
  // The file holds a CR inside a line; the editor shows two lines.
  std::string path = zop_test::WriteTempFile(zop_test::Sjis("#ZopDic 1.00\n*Main\n表\rx\n"));
  c.Open("#ZopDic 1.00\n*Main\n表\nx\n", "file://" + path);
  json d = Find(c.Diagnostics("file://" + path),
                "saving from the editor will change the file: the file "
                "holds a carriage return inside a line");
  EXPECT_EQ(2, d["range"]["start"]["line"]);
  // CR LF and LF in one file, which the editor opened with CR LF throughout.
  std::string mixed = zop_test::WriteTempFile("#ZopDic 1.00\r\n*Main\r\nx\n");
  c.Open("#ZopDic 1.00\r\n*Main\r\nx\r\n", "file://" + mixed);
  json m = Find(c.Diagnostics("file://" + mixed),
                "saving from the editor will change the file: the file mixes CR LF and LF");
  EXPECT_EQ(LspRange(2, 1, 2, 2), m["range"]);
  // A UTF-16 file, which the editor read by its mark: the file on disk is no dictionary.
  std::string utf16 = zop_test::WriteTempFile(std::string("\xFF\xFE#\0Z\0\n\0", 8));
  c.Open("#Z\n", "file://" + utf16);
  json u = Find(c.Diagnostics("file://" + utf16),
                "the file on disk is UTF-16 (little-endian, with its byte order mark), but the "
                "library reads Shift_JIS: save it as Shift_JIS");
  EXPECT_EQ("utf16-file", u["code"]);
  EXPECT_EQ(1, u["severity"]);
  // The same text as the file: nothing to say.
  c.Open("#ZopDic 1.00\n*Main\n表\rx\n", "file://" + path);
  for (const json& x : c.Diagnostics("file://" + path)) {
    EXPECT_EQ(std::string::npos, x["message"].get<std::string>().find("saving")) << x;
  }
}

TEST(ZopdicLsp, TheProtocolsOwnRules) {
  Client fresh(false, false);
  fresh.Send({{"jsonrpc", "2.0"},
              {"id", 1},
              {"method", "textDocument/hover"},
              {"params", json::object()}});
  EXPECT_EQ(-32002, fresh.sent.back()["error"]["code"]);
  Client c;
  EXPECT_EQ(-32601, c.Request("textDocument/formatting", json::object())["error"]["code"]);
  EXPECT_EQ(-32600, c.Request("initialize", json::object())["error"]["code"]);
  EXPECT_EQ(-32602, c.Request("textDocument/hover", {{"textDocument", 3}})["error"]["code"]);
  c.Notify("$/setTrace", {{"value", "off"}});
  EXPECT_TRUE(c.Request("shutdown", nullptr)["result"].is_null());
  int status = -1;
  EXPECT_FALSE(zopdic::LspExited(*c.server, status));
  c.Notify("exit", nullptr);
  EXPECT_TRUE(zopdic::LspExited(*c.server, status));
  EXPECT_EQ(0, status);
  Client rude;
  rude.Notify("exit", nullptr);
  EXPECT_TRUE(zopdic::LspExited(*rude.server, status));
  EXPECT_EQ(1, status);
}

TEST(ZopdicLsp, TheProgramWritesOnlyMessagesAndExitsAsAsked) {
  auto framed = [](const json& m) {
    std::string c = m.dump();
    return "Content-Length: " + std::to_string(c.size()) + "\r\n\r\n" + c;
  };
  const std::string init = framed({{"jsonrpc", "2.0"},
                                   {"id", 1},
                                   {"method", "initialize"},
                                   {"params", {{"capabilities", json::object()}}}});
  const std::string open =
      framed({{"jsonrpc", "2.0"},
              {"method", "textDocument/didOpen"},
              {"params",
               {{"textDocument",
                 {{"uri", "untitled:x"}, {"version", 1}, {"text", "#ZopDic 1.00\n$X\n"}}}}}});
  const std::string shutdown = framed({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
  const std::string exit = framed({{"jsonrpc", "2.0"}, {"method", "exit"}});
  struct Case {
    std::string input;
    int status;
  };
  const Case kCases[] = {
      {init + open + shutdown + exit, 0},
      {init + open + exit, 1},                     // exit without shutdown
      {init + open + "Content-Length: 9\r\n", 1},  // the input ends
  };
  for (const Case& c : kCases) {
    zop_test::LspProgram program(ZOPDIC_PATH, {"lsp", "--pause", "0"});
    program.Write(c.input);
    EXPECT_EQ(c.status, program.Finish());  // its input ends after what was written
    // Standard output holds whole messages and nothing else.
    std::string out = program.output();
    int messages = 0;
    while (!out.empty()) {
      ASSERT_EQ(0u, out.rfind("Content-Length: ", 0)) << out;
      size_t end = out.find("\r\n\r\n");
      ASSERT_NE(std::string::npos, end);
      size_t length = std::stoul(out.substr(16, end - 16));
      ASSERT_LE(end + 4 + length, out.size());
      EXPECT_FALSE(json::parse(out.substr(end + 4, length), nullptr, false).is_discarded());
      out.erase(0, end + 4 + length);
      ++messages;
    }
    EXPECT_GE(messages, 1);
  }
}

TEST(ZopdicLsp, BadInputGetsAnErrorOrALogLineAndTheServerGoesOn) {
  Client c;
  struct Case {
    std::string bytes;
    int error;  // the JSON-RPC error answered to the id 7, or 0 for a line in the log
  };
  auto framed = [](const std::string& content) {
    return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
  };
  const Case kCases[] = {
      // Nothing to answer: an answer with the id null would be an invalid message.
      {framed("{\"a\":"), 0},
      {framed("[1]"), 0},
      {framed("\"\xFF\xFE\"  "), 0},  // a string, once mended
      {framed("{}"), 0},
      {framed(R"({"jsonrpc":"2.0","id":[7],"method":1})"), 0},
      {"Content-Type: x\r\n\r\n", 0},
      {"Content-Length: -4\r\n\r\n", 0},
      {"Content-Length: 2000000\r\n\r\n" + std::string(2000000, '{'), 0},  // past the limit
      {"X-" + std::string(1 << 20, 'a') + "\r\n\r\n", 0},
      // Not JSON, but its id can be read.
      {framed(R"({"jsonrpc":"2.0","id":7,"method":"x",)"), -32700},
      {framed(R"({"jsonrpc":"2.0","method":"x","params":{"id":1},"id":7,)"), -32700},
      // Another protocol, or none named.
      {framed(R"({"jsonrpc":"1.0","id":7,"method":"shutdown"})"), -32600},
      {framed(R"({"id":7,"method":"shutdown"})"), -32600},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.bytes.substr(0, 40));
    size_t sent = c.sent.size(), logged = c.log.size();
    c.Feed(k.bytes);
    if (k.error != 0) {
      ASSERT_EQ(sent + 1, c.sent.size());
      EXPECT_EQ(k.error, c.sent.back()["error"]["code"]);
      EXPECT_EQ(7, c.sent.back()["id"]);
    } else {
      EXPECT_EQ(sent, c.sent.size());
      EXPECT_EQ(logged + 1, c.log.size());
    }
  }
  EXPECT_TRUE(c.Request("shutdown", nullptr)["result"].is_null());
}

}  // namespace

namespace {

// The file that a URI names, by the path rules of each system, whichever system runs.
TEST(ZopdicLspUri, FileUrisInTheFormsEditorsSendNameTheirFiles) {
  using zopdic::PathStyle;
  struct Case {
    const char* uri;
    const char* posix;    // the path on POSIX systems, or "" for none
    const char* windows;  // the path on Windows
  };
  const Case kCases[] = {
      {"file:///home/a/mine.dic", "/home/a/mine.dic", "\\home\\a\\mine.dic"},
      {"file:///c%3A/dics/mine.dic", "/c:/dics/mine.dic", "c:\\dics\\mine.dic"},  // VS Code
      {"file:///C:/dics/mine.dic", "/C:/dics/mine.dic", "C:\\dics\\mine.dic"},
      {"file:///C:", "/C:", "C:"},
      {"file:///d%3a/a%20b/%E8%A1%A8.dic", "/d:/a b/\xE8\xA1\xA8.dic", "d:\\a b\\\xE8\xA1\xA8.dic"},
      {"file://localhost/tmp/x.dic", "/tmp/x.dic", "\\tmp\\x.dic"},
      {"file://server/share/x.dic", "", "\\\\server\\share\\x.dic"},  // a share
      {"file:///tmp/50%25.dic", "/tmp/50%.dic", "\\tmp\\50%.dic"},
      {"file:///tmp/%zz.dic", "/tmp/%zz.dic", "\\tmp\\%zz.dic"},  // no escape: kept as it is
      {"file:///tmp/a%00b.dic", "", ""},  // a NUL would cut the name short
      {"file://", "", ""},
      {"untitled:Untitled-1", "", ""},
      {"https://example.com/a.dic", "", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.posix, zopdic::PathOfFileUri(c.uri, PathStyle::kPosix)) << c.uri;
    EXPECT_EQ(c.windows, zopdic::PathOfFileUri(c.uri, PathStyle::kWindows)) << c.uri;
  }
}

}  // namespace

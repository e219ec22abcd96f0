// lens_test.cpp -- the sample lens at the level of its messages: samples made
// by the real zopdic in child processes while the server, with its worker thread as the
// program runs it, goes on answering.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "lsp/lens.h"
#include "lsp/server.h"
#include "slow_dictionaries.h"

namespace {

using nlohmann::json;

constexpr char kUri[] = "file:///t/lens.dic";

// A dictionary whose sample takes far longer than a second: SlowDictionary with forty more
// fixed tags of 3 MB each.
std::string SlowerDictionary() {
  std::string dic = zop_test::SlowDictionary();
  for (int i = 0; i < 40; ++i) dic += "+S" + std::to_string(i) + "\n$B$B$B$B$B$B$B$B$B$B\n";
  return dic;
}

// A dictionary whose trace is longer than what the server keeps of it: 3,000 fixed tags,
// prepared at the load and for every maxim, and a Main that runs past the pass limit.
std::string LongTraceDictionary() {
  std::string dic = "#ZopDic 1.00\n*Main\n$Main\n";
  for (int i = 0; i < 3000; ++i) dic += "+F" + std::to_string(i) + "\nword\n";
  return dic;
}

struct Client {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<json> sent;  // everything the server sent, in order
  std::vector<std::string> log;
  zopdic::LspServerPtr server;
  int next_id = 1;

  explicit Client(const std::string& seed = "", unsigned seconds = 5,
                  const json& initialization = json(), const json& caps = json::object(),
                  int progress_ms = 500, const std::string& locale = "") {
    zopdic::LspOptions options;
    options.pause_ms = 0;
    options.program = ZOPDIC_PATH;
    options.sample_seed = seed;
    options.sample_seconds = seconds;
    options.progress_ms = progress_ms;
    server = zopdic::MakeLspServer(
        options,
        [this](const std::string& framed) {
          std::lock_guard<std::mutex> lock(mutex);
          sent.push_back(json::parse(framed.substr(framed.find("\r\n\r\n") + 4)));
          arrived.notify_all();
        },
        [this](const std::string& line) {
          std::lock_guard<std::mutex> lock(mutex);
          log.push_back(line);
        });
    json params{{"processId", nullptr}, {"capabilities", caps}};
    if (!initialization.is_null()) params["initializationOptions"] = initialization;
    if (!locale.empty()) params["locale"] = locale;
    Await(Send("initialize", params));
    Notify("initialized", json::object());
  }

  void Feed(const json& message) {
    std::string content = message.dump();
    zopdic::FeedLsp(*server, "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" +
                                 content);
  }
  void Notify(const std::string& method, const json& params) {
    Feed(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  // Waits for the first message sent that matches; null after two minutes.
  template <typename Match>
  json AwaitMessage(Match match) {
    std::unique_lock<std::mutex> lock(mutex);
    json found;
    auto seen = [&] {
      for (const json& m : sent) {
        if (match(m)) {
          found = m;
          return true;
        }
      }
      return false;
    };
    if (!arrived.wait_for(lock, std::chrono::seconds(120), seen)) ADD_FAILURE() << "no message";
    return found;
  }
  // Sends a request; returns its id.
  int Send(const std::string& method, const json& params) {
    int id = next_id++;
    std::string content =
        json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump();
    zopdic::FeedLsp(*server, "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" +
                                 content);
    return id;
  }
  // The place of the answer to id among the messages sent, or -1.
  int AnswerAt(int id) {
    for (size_t i = 0; i < sent.size(); ++i) {
      if (sent[i].contains("id") && sent[i]["id"] == id && !sent[i].contains("method")) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  // Waits for the answer to id.
  json Await(int id) {
    std::unique_lock<std::mutex> lock(mutex);
    if (arrived.wait_for(lock, std::chrono::seconds(120), [&] { return AnswerAt(id) >= 0; })) {
      return sent[static_cast<size_t>(AnswerAt(id))];
    }
    ADD_FAILURE() << "no answer to request " << id;
    return json();
  }
  bool Answered(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    return AnswerAt(id) >= 0;
  }
  void Open(const std::string& text, const std::string& uri = kUri, int version = 1) {
    Notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", uri}, {"languageId", "zopdic"}, {"version", version}, {"text", text}}}});
  }
  int Sample(const std::string& uri = kUri) {
    return Send("workspace/executeCommand",
                {{"command", "zopdic.sample"}, {"arguments", {uri}}});
  }
  // The last window/showMessage sent.
  json Shown() {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto m = sent.rbegin(); m != sent.rend(); ++m) {
      if ((*m).value("method", "") == "window/showMessage") return (*m)["params"];
    }
    return json();
  }
};

TEST(ZopdicLspLens, OtherRequestsAreAnsweredWhileASampleRuns) {
  Client c;
  c.Open(zop_test::SlowDictionary());
  int sample = c.Sample();
  int hover = c.Send("textDocument/hover", {{"textDocument", {{"uri", kUri}}},
                                            {"position", {{"line", 1}, {"character", 2}}}});
  json h = c.Await(hover);
  EXPECT_TRUE(h["result"].contains("contents")) << h.dump();
  EXPECT_FALSE(c.Answered(sample)) << "the hover waited for the sample";
  json s = c.Await(sample);
  ASSERT_TRUE(s.contains("result")) << s.dump();
  std::lock_guard<std::mutex> lock(c.mutex);
  EXPECT_LT(c.AnswerAt(hover), c.AnswerAt(sample));
}

TEST(ZopdicLspLens, ANewerSampleOfTheDocumentCancelsTheOlder) {
  Client c;
  c.Open(zop_test::SlowDictionary());
  c.Open(zop_test::SlowDictionary(), "file:///t/other.dic");
  int other = c.Sample("file:///t/other.dic");
  int older = c.Sample();
  c.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 2}}},
            {"contentChanges", {{{"text", "#ZopDic 1.00\n*Main\n表\n"}}}}});
  int newer = c.Sample();
  json cancelled = c.Await(older);
  EXPECT_EQ(-32800, cancelled["error"]["code"]) << cancelled.dump();
  json made = c.Await(newer);
  EXPECT_EQ(json({"表", "表", "表"}), made["result"]["maxims"]) << made.dump();
  // A sample of another document runs on.
  json kept = c.Await(other);
  EXPECT_TRUE(kept.contains("result")) << kept.dump();
}

TEST(ZopdicLspLens, TheClientCancelsASampleThatRuns) {
  Client c;
  c.Open(zop_test::SlowDictionary());
  int sample = c.Sample();
  c.Notify("$/cancelRequest", {{"id", sample}});
  json cancelled = c.Await(sample);
  EXPECT_EQ(-32800, cancelled["error"]["code"]) << cancelled.dump();
  // Once answered, a request is not cancelled again, and the next sample is made.
  c.Notify("$/cancelRequest", {{"id", sample}});
  int next = c.Sample();
  EXPECT_TRUE(c.Await(next).contains("result"));
  std::lock_guard<std::mutex> lock(c.mutex);
  int answers = 0;
  for (const json& m : c.sent) answers += m.value("id", json()) == sample ? 1 : 0;
  EXPECT_EQ(1, answers);
}

// A sample that runs on is ended by its limits (where the system ignores them, as wine
// does, by the deadline of twice its time), and the answer says so.
TEST(ZopdicLspLens, ASampleThatRunsOnIsStoppedAtItsDeadline) {
  Client c("", 1);
  c.Open(SlowerDictionary());
  json r = c.Await(c.Sample());
  ASSERT_TRUE(r.contains("result")) << r.dump();
  EXPECT_EQ(json::array(), r["result"]["maxims"]) << r.dump();
  const std::string message = r["result"]["message"].get<std::string>();
  EXPECT_EQ(0u, message.rfind("the sample was stopped: it took more than 1 seconds", 0))
      << message;
}

TEST(ZopdicLspLens, WhereMaximsFallShortTheLibrarysOwnWordsSayWhy) {
  struct Case {
    const char* label;
    std::string dictionary;
    std::vector<std::string> maxims;
    std::string message;
  };
  const std::string kPassLimit = "展開の回数が規定値を越えました。";
  const Case kCases[] = {
      {"the engine gives up at the second maxim: the first stays",
       "#ZopDic 1.00\n*Main\nok\n+F\nfine\n$A\n*A\n$A\n",
       {"ok"},
       "at maxim 2, the library gave up: " + kPassLimit + " 作成に失敗しました。"},
      {"a fixed tag that cannot be prepared at the load",
       "#ZopDic 1.00\n*Main\nok $F\n+F\n$A\n*A\n$A\n",
       {},
       "while loading, the library gave up: " + kPassLimit + " 作成に失敗しました。"},
      {"a text past 256 MiB",
       "#ZopDic 1.00\n*Main\n$B$B$B$B$B$B$B$B$B$B\n*B\n$C$C$C$C$C$C$C$C$C$C\n"
       "*C\n$D$D$D$D$D$D$D$D$D$D\n*D\n$E$E$E$E$E$E$E$E$E$E\n*E\n$G$G$G$G$G$G$G$G$G$G\n"
       "*G\n$H$H$H$H$H$H$H$H$H$H\n*H\n$I$I$I$I$I$I$I$I$I$I\n*I\n" +
           std::string(97, 'x') + "\n",
       {},
       "at maxim 1, the library gave up: realloc: Cannot allocate memory"},
      {"every maxim past the pass limit",
       "#ZopDic 1.00\n*Main\n$Main\n",
       {},
       "3 of 3 maxims ran past the pass limit of 16 passes and were not made (the library "
       "said: " + kPassLimit + " (3 times))"},
      {"a trace longer than what is kept", LongTraceDictionary(),
       {},
       "3 of 3 maxims ran past the pass limit of 16 passes and were not made (the library "
       "said: " + kPassLimit + " (3 times))"},
      {"no Main", "#ZopDic 1.00\n*A\nx\n", {},
       "there is no tag Main: the library makes every maxim from $Main"},
      {"a tag without words: the maxims are made, and the library's word shown",
       "#ZopDic 1.00\n*Main\nok$A\n*A\n", {"ok", "ok", "ok"},
       "the library said: タグ A には word が存在しません。 (3 times)"},
  };
  // One seed for every sample, under which the first case's fixed tag is prepared at the
  // load and for the first maxim, and not for the second; time enough for sanitizers.
  Client c("3", 60);
  int version = 1;
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    c.Open(k.dictionary, kUri, version++);
    json r = c.Await(c.Sample());
    EXPECT_EQ(json(k.maxims), r["result"]["maxims"]) << r.dump();
    EXPECT_EQ(k.message, r["result"]["message"]);
    std::string shown = c.Shown()["message"].get<std::string>();
    EXPECT_EQ(std::string::npos, shown.find("zopdic-lsp")) << shown;  // the temporary file
    EXPECT_NE(std::string::npos, shown.find(k.message)) << shown;
  }
}

// A sample's answer names its seed, with which it is made again; a client that shows the
// answer itself ({"sampleMessage": false}) is sent no window/showMessage of it.
TEST(ZopdicLspLens, TheAnswerNamesItsSeedAndIsShownUnlessTheClientShowsIt) {
  const std::string kDictionary = "#ZopDic 1.00\n*Main\n$A$A$A$A\n*A\na\nb\nc\nd\ne\n";
  struct Case {
    const char* label;
    json initialization;
    bool shown;  // the server sends the maxims as a message too
  };
  const Case kCases[] = {
      {"no options", json(), true},
      {"sampleMessage true", {{"sampleMessage", true}}, true},
      {"sampleMessage false", {{"sampleMessage", false}}, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    Client c("", 60, k.initialization);
    c.Open(kDictionary);
    json r = c.Await(c.Sample());
    ASSERT_TRUE(r["result"].contains("seed")) << r.dump();
    const std::string seed = r["result"]["seed"];
    EXPECT_FALSE(seed.empty());
    EXPECT_EQ(std::string::npos, seed.find_first_not_of("0123456789")) << seed;
    EXPECT_EQ(k.shown, !c.Shown().is_null()) << c.Shown().dump();
    ASSERT_EQ(3u, r["result"]["maxims"].size()) << r.dump();
    Client again(seed, 60);
    again.Open(kDictionary);
    json same = again.Await(again.Sample());
    EXPECT_EQ(r["result"]["maxims"], same["result"]["maxims"]) << same.dump();
    EXPECT_EQ(seed, same["result"]["seed"]);
  }
}

// The maxims are kept within a share of what the lens keeps of the child's output, so
// that a long one leaves room for the events that say why the sample fell short.
TEST(ZopdicLspLens, AMaximLongerThanItsShareIsLeftOutAndWhyTheEngineGaveUpIsKept) {
  std::string main;  // a maxim of 40,000 bytes
  for (int i = 0; i < 100; ++i) main += "$X";
  // Under this seed the first maxim is made and the fixed tag cannot be prepared for the
  // second.
  Client c("7", 60);
  c.Open("#ZopDic 1.00\n*Main\n" + main + "\n+F\nfine\n$A\n*A\n$A\n*X\n" +
         std::string(400, 'x') + "\n");
  json r = c.Await(c.Sample());
  EXPECT_EQ(json::array(), r["result"]["maxims"]) << r.dump().substr(0, 200);
  EXPECT_EQ("at maxim 2, the library gave up: 展開の回数が規定値を越えました。 作成に失敗しました。",
            r["result"]["message"]);
}

bool IsCreate(const json& m) { return m.value("method", "") == "window/workDoneProgress/create"; }

// What the server sent of the work on a sample's request: its requests for a token, the
// $/progress on the token, and the answer, in order ("begin" with its title and whether
// it can be cancelled).
std::vector<std::string> ProgressOf(const std::vector<json>& sent, int id, const json& token) {
  std::vector<std::string> seen;
  for (const json& m : sent) {
    if (IsCreate(m) && m["params"]["token"] == token) {
      seen.push_back("create");
    } else if (m.value("method", "") == "$/progress" && m["params"]["token"] == token) {
      const json& v = m["params"]["value"];
      std::string kind = v.value("kind", "");
      if (kind == "begin") {
        kind += std::string(" ") + v.value("title", "") +
                (v.value("cancellable", false) ? " cancellable" : "");
      }
      seen.push_back(kind);
    } else if (m.contains("id") && m["id"] == id && !m.contains("method")) {
      seen.push_back(m.contains("result") ? "answer" : "error " + m["error"]["code"].dump());
    }
  }
  return seen;
}

// A sample that runs past its moment is reported to a client that shows progress, on a
// token the server asks for, or on the client's own workDoneToken; the token's cancel
// cancels it as $/cancelRequest does. The sample of SlowerDictionary runs until it is
// stopped at its limit of two seconds, or cancelled.
TEST(ZopdicLspLens, ASampleThatRunsLongIsReportedAndCancelledOnItsToken) {
  enum Create { kNone, kMade, kRefused };
  struct Case {
    const char* label;
    bool capability;  // the client declares window.workDoneProgress
    json token;       // the client's workDoneToken; null: none
    Create create;    // how the client answers the server's request for a token
    bool cancel;      // the client cancels the work once it began
    std::vector<std::string> sent;
  };
  const Case kCases[] = {
      {"a client that shows no progress", false, json(), kNone, false, {"answer"}},
      {"the token is made", true, json(), kMade, false,
       {"create", "begin sampling cancellable", "end", "answer"}},
      {"the client cannot make the token", true, json(), kRefused, false, {"create", "answer"}},
      {"the token's work is cancelled", true, json(), kMade, true,
       {"create", "begin sampling cancellable", "end", "error -32800"}},
      {"the client's own token, without the capability", false, "mine", kNone, false,
       {"begin sampling cancellable", "end", "answer"}},
      {"the client's own token, cancelled", true, 7, kNone, true,
       {"begin sampling cancellable", "end", "error -32800"}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    json caps = json::object();
    if (k.capability) caps["window"] = {{"workDoneProgress", true}};
    Client c("", 2, json(), caps);
    c.Open(SlowerDictionary());
    json params{{"command", "zopdic.sample"}, {"arguments", {kUri}}};
    if (!k.token.is_null()) params["workDoneToken"] = k.token;
    const int id = c.Send("workspace/executeCommand", params);
    json token = k.token;
    json create;
    if (k.create != kNone) {
      create = c.AwaitMessage(IsCreate);
      token = create["params"]["token"];
      json response{{"jsonrpc", "2.0"}, {"id", create["id"]}};
      if (k.create == kMade) {
        response["result"] = nullptr;
      } else {
        response["error"] = {{"code", -32603}, {"message", "no progress here"}};
      }
      c.Feed(response);
    }
    if (k.cancel) {
      c.AwaitMessage([&](const json& m) {
        return m.value("method", "") == "$/progress" && m["params"]["token"] == token;
      });
      c.Notify("window/workDoneProgress/cancel", {{"token", token}});
    }
    c.Await(id);
    std::lock_guard<std::mutex> lock(c.mutex);
    EXPECT_EQ(k.sent, ProgressOf(c.sent, id, token));
    int creates = 0, progress = 0;
    for (const json& m : c.sent) {
      creates += IsCreate(m) ? 1 : 0;
      progress += m.value("method", "") == "$/progress" ? 1 : 0;
      // The client's answer to the server's request is itself not answered.
      if (!create.is_null()) {
        EXPECT_TRUE(m.value("id", json()) != create["id"] || IsCreate(m)) << m.dump();
      }
    }
    EXPECT_EQ(k.create != kNone ? 1 : 0, creates);
    EXPECT_EQ(k.sent.size() - 1 - static_cast<size_t>(creates), static_cast<size_t>(progress));
    EXPECT_EQ(std::vector<std::string>(), c.log);
  }
}

// An analysis that runs past its moment (here at once) is reported too, and a cancel of
// its token is let go: the diagnostics are needed and come all the same.
TEST(ZopdicLspLens, AnAnalysisThatRunsLongIsReportedAndNotCancelled) {
  Client c("", 5, json(), {{"window", {{"workDoneProgress", true}}}}, 0);
  c.Open(zop_test::SlowToCheckDictionary());
  json create = c.AwaitMessage(IsCreate);
  const json token = create["params"]["token"];
  c.Feed({{"jsonrpc", "2.0"}, {"id", create["id"]}, {"result", nullptr}});
  auto progress = [&](const char* kind) {
    return [&token, kind](const json& m) {
      return m.value("method", "") == "$/progress" && m["params"]["token"] == token &&
             m["params"]["value"].value("kind", "") == kind;
    };
  };
  json begin = c.AwaitMessage(progress("begin"));
  EXPECT_EQ("checking", begin["params"]["value"]["title"]);
  EXPECT_EQ(false, begin["params"]["value"]["cancellable"]);
  c.Notify("window/workDoneProgress/cancel", {{"token", token}});
  c.AwaitMessage(progress("end"));
  json diagnostics = c.AwaitMessage([](const json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics";
  });
  EXPECT_FALSE(diagnostics["params"]["diagnostics"].empty());
  std::lock_guard<std::mutex> lock(c.mutex);
  EXPECT_EQ(std::vector<std::string>(), c.log);
}

// A response to a request that the server never made gets no answer, and at most a line
// in the log.
TEST(ZopdicLspLens, AResponseToNoRequestOfTheServersIsOnlyLogged) {
  const json kIds[] = {"zopdic-progress-99", "zopdic-progress-x", 12, "other"};
  Client c("", 5, json(), {{"window", {{"workDoneProgress", true}}}});
  for (const json& id : kIds) {
    SCOPED_TRACE(id.dump());
    c.Feed({{"jsonrpc", "2.0"}, {"id", id}, {"result", nullptr}});
    c.Feed({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32603}, {"message", "x"}}}});
  }
  c.Await(c.Send("shutdown", nullptr));
  std::lock_guard<std::mutex> lock(c.mutex);
  for (const json& m : c.sent) EXPECT_FALSE(m.contains("error")) << m.dump();
  EXPECT_LE(c.log.size(), 8u);
}

// The lens reads the sample's events and shows their words as they are: what the events
// say in other words reaches the author in those words, and a line of the command's text
// for people is no event and tells the lens nothing.
TEST(ZopdicLspLens, ReadsTheSamplesEventsAndNotItsTextForPeople) {
  struct Case {
    const char* label;
    int status;
    std::string out, err;
    std::vector<std::string> maxims;
    std::string message;
  };
  const Case kCases[] = {
      {"the engine ended the process, in other words",
       1,
       "{\"kind\":\"output\",\"maxim\":1,\"text\":\"一\"}\n"
       "{\"kind\":\"ended\",\"maxim\":2,\"message\":\"ここで終わります\"}\n",
       "", {"一"}, "at maxim 2, ここで終わります"},
      {"the engine ended the process, and the library said why",
       1, "{\"kind\":\"ended\",\"maxim\":0,\"message\":\"ここで終わります\"}\n",
       "realloc: Cannot allocate memory\n", {},
       "while loading, the library gave up: realloc: Cannot allocate memory"},
      {"past the pass limit, in other words, with the library's message twice",
       1,
       "{\"kind\":\"message\",\"text\":\"多すぎます\",\"count\":2}\n"
       "{\"kind\":\"output\",\"maxim\":1,\"text\":null}\n"
       "{\"kind\":\"output\",\"maxim\":2,\"text\":\"二\"}\n"
       "{\"kind\":\"past-limit\",\"failed\":1,\"count\":2,\"message\":\"一つ足りません\"}\n",
       "", {"二"}, "一つ足りません (the library said: 多すぎます (2 times))"},
      {"a file that did not load, at its line",
       1, "{\"kind\":\"not-loaded\",\"result\":2,\"line\":1,\"message\":\"読めません\"}\n", "",
       {}, "line 1: 読めません"},
      {"the command's text for people is no event",
       1, "zopdic: sample: x.dic: there is no tag Main\n",
       "", {}, "the sample failed"},
      {"the maxims up to the first that was not kept",
       0,
       "{\"kind\":\"output\",\"maxim\":1,\"text\":\"一\"}\n"
       "{\"kind\":\"output\",\"maxim\":3,\"text\":\"三\"}\n",
       "", {"一"}, ""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    zopdic::ChildEnd end;
    end.status = k.status;
    end.out = k.out;
    end.err = k.err;
    zopdic::SampleAnswer a = zopdic::ReadSample(end, zopdic::ChildLimits());
    EXPECT_EQ(k.status == 0, a.made);
    EXPECT_EQ(k.maxims, a.maxims);
    EXPECT_EQ(k.message, a.message);
  }
}

}  // namespace

namespace {

// The markdown of a hover at line and character of the document, or "null".
std::string HoverText(Client& c, int line, int character, const std::string& uri = kUri) {
  json h = c.Await(c.Send("textDocument/hover", {{"textDocument", {{"uri", uri}}},
                                                 {"position", {{"line", line}, {"character", character}}}}));
  if (!h.contains("result")) return "error " + h.dump();
  if (h["result"].is_null()) return "null";
  return h["result"]["contents"]["value"].get<std::string>();
}

// The hover once the sample of its text has ended: the first over a tag or word line
// starts the sample and says so.
std::string CountedHover(Client& c, int line, int character, const std::string& uri = kUri) {
  std::string text = HoverText(c, line, character, uri);
  while (text.find("hover again") != std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    text = HoverText(c, line, character, uri);
  }
  return text;
}

}  // namespace

// The hover's figures in the language of a client whose locale is Japanese, with no
// English words left in them.
TEST(ZopdicLspLens, HoverTellsItsFiguresInTheClientsLanguage) {
  Client c("", 5, json(), json::object(), 500, "ja");
  c.Open("#ZopDic 1.00\n*Main\n$Who\n+Who\nAlice\n*Sage\nidle\n");
  const char* kSample = "格言 1000 個のサンプル (シード 1) で ";
  std::string shown = HoverText(c, 1, 2);
  EXPECT_NE(std::string::npos,
            shown.find(std::string(kSample) + "word の使用回数を数えています: もう一度ホバーして"
                                              "ください"))
      << shown;
  while (shown.find("もう一度ホバー") != std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    shown = HoverText(c, 1, 2);
  }
  struct Case {
    const char* label;
    int line, character;
    std::string shown;
  };
  const std::string sample = kSample;
  const Case cases[] = {
      {"the tag line of Main", 1, 2, sample + "word 1 個のうち 1 個を使用、計 1000 回"},
      {"a fixed tag's word", 4, 1, "固定タグ `Who` の 5 行目の word\n\n" + sample + "1000 回使用"},
      {"an unreached tag's word", 6, 0,
       "通常タグ `Sage` の 7 行目の word\n\n" + sample + "**一度も使われていません**"},
      {"the tag line of an unreached tag", 5, 2, sample + "**word が 1 つも使われていません**"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    shown = HoverText(c, k.line, k.character);
    EXPECT_NE(std::string::npos, shown.find(k.shown)) << shown;
    for (const char* english : {"sample", "used", " of ", " in "}) {
      EXPECT_EQ(std::string::npos, shown.find(english)) << english;
    }
  }
}

// A hover over a word line tells how often the maxims of a seeded sample used it, over a
// tag line how many of its words they used; the sample runs once for each text.
TEST(ZopdicLspLens, HoverTellsHowOftenASampleUsedAWord) {
  Client c;
  c.Open("#ZopDic 1.00\n*Main\n$Who and $Who $Verb.\\n\n+Who\nAlice\n-Verb\nlaughs\nsings \\\n"
         "loudly\n# a comment\n*Sage\nunused\n");
  const std::string first = HoverText(c, 1, 2);
  EXPECT_NE(std::string::npos,
            first.find("its words are being counted over a sample of 1000 maxims (seed 1): "
                       "hover again"))
      << first;
  struct Case {
    const char* label;
    int line, character;
    const char* shown;  // in the hover, or "null" for none
  };
  const Case cases[] = {
      {"the tag line of Main", 1, 2,
       "1 of its 1 word used in a sample of 1000 maxims (seed 1), 1000 times in all"},
      {"Main's word", 2, 4, "used 1000 times in a sample of 1000 maxims (seed 1)"},
      {"a fixed tag's word, its text given twice a maxim", 4, 1,
       "word on line 5 of the fixed tag `Who`\n\nused 2000 times in a sample of 1000 maxims"},
      {"the tag line of a tag with two words", 5, 1,
       "2 of its 2 words used in a sample of 1000 maxims (seed 1), 1000 times in all"},
      {"the second line of a word continued", 8, 3, "word on line 8 of the repeatable tag `Verb`"},
      {"an unreached tag's word", 11, 0,
       "word on line 12 of the plain tag `Sage`\n\n**never used** in a sample of 1000 maxims "
       "(seed 1)"},
      {"the tag line of an unreached tag", 10, 2,
       "**none of its words used** in a sample of 1000 maxims (seed 1)"},
      {"a comment", 9, 3, "null"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    const std::string shown = CountedHover(c, k.line, k.character);
    if (std::string(k.shown) == "null") {
      EXPECT_EQ("null", shown);
    } else {
      EXPECT_NE(std::string::npos, shown.find(k.shown)) << shown;
    }
  }
  // A reference shows its tag, with no figures.
  EXPECT_EQ(std::string::npos, HoverText(c, 2, 1).find("sample")) << HoverText(c, 2, 1);
  // A new text has a sample of its own.
  c.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 2}}},
            {"contentChanges", {{{"text", "#ZopDic 1.00\n*Main\nonce\n*Sage\nunused\n"}}}}});
  EXPECT_NE(std::string::npos, HoverText(c, 2, 0).find("hover again"));
  EXPECT_NE(std::string::npos, CountedHover(c, 2, 0).find("used 1000 times in a sample"));
  // Without Main there is no sample, and the hover says why.
  c.Open("#ZopDic 1.00\n*Sage\nunused\n", "file:///t/nomain.dic");
  EXPECT_NE(std::string::npos,
            HoverText(c, 2, 0, "file:///t/nomain.dic")
                .find("no sample of its use: there is no tag Main, from which the library makes "
                      "every maxim"))
      << HoverText(c, 2, 0, "file:///t/nomain.dic");
}

// input_test.cpp -- zopdic lsp on input that goes wrong: streams whose framing
// breaks, messages that are not quite JSON or not UTF-8, and changes that cannot be
// applied. Each stream is handed to the server in process, whole and byte by byte, and to
// the real program over a pipe that stays open, as an editor's does.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/server.h"
#include "program.h"
#include "test_util.h"

namespace {

using nlohmann::json;

// The length counts bytes, not characters, as the protocol asks: for "é" in UTF-8 it is 2. The
// tests rely on this when they send raw bytes and characters beyond ASCII.
std::string Framed(const std::string& content) {
  return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
}

// The id 1 is taken by this request, so Answer(1) finds its reply; other requests in a test need
// another id.
const std::string kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})";
const std::string kExit = R"({"jsonrpc":"2.0","method":"exit"})";
const std::string kUri = "file:///t/a.dic";

// The messages of a server's output.
std::vector<json> Messages(std::string out) {
  // The text is taken by value because the loop eats it from the front, one message a round. For
  // "Content-Length: 2\r\n\r\n{}" end is 17, the digits start at 16 (the length of the field name
  // with its colon and space), the content is the 2 bytes from 21, and 23 bytes are erased.
  std::vector<json> messages;
  while (!out.empty()) {
    size_t end = out.find("\r\n\r\n");
    // rfind with position 0 can match only at the start, so this is a prefix test. Output with
    // anything between two messages fails here, and the loop stops, since no place to go on from
    // is known.
    if (out.rfind("Content-Length: ", 0) != 0 || end == std::string::npos) {
      ADD_FAILURE() << "not a message: " << out.substr(0, 80);
      break;
    }
    size_t length = std::stoul(out.substr(16, end - 16));
    // The last argument turns exceptions off: content that is not JSON becomes a discarded value
    // in the list, and the caller's checks fail on it instead of the parser throwing.
    messages.push_back(json::parse(out.substr(end + 4, length), nullptr, false));
    out.erase(0, end + 4 + length);
  }
  return messages;
}

// A server that analyses at once, fed raw bytes.
struct Server {
  // The callbacks given to the server hold this and write to out and log. Both are therefore
  // declared before server, so that they are destroyed after it, and a Server must stay where it
  // was built: a copy or a move would leave the callbacks writing to the old object.
  std::string out;
  std::vector<std::string> log;
  zopdic::LspServerPtr server;

  Server() {
    zopdic::LspOptions options;
    // Without a thread the answers and diagnostics are already in out when Feed returns, which is
    // why the tests read them on the next line without waiting.
    options.threaded = false;
    server = zopdic::MakeLspServer(
        options, [this](const std::string& framed) { out += framed; },
        [this](const std::string& line) { log.push_back(line); });
  }
  void Feed(const std::string& bytes) { zopdic::FeedLsp(*server, bytes); }
  std::vector<json> Sent() const { return Messages(out); }
  bool Exited() const {
    int status = 0;
    return zopdic::LspExited(*server, status);
  }
  // The answer to the request with id, or null.
  json Answer(int id) const {
    // A message with both an id and a method is a request of the server's own, whose id may equal
    // one of ours, so it is passed over. The first match wins.
    for (const json& m : Sent()) {
      if (m.contains("id") && m["id"] == id && !m.contains("method")) return m;
    }
    // Null is more than a marker: a caller may write Answer(1)["result"] on it, because indexing a
    // temporary null by a key yields null again, so a missing answer fails the check rather than
    // ending the run.
    return json();
  }
  json Request(int id, const std::string& method, const json& params) {
    // The id must be new to this server, since Answer returns the first reply that bears it. The
    // params must be valid UTF-8, because dump throws otherwise; broken bytes have to go through
    // Feed.
    Feed(Framed(
        json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump()));
    return Answer(id);
  }
  // The diagnostics last published for uri.
  json Diagnostics(const std::string& uri = kUri) const {
    // The walk is from the newest message back, as each publication for a uri replaces the one
    // before it.
    std::vector<json> sent = Sent();
    for (auto m = sent.rbegin(); m != sent.rend(); ++m) {
      if ((*m).value("method", "") == "textDocument/publishDiagnostics" &&
          (*m)["params"]["uri"] == uri) {
        return (*m)["params"]["diagnostics"];
      }
    }
    // An empty array stands both for a file never published and for one published without
    // problems; a test that must tell them apart has to look at Sent.
    return json::array();
  }
};

TEST(ZopdicLspInput, TheStreamIsFoundAgainAfterBytesThatAreNoHeader) {
  // Odd places hold bytes from 0x81 to 0xE3 and even ones lower-case letters, so neither CR nor LF
  // occurs: a, 0x81, c, 0x83 and so on. The header that follows thus begins in the middle of a
  // line and has to be found there.
  std::string junk;  // 100 bytes without a line end
  for (int i = 0; i < 100; ++i) junk += static_cast<char>(i % 2 ? 0x80 + i : 'a' + i % 26);
  // This request sits only in the message with two lengths. That it must be skipped is checked by
  // id 9 having no answer.
  const std::string shutdown = R"({"jsonrpc":"2.0","id":9,"method":"shutdown"})";
  // A cancellation of an id that no request uses: a valid message that calls for no answer, put
  // first so that the stray line end stands between two messages.
  const std::string cancel = R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":0}})";
  auto lf_only = [](const std::string& content) {
    return "Content-Length: " + std::to_string(content.size()) + "\n\n" + content;
  };
  struct Case {
    const char* label;
    std::string stream;  // followed by nothing: initialize is answered, exit honoured
    // Junk is logged by the run, not by the line: "a\nb\n" counts 1, while single line ends at two
    // separate places count 2. Bare LF line ends and an extra header field are accepted and count
    // 0.
    size_t logged;       // lines in the log
  };
  // In the case of two lengths the second is one too long: taking it would swallow the C of the
  // next Content-Length. The exit that is not JSON lacks only its closing brace; it is logged and
  // still ends the server.
  const Case kCases[] = {
      {"a stray line before a message", "hello\n" + Framed(kInitialize) + Framed(kExit), 1},
      {"an extra line end between messages",
       Framed(cancel) + "\n" + Framed(kInitialize) + "\r\n" + Framed(kExit), 2},
      {"headers with LF line ends", lf_only(kInitialize) + lf_only(kExit), 0},
      {"two differing lengths: that message is skipped",
       "Content-Length: " + std::to_string(shutdown.size()) +
           "\r\nContent-Length: " + std::to_string(shutdown.size() + 1) + "\r\n\r\n" + shutdown +
           Framed(kInitialize) + Framed(kExit),
       1},
      {"100 bytes of junk without a blank line", junk + Framed(kInitialize) + Framed(kExit), 1},
      {"lines of junk, then a header name in lower case",
       "a\nb\ncontent-length: " + std::to_string(kInitialize.size()) + "\r\n\r\n" + kInitialize +
           Framed(kExit),
       1},
      {"an exit that is not JSON",
       Framed(kInitialize) + Framed(R"({"jsonrpc":"2.0","method":"exit")"), 1},
      {"a header field before the length",
       "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n" + Framed(kInitialize) +
           Framed(kExit),
       0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    for (bool bytewise : {false, true}) {
      SCOPED_TRACE(bytewise ? "byte by byte" : "whole");
      Server s;
      if (bytewise) {
        // Each byte is a call of its own, so headers, junk and content are all cut at every
        // possible place. The expectations below are the same for both ways, the number of log
        // lines included.
        for (char c : k.stream) s.Feed(std::string(1, c));
      } else {
        s.Feed(k.stream);
      }
      EXPECT_TRUE(s.Answer(1)["result"].contains("capabilities")) << s.out;
      EXPECT_TRUE(s.Answer(9).is_null());
      EXPECT_TRUE(s.Exited());
      EXPECT_EQ(k.logged, s.log.size()) << ::testing::PrintToString(s.log);
    }
    // The program itself, whose input stays open after exit.
    zop_test::LspProgram program(ZOPDIC_PATH, {"lsp", "--pause", "0"});
    program.Write(k.stream);
    // The status is 1 because none of these streams gets a shutdown accepted before the exit.
    EXPECT_EQ(1, program.Finish(false));  // exit without shutdown
    std::vector<json> sent = Messages(program.output());
    // An assertion rather than an expectation, since sent[0] must not be read from an empty
    // vector. It also ends the test, leaving the later cases unrun.
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(sent[0]["result"].contains("capabilities")) << program.output();
  }
}

// The didOpen of kUri with text, which is JSON string content as it is sent.
std::string OpenWith(const std::string& text) {
  // The text is spliced in without escaping, so half surrogates and bytes that are no UTF-8 reach
  // the server as written; building the message with dump would throw on such bytes. A quote in
  // the text must come already escaped.
  return Framed(
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
      kUri + R"(","languageId":"zopdic","version":1,"text":")" + text + R"("}}})");
}

// A didChange of kUri replacing [line:from, line:to) by text, sent as it is.
std::string ChangeWith(int version, int line, int from, int to, const std::string& text) {
  // Lines and characters count from 0, characters in UTF-16 code units. With from equal to to the
  // change is an insertion: ChangeWith(2, 2, 0, 0, "x") puts x at the start of the third line.
  std::string range =
      "{\"start\":{\"line\":" + std::to_string(line) + ",\"character\":" + std::to_string(from) +
      "},\"end\":{\"line\":" + std::to_string(line) + ",\"character\":" + std::to_string(to) + "}}";
  return Framed(
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
      kUri + R"(","version":)" + std::to_string(version) + R"(},"contentChanges":[{"range":)" +
      range + R"(,"text":")" + text + R"("}]}})");
}

json Range(int line, int c1, int c2) {
  return {{"start", {{"line", line}, {"character", c1}}},
          {"end", {{"line", line}, {"character", c2}}}};
}

// An opening made by OpenWith, its text lengthened by a comment past what the server
// reads apart from the JSON library (16 KiB), with every escape of JSON in it.
std::string Lengthened(const std::string& framed) {
  // The old header is dropped because its length no longer holds once the text grows; Framed
  // counts it anew at the end.
  std::string content = framed.substr(framed.find("\r\n\r\n") + 4);
  // The leading \n puts the comment on a line of its own after the text, so no line or column of
  // the original text moves.
  std::string pad = R"(\n# \t\"\\\/\u00e9\ud83d\ude00 )";
  while (pad.size() < (20 << 10)) pad += "long comment ";
  // The last 4 bytes are the closing quote of the text and three braces, as OpenWith ends its
  // message. Only such a message may be passed in: a didChange ends differently and the padding
  // would land outside its text.
  content.insert(content.size() - 4, pad);
  return Framed(content);
}

TEST(ZopdicLspInput, HalfSurrogatesAndBytesThatAreNoUtf8AreKeptInStep) {
  const std::string head = R"(#ZopDic 1.00\n*Main\n)";
  // The complaint about a U+FFFD really present in the text. It must stay distinct from the
  // complaints about broken bytes and half surrogates, which name the byte or the half.
  const std::string no_form = "U+FFFD (\xEF\xBF\xBD) has no Shift_JIS form";
  const std::string high = "half a character stands here in what the editor sent: a high surrogate";
  const std::string low = "half a character stands here in what the editor sent: a low surrogate";
  struct Problem {
    std::string message;
    int c1, c2;  // on line 2, in UTF-16 code units
  };
  struct Case {
    const char* label;
    std::vector<std::string> messages;  // after initialize
    std::vector<Problem> problems;      // the diagnostics on line 2, by their places
  };
  // A half surrogate and a broken byte each take one code unit, a pair two. In the last case
  // "a\x80\x81z" becomes "$Gone \x80\x81z", with 0x81 at 7; that is replaced by U+FFFD, and 0xFE
  // put in front moves all by one. So $Gone is at 1 to 6, 0x80 at 7 and U+FFFD at 8. A copy
  // counted in bytes would drift from the editor's at the first change.
  const Case kCases[] = {
      {"a lone high surrogate",
       {OpenWith(head + R"(\ud800$Gone)")},
       {{high, 0, 1}, {"reference to $Gone", 1, 6}}},
      {"a lone low surrogate",
       {OpenWith(head + R"(a\udc00\u0041 $Gone)")},
       {{low, 1, 2}, {"reference to $Gone", 4, 9}}},
      {"a high one before another pair",
       {OpenWith(head + R"(\ud800\ud83d\ude00$Gone)")},
       {{high, 0, 1}, {"U+1F600", 1, 3}, {"reference to $Gone", 3, 8}}},
      {"an escaped backslash before u",
       {OpenWith(head + R"(\\ud800 $Gone)")},
       {{"reference to $Gone", 7, 12}}},
      {"a change that brings a lone surrogate, then one after it",  // the editor: \uD800$Qhing
       {OpenWith(head + R"($Thing\n*Thing\nx)"), ChangeWith(2, 2, 0, 0, R"(\ud800)"),
        ChangeWith(3, 2, 2, 3, "Q")},
       {{high, 0, 1}, {"reference to $Qhing", 1, 7}}},
      {"bytes that are no UTF-8",
       {OpenWith(head + "\x82\xA0$Gone \xE3\x81")},
       {{"the byte 0x82 cannot begin a UTF-8 character", 0, 1},
        {"the byte 0xA0 cannot begin a UTF-8 character", 1, 2},
        {"reference to $Gone", 2, 7},
        {"the byte 0xE3 begins a UTF-8 character that is cut short", 8, 9},
        {"the byte 0x81 cannot begin a UTF-8 character", 9, 10}}},
      {"a typed U+FFFD beside a byte",
       {OpenWith(head + "\xEF\xBF\xBD\xFF")},
       {{no_form, 0, 1}, {"the byte 0xFF cannot begin a UTF-8 character", 1, 2}}},
      {"changes before, over and with such bytes",
       {OpenWith(head + "a\x80\x81z"), ChangeWith(2, 2, 0, 1, "$Gone "),
        ChangeWith(3, 2, 7, 8, R"(\ufffd)"), ChangeWith(4, 2, 0, 0, "\xFE")},
       {{"the byte 0xFE cannot begin a UTF-8 character", 0, 1},
        {"reference to $Gone", 1, 6},
        {"the byte 0x80 cannot begin a UTF-8 character", 7, 8},
        {no_form, 8, 9}}},
  };
  for (const Case& k : kCases) for (bool long_text : {false, true}) {
    SCOPED_TRACE(k.label);
    SCOPED_TRACE(long_text ? "opened with a long text" : "opened with a short text");
    Server s;
    s.Feed(Framed(kInitialize));
    // Comparing addresses picks out the opening, the one message Lengthened can handle. The
    // changes are sent as they are, and so also get applied to a text that was opened long.
    for (const std::string& m : k.messages) s.Feed(long_text && &m == &k.messages[0] ? Lengthened(m) : m);
    EXPECT_TRUE(s.log.empty()) << ::testing::PrintToString(s.log);
    std::vector<json> found;  // in the order of their places
    for (const json& d : s.Diagnostics()) {
      // Other lines may have problems of their own, which these cases do not list.
      if (d["range"]["start"]["line"] == 2) found.push_back(d);
    }
    // The order in which the server publishes is not part of the test, so the problems are sorted
    // by column before they are paired with the expected ones.
    std::stable_sort(found.begin(), found.end(), [](const json& a, const json& b) {
      return a["range"]["start"]["character"] < b["range"]["start"]["character"];
    });
    ASSERT_EQ(k.problems.size(), found.size()) << s.Diagnostics().dump();
    for (size_t i = 0; i < found.size(); ++i) {
      // Only the beginning of the message is compared, so the cases can leave out how it goes on.
      EXPECT_EQ(0u, found[i]["message"].get<std::string>().rfind(k.problems[i].message, 0))
          << found[i]["message"];
      EXPECT_EQ(Range(2, k.problems[i].c1, k.problems[i].c2), found[i]["range"]);
    }
  }
}

TEST(ZopdicLspInput, AChangeThatCannotBeAppliedAsksForTheFileToBeReopened) {
  const std::string open = OpenWith(R"(#ZopDic 1.00\n*Main\n$Gone\n)");
  // \q is no escape of JSON, so the message cannot be parsed as a whole, though its method and uri
  // are still legible.
  const std::string broken_change =
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
      kUri + R"(","version":2},"contentChanges":[{"text":"x\q"}]}})";
  // Valid JSON, unlike the one above, but the range has a start and no end, so there is no telling
  // what the text replaces.
  const std::string no_end =
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
      kUri +
      R"(","version":2},"contentChanges":[{"range":{"start":{"line":0,"character":0}},"text":"x"}]}})";
  struct Case {
    const char* label;
    std::string stream;  // after initialize
  };
  const Case kCases[] = {
      {"a change that is not JSON", open + Framed(broken_change)},
      {"a change without the end of its range", open + Framed(no_end)},
      {"a change to a file that never opened", ChangeWith(2, 2, 0, 0, "x")},
      {"an opening that is not JSON",
       Framed(
           R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
           kUri + R"(","text":"\x"}}})")},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    Server s;
    s.Feed(Framed(kInitialize) + k.stream);
    json d = s.Diagnostics();
    // Exactly one: the notice takes the place of the problem about $Gone that the opening had
    // published, rather than joining it.
    ASSERT_EQ(1u, d.size()) << d.dump();
    EXPECT_EQ(0u, d[0]["message"].get<std::string>().rfind(
                      "the server's copy of this file is out of step with the editor's"));
    EXPECT_NE(std::string::npos, d[0]["message"].get<std::string>().find("reopen the file"));
    // Severity 1 is an error in the protocol.
    EXPECT_EQ(1, d[0]["severity"]);
    // Nothing is answered from a text the author does not have, and later changes wait.
    json hover = s.Request(
        5, "textDocument/hover",
        {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 2}, {"character", 2}}}});
    // The protocol's code for a request that was valid but failed, so the client is not told that
    // its params were wrong.
    EXPECT_EQ(-32803, hover["error"]["code"]);
    // This change is sound in itself, but applied to a copy that is already wrong it would give a
    // text nobody has. The last diagnostics therefore stay as they were.
    s.Feed(ChangeWith(3, 0, 0, 0, "x"));
    EXPECT_EQ(d, s.Diagnostics());
    // Opened again, it is checked again.
    s.Feed(open);
    // The opening carries version 1 again, lower than the change before it, and is accepted all
    // the same: an opening starts the file afresh.
    EXPECT_EQ("reference to $Gone, which no tag line declares", s.Diagnostics()[0]["message"]);
  }
  // A change of the whole text brings it in step too.
  Server s;
  s.Feed(Framed(kInitialize) + open + Framed(no_end));
  // A change without a range replaces the whole text, so it does not depend on what the server
  // held before. The new name $Lost shows that this text, not the old one, was checked.
  s.Feed(Framed(
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
      kUri + R"(","version":3},"contentChanges":[{"text":"#ZopDic 1.00\n*Main\n$Lost\n"}]}})"));
  EXPECT_EQ("reference to $Lost, which no tag line declares", s.Diagnostics()[0]["message"]);
}

TEST(ZopdicLspInput, ErrorsAreToldInTheServersOwnWords) {
  Server s;
  s.Feed(Framed(kInitialize) + OpenWith(R"(#ZopDic 1.00\n*Main\nx\n)"));
  struct Case {
    const char* label;
    json params;
    std::string message;
  };
  const Case kCases[] = {
      {"a member missing",
       {{"textDocument", {{"uri", kUri}}}},
       "invalid params: the params lack the member \"position\""},
      {"a member of the wrong type",
       {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", "2"}, {"character", 0}}}},
       "invalid params: a member of the params has the wrong type"},
  };
  // Both cases share one server, so each request takes a new id; with the same id the second would
  // be given the first one's answer.
  int id = 10;
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    json e = s.Request(id++, "textDocument/hover", k.params)["error"];
    // The code JSON-RPC gives to invalid params.
    EXPECT_EQ(-32602, e["code"]);
    EXPECT_EQ(k.message, e["message"]);
  }
}

}  // namespace

// A message that nlohmann/json cannot read or hold, or whose numbers do not fit where they
// stand, is refused alone: answered when its id can be read, else a line in the log; the
// request after it is answered and the exit honoured.
TEST(ZopdicLspInput, AMessageTheJsonLibraryCannotHoldIsRefusedAlone) {
  // It stops right after the name position; each case adds the value and the braces that close
  // params and message.
  const std::string hover_at =
      R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":)"
      R"({"uri":")" + kUri + R"("},"position":)";
  // The brackets balance, so this is well-formed JSON and only its depth can be the ground for
  // refusing it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // It stops after the uri, inside textDocument, so that a case can choose the version as well as
  // the changes.
  const std::string change_with =  // followed by the rest of the textDocument and the changes
      R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" +
      kUri + R"(")";
  const std::string shutdown = R"({"jsonrpc":"2.0","id":9,"method":"shutdown"})";
  struct Case {
    const char* label;
    std::string message;  // after initialize and the opening of kUri
    int answer;           // the error answered to the id; 1: a result; 0: no answer
    // For a notification nothing can be answered, so a refused opening or change shows itself by
    // the notice in the file's diagnostics instead.
    bool out_of_step;     // kUri ends out of step with the editor
    int id = 2;
  };
  const Case kCases[] = {
      {"a number beyond a double's range (the fuzzer's find)",
       R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"x":1E400}})", -32600,
       false},
      {"a negative one beyond it, in a notification",
       R"({"jsonrpc":"2.0","method":"textDocument/didSave","params":{"x":[-2e999]}})", 0, false},
      {"an id beyond a double's range", R"({"jsonrpc":"2.0","id":1E400,"method":"shutdown"})", 0,
       false},
      {"arrays nested 100000 deep in the params",
       R"({"jsonrpc":"2.0","id":2,"method":"workspace/executeCommand","params":{"command":)"
       R"("zopdic.sample","arguments":)" + deep + "}}",
       -32600, false},
      {"arrays nested 100000 deep as the id",
       R"({"jsonrpc":"2.0","method":"shutdown","id":)" + deep + "}", 0, false},
      {"a cancellation of an id nested 100000 deep",
       R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":)" + deep + "}}", 0, false},
      {"a line of 1E300", hover_at + R"({"line":1E300,"character":0}}})", -32602, false},
      {"a line of 2^64", hover_at + R"({"line":18446744073709551615,"character":0}}})", -32602,
       false},
      {"a character below 0", hover_at + R"({"line":2,"character":-1}}})", -32602, false},
      {"a fractional line", hover_at + R"({"line":1.5,"character":0}}})", -32602, false},
      {"a line of 4294967296, past the end", hover_at + R"({"line":4294967296,"character":0}}})",
       1, false},
      {"a position that is an array", hover_at + R"([2,0]}})", -32602, false},
      {"params that are a number",
       R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":5})", -32602, false},
      {"includeDeclaration that is no boolean",
       R"({"jsonrpc":"2.0","id":2,"method":"textDocument/references","params":{"textDocument":)"
       R"({"uri":")" + kUri + R"("},"position":{"line":1,"character":2},"context":)"
       R"({"includeDeclaration":1}}})",
       -32602, false},
      {"a fractional id",
       R"({"jsonrpc":"2.0","id":2.5,"method":"textDocument/hover","params":{}})", 0, false},
      {"a negative id, which JSON-RPC allows, is answered",
       R"({"jsonrpc":"2.0","id":-2,"method":"textDocument/hover","params":{"textDocument":)"
       R"({"uri":")" + kUri + R"("},"position":{"line":2,"character":0}}})",
       1, false, -2},
      {"a version of 1E300 in an opening",
       R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" +
           kUri + R"(","version":1E300,"text":"x"}}})",
       0, true},
      {"a version of 2^63 in a change",
       change_with + R"(,"version":9223372036854775808},"contentChanges":[{"text":"x"}]}})", 0,
       true},
      {"a version that is a string in a change",
       change_with + R"(,"version":"2"},"contentChanges":[{"text":"x"}]}})", 0, true},
      {"a change at a line of 1E300",
       change_with + R"(,"version":2},"contentChanges":[{"range":{"start":{"line":1E300,)"
                     R"("character":0},"end":{"line":0,"character":0}},"text":"x"}]}})",
       0, true},
      {"changes that are a string", change_with + R"(,"version":2},"contentChanges":"x"}})", 0,
       true},
      {"a change whose text is a number",
       change_with + R"(,"version":2},"contentChanges":[{"text":1E300}]}})", 0, true},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    // The text has one problem, $Gone, so a file still in step has one diagnostic, and one out of
    // step has the notice alone. The shutdown and exit after the message show that the server went
    // on.
    const std::string stream = Framed(kInitialize) + OpenWith(R"(#ZopDic 1.00\n*Main\n$Gone\n)") +
                               Framed(k.message) + Framed(shutdown) + Framed(kExit);
    Server s;
    s.Feed(stream);
    json answer = s.Answer(k.id);
    if (k.answer == 0) {
      EXPECT_TRUE(answer.is_null()) << answer.dump();
    } else if (k.answer == 1) {
      EXPECT_TRUE(answer.contains("result")) << answer.dump();
    } else {
      EXPECT_EQ(k.answer, answer["error"]["code"]) << answer.dump();
    }
    // Left out are the messages that were accepted and those whose refusal shows in the
    // diagnostics, which is checked below. Any other must leave an answer or a log line.
    if (k.answer != 1 && !(k.answer == 0 && k.out_of_step)) {
      EXPECT_FALSE(s.log.empty() && answer.is_null());  // refused where it can be seen
    }
    json d = s.Diagnostics();
    ASSERT_EQ(1u, d.size()) << d.dump();
    EXPECT_EQ(k.out_of_step,
              d[0]["message"].get<std::string>().rfind("the server's copy of this file", 0) == 0)
        << d.dump();
    EXPECT_TRUE(s.Answer(9).contains("result")) << s.out.substr(0, 400);
    EXPECT_TRUE(s.Exited());
    // The program itself.
    zop_test::LspProgram program(ZOPDIC_PATH, {"lsp", "--pause", "0"});
    program.Write(stream);
    // Status 0 also proves that the shutdown was taken in, as an exit without it gives 1.
    EXPECT_EQ(0, program.Finish(false));  // exit after shutdown
    std::vector<json> sent = Messages(program.output());
    // The answer is searched for by its id, since replies and diagnostics for the earlier messages
    // come out as well.
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const json& m) {
      return m.value("id", json()) == 9 && m.contains("result");
    })) << program.output().substr(0, 400);
  }
}

// A long text, which the server decodes itself, reads as the JSON library reads a short one:
// a tag's words shown in its hover and the problems of its lines are the same.
TEST(ZopdicLspInput, ALongTextReadsAsTheJsonLibraryReadsAShortOne) {
  // All but the fourth are raw strings, so the server gets the escapes themselves and must decode
  // them. The fourth is an ordinary literal whose \x bytes are sent as they are, one of them no
  // UTF-8.
  const char* const kWords[] = {
      R"(tab\tquote\"back\\slash\/)",
      R"(\u00e9\u3042\uffe5 and a pair \ud83d\ude00)",
      R"(\b\f control, \r alone)",
      "raw UTF-8 \xE3\x81\x82 and a byte \x80 that is none",
      R"(a lone \udbff half)",
  };
  // It is added at the end and opens with a line end, so it moves no earlier line, and it grows
  // past 20 KiB, enough for the server's own decoding.
  std::string filler = R"(\n*Filler\n)";
  while (filler.size() < (20 << 10)) filler += R"(a word of the filler\n)";
  for (const char* word : kWords) {
    SCOPED_TRACE(word);
    const std::string text = R"(#ZopDic 1.00\n*Main\n)" + std::string(word) + R"(\n$Gone)";
    Server short_one, long_one;
    short_one.Feed(Framed(kInitialize));
    long_one.Feed(Framed(kInitialize));
    short_one.Feed(OpenWith(text));
    long_one.Feed(OpenWith(text + filler));
    json at_main{{"textDocument", {{"uri", kUri}}}, {"position", {{"line", 1}, {"character", 2}}}};
    EXPECT_EQ(short_one.Request(2, "textDocument/hover", at_main)["result"]["contents"],
              long_one.Request(2, "textDocument/hover", at_main)["result"]["contents"]);
    json expected = json::array();
    for (const json& d : short_one.Diagnostics()) {
      // The same filter is used on both sides, so what remains, ranges and messages included, can
      // be compared as a whole and in order.
      if (d.value("code", "") != "unreached-tag") expected.push_back(d);
    }
    json found = json::array();  // the filler's tag is the one more that Main never reaches
    for (const json& d : long_one.Diagnostics()) {
      if (d.value("code", "") != "unreached-tag") found.push_back(d);
    }
    EXPECT_EQ(expected, found);
    // Neither way of reading may log something the other does not.
    EXPECT_EQ(short_one.log, long_one.log);
  }
}

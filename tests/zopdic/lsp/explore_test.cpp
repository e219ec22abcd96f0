// explore_test.cpp -- zopdic lsp's ways of exploring a dictionary, at the level of its
// messages: semantic tokens by the kind of tag a name reaches, the call hierarchy of tags,
// and inlay hints.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client.h"

namespace {

using nlohmann::json;
using zop_test::LspClient;
using zop_test::LspRange;

// The same as the uri that LspClient's Open and At take by default, so a text opened without
// naming one is the document that Whole and HintsOf ask about.
const char kUri[] = "file:///t/a.dic";

// Without utf8 the capability is left out altogether, and the server counts columns in UTF-16, as
// the rows with utf8 false expect.
json Caps(bool utf8) {
  json caps = json::object();
  // Braces around one string make a JSON array here: the list of encodings that the client offers.
  if (utf8) caps["general"]["positionEncodings"] = {"utf-8"};
  return caps;
}

// The tokens of an answer, each as "line:start+length type.modifier...", with the names of
// the legend that the server declared.
std::vector<std::string> Tokens(const LspClient& c, const json& answer) {
  // The legend comes from the answer to initialize, so c must be a client that was initialized by
  // its constructor.
  const json& legend = c.initialized["result"]["capabilities"]["semanticTokensProvider"]["legend"];
  std::vector<std::string> out;
  const json& data = answer["result"]["data"];
  uint32_t line = 0, start = 0;
  // Five numbers make a token: line delta, start delta, length, type and modifier bits. An
  // incomplete group at the end is not read here; the check after the loop reports it.
  for (size_t i = 0; i + 5 <= data.size(); i += 5) {
    uint32_t dl = data[i], ds = data[i + 1];
    // A start counts from the previous token only on the same line, and from column 0 on a new
    // one. After a token at 2:9, the deltas 1 and 1 mean 3:1, not 3:10.
    start = dl == 0 ? start + ds : ds;
    line += dl;
    std::string token = std::to_string(line) + ":" + std::to_string(start) + "+" +
                        std::to_string(data[i + 2].get<uint32_t>()) + " " +
                        legend["tokenTypes"][data[i + 3].get<size_t>()].get<std::string>();
    uint32_t bits = data[i + 4];
    // Bit b stands for the legend's modifier b, so the names are appended in the legend's order,
    // whatever the kind of token: "declaration" comes before "readonly" in each expected string
    // for that reason.
    for (size_t b = 0; b < legend["tokenModifiers"].size(); ++b) {
      if (bits & (1u << b)) token += "." + legend["tokenModifiers"][b].get<std::string>();
    }
    out.push_back(token);
  }
  EXPECT_EQ(0u, data.size() % 5);
  return out;
}

// The parameters of a request about the whole document. Each inner pair of braces is a key with
// its value, which is why an object of one member needs two.
json Whole() { return {{"textDocument", {{"uri", kUri}}}}; }

TEST(ZopdicLspTokens, NamesAreColouredByTheKindOfTheTagTheyReach) {
  struct Case {
    const char* label;
    bool utf8;
    std::string text;
    std::vector<std::string> tokens;
  };
  // In the row with two tags T, the reference gets the class of -T, the later one, and +T keeps
  // its own kind. In the column rows, the characters before the first $ take 1 + 2 + 1 = 4 units
  // in UTF-16 and 3 + 4 + 1 = 8 bytes in UTF-8.
  const Case kCases[] = {
      {"each kind, declared and referred to, and a name no tag line declares", false,
       "#ZopDic 1.00\n*Main\n$P $F $R $None\n*P\np\n+F\nf\n-R\nr\n",
       {"1:1+4 function.declaration", "2:0+2 function", "2:3+2 variable.readonly", "2:6+2 class",
        "2:9+5 comment", "3:1+1 function.declaration", "5:1+1 variable.declaration.readonly",
        "7:1+1 class.declaration"}},
      {"a hidden tag's name is its own kind; lookups find the later one", false,
       "#ZopDic 1.00\n*Main\n$T\n+T\nx\n-T\ny\n",
       {"1:1+4 function.declaration", "2:0+2 class", "3:1+1 variable.declaration.readonly",
        "5:1+1 class.declaration"}},
      {"a fixed tag's reference whose name runs together with the text after it", false,
       "#ZopDic 1.00\n*Main\n$Hero\n+Hero\n$Name\\@kun!\n+Name\nTaro\n*Namekun\nJiro\n",
       {"1:1+4 function.declaration", "2:0+5 variable.readonly",
        "3:1+4 variable.declaration.readonly", "4:0+5 variable.modification.readonly",
        "5:1+4 variable.declaration.readonly", "7:1+7 function.declaration"}},
      {"columns in UTF-16", false, "#ZopDic 1.00\n*Main\n表😀 $P $P\n*P\np\n",
       {"1:1+4 function.declaration", "2:4+2 function", "2:7+2 function",
        "3:1+1 function.declaration"}},
      {"columns in UTF-8", true, "#ZopDic 1.00\n*Main\n表😀 $P $P\n*P\np\n",
       {"1:1+4 function.declaration", "2:8+2 function", "2:11+2 function",
        "3:1+1 function.declaration"}},
      {"no names", false, "#ZopDic 1.00\n", {}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    // A client for each row, because the encoding is settled once, by the capabilities sent with
    // initialize.
    LspClient c(Caps(k.utf8));
    c.Open(k.text);
    EXPECT_EQ(k.tokens, Tokens(c, c.Request("textDocument/semanticTokens/full", Whole())));
  }
}

TEST(ZopdicLspTokens, ARangeGetsTheNamesThatMeetIt) {
  LspClient c;
  c.Open("#ZopDic 1.00\n*Main\n$P $None\n*P\np $P\n");
  json params = Whole();
  params["range"] = LspRange(2, 0, 3, 0);
  EXPECT_EQ(std::vector<std::string>({"2:0+2 function", "2:3+5 comment"}),
            Tokens(c, c.Request("textDocument/semanticTokens/range", params)));
  // A document that was never opened is answered with the error for invalid parameters, not with
  // an empty list of tokens.
  json closed = c.Request("textDocument/semanticTokens/full",
                          {{"textDocument", {{"uri", "file:///t/none.dic"}}}});
  EXPECT_EQ(-32602, closed["error"]["code"]);
}

// A dictionary where Sage is reached from Main only through a name run together, and from
// Old, which nothing reaches.
const char kWalk[] =
    "#ZopDic 1.00\n*Main\n$Hello $Hero\n*Hello\nhi\n+Hero\n$Name\\@kun!\n+Name\nTaro\n"
    "*Namekun\nJiro $Sage\n*Old\n$Sage\n*Sage\nwise\n";

// A range as "line:start-line:end".
std::string Span(const json& r) {
  auto at = [](const json& p) {
    return std::to_string(p["line"].get<int>()) + ":" + std::to_string(p["character"].get<int>());
  };
  return at(r["start"]) + "-" + at(r["end"]);
}

// The calls of an answer, each as "Name at RANGE RANGE...".
std::vector<std::string> Calls(const json& answer, const char* other) {
  // The argument other is "from" for incoming calls and "to" for outgoing ones. In both,
  // fromRanges are places in the text of the tag that holds the reference.
  std::vector<std::string> out;
  for (const json& call : answer["result"]) {
    std::string text = call[other]["name"].get<std::string>() + " at";
    for (const json& r : call["fromRanges"]) text += " " + Span(r);
    out.push_back(text);
  }
  return out;
}

// The incoming calls lead from Sage to Namekun, Hero and Main, where the walk ends, and on another
// branch to Old, whose list is empty too.
TEST(ZopdicLspCalls, AnUnusedTagIsWalkedUpToMainOrToATagThatNothingReaches) {
  LspClient c;
  c.Open(kWalk);
  // Each step: the place of a tag line's name or a reference, the tag there, and its calls.
  struct Case {
    int line, character;
    const char* tag;
    std::vector<std::string> incoming, outgoing;
  };
  // Hero's one reference, at 6:0-6:5, makes two calls with the same range: to Name, which it
  // names, and to Namekun, which the name run together with "kun" reaches. Asking at a reference
  // gives the item of the tag it reaches, so the first two rows expect the same.
  const Case kCases[] = {
      {13, 2, "Sage", {"Namekun at 10:5-10:10", "Old at 12:0-12:5"}, {}},
      {10, 6, "Sage", {"Namekun at 10:5-10:10", "Old at 12:0-12:5"}, {}},  // its reference
      {9, 3, "Namekun", {"Hero at 6:0-6:5"}, {"Sage at 10:5-10:10"}},     // run together
      {5, 1, "Hero", {"Main at 2:7-2:12"}, {"Name at 6:0-6:5", "Namekun at 6:0-6:5"}},
      {1, 1, "Main", {}, {"Hello at 2:0-2:6", "Hero at 2:7-2:12"}},
      {11, 1, "Old", {}, {"Sage at 12:0-12:5"}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.tag);
    json items = c.At("textDocument/prepareCallHierarchy", k.line, k.character)["result"];
    // Fatal, since the next line takes the first item.
    ASSERT_EQ(1u, items.size());
    const json& item = items[0];
    EXPECT_EQ(k.tag, item["name"]);
    EXPECT_EQ(kUri, item["uri"]);
    // The item goes back just as the server sent it, as an editor does; the request holds nothing
    // else to tell the tag by.
    EXPECT_EQ(k.incoming, Calls(c.Request("callHierarchy/incomingCalls", {{"item", item}}), "from"));
    EXPECT_EQ(k.outgoing, Calls(c.Request("callHierarchy/outgoingCalls", {{"item", item}}), "to"));
  }
  json sage = c.At("textDocument/prepareCallHierarchy", 13, 2)["result"][0];
  EXPECT_EQ(12, sage["kind"]);  // Function, as the outline has a plain tag
  EXPECT_EQ("plain, 1 word", sage["detail"]);
  // The name alone, without the mark at column 0.
  EXPECT_EQ(LspRange(13, 1, 13, 5), sage["selectionRange"]);
  // Hero is a fixed tag, and 14 is the protocol's symbol kind Constant.
  EXPECT_EQ(14, c.At("textDocument/prepareCallHierarchy", 5, 1)["result"][0]["kind"]);
}

TEST(ZopdicLspCalls, PlacesWithoutATagHaveNoItem) {
  LspClient c;
  c.Open("#ZopDic 1.00\n*Main\n$None word\n");
  EXPECT_TRUE(c.At("textDocument/prepareCallHierarchy", 2, 2)["result"].is_null());  // undeclared
  EXPECT_TRUE(c.At("textDocument/prepareCallHierarchy", 2, 7)["result"].is_null());  // a word
  // An item whose tag is gone from the text since: no calls.
  json item = c.At("textDocument/prepareCallHierarchy", 1, 1)["result"][0];
  // Opening the same uri again replaces its text, so the item now names a tag, Main, that the
  // document lacks.
  c.Open("#ZopDic 1.00\nword\n");
  EXPECT_TRUE(c.Request("callHierarchy/incomingCalls", {{"item", item}})["result"].empty());
  // A document that is not open is an error, unlike a tag that is gone from an open one.
  item["uri"] = "file:///t/none.dic";
  EXPECT_EQ(-32602, c.Request("callHierarchy/outgoingCalls", {{"item", item}})["error"]["code"]);
}

// The hints of an answer, each as "line:character label", with "(kind)" for a tag's kind.
std::vector<std::string> Hints(const json& answer) {
  std::vector<std::string> out;
  for (const json& h : answer["result"]) {
    // Kind 1 is the protocol's inlay hint kind Type. A hint without a kind reads as 0 and gets no
    // suffix, as the word counts do.
    out.push_back(std::to_string(h["position"]["line"].get<int>()) + ":" +
                  std::to_string(h["position"]["character"].get<int>()) + " " +
                  h["label"].get<std::string>() + (h.value("kind", 0) == 1 ? " (kind)" : ""));
  }
  return out;
}

// An inlay hint request for lines [first, last).
json HintsOf(int first, int last) {
  return {{"textDocument", {{"uri", kUri}}}, {"range", LspRange(first, 0, last, 0)}};
}

// Only $F gets a hint among the references: $P reaches a plain tag and $None no tag. P has no
// words and still gets its count of 0.
TEST(ZopdicLspHints, WordsAtTagLinesAndAFixedTagsKindAtItsReferences) {
  const std::string text = "#ZopDic 1.00\n*Main\n表 $F and $P $None\n+F\nf\ng\n*P\n";
  struct Case {
    const char* label;
    bool utf8;
    int first, last;
    std::vector<std::string> hints;
  };
  const Case kCases[] = {
      {"the whole text", false, 0, 9,
       {"1:5 1 word", "2:4 fixed (kind)", "3:2 2 words", "6:2 0 words"}},
      {"the whole text in UTF-8", true, 0, 9,
       {"1:5 1 word", "2:6 fixed (kind)", "3:2 2 words", "6:2 0 words"}},
      {"one line", false, 2, 3, {"2:4 fixed (kind)"}},
      {"lines without names", false, 4, 6, {}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    LspClient c(Caps(k.utf8));
    EXPECT_EQ(true, c.initialized["result"]["capabilities"]["inlayHintProvider"]);
    c.Open(text);
    EXPECT_EQ(k.hints, Hints(c.Request("textDocument/inlayHint", HintsOf(k.first, k.last))));
  }
}

// Only inlayHints set to false turns the hints off. Unknown options, and options that are a string
// instead of an object, leave them on and do not make initialize fail.
TEST(ZopdicLspHints, TheInitializationOptionsTurnThemOff) {
  struct Case {
    const char* label;
    json options;
    bool on;
  };
  const Case kCases[] = {
      {"off", {{"inlayHints", false}}, false},
      {"on", {{"inlayHints", true}}, true},
      {"other options", {{"other", 1}}, true},
      {"options that are no object", "inlayHints", true},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    // The constructor's own initialize carries no options, so it is skipped, and the test sends
    // both initialize and initialized itself.
    LspClient c(json::object(), false);
    json init = c.Request("initialize", {{"processId", nullptr},
                                         {"capabilities", json::object()},
                                         {"initializationOptions", k.options}});
    // When off, the capability is absent, not present with the value false.
    EXPECT_EQ(k.on, init["result"]["capabilities"].contains("inlayHintProvider"));
    c.Notify("initialized", json::object());
    c.Open("#ZopDic 1.00\n*Main\nx\n");
    // Main's tag line gives the one hint. A client that asks although the hints are off gets a
    // result without any.
    EXPECT_EQ(k.on ? 1u : 0u, c.Request("textDocument/inlayHint", HintsOf(0, 3))["result"].size());
  }
}

}  // namespace

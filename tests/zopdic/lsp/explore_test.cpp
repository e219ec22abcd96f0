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

const char kUri[] = "file:///t/a.dic";

json Caps(bool utf8) {
  json caps = json::object();
  if (utf8) caps["general"]["positionEncodings"] = {"utf-8"};
  return caps;
}

// The tokens of an answer, each as "line:start+length type.modifier...", with the names of
// the legend that the server declared.
std::vector<std::string> Tokens(const LspClient& c, const json& answer) {
  const json& legend = c.initialized["result"]["capabilities"]["semanticTokensProvider"]["legend"];
  std::vector<std::string> out;
  const json& data = answer["result"]["data"];
  uint32_t line = 0, start = 0;
  for (size_t i = 0; i + 5 <= data.size(); i += 5) {
    uint32_t dl = data[i], ds = data[i + 1];
    start = dl == 0 ? start + ds : ds;
    line += dl;
    std::string token = std::to_string(line) + ":" + std::to_string(start) + "+" +
                        std::to_string(data[i + 2].get<uint32_t>()) + " " +
                        legend["tokenTypes"][data[i + 3].get<size_t>()].get<std::string>();
    uint32_t bits = data[i + 4];
    for (size_t b = 0; b < legend["tokenModifiers"].size(); ++b) {
      if (bits & (1u << b)) token += "." + legend["tokenModifiers"][b].get<std::string>();
    }
    out.push_back(token);
  }
  EXPECT_EQ(0u, data.size() % 5);
  return out;
}

json Whole() { return {{"textDocument", {{"uri", kUri}}}}; }

TEST(ZopdicLspTokens, NamesAreColouredByTheKindOfTheTagTheyReach) {
  struct Case {
    const char* label;
    bool utf8;
    std::string text;
    std::vector<std::string> tokens;
  };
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
  json closed = c.Request("textDocument/semanticTokens/full",
                          {{"textDocument", {{"uri", "file:///t/none.dic"}}}});
  EXPECT_EQ(-32602, closed["error"]["code"]);
}

}  // namespace

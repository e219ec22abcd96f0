// language_test.cpp -- the real `zopdic lsp` in each client's language: the locale that
// initialize carries chooses it, and the process's locale (English in the tests) stands
// where a client sends none. Codes and ranges stay the same.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "program.h"
#include "test_util.h"

namespace {

using nlohmann::json;

json Position(int line, int character) { return {{"line", line}, {"character", character}}; }

// What a client is shown: the diagnostics (code and message), the hover over a typo, the
// titles of the quick fixes there and of the lens.
struct Shown {
  std::vector<std::string> codes;
  std::vector<std::string> messages;
  std::string hover;
  std::vector<std::string> fixes;
  std::string lens;
};

Shown Session(const json& initialize) {
  Shown shown;
  zop_test::LspProgram lsp(ZOPDIC_PATH, {"lsp", "--pause", "0"});
  EXPECT_TRUE(lsp.started());
  const std::string uri = "untitled:language.dic";
  EXPECT_TRUE(lsp.Request("initialize", initialize).contains("result"));
  lsp.Notify("initialized", json::object());
  lsp.Notify("textDocument/didOpen",
             {{"textDocument",
               {{"uri", uri},
                {"languageId", "zopdic"},
                {"version", 1},
                {"text", "#ZopDic 1.00\n*Main\n$Thnig $Gone\n*Thing\nx\n*Spare\ny\n"}}}});
  json published = lsp.AwaitMessage([&](const json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics";
  });
  for (const json& d : published["params"]["diagnostics"]) {
    shown.codes.push_back(d.value("code", ""));
    shown.messages.push_back(d["message"]);
  }
  const json at = {{"textDocument", {{"uri", uri}}}, {"position", Position(2, 2)}};
  shown.hover = lsp.Request("textDocument/hover", at)["result"]["contents"]["value"];
  json actions = lsp.Request(
      "textDocument/codeAction",
      {{"textDocument", {{"uri", uri}}},
       {"range", {{"start", Position(2, 0)}, {"end", Position(2, 6)}}},
       {"context", {{"diagnostics", json::array()}}}});
  for (const json& a : actions["result"]) shown.fixes.push_back(a["title"]);
  json lenses = lsp.Request("textDocument/codeLens", {{"textDocument", {{"uri", uri}}}});
  if (!lenses["result"].empty()) shown.lens = lenses["result"][0]["command"]["title"];
  EXPECT_TRUE(lsp.Request("shutdown", nullptr).contains("result"));
  lsp.Notify("exit", nullptr);
  EXPECT_EQ(0, lsp.Finish());
  return shown;
}

// One client whose initialize says locale "ja" and others that say English or nothing,
// each in its own server, in one run: Japanese for the first, English for the others.
TEST(ZopdicLspLanguage, EachClientIsAnsweredInItsLocale) {
  const json base = {{"processId", nullptr}, {"capabilities", json::object()}};
  json ja = base, en = base;
  ja["locale"] = "ja";
  en["locale"] = "en-us";
  const Shown japanese = Session(ja);
  const Shown english = Session(en);
  const Shown none = Session(base);
  SCOPED_TRACE(testing::PrintToString(japanese.messages));
  ASSERT_FALSE(english.messages.empty());
  EXPECT_EQ(english.codes, japanese.codes);
  EXPECT_EQ(english.messages, none.messages);
  EXPECT_EQ(english.hover, none.hover);
  EXPECT_EQ(english.fixes, none.fixes);
  ASSERT_EQ(english.messages.size(), japanese.messages.size());
  for (size_t i = 0; i < english.messages.size(); ++i) {
    EXPECT_NE(english.messages[i], japanese.messages[i]);
  }
  EXPECT_NE(std::string::npos,
            japanese.messages[0].find("$Thnig への参照がありますが、その名前のタグ行はありません"));
  EXPECT_NE(std::string::npos, english.messages[0].find("reference to $Thnig, which no tag"));
  EXPECT_NE(std::string::npos, japanese.hover.find("その名前のタグ行はありません")) << japanese.hover;
  EXPECT_NE(std::string::npos, english.hover.find("no tag line declares it")) << english.hover;
  EXPECT_EQ((std::vector<std::string>{"$Thnig を $Thing に変更", "タグ Thnig を末尾に追加"}),
            japanese.fixes);
  EXPECT_EQ((std::vector<std::string>{"Change $Thnig to $Thing", "Add the tag Thnig at the end"}),
            english.fixes);
  EXPECT_EQ("サンプル", japanese.lens);
  EXPECT_EQ("sample", english.lens);
}

}  // namespace

// view_test.cpp -- what zopdic lsp shows an author: the diagnostics' codes,
// tags and other places, the cap of a kind, misdecoded texts, highlights, completion of
// a whole name, and renames checked against the maxims the engine makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client.h"
#include "sample/sample.h"

namespace {

using nlohmann::json;
using zop_test::LspClient;
using zop_test::LspRange;

// The diagnostic whose message begins with begins.
json Find(const json& diagnostics, const std::string& begins) {
  for (const json& d : diagnostics) {
    if (d["message"].get<std::string>().rfind(begins, 0) == 0) return d;
  }
  ADD_FAILURE() << "no diagnostic \"" << begins << "\" in " << diagnostics.dump();
  return json::object();
}

// A fixed tag's reference that runs together with "kun" into the name of another tag.
const char kJoin[] =
    "#ZopDic 1.00\n*Main\n$Hero\n+Hero\n$Name\\@kun!\n+Name\nTaro\n*Namekun\nJiro\n";

TEST(ZopdicLspDiagnostics, CarryTheirCodeTagsAndTheOtherPlace) {
  struct Case {
    const char* label;
    std::string text;
    std::string begins;
    std::string code;
    bool unnecessary;
    json related;  // the range of the other place, or null
  };
  const Case kCases[] = {
      {"undeclared", "#ZopDic 1.00\n*Main\n$Gone\n", "reference to $Gone", "undeclared-tag", false,
       nullptr},
      {"unreached", "#ZopDic 1.00\n*Main\nx\n*Lost\ny\n", "the tag Lost is not reached",
       "unreached-tag", true, nullptr},
      {"declared again", "#ZopDic 1.00\n*Main\n$T\n*T\na\n*T\nb\n", "the tag T is declared again",
       "redeclared-tag", false, LspRange(3, 1, 3, 2)},
      {"run together", kJoin, "the reference $Name (a fixed tag) runs together", "runs-together",
       false, LspRange(4, 5, 4, 10)},
      {"header", "#ZopDic 2.00\n*Main\nx\n", "the first line must begin", "bad-header", false,
       nullptr},
  };
  LspClient c;
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    c.Open(k.text);
    json d = Find(c.Diagnostics(), k.begins);
    EXPECT_EQ(k.code, d.value("code", ""));
    EXPECT_EQ(k.unnecessary ? json({1}) : json(), d.value("tags", json()));
    if (k.related.is_null()) {
      EXPECT_FALSE(d.contains("relatedInformation")) << d;
    } else {
      ASSERT_EQ(1u, d["relatedInformation"].size()) << d;
      EXPECT_EQ(k.related, d["relatedInformation"][0]["location"]["range"]);
      EXPECT_EQ("file:///t/a.dic", d["relatedInformation"][0]["location"]["uri"]);
    }
  }
}

TEST(ZopdicLspDiagnostics, PastTwoHundredOfAKindOneCountsTheRest) {
  std::string text = "#ZopDic 1.00\n*Main\n";
  for (int i = 0; i < 450; ++i) text += "$Gone" + std::to_string(i) + "\n";
  text += "*Lost\nx\n";
  LspClient c;
  c.Open(text);
  json d = c.Diagnostics();
  int undeclared = 0;
  for (const json& x : d) undeclared += x.value("code", "") == "undeclared-tag" ? 1 : 0;
  EXPECT_EQ(201, undeclared);
  json rest = Find(d, "250 more warnings of the kind undeclared-tag, from here on, are not listed");
  EXPECT_EQ(2 + 200, rest["range"]["start"]["line"]);  // where the first one not listed stands
  EXPECT_EQ(2, rest["severity"]);
  Find(d, "the tag Lost is not reached");  // another kind is listed still
}

// The dictionary that comes with the library, as an editor shows it when it decodes it
// wrongly: each byte past ASCII as U+FFFD (read as UTF-8) or as the Latin-1 character.
std::string Misread(bool latin1) {
  std::ifstream in(ZOP_SAMPLE_DIC, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  for (char ch : bytes) {
    unsigned char b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      text += ch;
    } else if (latin1) {
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    } else {
      text += "\xEF\xBF\xBD";
    }
  }
  return text;
}

TEST(ZopdicLspDiagnostics, AMisdecodedTextGetsOneErrorThatSaysHowToReopenIt) {
  for (bool latin1 : {false, true}) {
    SCOPED_TRACE(latin1 ? "read as Latin-1" : "read as UTF-8");
    LspClient c;
    c.Open(Misread(latin1));
    json d = c.Diagnostics();
    ASSERT_EQ(1u, d.size()) << d.dump().substr(0, 2000);
    EXPECT_EQ("wrong-encoding", d[0]["code"]);
    EXPECT_EQ(1, d[0]["severity"]);
    EXPECT_NE(std::string::npos, d[0]["message"].get<std::string>().find(":e ++enc=cp932"));
  }
}

TEST(ZopdicLspNavigation, HighlightsAndReferencesReachATagByAJoinToo) {
  LspClient c;
  c.Open(kJoin);
  // On the tag line of Namekun, which line 4 reaches only as $Name run together with kun.
  json h = c.At("textDocument/documentHighlight", 7, 2)["result"];
  EXPECT_EQ(json({{{"range", LspRange(7, 1, 7, 8)}, {"kind", 3}},
                  {{"range", LspRange(4, 0, 4, 5)}, {"kind", 2}}}),
            h);
  json refs = c.At("textDocument/references", 7, 2, {{"context", {{"includeDeclaration", false}}}});
  EXPECT_EQ(json({{{"uri", "file:///t/a.dic"}, {"range", LspRange(4, 0, 4, 5)}}}), refs["result"]);
  // On a reference: its tag line and every reference to it.
  c.Open("#ZopDic 1.00\n*Main\n$T and $T\n*T\nx\n");
  EXPECT_EQ(json({{{"range", LspRange(3, 1, 3, 2)}, {"kind", 3}},
                  {{"range", LspRange(2, 0, 2, 2)}, {"kind", 2}},
                  {{"range", LspRange(2, 7, 2, 9)}, {"kind", 2}}}),
            c.At("textDocument/documentHighlight", 2, 8)["result"]);
  EXPECT_TRUE(c.At("textDocument/documentHighlight", 4, 0)["result"].empty());  // a word
}

// Every client gets one plain range, the whole name: VS Code, which declares
// insertReplaceSupport and inserts by default, would keep the rest of the name after the
// chosen one ("$Thingng") if it were given an insert range too.
TEST(ZopdicLspCompletion, InTheMiddleOfANameReplacesTheWholeName) {
  struct Case {
    const char* label;
    json caps;
    int character;  // on the line "$Thing."
    json edit;      // the textEdit of the completion Thing
  };
  const json kReplace = {
      {"textDocument", {{"completion", {{"completionItem", {{"insertReplaceSupport", true}}}}}}}};
  const json kWhole = {{"newText", "Thing"}, {"range", LspRange(2, 1, 2, 6)}};
  const Case kCases[] = {
      {"no insertReplaceSupport, $Th|ing", json::object(), 3, kWhole},
      {"insertReplaceSupport, $Th|ing", kReplace, 3, kWhole},
      {"insertReplaceSupport, $|Thing", kReplace, 1, kWhole},
      {"insertReplaceSupport, $Thing|", kReplace, 6, kWhole},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    LspClient c(k.caps);
    c.Open("#ZopDic 1.00\n*Main\n$Thing.\n*Thing\nx\n");
    json items = c.At("textDocument/completion", 2, k.character)["result"];
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ("Thing", items[1]["label"]);
    EXPECT_EQ(k.edit, items[1]["textEdit"]);
  }
}

// The first maxims that `zopdic sample --seed 1` makes of a dictionary.
std::string Sample(const std::string& text) {
  zopdic::SampleOptions o;
  o.count = 20;
  o.has_seed = true;
  o.seed = 1;
  o.in_memory = true;
  o.dictionary = text;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int status = zopdic::RunSample("a.dic", o, out, err);
  std::string maxims;
  std::rewind(out);
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, out)) > 0;) maxims.append(block, n);
  std::fclose(out);
  std::fclose(err);
  return std::to_string(status) + ":" + maxims;
}

// The text with a rename's edits applied (ASCII texts: characters are bytes).
std::string Apply(std::string text, const json& edits) {
  std::vector<json> sorted(edits.begin(), edits.end());
  auto offset = [&](const json& p) {
    size_t at = 0;
    for (int line = 0; line < p["line"].get<int>(); ++line) at = text.find('\n', at) + 1;
    return at + p["character"].get<size_t>();
  };
  std::sort(sorted.begin(), sorted.end(), [&](const json& a, const json& b) {
    return offset(a["range"]["start"]) > offset(b["range"]["start"]);
  });
  for (const json& e : sorted) {
    size_t b = offset(e["range"]["start"]), x = offset(e["range"]["end"]);
    text.replace(b, x - b, e["newText"].get<std::string>());
  }
  return text;
}

TEST(ZopdicLspRename, KeepsEveryMaximOrSaysWhichLineWouldChange) {
  // Hero's word runs together with kun at the end of Sub's word, into $Namekun.
  const std::string kWordEnd =
      "#ZopDic 1.00\n*Main\n$Hero\n+Hero\n$Sub\\@kun\n*Sub\nSir $Name\n+Name\nTaro\n"
      "*Namekun\nJiro\n";
  const std::string kCapture = "#ZopDic 1.00\n*Main\n$Thing $Th\n-Thing\na\nb\nc\n";
  struct Case {
    const char* label;
    std::string text;
    int line, character;  // where the rename is asked
    std::string name;
    std::string refusal;  // the start of the reason, or empty where the rename is made
    std::string naive;    // for a refusal: the text that renaming as written would give
  };
  const Case kCases[] = {
      {"Thing to Th captures $Th", kCapture, 3, 2, "Th",
       "renaming Thing to Th would change line 3: $Th reaches no tag, and would reach the tag Th",
       "#ZopDic 1.00\n*Main\n$Th $Th\n-Th\na\nb\nc\n"},
      {"Thing to Other", kCapture, 2, 3, "Other", "", ""},
      {"Namekun, reached by a join", kJoin, 7, 3, "Nk",
       "renaming Namekun to Nk would change line 5: $Name (run together: $Namekun) reaches the "
       "tag Name (line 6) and, run together, the tag Namekun (line 8), and would reach the tag "
       "Name (line 6)",
       "#ZopDic 1.00\n*Main\n$Hero\n+Hero\n$Name\\@kun!\n+Name\nTaro\n*Nk\nJiro\n"},
      {"Name, which runs together", kJoin, 4, 2, "Nm",
       "renaming Name to Nm would change line 5",
       "#ZopDic 1.00\n*Main\n$Hero\n+Hero\n$Nm\\@kun!\n+Nm\nTaro\n*Namekun\nJiro\n"},
      {"Hero, a fixed tag", kJoin, 2, 2, "Lead", "", ""},
      {"Namekun, a word's end run together", kWordEnd, 9, 2, "Nk",
       "renaming Namekun to Nk could change line 5: a name run together there from $Name may be "
       "Namekun",
       "#ZopDic 1.00\n*Main\n$Hero\n+Hero\n$Sub\\@kun\n*Sub\nSir $Name\n+Name\nTaro\n"
       "*Nk\nJiro\n"},
      {"Sub, whose word ends in a fixed tag", kWordEnd, 5, 2, "Knight", "", ""},
      {"a hidden tag line", "#ZopDic 1.00\n*Main\n$T\n*T\nold\n*T\nnew\n", 3, 1, "Old", "", ""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    LspClient c;
    c.Open(k.text);
    json r = c.At("textDocument/rename", k.line, k.character, {{"newName", k.name}});
    if (k.refusal.empty()) {
      ASSERT_TRUE(r.contains("result")) << r;
      std::string renamed = Apply(k.text, r["result"]["changes"]["file:///t/a.dic"]);
      EXPECT_NE(k.text, renamed);
      EXPECT_EQ(Sample(k.text), Sample(renamed)) << renamed;
      continue;
    }
    ASSERT_TRUE(r.contains("error")) << r;
    EXPECT_EQ(-32803, r["error"]["code"]);
    EXPECT_EQ(0u, r["error"]["message"].get<std::string>().rfind(k.refusal, 0)) << r["error"];
    EXPECT_NE(Sample(k.text), Sample(k.naive));  // the refusal keeps a maxim
  }
}

}  // namespace

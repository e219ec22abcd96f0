// problem_test.cpp -- the kinds of check's problems: over every dictionary the tests
// keep, the kinds group problems as their texts' first clauses did, where check's cap of 20
// a kind once told the kinds apart by the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checks/pipeline.h"
#include "text/convert.h"
#include "problem.h"

namespace {

// The grouping that the text gave: the first clause, parenthesised parts left out, each
// word that is not plain lower-case letters as '*', and the severity.
std::string TextKey(const zopdic::Problem& p) {
  std::string key(1, p.severity == zopdic::Severity::kError ? 'e' : 'w');
  int depth = 0;
  bool plain = true;
  std::string word;
  auto end_word = [&] {
    if (!word.empty()) key += plain ? word : "*";
    word.clear();
    plain = true;
  };
  for (char c : p.text) {
    if (c == '(') ++depth;
    if (depth > 0) {
      if (c == ')') --depth;
      continue;
    }
    if (c == ':' || c == ';') break;
    if (c == ' ') {
      end_word();
      key += ' ';
      continue;
    }
    if (!((c >= 'a' && c <= 'z') || c == '-' || c == ',')) plain = false;
    word += c;
  }
  end_word();
  return key;
}

std::string KindKey(const zopdic::Problem& p) {
  return std::string(p.severity == zopdic::Severity::kError ? "e " : "w ") +
         zopdic::ProblemCode(p.kind);
}

std::vector<std::string> Fixtures() {
  std::vector<std::string> out = {ZOP_SAMPLE_DIC};
  for (const char* dir : {ZOP_TEST_DATA_DIR, ZOPDIC_EDITOR_DATA_DIR}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      if (e.is_regular_file() && e.path().extension() == ".dic") out.push_back(e.path().string());
    }
  }
  return out;
}

TEST(ProblemKinds, GroupProblemsAsTheirTextsDid) {
  std::map<std::string, std::string> kind_of;           // text key -> kind key
  std::map<std::string, std::set<std::string>> texts;  // kind key -> text keys
  for (const std::string& path : Fixtures()) {
    for (bool from_utf8 : {false, true}) {
      zopdic::DictionaryFile file =
          zopdic::ReadDictionaryFile(path, from_utf8, zopdic::Unconverted::kSubstituted);
      for (const zopdic::Problem& p : zopdic::CheckProblems(path, file)) {
        std::string text = TextKey(p), kind = KindKey(p);
        auto [it, added] = kind_of.emplace(text, kind);
        EXPECT_EQ(it->second, kind) << path << ": \"" << p.text << "\" and an earlier problem";
        texts[kind].insert(text);
      }
    }
  }
  // Kinds that hold problems the text told apart, only by what the text quotes or counts.
  const std::map<std::string, std::set<std::string>> kJoined = {
      {"e bad-header",  // the first line, quoted
       {"ethe first line must begin with * * not * *",
        "ethe first line must begin with * * not * * * * *",
        "ethe first line must begin with * * not * * * * * *"}},
      {"e invalid-tag-name",  // the tag line, quoted
       {"einvalid tag name in the tag line *", "einvalid tag name in the tag line * *",
        "einvalid tag name in the tag line * a *"}},
      {"e utf8-cut-short",  // one byte or more
       {"ethe byte * begins a * character that is cut short",
        "ethe bytes * * begin a * character that is cut short",
        "ethe bytes * * * begin a * character that is cut short"}},
      {"w undeclared-tag",  // with a suggestion in parentheses or without
       {"wreference to * which no tag line declares",
        "wreference to * which no tag line declares "}},
      {"e preparation-passes",  // with the tag whose words are prepared in parentheses or without
       {"epreparing the fixed tag * can run past the pass limit of * passes",
        "epreparing the fixed tag *  can run past the pass limit of * passes"}},
      {"w ignored-word-lines",  // one line or more
       {"wword line before the first tag line", "wword lines before the first tag line"}},
  };
  for (const auto& [kind, keys] : texts) {
    if (keys.size() == 1) continue;
    auto joined = kJoined.find(kind);
    if (joined == kJoined.end()) {
      ADD_FAILURE() << kind << " holds problems that the text told apart";
      continue;
    }
    EXPECT_EQ(joined->second, keys) << kind;
  }
}

TEST(ProblemKinds, CodesAreDistinctLowerCaseWords) {
  std::set<std::string> seen;
  for (int k = 0; k <= static_cast<int>(zopdic::ProblemKind::kNoConverter); ++k) {
    std::string code = zopdic::ProblemCode(static_cast<zopdic::ProblemKind>(k));
    EXPECT_TRUE(seen.insert(code).second) << code;
    EXPECT_EQ(std::string::npos, code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"))
        << code;
  }
}

}  // namespace

// language_test.cpp -- zopdic in the language its user's locale chooses: the same codes,
// places and exit status in every language, only the texts for people translated.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "messages.h"
#include "zopdic/runs.h"

namespace {

using nlohmann::json;
using zopdic_test::Locale;

// The problems of each fixture as check --json gives them: code, place, message.
struct Checked {
  int exit_code = -1;
  std::vector<json> problems;  // without their message
  std::vector<std::string> messages;
  std::string plain;           // check's lines for people
};

Checked CheckIn(const Locale& locale, const std::string& file) {
  Checked c;
  zop_test::ChildResult r = zopdic_test::ZopdicIn(locale, {"check", "--json", file});
  c.exit_code = r.exit_code;
  for (const std::string& line : zopdic_test::Lines(r.out)) {
    json j = json::parse(line, nullptr, false);
    if (!j.is_object() || !j["problems"].is_array()) continue;
    for (json p : j["problems"]) {
      c.messages.push_back(p["message"].get<std::string>());
      p.erase("message");
      c.problems.push_back(p);
    }
  }
  c.plain = zopdic_test::ZopdicIn(locale, {"check", file}).out;
  return c;
}

// Each face of the workbench under the rule that chooses its language: gettext's
// variables, LANGUAGE's list only where the locale is not C, and English for what is not
// a language of the catalogue. The Japanese run has the codes, places, legacy texts and
// exit status of the English one, and a Japanese message for each problem.
TEST(ZopdicLanguage, TheLocaleChoosesTheTextsAndNothingElse) {
  struct Row {
    const char* label;
    Locale locale;
    bool japanese;
  };
  const Row kRows[] = {
      {"LANG=ja_JP.UTF-8", {nullptr, nullptr, "ja_JP.UTF-8", nullptr}, true},
      {"LANG=ja", {nullptr, nullptr, "ja", nullptr}, true},
      {"LANG=C", {nullptr, nullptr, "C", nullptr}, false},
#ifndef _WIN32  // where Windows' UI language decides
      {"nothing set", {}, false},
#endif
      {"LC_ALL=C over LANG=ja_JP.UTF-8", {"C", nullptr, "ja_JP.UTF-8", nullptr}, false},
      {"LC_MESSAGES=ja_JP.UTF-8 over LANG=C", {nullptr, "ja_JP.UTF-8", "C", nullptr}, true},
      {"LC_ALL=ja_JP.eucJP over LC_MESSAGES=C", {"ja_JP.eucJP", "C", nullptr, nullptr}, true},
      {"LANGUAGE=ja:en first, under LANG=en_US.UTF-8",
       {nullptr, nullptr, "en_US.UTF-8", "ja:en"}, true},
      {"LANGUAGE's unknown entries skipped", {nullptr, nullptr, "en_US.UTF-8", "fr:de:ja"}, true},
      {"LANGUAGE=en:ja under LANG=ja_JP.UTF-8", {nullptr, nullptr, "ja_JP.UTF-8", "en:ja"}, false},
      {"LANGUAGE ignored under LANG=C", {nullptr, nullptr, "C", "ja"}, false},
      {"LANGUAGE ignored under LANG=POSIX", {nullptr, nullptr, "POSIX", "ja"}, false},
      {"LANG=C.UTF-8 is C", {nullptr, nullptr, "C.UTF-8", "ja"}, false},
      {"an unknown language", {nullptr, nullptr, "fr_FR.UTF-8", nullptr}, false},
  };
  const Locale english{nullptr, "C", nullptr, nullptr};
  for (const std::string file :
       {"undeclared.dic", "bad_name.dic", "run_together.dic", "prep_cycle.dic", "utf8.dic"}) {
    SCOPED_TRACE(file);
    const Checked en = CheckIn(english, file);
    ASSERT_FALSE(en.problems.empty());
    for (const Row& row : kRows) {
      SCOPED_TRACE(row.label);
      const Checked c = CheckIn(row.locale, file);
      EXPECT_EQ(en.exit_code, c.exit_code);
      EXPECT_EQ(en.problems, c.problems) << "codes, places and the legacy text";
      ASSERT_EQ(en.messages.size(), c.messages.size());
      for (size_t i = 0; i < c.messages.size(); ++i) {
        if (row.japanese) {
          EXPECT_NE(en.messages[i], c.messages[i]);
          EXPECT_NE(std::string::npos, c.messages[i].find("\xE3")) << c.messages[i];  // kana
        } else {
          EXPECT_EQ(en.messages[i], c.messages[i]);
        }
      }
      if (row.japanese) {
        const bool japanese_severity = c.plain.find(": 警告: ") != std::string::npos ||
                                       c.plain.find(": エラー: ") != std::string::npos;
        EXPECT_TRUE(japanese_severity) << c.plain;
      } else {
        EXPECT_EQ(en.plain, c.plain);
      }
    }
  }
}

// The texts of the program itself follow the locale too: its help, each command's, its
// usage errors and notices with their exit status, stats' lines.
TEST(ZopdicLanguage, HelpAndUsageErrorsInJapanese) {
  const Locale ja{nullptr, nullptr, "ja_JP.UTF-8", nullptr};
  const Locale en{nullptr, "C", nullptr, nullptr};
  struct Row {
    std::vector<std::string> args;
    const char* japanese;  // a part of what it writes in Japanese
  };
  const Row kRows[] = {
      {{"--help"}, "コマンド:\n"},
      {{"check", "--help"}, "終了ステータス: "},
      {{"sample", "--help"}, "シード"},
      {{"stats", "--help"}, "使い方: zopdic stats"},
      {{"convert", "--help"}, "使い方: zopdic convert"},
      {{"lsp", "--help"}, "言語サーバー"},
      {{"frob"}, "不明なコマンド 'frob'"},
      {{"check"}, "zopdic: check: 辞書が指定されていません\n'zopdic check --help' で使い方"},
      {{"sample", "--seed", "x", "clean.dic"}, "シードは 0 から 4294967295 までの数です ('x'"},
      {{"sample", "--start", "Nope", "clean.dic"}, "zopdic: sample: clean.dic: タグ Nope がありません\n"},
      {{"sample", "prep_cycle.dic"}, "prep_cycle.dic: 読み込み中に、ライブラリはここでプロセスを終了します"},
      {{"stats", "redeclared.dic"}, "参照: 1 (名前 1 個、宣言のないタグへの参照 0)\n"},
      {{"convert", "--to-utf8", "broken_sjis.dic"}, "zopdic: convert: broken_sjis.dic: エラー 2 件。何も書き込んでいません\n"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.args[0] + (row.args.size() > 1 ? " " + row.args[1] : ""));
    zop_test::ChildResult j = zopdic_test::ZopdicIn(ja, row.args);
    zop_test::ChildResult e = zopdic_test::ZopdicIn(en, row.args);
    EXPECT_EQ(e.exit_code, j.exit_code);
    EXPECT_NE(std::string::npos, (j.out + j.err).find(row.japanese)) << j.out << j.err;
    EXPECT_EQ(std::string::npos, (e.out + e.err).find("\xE3")) << "English has no kana";
  }
}

// A Japanese message that puts its arguments in another order than the English one: the
// count of the problems that check does not list, and the text they are like.
TEST(ZopdicLanguage, ArgumentsStandInTheirPlacesInAnotherOrder) {
  std::string dic = "#ZopDic 1.00\n*Main\n";
  for (int i = 0; i < 23; ++i) dic += "$Gone" + std::to_string(i) + "\n";
  const std::string path = zop_test::WriteTempFile(dic);
  const Locale ja{nullptr, nullptr, "ja_JP.UTF-8", nullptr};
  const std::vector<std::string> lines = zopdic_test::Lines(zopdic_test::ZopdicIn(ja, {"check", path}).out);
  ASSERT_EQ(22u, lines.size());
  EXPECT_EQ(path + ":3: 警告: $Gone0 への参照がありますが、その名前のタグ行はありません", lines[0]);
  // The text it is like is cut to 60 bytes, at a character's start.
  EXPECT_EQ(path + ": 警告: 「$Gone0 への参照がありますが、その名前のタ...」と同種の"
                   "警告があと 3 件あります (--all ですべて表示します)",
            lines[20]);
  EXPECT_EQ(path + ": 警告 23 件", lines[21]);
}

// The choice as a rule of the variables' values, with the system's own language where
// none is set, as Windows gives it (GetUserDefaultUILanguage).
TEST(ChooseLanguage, TheSystemsLanguageStandsInForAnUnsetLocale) {
  using zopdic::Language;
  const Language ja = Language::kJapanese, en = Language::kEnglish;
  struct Row {
    const char* label;
    const char *lc_all, *lc_messages, *lang, *language;
    const Language* system;
    Language expected;
  };
  const Row kRows[] = {
      {"POSIX, nothing set: the C locale", nullptr, nullptr, nullptr, nullptr, nullptr, en},
      {"POSIX, LANGUAGE alone: still C", nullptr, nullptr, nullptr, "ja", nullptr, en},
      {"Windows in Japanese, nothing set", nullptr, nullptr, nullptr, nullptr, &ja, ja},
      {"Windows in English, LANGUAGE=ja", nullptr, nullptr, nullptr, "ja", &en, ja},
      {"Windows in Japanese, LANG=C", nullptr, nullptr, "C", nullptr, &ja, en},
      {"Windows in Japanese, LANG=en_US", nullptr, nullptr, "en_US", nullptr, &ja, en},
      {"Windows in English, LC_MESSAGES=ja_JP", nullptr, "ja_JP", nullptr, nullptr, &en, ja},
      {"empty values are unset", "", "", "ja_JP.UTF-8", "", nullptr, ja},
      {"ja@modifier", nullptr, nullptr, "ja_JP.UTF-8@cjknarrow", nullptr, nullptr, ja},
      {"jam is no Japanese", nullptr, nullptr, "jam", nullptr, nullptr, en},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(r.expected, zopdic::ChooseLanguage(r.lc_all, r.lc_messages, r.lang, r.language, r.system));
  }
}

}  // namespace

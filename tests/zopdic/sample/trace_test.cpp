// trace_test.cpp -- `zopdic sample --trace`: the derivation it shows, and that
// watching changes nothing in what the engine makes; `zopdic sample --events`: the same
// sample as events for programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dict.h"
#include "dictionary/scan.h"
#include "test_util.h"
#include "zop.h"
#include "zopdic/runs.h"

namespace {

using zop_test::ChildResult;
using zop_test::Sjis;

using zopdic_test::kData;
using zopdic_test::kEngineData;
using zopdic_test::kSampleDic;
using zopdic_test::Lines;
using zopdic_test::Zopdic;

// A line of the trace: a section's title or a line indented under one.
bool IsTraceLine(const std::string& line) {
  return line == "load" || line.rfind("maxim ", 0) == 0 || line.rfind("  ", 0) == 0;
}

std::string WithoutTrace(const std::string& err) {
  std::string rest;
  for (const std::string& line : Lines(err)) {
    if (!IsTraceLine(line)) rest += line + "\n";
  }
  return rest;
}

// A dictionary file named name in a directory of its own, for traces that show its name.
std::string DirWith(const std::string& name, const std::string& bytes) {
  std::string dir = zop_test::MakeTempDir();
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  return dir;
}

TEST(ZopdicTrace, MakesExactlyTheMaximsOfTheSameRunWithoutIt) {
  std::vector<std::string> files = zopdic_test::EveryDictionary();
  ASSERT_GT(files.size(), 25u);
  uint32_t seed = 1000;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const std::vector<std::string> args = {"sample", f, "--raw", "-n", "25", "--seed",
                                           std::to_string(++seed)};
    std::vector<std::string> traced = args;
    traced.push_back("--trace");
    ChildResult plain = Zopdic(args);
    ChildResult watched = Zopdic(traced);
    EXPECT_EQ(plain.exit_code, watched.exit_code);
    EXPECT_EQ(plain.out, watched.out);
    // The sample's own messages stay as they are, after the trace lines.
    EXPECT_EQ(plain.err, WithoutTrace(watched.err));
    // Each event is one line, whatever bytes the dictionary holds.
    for (const std::string& line : Lines(watched.err)) {
      EXPECT_EQ(std::string::npos, line.find_first_of("\t\r")) << line;
    }
  }
}

TEST(ZopdicTrace, ShowsTheWorkedExampleStepByStepEachMaximAfterItsTrace) {
  // Both streams into one pipe, as `2>&1 | less` reads them.
  ChildResult r = zop_test::RunCommand(
      kEngineData, zop_test::ShellQuote(ZOPDIC_PATH) + " sample worked.dic -n 2 --seed 3 --trace 2>&1");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(
      "load\n"
      "  prepare +Who   worked.dic:6   \"Alice\"\n"
      "    pass 1\n"
      "maxim 1\n"
      "  prepare +Who   worked.dic:6   \"Alice\"\n"
      "    pass 1\n"
      "  pass 1\n"
      "    $Main        worked.dic:4   \"$Who $Verb.\\n\\@\"\n"
      "  pass 2\n"
      "    $Who         prepared       \"Alice\" (from worked.dic:6)\n"
      "    $Verb        worked.dic:10  \"sings a \\@long song\"\n"
      "  pass 3\n"
      "  made \"Alice sings a long song.\\n\"\n"
      "Alice sings a long song.\n"
      "maxim 2\n"
      "  prepare +Who   worked.dic:7   \"Bob\"\n"
      "    pass 1\n"
      "  pass 1\n"
      "    $Main        worked.dic:4   \"$Who $Verb.\\n\\@\"\n"
      "  pass 2\n"
      "    $Who         prepared       \"Bob\" (from worked.dic:7)\n"
      "    $Verb        worked.dic:10  \"sings a \\@long song\"\n"
      "  pass 3\n"
      "  made \"Bob sings a long song.\\n\"\n"
      "Bob sings a long song.\n",
      r.out);
}

TEST(ZopdicTrace, ShowsDeferredReferencesMessagesRepeatsAndCutTexts) {
  // Every tag has one word, so every seed makes the same choices.
  std::string hiragana;
  for (int i = 0; i < 30; ++i) hiragana += "あ";
  const std::string kLong = "a" + Sjis(hiragana);  // 61 bytes
  const std::string dic =
      "#ZopDic 1.00\n"
      "*Main\n"
      "$Hero: $Rep$Rep$Rep $Long \\\n"  // continued: the word is on line 3
      "and $Gone.\n"
      "+Hero\n"
      "$Name the brave$Nobody\n"
      "+Name\n"
      "Taro\n"
      "-Rep\n"
      "h\ta\n"
      "*Long\n" +
      kLong + "\n"
      "+Empty\n"
      "*Gone\n";
  std::string dir = DirWith("steps.dic", dic);
  ChildResult r = Zopdic({"sample", "steps.dic", "-n", "1", "--trace"}, dir);
  EXPECT_EQ(0, r.exit_code);
  std::string shown_long = "a";  // 1 + 29 * 2 bytes: the 30th character would pass 60
  for (int i = 0; i < 29; ++i) shown_long += "あ";
  std::string made = "Taro the brave: h\\tah\\tah\\ta a";  // 27 + 16 * 2 bytes
  for (int i = 0; i < 16; ++i) made += "あ";
  const std::string preparation =
      "  prepare +Empty\n"
      "    message: タグ Empty には word が存在しません。\n"
      "  prepare +Name   steps.dic:8   \"Taro\"\n"
      "    pass 1\n"
      "  prepare +Hero   steps.dic:6   \"$Name the brave$Nobody\\@\"\n"
      "    pass 1\n"
      "      $Name       kept          \"$Name\\@\" (a fixed tag: replaced in the maxim)\n"
      "      message: タグ Nobody は存在しません。 (2 times)\n";
  EXPECT_EQ("load\n" + preparation + "maxim 1\n" + preparation +
                "  pass 1\n"
                "    $Main         steps.dic:3   \"$Hero: $Rep$Rep$Rep $Long \\@and $Gone.\\@\"\n"
                "  pass 2\n"
                "    $Hero         prepared      \"$Name the brave\" (from steps.dic:6)\n"
                "    $Rep          steps.dic:10  \"h\\ta\" (3 times)\n"
                "    $Long         steps.dic:12  \"" + shown_long + "\"... (61 bytes)\n"
                "    message: タグ Gone には word が存在しません。\n"
                "  pass 3\n"
                "    $Name         prepared      \"Taro\" (from steps.dic:8)\n"
                "  pass 4\n"
                "  made \"" + made + "\"... (93 bytes)\n",
            r.err);
  std::string maxim = "Taro the brave: h\ta" "h\ta" "h\ta a";
  for (int i = 0; i < 30; ++i) maxim += "あ";
  EXPECT_EQ(maxim + " and .\n", r.out);
}

TEST(ZopdicTrace, RawShowsTheShiftJisBytesOfTheSameTrace) {
  ChildResult utf8 = Zopdic({"sample", kSampleDic, "-n", "20", "--seed", "11", "--trace"});
  ChildResult raw = Zopdic({"sample", kSampleDic, "-n", "20", "--seed", "11", "--trace", "--raw"});
  EXPECT_EQ(0, raw.exit_code);
  EXPECT_NE(utf8.err, raw.err);
  EXPECT_EQ(Sjis(utf8.err), raw.err);
  EXPECT_EQ(Sjis(utf8.out), raw.out);
  // Every maxim has its section, with the words of the sample found on their lines.
  EXPECT_NE(std::string::npos, raw.err.find("\nmaxim 20\n"));
  EXPECT_NE(std::string::npos, raw.err.find("    $Main  ")) << raw.err.substr(0, 2000);
}

TEST(ZopdicTrace, FromUtf8ShowsTheLinesOfTheUtf8FileAndTheConvertedTexts) {
  struct Case {
    const char* label;
    std::string dir;        // holds utf8.dic
    std::string expected;   // a line of the trace
  };
  // Converted, "あ\" ends in a backslash of its own and continues; read as Shift_JIS bytes,
  // the UTF-8 of "あ" ends in a lead byte that takes the backslash, and the next line is
  // a word of its own.
  const Case kCases[] = {
      {"the fixture", kData, "    $Saying        utf8.dic:16  \"急がば回れ\""},
      {"a word continued only once converted",
       DirWith("utf8.dic", "#ZopDic 1.00\n*Main\n$A$B\n*A\nあ\\\nい\n*B\nう\n"),
       "    $B           utf8.dic:8  \"う\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // The converted file, under the same name in a directory of its own.
    std::string converted = zop_test::MakeTempDir();
    ASSERT_EQ(0, Zopdic({"convert", "utf8.dic", "-o", converted + "/utf8.dic"}, c.dir).exit_code);
    const std::vector<std::string> args = {"sample", "utf8.dic", "-n", "12", "--seed", "8",
                                           "--trace"};
    std::vector<std::string> from_utf8 = args;
    from_utf8.push_back("--from-utf8");
    ChildResult a = Zopdic(from_utf8, c.dir);
    ChildResult b = Zopdic(args, converted);
    EXPECT_EQ(0, a.exit_code);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.err, a.err);
    EXPECT_NE(std::string::npos, a.err.find(c.expected + "\n")) << a.err;
  }
}

TEST(ZopdicTrace, ShowsThePassesUpToWhereTheLimitStopsThem) {
  struct Case {
    const char* label;
    std::string dir;
    std::string file;
    std::vector<std::string> end;  // the 17th pass, its one event, and what follows
    std::string last;              // the last line of standard error
  };
  const Case kCases[] = {
      {"a maxim", kEngineData, "limit.dic",
       {"  pass 17",
        "    $Main        limit.dic:4  \"x$Main\\@\"",
        "    message: 展開の回数が規定値を越えました。",
        "  no maxim: a 17th pass still replaced references, past the limit of 16"},
       "zopdic: sample: limit.dic: 1 of 1 maxims ran past the pass limit of 16 passes and were not "
       "made"},
      {"a fixed tag while loading", kData, "prep_cycle.dic",
       {"    pass 17",
        "      $Loop      prep_cycle.dic:7  \"again $Loop\\@\"",
        "      message: 展開の回数が規定値を越えました。",
        "      message: 作成に失敗しました。"},
       "zopdic: sample: prep_cycle.dic: while loading, the library would end the process here: a "
       "fixed tag could not be prepared (its expansion ran past the pass limit) or a text grew past "
       "256 MiB (run 'zopdic check' for details)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ChildResult r = Zopdic({"sample", c.file, "-n", "1", "--trace"}, c.dir);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_EQ("", r.out);
    std::vector<std::string> lines = Lines(r.err);
    ASSERT_GT(lines.size(), c.end.size());
    EXPECT_EQ(c.last, lines.back());
    lines.pop_back();
    std::vector<std::string> end(lines.end() - static_cast<ptrdiff_t>(c.end.size()), lines.end());
    EXPECT_EQ(c.end, end);
    // Every pass before it is there too, each with its one replacement.
    for (int pass = 1; pass <= 16; ++pass) {
      std::string header = c.end[0].substr(0, c.end[0].find('p')) + "pass " + std::to_string(pass);
      auto at = std::find(lines.begin(), lines.end(), header);
      ASSERT_NE(lines.end(), at) << header;
      EXPECT_EQ(c.end[1], *(at + 1));
    }
  }
}

TEST(ZopdicTrace, RunsOfTheSameEventAreOneLineSoAHugeMaximKeepsASmallTrace) {
  // Each pass gives eight times as many references to one word, until a text would pass
  // 256 MiB and the sample ends.
  ChildResult r = Zopdic({"sample", "maxim_size.dic", "-n", "1", "--trace"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_LT(r.err.size(), 4000u);
  EXPECT_NE(std::string::npos,
            r.err.find("    $L7          maxim_size.dic:17  \"$L8$L8$L8$L8$L8$L8$L8$L8\\@\" "
                       "(2097152 times)\n  pass 9\n"))
      << r.err;
  EXPECT_EQ(0u, Lines(r.err).back().rfind("zopdic: sample: maxim_size.dic: at maxim 1, ", 0));
}

TEST(ZopdicTrace, TheEnginesWordsAreTheScannersInReadOrder) {
  // The trace finds a word's line by its place in the tag list's words.
  for (const std::string& f : zopdic_test::EveryDictionary()) {
    zop::TagList list;
    if (zop::LoadDictionary(f.c_str(), list, ZOP_ERRMODE_SILENT) != ZOP_DIC_OK) continue;
    SCOPED_TRACE(f);
    zopdic::DicScan scan = zopdic::ScanDictionary(f.c_str(), true);
    ASSERT_EQ(static_cast<size_t>(list.word_count), scan.words.size());
    std::ifstream in(f, std::ios::binary);
    std::vector<std::string> lines;  // physical lines, from line 1
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    for (size_t i = 0; i < scan.words.size(); ++i) {
      std::string text(zop::View(list.words[i]));
      ASSERT_EQ(scan.texts[i], text) << "word " << i;
      // The word begins on its line: its bytes up to a join or end marker are there.
      std::string first = text.substr(0, std::min<size_t>(text.find("\\@"), 16));
      uint32_t line = scan.words[i].line;
      ASSERT_GE(line, 1u);
      ASSERT_LE(line, lines.size());
      EXPECT_NE(std::string::npos, lines[line - 1].find(first)) << "word " << i << " line " << line;
    }
  }
}

TEST(ZopdicTrace, TakesNoValue) {
  ChildResult r = Zopdic({"sample", "clean.dic", "--trace=yes"});
  EXPECT_EQ(2, r.exit_code);
  EXPECT_EQ("zopdic: sample: option '--trace' takes no value\nTry 'zopdic sample --help'.\n", r.err);
  EXPECT_NE(std::string::npos, Zopdic({"sample", "--help"}).out.find("--trace"));
}

// Each line of `zopdic sample --events` is a JSON object with a string "kind".
void ExpectEvents(const std::string& out) {
  for (const std::string& line : Lines(out)) {
    nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(event.is_object()) << line;
    EXPECT_TRUE(event["kind"].is_string()) << line;
  }
}

TEST(ZopdicSampleEvents, EachMaximMessageAndEndIsOneEventALine) {
  const std::string kEnded =
      "\"message\":\"the library would end the process here: a fixed tag could not be "
      "prepared (its expansion ran past the pass limit) or a text grew past 256 MiB (run "
      "'zopdic check' for details)\"}";
  const std::string kPassLimit = "{\"kind\":\"message\",\"text\":\"展開の回数が規定値を越えました。\"}";
  struct Case {
    const char* label;
    std::string dir;
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> out;
    std::string err;
  };
  const Case kCases[] = {
      {"maxims", kEngineData, {"worked.dic", "-n", "2", "--seed", "3"}, 0,
       {"{\"kind\":\"output\",\"maxim\":1,\"text\":\"Alice sings a long song.\\n\"}",
        "{\"kind\":\"output\",\"maxim\":2,\"text\":\"Bob sings a long song.\\n\"}"},
       ""},
      {"a tag without words: the library's message, and the maxim", kData,
       {"no_words.dic", "-n", "1", "--seed", "1"}, 0,
       {"{\"kind\":\"message\",\"text\":\"タグ Empty には word が存在しません。\"}",
        "{\"kind\":\"output\",\"maxim\":1,\"text\":\"\"}"},
       ""},
      {"no such tag", kEngineData, {"worked.dic", "--start", "Nobody"}, 1,
       {"{\"kind\":\"no-tag\",\"tag\":\"Nobody\",\"message\":\"there is no tag Nobody\"}"}, ""},
      {"past the pass limit", kEngineData, {"limit.dic", "-n", "2"}, 1,
       {kPassLimit, "{\"kind\":\"output\",\"maxim\":1,\"text\":null}", kPassLimit,
        "{\"kind\":\"output\",\"maxim\":2,\"text\":null}",
        "{\"kind\":\"past-limit\",\"failed\":2,\"count\":2,\"message\":\"2 of 2 maxims ran past "
        "the pass limit of 16 passes and were not made\"}"},
       ""},
      {"the engine ends the process at the second maxim: the first stays",
       DirWith("ends.dic", "#ZopDic 1.00\n*Main\nok\n+F\nfine\n$A\n*A\n$A\n"),
       {"ends.dic", "-n", "3", "--seed", "3"}, 1,
       {"{\"kind\":\"output\",\"maxim\":1,\"text\":\"ok\"}", kPassLimit,
        "{\"kind\":\"message\",\"text\":\"作成に失敗しました。\"}",
        "{\"kind\":\"ended\",\"maxim\":2," + kEnded},
       ""},
      {"the engine ends the process while loading", kData, {"prep_cycle.dic", "-n", "1"}, 1,
       {kPassLimit, "{\"kind\":\"message\",\"text\":\"作成に失敗しました。\"}",
        "{\"kind\":\"ended\",\"maxim\":0," + kEnded},
       ""},
      {"a text past 256 MiB: the library's own line on standard error", kData,
       {"maxim_size.dic", "-n", "1"}, 1, {"{\"kind\":\"ended\",\"maxim\":1," + kEnded},
       "realloc: Cannot allocate memory\n"},
      {"a file that does not load", kData, {"bad_header.dic"}, 1,
       {"{\"kind\":\"not-loaded\",\"result\":2,\"line\":1,\"message\":\"the library refuses the "
        "file: its first line does not begin with \\\"#ZopDic 1.00\\\" (run 'zopdic check' for "
        "details)\"}"},
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = {"sample"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildResult human = Zopdic(args, c.dir);
    args.push_back("--events");
    ChildResult r = Zopdic(args, c.dir);
    EXPECT_EQ(c.exit_code, r.exit_code);
    EXPECT_EQ(human.exit_code, r.exit_code);
    ExpectEvents(r.out);
    EXPECT_EQ(c.out, Lines(r.out));
    EXPECT_EQ(c.err, r.err);
  }
}

// The same sample with and without events, and with the trace's events among them.
TEST(ZopdicSampleEvents, HoldTheMaximsAndTheEndOfTheSameRunWithoutThem) {
  uint32_t seed = 2000;
  for (const std::string& f : zopdic_test::EveryDictionary()) {
    SCOPED_TRACE(f);
    const std::vector<std::string> args = {"sample", f, "-n", "25", "--seed",
                                           std::to_string(++seed)};
    std::vector<std::string> with_events = args;
    with_events.push_back("--events");
    std::vector<std::string> traced = with_events;
    traced.push_back("--trace");
    ChildResult plain = Zopdic(args);
    ChildResult events = Zopdic(with_events);
    ChildResult watched = Zopdic(traced);
    EXPECT_EQ(plain.exit_code, events.exit_code);
    EXPECT_EQ(plain.exit_code, watched.exit_code);
    ExpectEvents(events.out);
    ExpectEvents(watched.out);
    // The maxims, as the sample without events writes them.
    std::string maxims;
    std::string kept;  // the events of watched but for the trace's
    for (const std::string& line : Lines(events.out)) {
      nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
      if (event.value("kind", "") == "output" && event["text"].is_string()) {
        const std::string text = event["text"].get<std::string>();
        maxims += text;
        if (text.empty() || text.back() != '\n') maxims += '\n';
      }
    }
    EXPECT_EQ(plain.out, maxims);
    for (const std::string& line : Lines(watched.out)) {
      const std::string kind = nlohmann::json::parse(line, nullptr, false).value("kind", "");
      static const char* const kTrace[] = {"load", "maxim", "prepare", "pass",
                                           "word", "kept",  "made",    "limit"};
      if (std::find(std::begin(kTrace), std::end(kTrace), kind) == std::end(kTrace)) {
        kept += line + "\n";
      }
    }
    EXPECT_EQ(events.out, kept);
    // Standard error holds only what the library wrote there itself.
    std::string library;
    for (const std::string& line : Lines(plain.err)) {
      if (line.rfind("zopdic: sample: ", 0) != 0) library += line + "\n";
    }
    EXPECT_EQ(library, events.err);
    EXPECT_EQ(library, watched.err);
  }
}

TEST(ZopdicSampleEvents, AreUtf8AndSoNotRaw) {
  ChildResult r = Zopdic({"sample", "clean.dic", "--events", "--raw"});
  EXPECT_EQ(2, r.exit_code);
  EXPECT_EQ("zopdic: sample: --events writes UTF-8 text, which --raw does not\n"
            "Try 'zopdic sample --help'.\n",
            r.err);
  EXPECT_EQ(2, Zopdic({"sample", "clean.dic", "--events=yes"}).exit_code);
  EXPECT_NE(std::string::npos, Zopdic({"sample", "--help"}).out.find("--events"));
}

}  // namespace

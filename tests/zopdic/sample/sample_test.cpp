// sample_test.cpp -- zopdic sample as an author runs it: the maxims the engine makes from
// the same seed, their count, their conversion, the tag to start from, and its failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dict.h"
#include "engine.h"
#include "platform.h"
#include "test_util.h"
#include "testing.h"
#include "zop.h"
#include "zopdic/runs.h"

namespace {

using zop_test::ChildResult;
using zop_test::Sjis;
using zopdic_test::kEngineData;
using zopdic_test::kSampleDic;
using zopdic_test::Lines;
using zopdic_test::Zopdic;

// What the engine makes from the seed, in-process, as sample promises to make it.
std::string EngineMaxims(const std::string& path, uint32_t seed, int count, const std::string& start) {
  static const zop::ClockReading kMidnight{};
  zop::SetClockOverride(&kMidnight);
  zop::EngineState state;
  zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
  EXPECT_EQ(ZOP_DIC_OK, zop::LoadDic(state, path.c_str()));
  zop::SetClockOverride(nullptr);
  state.seed = seed;
  std::string out;
  for (int i = 0; i < count; ++i) {
    const char* text = start.empty() ? zop::MakeKakugen(state) : zop::MakeFrom(state, start);
    EXPECT_NE(nullptr, text);
    if (!text) break;
    std::string maxim = text;
    out += maxim;
    if (maxim.empty() || maxim.back() != '\n') out += '\n';
  }
  return out;
}

TEST(ZopdicSample, ASeedRepeatsTheEnginesRunExactly) {
  for (uint32_t seed : {0u, 1u, 42u, 4294967295u}) {
    SCOPED_TRACE(seed);
    ChildResult a = Zopdic({"sample", kSampleDic, "--raw", "-n", "40", "--seed", std::to_string(seed)});
    ChildResult b = Zopdic({"sample", kSampleDic, "--raw", "-n", "40", "--seed", std::to_string(seed)});
    EXPECT_EQ(0, a.exit_code);
    EXPECT_EQ("", a.err);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(EngineMaxims(kSampleDic, seed, 40, ""), a.out);
  }
  ChildResult hex = Zopdic({"sample", kSampleDic, "--raw", "-n", "5", "--seed", "0x2A"});
  EXPECT_EQ(EngineMaxims(kSampleDic, 42, 5, ""), hex.out);
  ChildResult other = Zopdic({"sample", kSampleDic, "--raw", "-n", "40", "--seed", "43"});
  EXPECT_NE(EngineMaxims(kSampleDic, 42, 40, ""), other.out);
}

TEST(ZopdicSample, WritesCountMaximsEachEndingInALineBreak) {
  const std::string worked = kEngineData + "/worked.dic";
  ChildResult r = Zopdic({"sample", worked, "-n", "25"});
  EXPECT_EQ(0, r.exit_code);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(25u, lines.size());
  for (const std::string& line : lines) {
    EXPECT_TRUE(line == "Alice laughs." || line == "Bob laughs." || line == "Alice sings a long song." ||
                line == "Bob sings a long song.")
        << line;
  }
  EXPECT_EQ("", Zopdic({"sample", worked}).err);
  EXPECT_EQ(10u, Lines(Zopdic({"sample", worked}).out).size());  // the default count
  EXPECT_EQ("", Zopdic({"sample", worked, "-n", "0"}).out);

  // A maxim without a line break of its own gets one; an empty maxim is an empty line.
  r = Zopdic({"sample", kEngineData + "/noeol.dic", "-n", "3"});
  EXPECT_EQ("no line break at the end\nno line break at the end\nno line break at the end\n", r.out);
  std::string empty = zop_test::WriteTempFile("#ZopDic 1.00\n*Main\n$Nobody\n");
  EXPECT_EQ("\n\n", Zopdic({"sample", empty, "-n", "2"}).out);
}

TEST(ZopdicSample, ConvertsToUtf8UnlessRawAndEscapesWhatDoesNotConvert) {
  ChildResult utf8 = Zopdic({"sample", "clean.dic", "-n", "20", "--seed", "5"});
  ChildResult raw = Zopdic({"sample", "clean.dic", "-n", "20", "--seed", "5", "--raw"});
  EXPECT_EQ(0, utf8.exit_code);
  EXPECT_EQ(0, raw.exit_code);
  EXPECT_NE(utf8.out, raw.out);
  EXPECT_EQ(Sjis(utf8.out), raw.out);

  std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n*Main\na\x80" "b\x83\n");
  EXPECT_EQ("a\\x80b\\x83\n", Zopdic({"sample", path, "-n", "1"}).out);
  EXPECT_EQ("a\x80" "b\x83\n", Zopdic({"sample", path, "-n", "1", "--raw"}).out);
}

TEST(ZopdicSample, StartExpandsTheGivenTagInPlaceOfMain) {
  const std::string worked = kEngineData + "/worked.dic";
  ChildResult r = Zopdic({"sample", worked, "--start", "Verb", "-n", "20", "--seed", "3"});
  EXPECT_EQ(0, r.exit_code);
  for (const std::string& line : Lines(r.out)) {
    EXPECT_TRUE(line == "laughs" || line == "sings a long song") << line;
  }
  EXPECT_EQ(EngineMaxims(worked, 3, 20, "Verb"), r.out);
  // Main by name gives what the library gives.
  EXPECT_EQ(Zopdic({"sample", kSampleDic, "-n", "30", "--seed", "9"}).out,
            Zopdic({"sample", kSampleDic, "-n", "30", "--seed", "9", "--start", "Main"}).out);

  r = Zopdic({"sample", worked, "--start", "Nobody"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("zopdic: sample: " + worked + ": there is no tag Nobody\n", r.err);
}

TEST(ZopdicSample, ReportsWhatWouldFailInTheLibrary) {
  struct Case {
    const char* label;
    std::string file;
    std::string err;
  };
  const std::string limit = kEngineData + "/limit.dic";
  const Case kCases[] = {
      {"a missing file", "nowhere.dic",
       "zopdic: sample: nowhere.dic: cannot open the file (No such file or directory)\n"},
      {"a directory", ".", "zopdic: sample: .: cannot open the file (Is a directory)\n"},
      {"a wrong header", "bad_header.dic",
       "zopdic: sample: bad_header.dic:1: the library refuses the file: its first line does not "
       "begin with \"#ZopDic 1.00\" (run 'zopdic check' for details)\n"},
      {"a bad tag line", "bad_name.dic",
       "zopdic: sample: bad_name.dic:6: the library stops loading at this tag line, which has no "
       "name or an invalid name (run 'zopdic check' for details)\n"},
      {"a fixed tag that cannot be prepared", "prep_cycle.dic",
       "zopdic: sample: prep_cycle.dic: while loading, the library would end the process here: a "
       "fixed tag could not be prepared (its expansion ran past the pass limit) or a text grew "
       "past 256 MiB (run 'zopdic check' for details)\n"},
      {"maxims past the pass limit", limit,
       "zopdic: sample: " + limit + ": 10 of 10 maxims ran past the pass limit of 16 passes and "
       "were not made\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ChildResult r = Zopdic({"sample", c.file});
    EXPECT_EQ(1, r.exit_code);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
  }
}

TEST(ZopdicSample, NamesThatRunTogetherAreWhatTheEngineMakes) {
  // Every word of Hero leaves $Name at the end of its prepared text, so the maxim refers to
  // $Namekunsan or $Namesan, which do not exist: the maxim is empty.
  EXPECT_EQ("\n\n\n", Zopdic({"sample", "run_together.dic", "-n", "3"}).out);
  // $Name$Suffix prepares to $Namesan; Sir $Name put before \@kun prepares to Sir $Namekun.
  EXPECT_EQ(" Sir \n Sir \n", Zopdic({"sample", "run_together_more.dic", "-n", "2"}).out);
}

}  // namespace

// zopdic sample --usage: how often the maxims used each word line, where the figures do not
// depend on the seed: a fixed tag's words as often as its text was given, never for its
// preparation alone; nothing of a maxim that ran past the pass limit; nothing of a tag that
// a later one hides.
TEST(ZopdicSample, UsageCountsTheWordsOfTheMaximsMade) {
  struct Case {
    const char* label;
    const char* dictionary;
    const char* start;
    const char* usage;
    int exit_code;
  };
  const Case cases[] = {
      {"a fixed tag given twice, with a plain tag in its preparation",
       "#ZopDic 1.00\n*Main\n$A and $A\n+A\nx $B\n*B\ny\n", "",
       "{\"kind\":\"usage\",\"maxims\":20,\"made\":20,\"words\":[{\"line\":3,\"count\":20},"
       "{\"line\":5,\"count\":40},{\"line\":7,\"count\":40}],\"tags\":[{\"tag\":\"Main\","
       "\"line\":2,\"count\":20,\"used\":1,\"words\":1},{\"tag\":\"A\",\"line\":4,\"count\":40,"
       "\"used\":1,\"words\":1},{\"tag\":\"B\",\"line\":6,\"count\":40,\"used\":1,\"words\":1}]}",
       0},
      {"a fixed tag prepared for every maxim but never given",
       "#ZopDic 1.00\n*Main\nm\n+Lone\nx $B\n*B\ny\n", "",
       "{\"kind\":\"usage\",\"maxims\":20,\"made\":20,\"words\":[{\"line\":3,\"count\":20}],"
       "\"tags\":[{\"tag\":\"Main\",\"line\":2,\"count\":20,\"used\":1,\"words\":1},{\"tag\":"
       "\"Lone\",\"line\":4,\"count\":0,\"used\":0,\"words\":1},{\"tag\":\"B\",\"line\":6,"
       "\"count\":0,\"used\":0,\"words\":1}]}",
       0},
      {"the earlier of two tags of one name, and a start tag",
       "#ZopDic 1.00\n*Main\n$T\n*T\nold\n*T\nnew\n", "T",
       "{\"kind\":\"usage\",\"maxims\":20,\"made\":20,\"words\":[{\"line\":7,\"count\":20}],"
       "\"tags\":[{\"tag\":\"Main\",\"line\":2,\"count\":0,\"used\":0,\"words\":1},{\"tag\":"
       "\"T\",\"line\":4,\"count\":0,\"used\":0,\"words\":1},{\"tag\":\"T\",\"line\":6,"
       "\"count\":20,\"used\":1,\"words\":1}]}",
       0},
      {"maxims past the pass limit",
       "#ZopDic 1.00\n*Main\n$Main\n", "",
       "{\"kind\":\"usage\",\"maxims\":20,\"made\":0,\"words\":[],\"tags\":[{\"tag\":\"Main\","
       "\"line\":2,\"count\":0,\"used\":0,\"words\":1}]}",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = zop_test::WriteTempFile(c.dictionary);
    std::vector<std::string> args{"sample", path, "--usage", "-n", "20", "--seed", "5"};
    if (*c.start) args.insert(args.end(), {"--start", c.start});
    ChildResult r = Zopdic(args);
    std::remove(path.c_str());
    EXPECT_EQ(c.exit_code, r.exit_code);
    std::vector<std::string> lines = Lines(r.out);
    std::vector<std::string> usage;
    for (const std::string& line : lines) {
      if (line.find("\"kind\":\"usage\"") != std::string::npos) usage.push_back(line);
      EXPECT_EQ(std::string::npos, line.find("\"kind\":\"output\"")) << line;
    }
    ASSERT_EQ(1u, usage.size()) << r.out;
    EXPECT_EQ(c.usage, usage[0]);
  }
  // The counts of a plain tag's words add up to the times it was given, whatever the seed.
  for (const char* seed : {"0", "1", "99"}) {
    SCOPED_TRACE(seed);
    const std::string path =
        zop_test::WriteTempFile("#ZopDic 1.00\n*Main\n$W $W $W\n*W\na\nb\nc\nd\ne\n");
    ChildResult r = Zopdic({"sample", path, "--usage", "-n", "100", "--seed", seed});
    std::remove(path.c_str());
    EXPECT_EQ(0, r.exit_code);
    EXPECT_NE(std::string::npos, r.out.find("{\"tag\":\"W\",\"line\":4,\"count\":300,\"used\":5"))
        << r.out;
  }
}

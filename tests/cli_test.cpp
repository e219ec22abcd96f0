// cli_test.cpp -- kakugen as a user runs it: the real binary in a temporary directory,
// its stdout and stderr bytes and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using zop_test::ChildResult;
using zop_test::Sjis;

const std::string kData = ZOP_TEST_DATA_DIR;

// Standard output and error are text streams: on Windows each line feed arrives as CR LF.
ChildResult Kakugen(const std::vector<std::string>& args, const std::string& dir = "") {
  ChildResult r =
      zop_test::RunProgram(dir.empty() ? zop_test::MakeTempDir() : dir, KAKUGEN_PATH, args);
  r.out = zop_test::FromTextStream(r.out);
  r.err = zop_test::FromTextStream(r.err);
  return r;
}

std::string LoadFailed(const std::string& path) { return path + Sjis(": 読み込みに失敗しました\n"); }

TEST(Kakugen, WithoutArgumentsReadsKakugenDicInTheCurrentDirectory) {
  ChildResult r = Kakugen({});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(LoadFailed("kakugen.dic"), r.err);

  std::string dir = zop_test::MakeTempDir();
  std::filesystem::copy_file(kData + "/noeol.dic", dir + "/kakugen.dic");
  r = Kakugen({}, dir);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("no line break at the end", r.out);  // nothing is added to the maxim
  EXPECT_EQ("", r.err);
}

TEST(Kakugen, PrintsAMaximEndingInALineFeedWhenTheWordsSaySo) {
  for (int i = 0; i < 5; ++i) {
    ChildResult r = Kakugen({kData + "/worked.dic"});
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(r.out == "Alice laughs.\n" || r.out == "Bob laughs.\n" ||
                r.out == "Alice sings a long song.\n" || r.out == "Bob sings a long song.\n")
        << r.out;
  }
}

TEST(Kakugen, TooManyArgumentsNeverTouchTheLibrary) {
  const std::vector<std::string> kArgs[] = {
      {"a", "b"},
      {"a", "b", "c"},
      {kData + "/worked.dic", kData + "/worked.dic"},
  };
  for (const auto& args : kArgs) {
    SCOPED_TRACE(args.size());
    ChildResult r = Kakugen(args);
    EXPECT_EQ(1, r.exit_code);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(Sjis("引数が多すぎます\n"), r.err);
  }
}

TEST(Kakugen, FailedLoadsFollowTheLibrarysMessages) {
  std::string bad = kData + "/badtag.dic";
  const struct {
    std::string path;
    std::string err;
    const char* label;
  } kCases[] = {
      {bad, "*Bad name" + Sjis(": 正しくないタグ名です。読み込みを中止します。") + "\n" + LoadFailed(bad),
       "a bad tag name: the library's message, one line break, then the program's"},
      {"", LoadFailed(""), "an empty argument is a path like any other"},
      {"/nonexistent/x.dic", LoadFailed("/nonexistent/x.dic"), "a missing file"},
      {kData, LoadFailed(kData), "a directory"},
      {kData + "/../cli_test.cpp", LoadFailed(kData + "/../cli_test.cpp"), "no header"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    ChildResult r = Kakugen({c.path});
    EXPECT_EQ(1, r.exit_code);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
  }
}

TEST(Kakugen, ThePassLimitPrintsNothingAndSucceeds) {
  ChildResult r = Kakugen({kData + "/limit.dic"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(Sjis("展開の回数が規定値を越えました。\n\n"), r.err);
}

TEST(Kakugen, AMissingMainGivesAnEmptyMaxim) {
  ChildResult r = Kakugen({zop_test::WriteTempFile("#ZopDic 1.00\n*Other\nx\n")});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(Sjis("タグ Main は存在しません。\n\n"), r.err);
}

TEST(Kakugen, TheSampleDictionaryGivesVariedMaximsWithoutMessages) {
  std::vector<std::string> seen;
  for (int i = 0; i < 10; ++i) {
    ChildResult r = Kakugen({ZOP_SAMPLE_DIC});
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ("", r.err);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ('\n', r.out.back());
    EXPECT_EQ(std::string::npos, r.out.find('$'));
    seen.push_back(r.out);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 5);
}

}  // namespace

// api_test.cpp -- the library as a caller links it: zop.h and the shared library only.
// Every test runs in a process of its own, so each starts from a freshly loaded library.
#include <gtest/gtest.h>

#include <string>

#include "test_util.h"
#include "zop.h"

namespace {

using zop_test::RunInChild;
using zop_test::Sjis;
using zop_test::WriteTempFile;

// Drives the three exports with small temporary dictionaries and compares results, maxims and the
// exact Shift_JIS bytes on stderr. Error mode and dictionary belong to the whole process, so they
// carry over from call to call within a test, and most tests choose a mode first. Cases that end
// the process or change its session run in a child.
const std::string kHeader = "#ZopDic 1.00\r\n";
// The dictionary holds a backslash and an n after the verb, which the maxim turns into a line
// feed. The backslash at the end of "sings a " joins the next line, so -Verb has two words and the
// example can give 2 x 2 = 4 maxims.
const std::string kWorkedExample = kHeader +
    "*Main\r\n$Who $Verb.\\n\r\n+Who\r\nAlice\r\nBob\r\n-Verb\r\nlaughs\r\nsings a \\\r\nlong song\r\n";

TEST(ZopMakeKakugen, ReturnsNullBeforeAnyLoadAndReportsNothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(nullptr, ZOP_MakeKakugen());
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(ZopSetErrorMode, StartsAtZeroAndIgnoresUnknownModes) {
  EXPECT_EQ(ZOP_ERRMODE_DIALOG, ZOP_SetErrorMode(-1));
  EXPECT_EQ(2, ZOP_SetErrorMode(2));
  EXPECT_EQ(2, ZOP_SetErrorMode(3));
  EXPECT_EQ(2, ZOP_SetErrorMode(-1));
  EXPECT_EQ(1, ZOP_SetErrorMode(1));
}

#ifndef _WIN32  // the terminal notice; a Windows build shows a message box instead
// The space makes the tag name invalid. The child's return value becomes its exit code, so the
// load result 4 is read from there, and setsid leaves the test process in its own session.
TEST(ZopLoadDic, MessagesAreNoticesUntilAModeIsChosen) {
  std::string path = WriteTempFile(kHeader + "*Bad name\r\n");
  zop_test::ChildResult r = RunInChild([&] {
    setsid();  // without a terminal the notice goes to standard error
    return ZOP_LoadDic(path.c_str());
  });
  EXPECT_EQ(ZOP_DIC_BAD_TAG, r.exit_code);
  EXPECT_EQ("[" + Sjis("「ケルノ」エラー") + "]\n*Bad name" +
                Sjis(": 正しくないタグ名です。読み込みを中止します。") + "\n",
            r.err);
}
#endif

// A missing Main and a Main without words both give an empty maxim, not null; only the message
// tells them apart.
TEST(ZopMakeKakugen, HeaderOnlyDictionaryGivesAnEmptyMaximAndTheMissingMain) {
  ZOP_SetErrorMode(ZOP_ERRMODE_STDERR);
  ASSERT_EQ(ZOP_DIC_OK, ZOP_LoadDic(WriteTempFile(kHeader).c_str()));
  testing::internal::CaptureStderr();
  const char* maxim = ZOP_MakeKakugen();
  EXPECT_EQ(Sjis("タグ Main は存在しません。\n\n"), testing::internal::GetCapturedStderr());
  ASSERT_NE(nullptr, maxim);
  EXPECT_STREQ("", maxim);

  ASSERT_EQ(ZOP_DIC_OK, ZOP_LoadDic(WriteTempFile(kHeader + "*Main\r\n").c_str()));
  testing::internal::CaptureStderr();
  maxim = ZOP_MakeKakugen();
  EXPECT_EQ(Sjis("タグ Main には word が存在しません。\n\n"), testing::internal::GetCapturedStderr());
  ASSERT_NE(nullptr, maxim);
  EXPECT_STREQ("", maxim);
}

// Each round starts from a loaded dictionary, so a null maxim proves that the failure unloaded it.
// The last file fails after a usable Main was already read, which must not be used either.
TEST(ZopLoadDic, AFailedLoadUnloadsUntilALoadSucceeds) {
  ZOP_SetErrorMode(ZOP_ERRMODE_SILENT);
  std::string good = WriteTempFile(kHeader + "*Main\r\nhello\r\n");
  ASSERT_EQ(ZOP_DIC_OK, ZOP_LoadDic(good.c_str()));
  EXPECT_STREQ("hello", ZOP_MakeKakugen());
  const struct {
    std::string path;
    int32_t result;
  } kFailures[] = {
      {"/nonexistent/kakugen.dic", ZOP_DIC_OPEN_FAILED},
      {WriteTempFile("#ZopDic 0.99\r\n"), ZOP_DIC_BAD_HEADER},
      {WriteTempFile(kHeader + "*Main\r\nx\r\n*\r\n"), ZOP_DIC_BAD_TAG},
  };
  for (const auto& f : kFailures) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(f.result, ZOP_LoadDic(f.path.c_str()));
    EXPECT_EQ(nullptr, ZOP_MakeKakugen());
    EXPECT_EQ(nullptr, ZOP_MakeKakugen());
    ASSERT_EQ(ZOP_DIC_OK, ZOP_LoadDic(good.c_str()));
    EXPECT_STREQ("hello", ZOP_MakeKakugen());
  }
}

TEST(ZopMakeKakugen, WorkedExampleMaximsEndInALineFeed) {
  ZOP_SetErrorMode(ZOP_ERRMODE_STDERR);
  ASSERT_EQ(ZOP_DIC_OK, ZOP_LoadDic(WriteTempFile(kWorkedExample).c_str()));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 200; ++i) {
    const char* maxim = ZOP_MakeKakugen();
    ASSERT_NE(nullptr, maxim);
    std::string m = maxim;
    SCOPED_TRACE(m);
    EXPECT_TRUE(m == "Alice laughs.\n" || m == "Bob laughs.\n" || m == "Alice sings a long song.\n" ||
                m == "Bob sings a long song.\n");
  }
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

// The sum of 200 rules out mixed maxims such as "Alice and Bob", because those count for neither
// name.
TEST(ZopMakeKakugen, AFixedTagKeepsOneChoicePerMaxim) {
  ZOP_SetErrorMode(ZOP_ERRMODE_STDERR);
  ASSERT_EQ(ZOP_DIC_OK, ZOP_LoadDic(WriteTempFile(kHeader +
                                                  "*Main\r\n$Who and $Who\r\n+Who\r\nAlice\r\nBob\r\n")
                                        .c_str()));
  int alice = 0, bob = 0;
  for (int i = 0; i < 200; ++i) {
    std::string m = ZOP_MakeKakugen();
    alice += m == "Alice and Alice";
    bob += m == "Bob and Bob";
  }
  EXPECT_EQ(200, alice + bob);
  EXPECT_GT(alice, 0);  // a fresh choice for every maxim
  EXPECT_GT(bob, 0);
}

// Three references to one-byte words give 3 bytes. The two maxims are not compared, since only 8
// exist and two calls may well agree.
TEST(ZopMakeKakugen, EachCallGivesItsOwnMaxim) {
  ZOP_SetErrorMode(ZOP_ERRMODE_SILENT);
  ASSERT_EQ(ZOP_DIC_OK, ZOP_LoadDic(WriteTempFile(kHeader + "*Main\r\n$N$N$N\r\n-N\r\n0\r\n1\r\n").c_str()));
  std::string first = ZOP_MakeKakugen();  // copied: the next call frees the text
  std::string second = ZOP_MakeKakugen();
  EXPECT_EQ(3u, first.size());
  EXPECT_EQ(3u, second.size());
}

// Every expansion of Main puts another $Main into the text, so only the pass limit can stop it.
TEST(ZopMakeKakugen, ThePassLimitGivesNull) {
  ZOP_SetErrorMode(ZOP_ERRMODE_STDERR);
  ASSERT_EQ(ZOP_DIC_OK, ZOP_LoadDic(WriteTempFile(kHeader + "*Main\r\nx$Main\r\n").c_str()));
  testing::internal::CaptureStderr();
  EXPECT_EQ(nullptr, ZOP_MakeKakugen());
  EXPECT_EQ(Sjis("展開の回数が規定値を越えました。\n\n"), testing::internal::GetCapturedStderr());
}

// P refers to itself, so the fixed tag F cannot be expanded while the dictionary loads. Empty
// output shows that ZOP_LoadDic did not return, and stderr holds the pass-limit message followed
// by the preparation failure.
TEST(ZopLoadDic, AFixedTagThatCannotBePreparedEndsTheProcess) {
  std::string path = WriteTempFile(kHeader + "+F\r\n$P\r\n*P\r\n$P\r\n*Main\r\n$F\r\n");
  zop_test::ChildResult r = RunInChild([&] {
    ZOP_SetErrorMode(ZOP_ERRMODE_STDERR);
    ZOP_LoadDic(path.c_str());
    std::printf("returned\n");
    return 0;
  });
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(Sjis("展開の回数が規定値を越えました。\n\n作成に失敗しました。\n\n"), r.err);
}

}  // namespace

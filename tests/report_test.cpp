// report_test.cpp -- the message catalogue's bytes and the three ways of delivery.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform.h"
#include "report.h"
#include "test_util.h"
#include "zop.h"

namespace zop {
namespace {

using zop_test::Sjis;

// Checks the message texts byte for byte against Sjis conversions of UTF-8 literals, then what
// ReportError does with them in each error mode. Modes that return at once run in this process
// with stderr captured. The dialog mode runs in a child that has called setsid, so no terminal can
// hold it up. WriteNotice, which prints the notice and waits, is driven directly with two
// temporary files.
TEST(MessageCatalogue, HoldsTheShiftJisBytesOfEachText) {
  EXPECT_EQ(Sjis("名前のないタグがあります。読み込みを中止します。"), kMsgNoTagName);
  EXPECT_EQ(Sjis("%s: 正しくないタグ名です。読み込みを中止します。"), kMsgBadTagName);
  EXPECT_EQ(Sjis("タグ %s は存在しません。\n"), kMsgNoSuchTag);
  EXPECT_EQ(Sjis("タグ %s には word が存在しません。\n"), kMsgNoWord);
  EXPECT_EQ(Sjis("展開の回数が規定値を越えました。\n"), kMsgPassLimit);
  EXPECT_EQ(Sjis("作成に失敗しました。\n"), kMsgPrepareFailed);
  EXPECT_EQ(Sjis("「ケルノ」エラー"), kErrorCaption);
}

// ReportError adds its own line break after the formatted text. The first message already ends in
// one, so an empty line follows it; the second has none and gets just one.
TEST(ReportError, ModeOneWritesTheMessageAndALineBreak) {
  testing::internal::CaptureStderr();
  ReportError(ZOP_ERRMODE_STDERR, kMsgNoSuchTag, "Foo");
  ReportError(ZOP_ERRMODE_STDERR, "%s", kMsgNoTagName);
  EXPECT_EQ(Sjis("タグ Foo は存在しません。\n\n名前のないタグがあります。読み込みを中止します。\n"),
            testing::internal::GetCapturedStderr());
}

TEST(ReportError, ModeTwoAndUnknownModesWriteNothing) {
  testing::internal::CaptureStderr();
  ReportError(ZOP_ERRMODE_SILENT, kMsgNoSuchTag, "Foo");
  ReportError(7, kMsgNoSuchTag, "Foo");
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(ReportError, CutsLongMessagesAtTheBuffer) {
  std::string name(5000, 'N');
  testing::internal::CaptureStderr();
  ReportError(ZOP_ERRMODE_STDERR, kMsgNoSuchTag, name.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(static_cast<size_t>(kReportBufferSize), err.size());  // 1023 bytes and "\n"
  // The prefix takes 5 bytes, two double-byte characters and a space, so 1024 - 1 - 5 = 1018 of
  // the 5000 N's remain. The end of the format is cut with them, yet the added line break still
  // arrives.
  EXPECT_EQ(Sjis("タグ ") + std::string(kReportBufferSize - 1 - 5, 'N') + "\n", err);
}

TEST(ReportError, DictionaryBytesNeverActAsAFormat) {
  testing::internal::CaptureStderr();
  // The name is an argument, not part of the format, so its %s and %n must come out as plain
  // characters.
  ReportError(ZOP_ERRMODE_STDERR, kMsgBadTagName, "*%s%n%s");
  EXPECT_EQ("*%s%n%s" + Sjis(": 正しくないタグ名です。読み込みを中止します。") + "\n",
            testing::internal::GetCapturedStderr());
}

#ifndef _WIN32  // the terminal notice; a Windows build shows a message box instead
TEST(ShowErrorDialog, WithoutATerminalWritesTheNoticeToStderrAndDoesNotWait) {
  zop_test::ChildResult r = zop_test::RunInChild([] {
    setsid();  // no controlling terminal from here on
    ShowErrorDialog(kErrorCaption, "message");
    return 0;
  });
  // Exit code 0 shows that the call returned; the expected text has no "[OK: Enter]" line.
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("[" + Sjis("「ケルノ」エラー") + "]\nmessage\n", r.err);
  EXPECT_EQ("", r.out);
}

TEST(ReportError, ModeZeroIsTheBlockingNotice) {
  zop_test::ChildResult r = zop_test::RunInChild([] {
    setsid();
    ReportError(ZOP_ERRMODE_DIALOG, kMsgNoSuchTag, "Foo");
    return 0;
  });
  EXPECT_EQ("[" + Sjis("「ケルノ」エラー") + "]\n" + Sjis("タグ Foo は存在しません。\n") + "\n", r.err);
}
#endif

TEST(WriteNotice, WaitsForEnterWhenItHasInput) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(in && out);
  // The empty first line stands for the Enter key; "rest" must stay unread.
  std::fputs("\nrest", in);
  std::rewind(in);
  WriteNotice(out, in, "cap", "text");
  EXPECT_EQ('r', std::fgetc(in));  // one line was read, no more
  std::rewind(out);
  char buf[128] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, out);
  EXPECT_EQ("[cap]\ntext\n[OK: Enter]\n", std::string(buf, n));
  std::fclose(in);
  std::fclose(out);
}

}  // namespace
}  // namespace zop

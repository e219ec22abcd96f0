// terminal_test.cpp -- Shift_JIS text on a terminal: the conversion to UTF-8, and which
// streams get it (a terminal under a UTF-8 locale) and which keep the bytes.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report.h"
#include "terminal.h"
#include "test_util.h"
#include "zop.h"

namespace zop {
namespace {

using zop_test::Sjis;

// What WriteText put into a file.
std::string Written(std::string_view text, bool utf8) {
  std::FILE* f = std::tmpfile();
  if (!f) return "(no temporary file)";
  WriteText(f, text, utf8);
  std::string bytes(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  return bytes;
}

#ifdef _WIN32
TEST(WriteText, KeepsTheBytesOnWindows) {
  const std::string text = Sjis("格言") + "\x82 \x80";
  EXPECT_EQ(text, Written(text, true));
  EXPECT_FALSE(IsUtf8Terminal(stderr));
}
#else
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

TEST(WriteText, ConvertsShiftJisToUtf8AndReplacesWhatDoesNotConvert) {
  const std::string long_text = std::string(3000, '.') + Sjis("表") + "\x80" + Sjis("能");
  const struct {
    const char* label;
    std::string sjis;
    std::string utf8;
  } kCases[] = {
      {"kana, kanji and ASCII", Sjis("格言のテスト: OK\n"), "格言のテスト: OK\n"},
      {"0x5C and 0x7E stay backslash and tilde", "\\~", "\\~"},
      {"0x5C as a trail byte is part of its character", Sjis("表ソ十能"), "表ソ十能"},
      {"a lead byte before a byte that cannot follow it", "\x82 a", kReplacement + " a"},
      {"single bytes the code page does not map", "\x80\xA0\xFD\xFE\xFF", [] {
         std::string five;
         for (int i = 0; i < 5; ++i) five += kReplacement;
         return five;
       }()},
      {"a pair the code page does not map: its second byte is read again", "\x85\x40x",
       kReplacement + "@x"},
      {"a double-byte character cut off at the end", "ab\x82", "ab" + kReplacement},
      {"longer than one conversion buffer",
       long_text, std::string(3000, '.') + "表" + kReplacement + "能"},
      {"nothing", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.utf8, Written(c.sjis, true));
    EXPECT_EQ(c.sjis, Written(c.sjis, false));  // the bytes when not converting
  }
}

// Where a message of each error mode arrives, and in which encoding, for the locale the
// program set (none: the library never sets one itself) and the streams on the terminal.
TEST(ReportError, ConvertsOnlyOnATerminalUnderTheProgramsUtf8Locale) {
  using zop_test::kNoStreamOnTerminal;
  using zop_test::kStderrOnTerminal;
  using zop_test::kStdoutOnTerminal;
  const std::string sjis = Sjis("タグ Foo は存在しません。\n") + "\n";
  const std::string utf8 = "タグ Foo は存在しません。\n\n";
  const std::string notice_sjis = "[" + Sjis("「ケルノ」エラー") + "]\n" + sjis + "[OK: Enter]\n";
  const std::string notice_utf8 = "[「ケルノ」エラー]\n" + utf8 + "[OK: Enter]\n";
  const struct {
    const char* label;
    int32_t mode;
    const char* locale;  // nullptr: the program never calls setlocale
    int streams;
    std::string terminal;
    std::string err;
  } kCases[] = {
      {"mode 1, stderr on a UTF-8 terminal", ZOP_ERRMODE_STDERR, "C.UTF-8", kStderrOnTerminal,
       utf8, ""},
      {"mode 1, stderr on a pipe", ZOP_ERRMODE_STDERR, "C.UTF-8", kStdoutOnTerminal, "", sjis},
      {"mode 1, the C locale", ZOP_ERRMODE_STDERR, "C", kStderrOnTerminal, sjis, ""},
      {"mode 1, no locale set, LC_ALL=C.UTF-8 in the environment", ZOP_ERRMODE_STDERR, nullptr,
       kStderrOnTerminal, sjis, ""},
      {"mode 0, the notice on a UTF-8 terminal", ZOP_ERRMODE_DIALOG, "C.UTF-8",
       kNoStreamOnTerminal, notice_utf8, ""},
      {"mode 0, the C locale", ZOP_ERRMODE_DIALOG, "C", kNoStreamOnTerminal, notice_sjis, ""},
      {"mode 0, no locale set", ZOP_ERRMODE_DIALOG, nullptr, kNoStreamOnTerminal, notice_sjis,
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    zop_test::ChildResult r = zop_test::RunOnTerminal(
        [&] {
          setenv("LC_ALL", "C.UTF-8", 1);
          if (c.locale && !std::setlocale(LC_CTYPE, c.locale)) return 2;
          ReportError(c.mode, kMsgNoSuchTag, "Foo");
          return 0;
        },
        c.streams, "\n");  // Enter for the notice
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ(c.terminal, r.terminal);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ("", r.out);
  }
}
#endif

}  // namespace
}  // namespace zop

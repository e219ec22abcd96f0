// cli_test.cpp -- kakugen as a user runs it: the real binary in a temporary directory,
// its stdout and stderr bytes and its exit status.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using zop_test::ChildResult;
using zop_test::Sjis;

// A std::string rather than a bare literal, so that the tests can append "/name.dic" with a plus
// sign.
const std::string kData = ZOP_TEST_DATA_DIR;

// Standard output and error are text streams: on Windows each line feed arrives as CR LF.
ChildResult Kakugen(const std::vector<std::string>& args, const std::string& dir = "") {
  // An empty dir stands for a new temporary directory per run, so a relative path such as
  // kakugen.dic cannot pick up a file left by another run. A test that needs a file in place makes
  // the directory itself and passes it in.
  ChildResult r =
      zop_test::RunProgram(dir.empty() ? zop_test::MakeTempDir() : dir, KAKUGEN_PATH, args);
  // Both streams are brought back to bare line feeds here, so the expected strings below hold on
  // every platform.
  r.out = zop_test::FromTextStream(r.out);
  r.err = zop_test::FromTextStream(r.err);
  return r;
}

// The path is joined as raw bytes and the fixed words alone go through Sjis, because kakugen
// echoes its argument unconverted.
std::string LoadFailed(const std::string& path) { return path + Sjis(": 読み込みに失敗しました\n"); }

// The same command line runs twice, first in an empty directory and then in one holding
// kakugen.dic, so the presence of the file is what turns failure into success.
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

// The choice of words is random, so one run proves little. Each of five runs must give one of the
// four products of two names and two endings, and the line feed at the end comes from the
// dictionary's own text.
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

// The last row repeats a dictionary that loads by itself, so its failure can come from the
// argument count and not from the path.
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

// The program's own line with the path closes the error output in every row. The bad tag row is
// the one where the library has something to say first.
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

// Reaching the limit is not a failed load: the status stays 0 and the maxim is empty. The message
// is followed by two line feeds, one more than the bad tag message gets.
TEST(Kakugen, ThePassLimitPrintsNothingAndSucceeds) {
  ChildResult r = Kakugen({kData + "/limit.dic"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(Sjis("展開の回数が規定値を越えました。\n\n"), r.err);
}

// The dictionary loads well without a Main tag. Its absence shows up when the maxim is made, as a
// message and an empty text with status 0.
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
    // Must stop the test on an empty output, because back() on an empty string is undefined.
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ('\n', r.out.back());
    // A dollar sign left in the output would be a reference that was not expanded.
    EXPECT_EQ(std::string::npos, r.out.find('$'));
    seen.push_back(r.out);
  }
  // unique drops equal neighbours only, hence the sort. Ten outputs A A B C C D E E E F leave 6,
  // which passes; repeats may occur, since the choice is random.
  std::sort(seen.begin(), seen.end());
  EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 5);
}

#ifndef _WIN32  // a Windows console shows the code page of the system, the bytes as they are
using zop_test::kBothOnTerminal;
using zop_test::kStderrOnTerminal;
using zop_test::kStdoutOnTerminal;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// kakugen with LC_ALL=locale and the streams on a pseudo-terminal as given; with
// stdout_path, standard output is that file instead.
ChildResult KakugenOnTerminal(const std::vector<std::string>& args, const char* locale,
                              int streams, const char* stdout_path = nullptr) {
  // Made before the child starts, and reached there through the captured reference.
  const std::string dir = zop_test::MakeTempDir();
  return zop_test::RunOnTerminal(
      [&] {
        // 126 and 127 mark a failed setup. The tests expect 0 or 1, so such a run cannot pass for
        // a result of kakugen.
        if (chdir(dir.c_str()) != 0) return 127;
        if (stdout_path) {
          int fd = open(stdout_path, O_WRONLY);
          if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) return 126;
        }
        // LC_ALL outranks LANG and the other LC_ variables, so the settings of whoever runs the
        // tests have no effect.
        setenv("LC_ALL", locale, 1);
        // execv wants an array of char pointers closed by a null pointer. The pointers borrow from
        // args, which outlives the call.
        std::vector<char*> argv{const_cast<char*>(KAKUGEN_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Returns only when it fails, so the 127 below means the binary did not start.
        execv(KAKUGEN_PATH, argv.data());
        return 127;
      },
      streams);
}

TEST(Kakugen, ShowsUtf8OnAUtf8TerminalAndTheBytesEverywhereElse) {
  // 表, ソ and 能 end in 0x5C; «\\» is a backslash and «~» stays a tilde.
  const std::string maxim = Sjis("表示ソ能、") + "\\\\~!\\n";
  const std::string plain = zop_test::WriteTempFile("#ZopDic 1.00\r\n*Main\r\n" + maxim + "\r\n");
  // The second bytes of 表, ソ and 能 equal a backslash, so a byte-wise reader would take them for
  // escapes. Read by character, the two backslashes give one and the backslash with n gives a line
  // feed.
  const std::string plain_sjis = Sjis("表示ソ能、") + "\\~!\n";
  // 0x82 before a space costs one replacement and the space survives. 0x80 and 0xFD give one each,
  // 0x85 0x40 gives one and keeps the @, and the final 0x82 gives the last.
  const std::string broken = zop_test::WriteTempFile(
      "#ZopDic 1.00\r\n*Main\r\na\x82 b\x80\xFD\x85\x40" + Sjis("格言") + "c\x82\r\n");
  const std::string missing =
      zop_test::WriteTempFile("#ZopDic 1.00\n*Main\n" + Sjis("前$Nope後") + "\n");
  const std::string bad = kData + "/badtag.dic";
  const std::string utf8_path = "/nonexistent/辞書.dic";  // the user's bytes, never converted
  const struct {
    const char* label;
    std::vector<std::string> args;
    const char* locale;
    int streams;
    int exit_code;
    // With both streams on the terminal, their bytes arrive in this one string.
    std::string terminal;
    std::string out;  // what reached a pipe
    std::string err;
  } kCases[] = {
      {"the maxim on a UTF-8 terminal", {plain}, "C.UTF-8", kBothOnTerminal, 0,
       "表示ソ能、\\~!\n", "", ""},
      {"bytes that do not convert become U+FFFD and the rest still comes out", {broken},
       "C.UTF-8", kStdoutOnTerminal, 0,
       "a" + kReplacement + " b" + kReplacement + kReplacement + kReplacement + "@格言c" +
           kReplacement,
       "", ""},
      {"a pipe gets the Shift_JIS bytes", {plain}, "C.UTF-8", kStderrOnTerminal, 0, "",
       plain_sjis, ""},
      {"LC_ALL=C gets the Shift_JIS bytes", {plain}, "C", kBothOnTerminal, 0, plain_sjis, "", ""},
      {"the library's message on the terminal, the maxim on a pipe", {missing}, "C.UTF-8",
       kStderrOnTerminal, 0, "タグ Nope は存在しません。\n\n", Sjis("前後"), ""},
      {"the library's message, then kakugen's line after the path", {bad}, "C.UTF-8",
       kStderrOnTerminal, 1, "*Bad name: 正しくないタグ名です。読み込みを中止します。\n" + bad +
       ": 読み込みに失敗しました\n", "", ""},
      {"the path is written as given, only kakugen's words are converted", {utf8_path},
       "C.UTF-8", kStderrOnTerminal, 1, utf8_path + ": 読み込みに失敗しました\n", "", ""},
      {"the path and kakugen's words on a pipe", {utf8_path}, "C.UTF-8", kStdoutOnTerminal, 1,
       "", "", utf8_path + Sjis(": 読み込みに失敗しました\n")},
      {"too many arguments on a UTF-8 terminal", {"a", "b"}, "C.UTF-8", kStderrOnTerminal, 1,
       "引数が多すぎます\n", "", ""},
      {"too many arguments under LC_ALL=C", {"a", "b"}, "C", kStderrOnTerminal, 1,
       Sjis("引数が多すぎます\n"), "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    ChildResult r = KakugenOnTerminal(c.args, c.locale, c.streams);
    EXPECT_EQ(c.exit_code, r.exit_code);
    EXPECT_EQ(c.terminal, r.terminal);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
  }
}

TEST(Kakugen, AMaximThatIsNotWrittenIsAFailure) {
  // /dev/full can be opened, but writes to it fail for lack of space, which imitates a full disk.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "there is no /dev/full to write to";
  const std::string lost = "標準出力に書き込めませんでした\n";
  const std::string worked = kData + "/worked.dic";
  // Status 1 is due when a maxim that has bytes is lost. With nothing to write, the full device
  // does no harm and the status stays 0.
  const struct {
    const char* label;
    std::string path;
    const char* locale;
    int streams;
    int exit_code;
    std::string terminal;
    std::string err;
  } kCases[] = {
      {"the maxim lost", worked, "C.UTF-8", zop_test::kNoStreamOnTerminal, 1, "", Sjis(lost)},
      {"the message on a UTF-8 terminal", worked, "C.UTF-8", kStderrOnTerminal, 1, lost, ""},
      {"an empty maxim loses nothing",
       zop_test::WriteTempFile("#ZopDic 1.00\n*Other\nx\n"), "C", zop_test::kNoStreamOnTerminal,
       0, "", Sjis("タグ Main は存在しません。\n\n")},
      {"the pass limit leaves nothing to write", kData + "/limit.dic", "C",
       zop_test::kNoStreamOnTerminal, 0, "", Sjis("展開の回数が規定値を越えました。\n\n")},
      {"a failed load writes no maxim", "/nonexistent/x.dic", "C", zop_test::kNoStreamOnTerminal,
       1, "", LoadFailed("/nonexistent/x.dic")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    ChildResult r = KakugenOnTerminal({c.path}, c.locale, c.streams, "/dev/full");
    EXPECT_EQ(c.exit_code, r.exit_code);
    EXPECT_EQ(c.terminal, r.terminal);
    EXPECT_EQ(c.err, r.err);
  }

  // A closed pipe still ends kakugen by SIGPIPE, without a message.
  ChildResult r = zop_test::RunInChild([&] {
    int p[2];
    // The read end is closed in the process that made the pipe, so no reader is left and the first
    // write raises SIGPIPE.
    if (pipe(p) != 0 || close(p[0]) != 0 || dup2(p[1], STDOUT_FILENO) < 0) return 126;
    // An ignored signal stays ignored across exec. Without the default action restored, the write
    // would fail with an error instead of ending the process.
    signal(SIGPIPE, SIG_DFL);
    execl(KAKUGEN_PATH, KAKUGEN_PATH, worked.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
  EXPECT_EQ(-1, r.exit_code);  // ended by a signal
  EXPECT_EQ("", r.err);
}

// Two checks on the conversion: no replacement character in the output, and the text must convert
// back through Sjis without throwing.
TEST(Kakugen, TheSampleDictionaryConvertsWithoutReplacementOnATerminal) {
  for (int i = 0; i < 5; ++i) {
    ChildResult r = KakugenOnTerminal({ZOP_SAMPLE_DIC}, "C.UTF-8", kBothOnTerminal);
    EXPECT_EQ(0, r.exit_code);
    ASSERT_FALSE(r.terminal.empty());
    EXPECT_EQ(std::string::npos, r.terminal.find(kReplacement)) << r.terminal;
    EXPECT_EQ('\n', r.terminal.back());
    EXPECT_NO_THROW(Sjis(r.terminal)) << r.terminal;  // well-formed UTF-8 of CP932 text
  }
}
#endif

}  // namespace

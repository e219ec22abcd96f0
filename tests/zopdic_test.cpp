// zopdic_test.cpp -- zopdic as a dictionary author runs it, and its agreement with the library.
// The program runs for real in temporary directories; the agreement tests put its scanner
// and checks next to the library's loader and engine over fixtures and generated files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "checks/check.h"
#include "dict.h"
#include "text/display.h"
#include "engine.h"
#include "checks/fewest.h"
#include "dictionary/model.h"
#include "platform.h"
#include "sample/sample.h"
#include "dictionary/scan.h"
#include "checks/stats.h"
#include "test_util.h"
#include "testing.h"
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

// Reads in binary mode, so CR LF line ends and bytes such as 0x1A arrive as they stand in the file
// on each platform. A file that cannot be opened gives an empty string, not a failure, so the
// callers compare what they get.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------------------------------
// The program and its commands.

TEST(ZopdicProgram, HelpAndVersionOnTheProgramAndEveryCommand) {
  const std::string version = std::string("zopdic (zop) ") + ZOPDIC_VERSION + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string begins;
  };
  // The second form of a command's help names a file before -h: the help must still win, with
  // status 0 and nothing on standard error. Only the beginning of the help is given here, so its
  // wording below the usage line can change without touching this table.
  const Case kCases[] = {
      {{"--help"}, "Usage: zopdic COMMAND"},
      {{"-h"}, "Usage: zopdic COMMAND"},
      {{"check", "--help"}, "Usage: zopdic check FILE..."},
      {{"check", "x.dic", "-h"}, "Usage: zopdic check FILE..."},
      {{"sample", "--help"}, "Usage: zopdic sample FILE"},
      {{"stats", "--help"}, "Usage: zopdic stats FILE"},
      {{"lsp", "--help"}, "Usage: zopdic lsp [--pause MS] [--stdio] [--clientProcessId=PID]"},
      {{"--version"}, version},
      {{"check", "--version"}, version},
      {{"sample", "--version"}, version},
      {{"stats", "--version"}, version},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ChildResult r = Zopdic(c.args);
    EXPECT_EQ(0, r.exit_code);
    // rfind with position 0 can match only at the start of the text, so comparing its result with
    // 0 asks whether the output begins with c.begins. The tests below use the same idiom for
    // prefixes.
    EXPECT_EQ(0u, r.out.rfind(c.begins, 0)) << r.out;
    EXPECT_EQ("", r.err);
  }
}

// Status 2 is for a wrong command line and keeps it apart from status 1, which the commands give
// for a dictionary that cannot be used or has an error. Both lines of standard error are compared
// whole, and standard output must stay empty so that a pipe gets no half result.
TEST(ZopdicProgram, UsageErrorsExitWith2AndPointToTheHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the first line of standard error
    std::string hint;
  };
  // The numeric cases sit just outside their ranges: 4294967296 is 2^32, one more than a 32-bit
  // seed holds, and 2147483648 is 2^31, one more than the largest process id taken. The case 0x is
  // a prefix without digits. In the --socket=5007 case the message names the option without its
  // value.
  const Case kCases[] = {
      {{}, "zopdic: no command given", "Try 'zopdic --help'."},
      {{"frob"}, "zopdic: unknown command 'frob'", "Try 'zopdic --help'."},
      {{"--frob"}, "zopdic: unknown option '--frob'", "Try 'zopdic --help'."},
      {{"check"}, "zopdic: check: no dictionary given", "Try 'zopdic check --help'."},
      {{"check", "--every", "clean.dic"}, "zopdic: check: unknown option '--every'",
       "Try 'zopdic check --help'."},
      {{"check", "--json=yes", "clean.dic"}, "zopdic: check: option '--json' takes no value",
       "Try 'zopdic check --help'."},
      {{"stats", "--json=yes", "clean.dic"}, "zopdic: stats: option '--json' takes no value",
       "Try 'zopdic stats --help'."},
      {{"sample"}, "zopdic: sample: no dictionary given", "Try 'zopdic sample --help'."},
      {{"sample", "a.dic", "b.dic"}, "zopdic: sample: only one dictionary, please",
       "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "-n"}, "zopdic: sample: option '-n' needs a value",
       "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "-n", "ten"},
       "zopdic: sample: the count must be a number from 0 up, not 'ten'", "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "--count=-1"},
       "zopdic: sample: the count must be a number from 0 up, not '-1'", "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "--seed", "4294967296"},
       "zopdic: sample: the seed must be a number from 0 to 4294967295, not '4294967296'",
       "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "--seed=0x"},
       "zopdic: sample: the seed must be a number from 0 to 4294967295, not '0x'",
       "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "--start", "Ma in"},
       "zopdic: sample: a tag name holds only ASCII letters, digits and underscores, not 'Ma in'",
       "Try 'zopdic sample --help'."},
      {{"sample", "clean.dic", "--raw=yes"}, "zopdic: sample: option '--raw' takes no value",
       "Try 'zopdic sample --help'."},
      {{"stats"}, "zopdic: stats: no dictionary given", "Try 'zopdic stats --help'."},
      {{"stats", "a.dic", "b.dic"}, "zopdic: stats: only one dictionary, please",
       "Try 'zopdic stats --help'."},
      {{"stats", "-x", "clean.dic"}, "zopdic: stats: unknown option '-x'", "Try 'zopdic stats --help'."},
      {{"lsp", "--pause", "soon"},
       "zopdic: lsp: the pause is a number of milliseconds from 0 to 60000, not 'soon'",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "a.dic"}, "zopdic: lsp: the server takes no file: the editor sends them",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--stdio=yes"}, "zopdic: lsp: option '--stdio' takes no value",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--clientProcessId"}, "zopdic: lsp: option '--clientProcessId' needs a value",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--clientProcessId=me"},
       "zopdic: lsp: a process id is a number from 0 to 2147483647, not 'me'",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--clientProcessId", "2147483648"},
       "zopdic: lsp: a process id is a number from 0 to 2147483647, not '2147483648'",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--socket=5007"},
       "zopdic: lsp: the server talks over standard input and output only, not '--socket'",
       "Try 'zopdic lsp --help'."},
      {{"lsp", "--pipe", "/tmp/p"},
       "zopdic: lsp: the server talks over standard input and output only, not '--pipe'",
       "Try 'zopdic lsp --help'."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ChildResult r = Zopdic(c.args);
    EXPECT_EQ(2, r.exit_code);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.message + "\n" + c.hint + "\n", r.err);
  }
}

// Language clients start a server of standard input and output with --stdio and
// --clientProcessId; the server takes them and answers as without them.
TEST(ZopdicProgram, LspTakesTheOptionsLanguageClientsPass) {
  // A message of the language server protocol is preceded by its length in bytes, not characters,
  // and an empty line made of CR LF. A wrong length would make the server take the next message's
  // header for content.
  auto framed = [](const std::string& content) {
    return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
  };
  // The whole conversation is written beforehand and becomes standard input, so nothing waits for
  // a reply. The order matters: the protocol gives an exit that follows a shutdown status 0, and
  // an exit without one status 1, so leaving out the second message would fail the status check
  // below.
  const std::string in = zop_test::WriteTempFile(
      framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})") +
      framed(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})") +
      framed(R"({"jsonrpc":"2.0","method":"exit"})"));
  const std::vector<std::string> kCases[] = {
      {"--stdio"},
      {"--clientProcessId=4242"},
      {"--clientProcessId", "4242"},
      {"--stdio", "--clientProcessId=1", "--pause", "0"},  // as vscode-languageclient sends them
  };
  for (const std::vector<std::string>& args : kCases) {
    SCOPED_TRACE(testing::PrintToString(args));
    // The command line is put together here because standard input has to come from the file of
    // messages. Each argument is quoted for the shell on its own, so it reaches the program as one
    // argument.
    std::string command = zop_test::ShellQuote(ZOPDIC_PATH) + " lsp";
    for (const std::string& a : args) command += " " + zop_test::ShellQuote(a);
    ChildResult r = zop_test::RunCommand(".", command + " < " + zop_test::ShellQuote(in));
    EXPECT_EQ(0, r.exit_code) << r.err;
    // The text searched for has the keys in alphabetical order and without spaces, as the server
    // writes them. A change in how it orders or spaces its JSON would fail this line even if the
    // answer meant the same.
    EXPECT_NE(std::string::npos, r.out.find(R"("id":1,"jsonrpc":"2.0","result":{"capabilities")"))
        << r.out;
  }
}

TEST(ZopdicProgram, OptionsMayComeBeforeOrAfterTheFileAndDoubleDashEndsThem) {
  // Both runs name the same seed, which makes their maxims comparable. The second one moves the
  // options to the front, joins the values to them in both ways (--seed=7 and -n3), and puts the
  // file after the double dash.
  ChildResult a = Zopdic({"sample", "clean.dic", "-n", "3", "--seed", "7"});
  ChildResult b = Zopdic({"sample", "--seed=7", "-n3", "--", "clean.dic"});
  EXPECT_EQ(0, a.exit_code);
  EXPECT_EQ(a.out, b.out);
  // Equal outputs alone would also be met by two runs that print nothing, so the number of lines
  // is checked as well.
  EXPECT_EQ(3u, Lines(a.out).size());
}

// ---------------------------------------------------------------------------------------
// Showing Shift_JIS text

// iconv over the whole text, escaping each byte at which it stops.
std::string IconvWhole(const std::string& sjis) {
  // The reference for the display code: code page 932 is the Shift_JIS variant meant here, with
  // half-width katakana and the vendor characters. One descriptor serves the whole text, and each
  // round of the loop goes on from the byte where the last one ended.
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out;
  char* in = const_cast<char*>(sjis.data());
  size_t left = sjis.size();
  while (left > 0) {
    char buffer[256];
    char* dst = buffer;
    size_t room = sizeof buffer;
    // iconv moves in, left and dst forward past what it has converted, also when it then reports
    // an error. So the bytes converted before a bad one are kept by the append below, and in
    // points at the byte that stopped it.
    size_t rc = iconv(cd, &in, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    // Two results need no escape: success, after which nothing is left and the loop ends, and a
    // full buffer, after which the next round converts the rest. What remains is a byte sequence
    // that is not valid or is cut off at the end of the text.
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    char escape[5];
    // The cast keeps a byte such as 0x80 from being widened as a negative number, which would
    // print more than two digits. Five chars hold the backslash, the x, two digits and the
    // terminating NUL.
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(*in));
    out += escape;
    // Just the one byte is skipped, not a pair, since the byte after a broken lead byte may be a
    // character of its own. For 0x83 0x20 the result is the escape \x83 followed by a normal
    // space.
    ++in;
    --left;
    // With no input and no output given, this call puts the converter back into its initial state,
    // so that nothing of the failed sequence influences the next character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

// Converts with the last argument false. In this form control bytes have to come through
// unescaped, because the comparison with iconv covers all byte values and iconv passes control
// bytes on as they are. Quote, tested further down, is the form that escapes them.
std::string Utf8(const std::string& sjis) {
  std::string out;
  zopdic::AppendUtf8(out, sjis, false);
  return out;
}

// First come all texts of one byte and all of two, which covers each lead byte with each possible
// second byte, valid or not. The random texts then check that conversion finds its place again
// after a broken character in the middle of a longer text.
TEST(ZopdicDisplay, ConvertsEveryCharacterAsIconvDoesOverWholeTexts) {
  for (int a = 0; a < 256; ++a) {
    std::string one(1, static_cast<char>(a));
    ASSERT_EQ(IconvWhole(one), Utf8(one)) << a;
    for (int b = 0; b < 256; ++b) {
      std::string two = one + static_cast<char>(b);
      ASSERT_EQ(IconvWhole(two), Utf8(two)) << a << " " << b;
    }
  }
  // A fixed seed makes each run test the same texts, so a failure can be repeated. The generator's
  // output sequence is laid down by the C++ standard and does not depend on the platform.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = static_cast<int>(rng() % 24); n > 0; --n) {
      uint32_t r = rng();
      // The two low bits of r choose the kind of byte and the bits above them its value. A quarter
      // of the bytes lie in 0x81 to 0xEF, where lead bytes are found, a quarter in 0x40 to 0xFC,
      // the span of trail bytes, and half are any byte. Uniform bytes alone would form valid pairs
      // less often.
      text += static_cast<char>(r % 4 == 0 ? 0x81 + r / 4 % 0x6F : r % 4 == 1 ? 0x40 + r / 4 % 0xBD
                                                                                : r / 4 % 256);
    }
    ASSERT_EQ(IconvWhole(text), Utf8(text)) << testing::PrintToString(text);
  }
}

TEST(ZopdicDisplay, QuotesOnOneLineWithControlBytesEscaped) {
  // Tab, carriage return and line feed have short escapes of their own; the other control bytes
  // shown, 0x01 and 0x7F, become two hex digits. A message about a line therefore never breaks
  // into two lines itself.
  EXPECT_EQ("\"a\\tb\\r\\n\\x01\\x7F\"", zopdic::Quote("a\tb\r\n\x01\x7F"));
  EXPECT_EQ("\"\\x83\\n\"", zopdic::Quote("\x83\n"));  // a lead byte before a line feed
  // The second byte of both ソ and 表 is 0x5C, the code of a backslash. The text must come out with
  // these characters whole, and only the lone 0x80 at the end is escaped.
  EXPECT_EQ("\"ソ表ｱ\\x80\"", zopdic::Quote(Sjis("ソ表ｱ") + "\x80"));
}

// ---------------------------------------------------------------------------------------
// check

struct CheckCase {
  std::string file;
  // Becomes 1 as soon as the file has an error; warnings alone leave it at 0, however many there
  // are.
  int exit_code;
  std::vector<std::string> lines;  // stdout, line by line
};

// Each case gives the full report of one fixture in order of line number, ending in the summary,
// so a problem that is missing, extra or out of place fails it as well as a changed wording.
TEST(ZopdicCheck, ReportsEachKindOfProblemWithItsPhysicalLine) {
  // Two chains show how passes are counted. Preparing a fixed tag counts the tags below it, so
  // Hero down to T17 is 17; a maxim counts Main too, so Main down to T16 is also 17, one over the
  // limit of 16. In long_line.dic, 600 bytes make pieces of 499 and 101, and a line of exactly 499
  // bytes still makes two, because its line break no longer fits into the first.
  const CheckCase kCases[] = {
      {"clean.dic", 0, {"clean.dic: no problems"}},
      {"empty.dic",
       1,
       {"empty.dic:1: error: the file is empty: its first line must begin with \"#ZopDic 1.00\"; "
        "the library refuses it (load result 2)",
        "empty.dic: 1 error, 0 warnings"}},
      {"bad_header.dic",
       1,
       {"bad_header.dic:1: error: the first line must begin with \"#ZopDic 1.00\", not "
        "\"#ZopDic 1.0\"; the library refuses the file (load result 2)",
        "bad_header.dic: 1 error, 0 warnings"}},
      {"no_name.dic",
       1,
       {"no_name.dic:4: error: tag line \"*\" has no name; the library stops loading here (load "
        "result 4); as a word it is written with a backslash first, \"\\*\" (the maxim "
        "shows \"*\")",
        "no_name.dic: 1 error, 0 warnings"}},
      {"bad_name.dic",
       1,
       {"bad_name.dic:6: error: invalid tag name in the tag line \"*Ma in\": a space is not an "
        "ASCII letter, digit or underscore; the library stops loading here (load result 4); as "
        "a word it is written with a backslash first, \"\\*Ma in\" (the maxim shows \"*Ma in\")",
        "bad_name.dic:8: error: invalid tag name in the tag line \"*Main \": a space at the end is "
        "not an ASCII letter, digit or underscore; the library would stop loading here too",
        "bad_name.dic:9: error: invalid tag name in the tag line \"+名前\": \"名\" is not an ASCII "
        "letter, digit or underscore; the library would stop loading here too; as a word it is "
        "written with a backslash first, \"\\+名前\" (the maxim shows \"+名前\")",
        "bad_name.dic: 3 errors, 0 warnings"}},
      {"prep_cycle.dic",
       1,
       {"prep_cycle.dic:4: error: preparing the fixed tag Hero can run past the pass limit of 16 "
        "passes: its references can go round the cycle Hero → Loop → Loop; the library would "
        "then end the process",
        "prep_cycle.dic: 1 error, 0 warnings"}},
      {"prep_deep.dic",
       1,
       {"prep_deep.dic:4: error: preparing the fixed tag Hero can run past the pass limit of 16 "
        "passes: its references can go 17 tags deep (Hero → T1 → T2 → T3 → T4 → T5 → T6 → T7 → "
        "T8 → T9 → T10 → T11 → T12 → T13 → T14 → T15 → T16 → T17); the library would then end "
        "the process",
        "prep_deep.dic: 1 error, 0 warnings"}},
      {"prep_size.dic",
       1,
       {"prep_size.dic:4: error: preparing the fixed tag Big can make a text longer than 256 MiB; "
        "the library would then end the process",
        "prep_size.dic: 1 error, 0 warnings"}},
      {"hidden_fixed.dic",
       1,
       {"hidden_fixed.dic:4: error: preparing the fixed tag F (from the words of the tag declared "
        "again on line 6) can run past the pass limit of 16 passes: its references can go round "
        "the cycle F → Loop → Loop; the library would then end the process",
        "hidden_fixed.dic:6: warning: the tag F is declared again (before on line 4); lookups find "
        "only the later one",
        "hidden_fixed.dic:9: warning: maxims can run past the pass limit of 16 passes: references "
        "can go round the cycle Main → F → Loop → Loop; such a maxim is not made",
        "hidden_fixed.dic: 1 error, 2 warnings"}},
      {"no_main.dic",
       1,
       {"no_main.dic:1: error: the dictionary has no tag Main, where every maxim begins (line 2 "
        "declares main: names are case-sensitive)",
        "no_main.dic: 1 error, 0 warnings"}},
      {"undeclared.dic",
       0,
       {"undeclared.dic:3: warning: reference to $Missing, which no tag line declares",
        "undeclared.dic:3: warning: reference to $who, which no tag line declares (did you mean "
        "$Who? names are case-sensitive)",
        "undeclared.dic:4: warning: reference to $Digit0, which no tag line declares (to follow "
        "$Digit with name characters, write $Digit\\@0)",
        "undeclared.dic:4: warning: a '$' without a tag name after it refers to the tag with the "
        "empty name, which no tag line declares; it disappears from the maxims",
        "undeclared.dic:5: warning: the tag Who is not reached from Main by any chain of references",
        "undeclared.dic:7: warning: the tag Digit is not reached from Main by any chain of "
        "references",
        "undeclared.dic: 6 warnings"}},
      {"no_words.dic",
       0,
       {"no_words.dic:4: warning: the tag Empty has no words", "no_words.dic: 1 warning"}},
      {"unreached.dic",
       0,
       {"unreached.dic:4: warning: the tag Lonely is not reached from Main by any chain of "
        "references",
        "unreached.dic:6: warning: the tag Alone is not reached from Main by any chain of references",
        "unreached.dic: 2 warnings"}},
      {"redeclared.dic",
       0,
       {"redeclared.dic:6: warning: the tag Who is declared again (before on line 4); lookups find "
        "only the later one",
        "redeclared.dic: 1 warning"}},
      {"swallowed.dic",
       0,
       {"swallowed.dic:4: warning: the line \"*Second\" continues the word of line 3 (which ends "
        "in a backslash), so it is not read as a tag line",
        "swallowed.dic: 1 warning"}},
      {"long_line.dic",
       0,
       {"long_line.dic:3: warning: line of 600 bytes: the library reads a line in pieces of at "
        "most 499 bytes and takes each piece as a line of its own (2 pieces here)",
        "long_line.dic:4: warning: the tag Short is not reached from Main by any chain of "
        "references",
        "long_line.dic:5: warning: line of 499 bytes: the library reads a line in pieces of at "
        "most 499 bytes and takes each piece as a line of its own (2 pieces here)",
        "long_line.dic: 3 warnings"}},
      {"broken_sjis.dic",
       0,
       {"broken_sjis.dic:3: warning: broken double-byte character: the lead byte 0x83 is followed "
        "by 0x20, which cannot end a double-byte character; because of it the backslash at the "
        "end of the line does not continue it",
        "broken_sjis.dic:4: warning: broken double-byte character: the line ends after the lead "
        "byte 0x83",
        "broken_sjis.dic: 2 warnings"}},
      {"passes_cycle.dic",
       0,
       {"passes_cycle.dic:5: warning: maxims can run past the pass limit of 16 passes: references "
        "can go round the cycle Main → Again → Again; such a maxim is not made",
        "passes_cycle.dic: 1 warning"}},
      {"passes_deep.dic",
       1,
       {"passes_deep.dic:33: error: every maxim runs past the pass limit of 16 passes: even the "
        "fewest passes that any choice of words takes are 17 (Main → T1 → T2 → T3 → T4 → T5 → T6 "
        "→ T7 → T8 → T9 → T10 → T11 → T12 → T13 → T14 → T15 → T16); no maxim is made",
        "passes_deep.dic: 1 error, 0 warnings"}},
      {"run_together.dic",
       0,
       {"run_together.dic:3: warning: the prepared text of the fixed tag Hero can end in the "
        "reference $Namekun, which runs together here with a word of Honor that begins with a "
        "letter, digit or underscore",
        "run_together.dic:5: warning: the reference $Name (a fixed tag) runs together with \"kun\" "
        "in the prepared text of the fixed tag Hero, where the \\@ after the name is removed: "
        "maxims then refer to $Namekun or a longer name, which no tag line declares",
        "run_together.dic: 2 warnings"}},
      {"maxim_size.dic",
       1,
       {"maxim_size.dic:2: error: every maxim grows longer than 256 MiB (unless it runs past the "
        "pass limit first): the shortest text that any choice of words makes is at least 2084 MiB "
        "(Main → L1 → L2 → L3 → L4 → L5 → L6 → L7 → L8 → L9); the library would end the process",
        "maxim_size.dic: 1 error, 0 warnings"}},
      {"run_together_more.dic",
       0,
       {"run_together_more.dic:5: warning: the reference $Name (a fixed tag) is followed directly "
        "by $Suffix: in the prepared text of the fixed tag Title, a word of Suffix that begins "
        "with a letter, digit or underscore runs into the name",
        "run_together_more.dic:7: warning: a word of Sub can end in the reference $Name (a fixed "
        "tag), which runs together with \"kun\" after $Sub here in the prepared text of the fixed "
        "tag Hero",
        "run_together_more.dic: 2 warnings"}},
      {"ignored.dic",
       0,
       {"ignored.dic:2: warning: word lines before the first tag line: the library ignores them (2 "
        "lines, up to line 4)",
        "ignored.dic: 1 warning"}},
      {"nul.dic",
       0,
       {"nul.dic:3: warning: NUL byte: the library ignores the rest of the line after it (2 bytes)",
        "nul.dic:4: warning: NUL byte: the library ignores the rest of the line after it (4 bytes)",
        "nul.dic:4: warning: the tag Tag is not reached from Main by any chain of references",
        "nul.dic: 3 warnings"}},
      {"eof_byte.dic",
       0,
       {"eof_byte.dic:4: warning: the byte 0x1A ends the file for the library: the 11 bytes after "
        "it are ignored",
        "eof_byte.dic: 1 warning"}},
  };
  for (const CheckCase& c : kCases) {
    SCOPED_TRACE(c.file);
#ifdef _WIN32
    // Windows opens the device NUL for a name that begins "nul.", as the library does too.
    if (std::string(c.file) == "nul.dic") continue;
#endif
    ChildResult r = Zopdic({"check", c.file});
    EXPECT_EQ(c.exit_code, r.exit_code);
    EXPECT_EQ(c.lines, Lines(r.out));
    EXPECT_EQ("", r.err);
  }
}

TEST(ZopdicCheck, TheSampleDictionaryHasNoProblems) {
  ChildResult r = Zopdic({"check", kSampleDic});
  EXPECT_EQ(0, r.exit_code);
  // The report names the file by the path given on the command line, here the path of the sample
  // dictionary, and not by its base name.
  EXPECT_EQ(kSampleDic + ": no problems\n", r.out);
}

TEST(ZopdicCheck, EveryFileGetsItsSummaryAndOneErrorFailsTheRun) {
  // The run has to go on after a warning and after a file that does not open, keep the order of
  // the arguments, and report a file twice when it is named twice. The one file with an error
  // decides the status of the whole run.
  ChildResult r = Zopdic({"check", "clean.dic", "no_words.dic", "nowhere.dic", "clean.dic"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ((std::vector<std::string>{
                "clean.dic: no problems",
                "no_words.dic:4: warning: the tag Empty has no words",
                "no_words.dic: 1 warning",
                "nowhere.dic: error: cannot open the file (No such file or directory); the "
                "library's load result would be 1",
                "nowhere.dic: 1 error, 0 warnings",
                "clean.dic: no problems",
            }),
            Lines(r.out));
  // A file that cannot be opened is a finding of the check like others: it is written to standard
  // output with the rest of the report, and standard error stays empty.
  EXPECT_EQ("", r.err);

  r = Zopdic({"check", "."});  // the loader refuses a directory
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(".: error: cannot open the file (Is a directory); the library's load result would be "
            "1\n.: 1 error, 0 warnings\n",
            r.out);
}

TEST(ZopdicCheck, QuotesDictionaryTextInUtf8WithEscapesForWhatDoesNotConvert) {
  struct Case {
    const char* label;
    std::string line;    // a tag line, in Shift_JIS
    std::string quoted;  // as the message shows it
    std::string culprit;
    bool word_hint;  // the line may be a word: not only white space at its end is wrong
  };
  // The line end takes one carriage return before the line feed with it. In the case with two of
  // them, the first stays behind as the last byte of the name, and white space at the end gets no
  // hint about a backslash. For the byte 0xB1 the quoted line shows the converted character ｱ,
  // while the culprit is named as a byte.
  const Case kCases[] = {
      {"a tab", "*A\tB", "\"*A\\tB\"", "a tab", true},
      {"a byte that begins no character", "*A\x80", "\"*A\\x80\"", "the byte 0x80", true},
      {"a lead byte without its trail byte", "*A\x83", "\"*A\\x83\"", "the byte 0x83", true},
      {"half-width katakana", "*A\xB1", "\"*Aｱ\"", "the byte 0xB1", true},
      {"CR CR LF leaves a carriage return", "*A\r\r", "\"*A\\r\"", "a carriage return at the end", false},
      {"a double-byte character", Sjis("*表"), "\"*表\"", "\"表\"", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Three good lines come first, so the line under test is number 4 in each case, and the
    // dictionary has a Main with a word. The invalid name is then the one problem to report.
    std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n*Main\nx\n" + c.line + "\n");
    ChildResult r = Zopdic({"check", path});
    EXPECT_EQ(1, r.exit_code);
    // The hint needs the backslash inside the quotation marks. substr(1) drops the opening
    // quotation mark of the quoted text, and the literal before it supplies a new one with the
    // backslash behind it: from "*表" the message makes "\*表".
    EXPECT_EQ(path + ":4: error: invalid tag name in the tag line " + c.quoted + ": " + c.culprit +
                  " is not an ASCII letter, digit or underscore; the library stops loading here "
                  "(load result 4)" +
                  (c.word_hint ? "; as a word it is written with a backslash first, \"\\" +
                                     c.quoted.substr(1) + " (the maxim shows " + c.quoted + ")"
                               : "") +
                  "\n" + path + ": 1 error, 0 warnings\n",
              r.out);
  }
}

TEST(ZopdicCheck, SaysWhatTheAuthorMayHaveMeant) {
  struct Case {
    const char* label;
    std::string body;  // after the header line
    std::vector<std::string> lines;
  };
  // Each body begins with the line end of the header, because the first case tests just that. With
  // a lone CR there, the whole file is one line that still begins with the right header text, so
  // the file is not refused for its header but has no tag Main.
  const Case kCases[] = {
      {"line ends of CR alone read as one line", "\r*Main\rhello\r",
       {"f:1: warning: the lines of this file end in a carriage return (CR) alone, which the "
        "library does not take for a line end: it reads the file as 1 line; give the file LF or "
        "CR LF line ends (tr '\\r' '\\n' < FILE)",
        "f:1: error: the dictionary has no tag Main, where every maxim begins",
        "f: 1 error, 1 warning"}},
      {"a backslash that continues the last line", "\n*Main\nhello \\",
       {"f:3: warning: the backslash at the end of the file's last line continues the word into "
        "nothing: the word ends there",
        "f: 1 warning"}},
      {"a word that reads as a tag line", "\n*Main\nhello\n-30 degrees\n",
       {"f:4: error: invalid tag name in the tag line \"-30 degrees\": a space is not an ASCII "
        "letter, digit or underscore; the library stops loading here (load result 4); as a word "
        "it is written with a backslash first, \"\\-30 degrees\" (the maxim shows \"-30 "
        "degrees\")",
        "f: 1 error, 0 warnings"}},
      {"another", "\n*Main\nhello\n*wow*\n",
       {"f:4: error: invalid tag name in the tag line \"*wow*\": '*' is not an ASCII letter, "
        "digit or underscore; the library stops loading here (load result 4); as a word it is "
        "written with a backslash first, \"\\*wow*\" (the maxim shows \"*wow*\")",
        "f: 1 error, 0 warnings"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // A directory of its own lets the file be called f in each case, so the expected lines can be
    // written out with that name instead of a temporary path.
    std::string dir = zop_test::MakeTempDir();
    // Binary mode keeps the line ends of the case as they are: on Windows, text mode would write
    // CR LF for each line feed. The file is closed before the program runs, so all bytes have
    // reached it by then.
    std::FILE* f = std::fopen((dir + "/f").c_str(), "wb");
    ASSERT_TRUE(f);
    std::string bytes = "#ZopDic 1.00" + c.body;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ChildResult r = Zopdic({"check", "f"}, dir);
    EXPECT_EQ(c.lines, Lines(r.out));
  }
}

// The limit of twenty counts each kind of problem on its own. The 25 undeclared references are cut
// short, but the warnings about the tag Empty, which come after them in the file, must still be
// shown.
TEST(ZopdicCheck, CountsWhatPassesTwentyProblemsOfAKindUnlessAllAreAsked) {
  std::string body = "#ZopDic 1.00\n*Main\n";
  for (int i = 0; i < 25; ++i) body += "$Missing" + std::to_string(i) + "\n";
  body += "*Empty\n";
  std::string path = zop_test::WriteTempFile(body);
  std::vector<std::string> lines = Lines(Zopdic({"check", path}).out);
  ASSERT_EQ(20u + 2 + 1 + 1, lines.size());  // 20 references, 2 of the tag Empty, the count, the summary
  EXPECT_EQ(path + ":22: warning: reference to $Missing19, which no tag line declares", lines[19]);
  EXPECT_EQ(path + ":28: warning: the tag Empty has no words", lines[20]);
  // The line that counts the rest follows all the problems shown and stands before the summary. It
  // quotes the first problem of its kind, $Missing0, as an example for the five that are left out.
  EXPECT_EQ(path + ": warning: 5 more warnings like \"reference to $Missing0, which no tag line "
                   "declares\" are not shown (--all lists them)",
            lines[22]);
  // The summary counts what was found, not what was shown: 25 references and the two problems of
  // the tag Empty.
  EXPECT_EQ(path + ": 27 warnings", lines[23]);
  // With --all the counting line is gone: 25 references, two problems of the tag Empty and the
  // summary make 28 lines.
  EXPECT_EQ(25u + 2 + 1, Lines(Zopdic({"check", "--all", path}).out).size());
}

TEST(ZopdicCheck, BinaryDataIsOneErrorInEitherEncoding) {
  std::string bytes;
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    // A simple generator with a fixed start makes the same bytes in each run. Unsigned arithmetic
    // wraps around without being undefined, and the bytes are taken from the middle of x because
    // the low bits of such a generator repeat after few steps.
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(i % 3 == 0 ? 0 : (x >> 16) & 0xFF);  // a third NUL, as in code
  }
  std::string path = zop_test::WriteTempFile(bytes);
  for (const char* from_utf8 : {"", "--from-utf8"}) {
    SCOPED_TRACE(from_utf8);
    std::vector<std::string> args = {"check", path};
    if (*from_utf8) args.push_back(from_utf8);
    ChildResult r = Zopdic(args);
    EXPECT_EQ(1, r.exit_code);
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(2u, lines.size()) << r.out;
    EXPECT_EQ(0u, lines[0].rfind(path + ":1: error: this is no dictionary but binary data", 0));
    EXPECT_EQ(path + ": 1 error, 0 warnings", lines[1]);
  }
}

TEST(ZopdicCheck, MaximsThatAllRunPastThePassLimitMayStillOutgrowTheCeilingFirst) {
  // Main multiplies itself eightfold at every pass: no maxim is ever made, and the text
  // passes 256 MiB long before the pass limit, which ends the process.
  ChildResult r = Zopdic({"check", "multiply.dic"}, kEngineData);
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ((std::vector<std::string>{
                "multiply.dic:4: warning: maxims can grow longer than 256 MiB within the pass "
                "limit; the library would then end the process",
                "multiply.dic:5: error: every maxim runs past the pass limit of 16 passes: "
                "whatever words are chosen, references go round a cycle, such as Main → Main; "
                "no maxim is made",
                "multiply.dic: 1 error, 1 warning",
            }),
            Lines(r.out));
}

TEST(ZopdicCheck, CrLfLineEndsGiveTheSameReport) {
  for (const char* name : {"bad_name.dic", "swallowed.dic", "long_line.dic", "passes_deep.dic"}) {
    SCOPED_TRACE(name);
    std::string lf = ReadFile(kData + "/" + name), crlf;
    // Each line feed gets a carriage return before it and other bytes are copied. The fixtures
    // chosen contain bad tags, a continued line, long lines and a deep chain, where a carriage
    // return taken for part of the line would change names, lengths or continuations.
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    std::string dir = zop_test::MakeTempDir();
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the program reads it.
    std::ofstream(dir + "/" + name, std::ios::binary) << crlf;
    ChildResult a = Zopdic({"check", name});
    // The copy has the same name in another directory. The reports contain the name as it was
    // given, so they can be compared whole.
    ChildResult b = Zopdic({"check", name}, dir);
    EXPECT_EQ(a.exit_code, b.exit_code);
    EXPECT_EQ(a.out, b.out);
  }
}

TEST(ZopdicCheck, LineNumbersCountPhysicalLinesAcrossPiecesAndContinuations) {
  // Line 3 is 1100 bytes (three pieces), lines 4-5 a continued word, line 6 a bad tag.
  std::string dic = "#ZopDic 1.00\r\n*Main\r\n" + std::string(1100, 'x') + "\r\na \\\r\nb\r\n*Bad!\r\n";
  std::string path = zop_test::WriteTempFile(dic);
  ChildResult r = Zopdic({"check", path});
  EXPECT_EQ(1, r.exit_code);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(3u, lines.size()) << r.out;
  EXPECT_EQ(0u, lines[0].rfind(path + ":3: warning: line of 1100 bytes:", 0)) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("(3 pieces here)"));
  EXPECT_EQ(0u, lines[1].rfind(path + ":6: error: invalid tag name in the tag line \"*Bad!\"", 0))
      << lines[1];
}

TEST(ZopdicCheck, AMisspeltReferenceGetsTheNameClearlyMeant) {
  // Each case: the tags declared, the reference, and the suggestion ("" for none).
  struct Case {
    std::string tags, ref, meant;
  };
  const Case kCases[] = {
      {"Thing", "Thnig", " (did you mean $Thing?)"},          // two letters swapped
      {"Colour", "Color", " (did you mean $Colour?)"},        // one left out
      {"Animal", "Anmals", " (did you mean $Animal?)"},       // two edits in a long name
      {"Cat", "Cap", " (did you mean $Cat?)"},
      {"Cat Car", "Cap", ""},                                 // two as near: neither
      {"Cat", "Dog", ""},                                     // too far
      {"Abx", "Abcd", ""},                                    // two edits in a short name
      {"Thing", "thing", " (did you mean $Thing? names are case-sensitive)"},
  };
  // These cases use the scanner and the check directly on bytes in memory, without a file or a
  // child process. They look for one exact text, so further problems, such as tags that Main does
  // not reach, do not matter.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ref);
    std::string dic = "#ZopDic 1.00\n*Main\n$" + c.ref + "\n";
    std::istringstream tags(c.tags);
    // The names are separated by white space, and each becomes a plain tag with one word that
    // refers to Main, so that no tag is without words.
    for (std::string t; tags >> t;) dic += "*" + t + "\n$Main\n";
    zopdic::DicScan scan = zopdic::ScanDictionary(dic.data(), dic.size(), false);
    std::vector<zopdic::Problem> problems;
    zopdic::CheckDictionary(scan, problems);
    // The text is compared whole. In the cases without a suggestion, nothing may follow
    // "declares", which shows that the check stayed silent. For Cap, both Cat and Car are one
    // letter away, so neither is named.
    std::string expected = "reference to $" + c.ref + ", which no tag line declares" + c.meant;
    EXPECT_NE(problems.end(), std::find_if(problems.begin(), problems.end(), [&](const auto& p) {
      return p.text == expected;
    })) << expected;
  }
}

TEST(ZopdicCheck, ProblemsAboutAReferenceOrATagNameCoverItsBytes) {
  // Each case: the dictionary, the start of a problem's text, the bytes it covers.
  struct Case {
    std::string dic;
    std::string begins;
    std::string covered;  // empty: the problem is about its whole line
  };
  const std::string kHyo = Sjis("表");  // its second byte is 0x5C
  // Offsets count bytes of the file, not characters and not positions in a joined word. In the
  // second case the reference stands after a continued line, so its offset must include the
  // backslash, the CR LF and the two spaces before it. In the case with Main declared twice, the
  // first one has no words.
  const Case kCases[] = {
      {"#ZopDic 1.00\n*Main\n" + kHyo + " $Gone x\n", "reference to $Gone", "$Gone"},
      {"#ZopDic 1.00\r\n*Main\r\na \\\r\n  $Gone\r\n", "reference to $Gone", "$Gone"},
      {"#ZopDic 1.00\n*Main\n$\n", "a '$' without", "$"},
      {"#ZopDic 1.00\n*Main\nx\n*Lone\n", "the tag Lone is not reached", "Lone"},
      {"#ZopDic 1.00\n*Main\n*Main\nx\n", "the tag Main has no words", "Main"},
      {"#ZopDic 1.00\n*Main\nx\n*Bad!\n", "invalid tag name", "Bad!"},
      {"#ZopDic 1.00\n*Mian\nx\n", "the dictionary has no tag Main", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dic);
    zopdic::DicScan scan = zopdic::ScanDictionary(c.dic.data(), c.dic.size(), false);
    // The list starts with the scanner's own problems and the check adds to it, so a case may look
    // for a problem from either of the two.
    std::vector<zopdic::Problem> problems = scan.problems;
    zopdic::CheckDictionary(scan, problems);
    auto p = std::find_if(problems.begin(), problems.end(), [&](const zopdic::Problem& q) {
      return q.text.rfind(c.begins, 0) == 0;
    });
    // A fatal assertion, because p is dereferenced below and would otherwise point past the end of
    // the list.
    ASSERT_NE(problems.end(), p);
    if (c.covered.empty()) {
      // A problem about its whole line has no offset to give and says so with kNoOffset; an editor
      // then has to mark the line instead of a range.
      EXPECT_EQ(zopdic::kNoOffset, p->offset);
    } else {
      // Checked before substr, so that a range that reaches past the file fails here instead of
      // being cut short by substr.
      ASSERT_LE(p->offset + p->length, c.dic.size());
      EXPECT_EQ(c.covered, c.dic.substr(p->offset, p->length));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Agreement with the library: the scanner reads what the loader reads.

struct LoadedTag {
  std::string name;
  // One of '*', '+' and '-', the character that begins the tag line: plain, fixed or repeatable.
  char kind;
  std::vector<std::string> words;  // in file order
  // The defaulted comparison covers name, kind and the words in their order. It is what lets two
  // vectors of tags be compared in one expectation.
  bool operator==(const LoadedTag&) const = default;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as LoadedTag. Without it, a failed comparison would print raw bytes instead of
// names and words.
void PrintTo(const LoadedTag& t, std::ostream* os) {
  *os << t.kind << t.name << " " << testing::PrintToString(t.words);
}

// The library's tag list, oldest tag first.
std::vector<LoadedTag> FromLibrary(const zop::TagList& list) {
  std::vector<LoadedTag> tags;
  // The list is linked from the newest tag to the oldest, so the loop collects the tags backwards,
  // and the reverse at the end brings them into the order of the file.
  for (const zop::Tag* t = list.head; t; t = t->next) {
    LoadedTag tag{std::string(t->name), t->is_fixed ? '+' : t->allows_repeat ? '-' : '*', {}};
    // WordAt also counts from the newest word, so going down from word_count - 1 to 0 gives the
    // words in file order. The index is signed on purpose: a tag without words starts at -1 and
    // the loop does not run.
    for (int32_t k = t->word_count - 1; k >= 0; --k) {
      tag.words.emplace_back(zop::View(zop::WordAt(list, *t, k)));
    }
    tags.push_back(std::move(tag));
  }
  std::reverse(tags.begin(), tags.end());
  return tags;
}

// What the scanner says the library's list holds.
std::vector<LoadedTag> FromScan(const zopdic::DicScan& scan) {
  std::vector<LoadedTag> tags;
  // After an invalid tag line the scanner reads on to report further problems, while the library
  // keeps only what came before that line. tags_before_stop marks this border, so the later tags
  // are left out of the comparison.
  for (uint32_t i = 0; i < scan.tags_before_stop; ++i) {
    const zopdic::TagLine& t = scan.tags[i];
    LoadedTag tag{std::string(zopdic::NameOf(scan.names, t.name)), t.kind, {}};
    // The words of a tag are the half-open range from word_begin to word_end in scan.texts. The
    // texts are there for a scan that was asked to keep them, which is why the callers that need
    // them pass true as the last argument.
    for (uint32_t w = t.word_begin; w < t.word_end; ++w) tag.words.push_back(scan.texts[w]);
    tags.push_back(std::move(tag));
  }
  return tags;
}

// Every problem of a scan as "LINE: text".
std::vector<std::string> ProblemLines(const zopdic::DicScan& scan) {
  // Makes plain strings of the problems so that a mismatch prints readably. Line and text are
  // compared; severity and offset are not part of it.
  std::vector<std::string> lines;
  for (const zopdic::Problem& p : scan.problems) lines.push_back(std::to_string(p.line) + ": " + p.text);
  return lines;
}

bool HasError(const std::vector<zopdic::Problem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const zopdic::Problem& p) { return p.severity == zopdic::Severity::kError; });
}

// Looks for the part anywhere in the text of a problem, so a phrase such as "pass limit" finds
// both warnings and errors about it. Changing these phrases in the check's messages changes what
// the agreement tests below decide with them.
bool HasText(const std::vector<zopdic::Problem>& problems, const std::string& part) {
  return std::any_of(problems.begin(), problems.end(),
                     [&](const zopdic::Problem& p) { return p.text.find(part) != std::string::npos; });
}

// The bytes of the file up to and including its line-th line break.
std::string FirstLines(const std::string& bytes, uint32_t lines) {
  // end is the position just after the last line break found. For "a\nb\nc" and two lines it goes
  // from 0 to 2 and then to 4, which gives "a\nb\n". Zero lines give an empty string, and a file
  // with fewer line breaks is returned whole.
  size_t end = 0;
  for (uint32_t i = 0; i < lines; ++i) {
    end = bytes.find('\n', end);
    if (end == std::string::npos) return bytes;
    ++end;
  }
  return bytes.substr(0, end);
}

// The scanner and the library read the same tag list and stop at the same line; the
// line is checked with the library itself, on the file cut before and after it.
void ExpectSameReading(const std::string& path) {
  zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), true);
  zop::TagList list;
  int32_t result = zop::LoadDictionary(path.c_str(), list, ZOP_ERRMODE_SILENT);
  // A fatal assertion leaves only this function, not the test that called it, so a caller that
  // loops has to ask HasFatalFailure if it wants to stop.
  ASSERT_EQ(result, scan.load_result);
  // After a bad tag line the library keeps the tags it had read, so the lists are compared then
  // too. With the other results there is no list worth comparing: the file did not open or its
  // header was refused.
  if (result == ZOP_DIC_OK || result == ZOP_DIC_BAD_TAG) {
    EXPECT_EQ(FromLibrary(list), FromScan(scan));
  }
  // The file's bytes held in memory are read as the file is.
  std::string bytes = ReadFile(path);
  // The scanner has two entrances, by path and by bytes in memory, and both must find the same
  // tags, the same result and the same problems.
  zopdic::DicScan from_memory = zopdic::ScanDictionary(bytes.data(), bytes.size(), true);
  EXPECT_EQ(scan.load_result, from_memory.load_result);
  EXPECT_EQ(FromScan(scan), FromScan(from_memory));
  EXPECT_EQ(ProblemLines(scan), ProblemLines(from_memory));
  if (result != ZOP_DIC_BAD_TAG) return;
  zop::TagList cut;
  // Equal results do not prove that both stopped at the same line, since the library's result does
  // not name one. The file cut just before the scanner's stop line must load without this result,
  // and the file that includes the line must give it. Together they leave only that line.
  std::string before = zop_test::WriteTempFile(FirstLines(bytes, scan.stop_line - 1));
  EXPECT_NE(ZOP_DIC_BAD_TAG, zop::LoadDictionary(before.c_str(), cut, ZOP_ERRMODE_SILENT))
      << "stops before line " << scan.stop_line;
  std::string through = zop_test::WriteTempFile(FirstLines(bytes, scan.stop_line));
  EXPECT_EQ(ZOP_DIC_BAD_TAG, zop::LoadDictionary(through.c_str(), cut, ZOP_ERRMODE_SILENT))
      << "does not stop at line " << scan.stop_line;
}

TEST(ZopdicAgreement, TheScannerReadsEveryFixtureAsTheLoaderDoes) {
  std::vector<std::string> files = zopdic_test::EveryDictionary();
  // Guards the test itself: with an empty or nearly empty list of fixtures, the loop would check
  // nothing and still pass.
  ASSERT_GT(files.size(), 20u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    ExpectSameReading(f);
  }
}

enum class EngineRun { kMadeMaxims, kEndedWhileLoading, kEndedInAMaxim };

// Loads the file as the library does and makes maxims from several seeds, counting the
// maxims that ran past the pass limit; tells where the engine would have ended the
// process. The engine runs in a child process, which it may end.
EngineRun RunEngine(const std::string& path, int maxims, int& failed) {
  constexpr int kEndedWhileLoading = 100;
  constexpr int kEndedInAMaxim = 101;
  // The exit handler is a lambda without captures, so it can reach only static variables and
  // constants. This flag is how it learns whether the load was over.
  static bool loaded = false;  // in the child: whether the load has returned
  zop_test::ChildResult r = zop_test::RunInChild([&]() -> int {
    // Stands in for the library's way of ending the process. _exit leaves at once with the chosen
    // status, without the destructors and exit functions of the test program, which the child must
    // not run.
    zop::SetExitHandler([](int) { _exit(loaded ? kEndedInAMaxim : kEndedWhileLoading); });
    zop::EngineState state;
    zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
    int32_t result = zop::LoadDic(state, path.c_str());
    loaded = true;
    int made_none = 0;
    for (int i = 0; i < maxims && result == ZOP_DIC_OK; ++i) {
      // The seed is set before each maxim, so each one can be repeated without those before it.
      // The product wraps at 32 bits, and since the factor is odd, different values of i give
      // different seeds.
      state.seed = static_cast<uint32_t>(i) * 2654435761u;
      if (!zop::MakeKakugen(state)) ++made_none;
    }
    return made_none;
  });
  // Set before the early returns, so the caller finds 0 and not an old value when the engine ended
  // the process.
  failed = 0;
  if (r.exit_code == kEndedWhileLoading) return EngineRun::kEndedWhileLoading;
  if (r.exit_code == kEndedInAMaxim) return EngineRun::kEndedInAMaxim;
  // Catches a child that died in another way, for instance by a signal or a failed sanitizer
  // check, whose status lies outside the possible counts.
  EXPECT_TRUE(r.exit_code >= 0 && r.exit_code <= maxims) << "exit status " << r.exit_code;
  failed = r.exit_code;
  return EngineRun::kMadeMaxims;
}

// Random dictionaries in the shapes that exercise the loader and the checks: pieces,
// continuations, NUL and 0x1A bytes, broken characters, bad tag lines and references
// that form chains, cycles and names running together.
class Generator {
 public:
  // The seed alone decides the dictionary. Values are taken from rng_ by remainder and not through
  // the standard distributions, whose results may differ between library implementations, so a
  // seed named in a failure gives the same bytes elsewhere.
  explicit Generator(uint32_t seed) : rng_(seed) {}

  std::string Dictionary() {
    // The order of the names matters in a layered dictionary: a tag refers only to names further
    // to the right. Main is first and can therefore reach all the others.
    names_ = {"Main", "A", "B", "C", "D", "E", "F", "G1", "_h"};
    layered_ = Chance(50);
    std::string eol = Chance(50) ? "\r\n" : "\n";
    std::string out;
    // Three of twenty dictionaries get an unusual first line: one too short, one with a UTF-8 byte
    // order mark before it, and one with text after it. The last still begins with the required
    // text.
    int header = Pick(20);
    out += header == 0 ? "#ZopDic 1.0" : header == 1 ? "\xEF\xBB\xBF#ZopDic 1.00"
                                        : header == 2 ? "#ZopDic 1.00 beta" : "#ZopDic 1.00";
    out += eol;
    int lines = 5 + Pick(40);
    // -1 means that no tag has been written yet. In the dictionaries that do not start with Main,
    // the first words may come before a tag line, which tests how such lines are ignored.
    current_ = -1;
    if (Chance(85)) {  // most dictionaries begin with Main
      out += "*Main" + eol;
      current_ = 0;
    }
    for (int i = 0; i < lines; ++i) {
      // One draw decides the kind of line: 8 in 100 are comments, 4 blank, 18 tag lines and 70
      // words. A comment sometimes ends in a backslash, to test whether both readers agree on what
      // that does to the next line.
      int kind = Pick(100);
      if (kind < 8) {
        out += "# comment" + std::string(Chance(20) ? "\\" : "");
      } else if (kind < 12) {
        // a blank line
      } else if (kind < 30) {
        out += TagLine();
      } else {
        out += WordLine();
      }
      if (Chance(2)) out += '\r';  // a lone CR stays in the line
      // Rare on purpose: the byte ends the file for the library, so a higher rate would leave most
      // generated lines unread.
      if (Pick(400) == 0) out += '\x1A';
      // Lines before the last always get their line end. The last one goes without it in a fifth
      // of the cases, so that both readers also meet a file that ends in the middle of a line.
      if (i + 1 < lines || Chance(80)) out += eol;
    }
    if (Chance(3)) out += "+";  // a kind character as the last byte: an empty name
    return out;
  }

  // A fixed tag over a chain of `depth` tags that are not fixed, one word each, or the
  // same chain straight from Main (fixed = false).
  static std::string Chain(int depth, bool fixed) {
    // Chain(2, true) gives Main with $Top, the fixed Top with $T1, T1 with $T2, and T2 with the
    // word end. With fixed false, the two lines for Top are missing and Main refers to T1 itself.
    // Each tag has one word, so there is no choice and the seed cannot change the number of
    // passes.
    std::string out = "#ZopDic 1.00\n*Main\n" + std::string(fixed ? "$Top\n+Top\n" : "") + "$T1\n";
    for (int i = 1; i < depth; ++i) out += "*T" + std::to_string(i) + "\n$T" + std::to_string(i + 1) + "\n";
    return out + "*T" + std::to_string(depth) + "\nend\n";
  }

 private:
  bool Chance(int percent) { return Pick(100) < percent; }
  // n must be greater than zero, since it is the divisor. The slight preference of a remainder for
  // small values does not matter for these tests.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  std::string TagLine() {
    // The plain kind stands twice and is drawn twice as often. Pick(4) stays clear of the string's
    // terminating NUL.
    static const char kKinds[] = "**+-";
    std::string line(1, kKinds[Pick(4)]);
    int bad = Pick(100);
    if (bad < 1) return line;            // no name
    if (bad < 2) return line + "Ma in";  // an invalid name
    int n = static_cast<int>(names_.size());
    int index = Pick(n);
    // Keeps the tags in the order of names_, so what a word may refer to depends on the current
    // tag alone. Drawing a name before the current one repeats the current name, which also
    // produces tags that are declared again.
    if (layered_) index = std::min(n - 1, std::max(index, current_));  // never back
    current_ = index;
    return line + names_[static_cast<size_t>(index)];
  }

  // In a layered dictionary a word refers only to names after its tag's, so nothing loops.
  std::string Reference() {
    int n = static_cast<int>(names_.size());
    int index = Pick(n + 1);
    // One draw in n + 1 is no name from the list: it is either a reference that no tag declares or
    // a bare dollar sign, which refers to the empty name.
    if (index == n) return Chance(50) ? "$Nobody" : "$";
    if (layered_ && index <= current_) {
      if (current_ + 1 >= n) return "$Nobody";
      // Moves a reference that would point back, or to its own tag, to one further on. With nine
      // names and current_ at 3, the result is 4 plus a number from 0 to 4, so 4 to 8. The line
      // before takes care of the last tag, for which Pick would get zero.
      index = current_ + 1 + Pick(n - current_ - 1);
    }
    return "$" + names_[static_cast<size_t>(index)];
  }

  std::string WordLine() {
    // The pieces hold what the two readers could take differently: escapes, characters whose
    // second byte is the code of a backslash, a lead byte followed by a space, half-width katakana
    // and a bare dollar sign. The digit and the letters can become part of a name when they follow
    // a reference.
    static const char* const kPieces[] = {
        "x", " ", "ab", "\\n", "\\t", "\\@", "\\\\", "\\x", "7",
        "\x83\x5c" /* ソ */, "\x95\x5c" /* 表 */, "\x83 ", "\xB1", "$", ",", "\x82\xa0" /* あ */,
    };
    std::string line;
    // A NUL at the very start makes the rest of the line invisible to the library. Adding it as a
    // char is what keeps it: a NUL in a string literal would end the text.
    if (Chance(2)) line += '\0';
    int n = Pick(6);
    for (int i = 0; i < n; ++i) {
      if (Chance(35)) {
        line += Reference();
        if (Chance(15)) line += Chance(50) ? "\\@ab" : "\\@\\@7";  // runs together when left
      } else {
        line += kPieces[Pick(static_cast<int>(std::size(kPieces)))];
      }
      if (Chance(3)) line += '\0';
    }
    // 480 to 1079 bytes reach around and beyond the 499 bytes the library reads at once, so the
    // line can be cut into two or more pieces, also in the middle of what the earlier pieces of
    // the word wrote.
    if (Chance(4)) line += std::string(static_cast<size_t>(480 + Pick(600)), 'y');
    if (Chance(15)) line += "\\";  // continues on the next line
    if (line.empty() && Chance(50)) line = "w";
    if (!line.empty() && (line[0] == '#' || line[0] == '*' || line[0] == '+' || line[0] == '-')) {
      line = "w" + line;
    }
    return line;
  }

  std::mt19937 rng_;
  std::vector<std::string> names_;
  bool layered_ = false;
  // The index in names_ of the tag that the next words belong to, or -1 before the first. TagLine
  // moves it and Reference reads it, so a tag line has to be drawn before its words.
  int current_ = -1;
};

TEST(ZopdicAgreement, GeneratedDictionariesReadAndCheckAsTheLibraryRunsThem) {
#ifdef _WIN32
  GTEST_SKIP() << "it runs the program for hundreds of dictionaries, longer than wine "
                  "starts them in a test's time";
#endif
  int clean = 0, with_fixed = 0;
  constexpr uint32_t kDictionaries = 1000;
  for (uint32_t seed = 1; seed <= kDictionaries; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::string bytes = Generator(seed).Dictionary();
    std::string path = zop_test::WriteTempFile(bytes);
    ExpectSameReading(path);
    // A fatal failure in ExpectSameReading returns only from that function. Without this line the
    // test would go on for the remaining seeds and bury the first failure.
    if (HasFatalFailure()) return;

    zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), false);
    std::vector<zopdic::Problem> problems = scan.problems;
    zopdic::CheckDictionary(scan, problems);
    // Maxims are made only where the check promises that they work: a warned dictionary
    // may take a long time to reach its limit.
    bool maxims_work = !HasText(problems, "pass limit") && !HasText(problems, "256 MiB") &&
                       !HasText(problems, "runs together") && !HasText(problems, "runs into");
    int failed = 0;
    // With no maxims asked, the child still loads the dictionary, so the claim about loading is
    // tested for each dictionary that the check passes, even where making maxims could take too
    // long.
    EngineRun run = RunEngine(path, maxims_work ? 20 : 0, failed);
    // The promise tested is one-way: without an error, the library must load the file, must not
    // end the process in doing so, and must make the maxims. For dictionaries with errors, only
    // the reading and the program's report are compared.
    if (!HasError(problems)) {
      ++clean;
      // Counts a plus sign directly after a line feed as a fixed tag. It is a rough measure, used
      // for the printed figures and the lower bound at the end.
      with_fixed += bytes.find("\n+") != std::string::npos;
      EXPECT_EQ(0, scan.load_result);
      EXPECT_NE(EngineRun::kEndedWhileLoading, run)
          << "the engine ended the process while loading; the check found no error\n" << bytes;
      if (maxims_work) {
        EXPECT_EQ(EngineRun::kMadeMaxims, run) << "the engine ended the process in a maxim\n" << bytes;
        EXPECT_EQ(0, failed) << "a maxim ran past the pass limit; the check did not warn\n" << bytes;
      }
    }
    // Starting the program costs far more than calling the check, so one dictionary in twenty,
    // fifty in all, goes through it too.
    if (seed % 20 == 0) {  // the program says the same
      ChildResult r = Zopdic({"check", path});
      EXPECT_EQ(HasError(problems) ? 1 : 0, r.exit_code);
      if (scan.load_result == ZOP_DIC_BAD_HEADER || scan.load_result == ZOP_DIC_BAD_TAG) {
        // Warnings may stand before the error, so the text is searched for the first error, and
        // then backwards for the start of its line. What lies between is the path and the line
        // number, which must be the line where the scanner says the library stops.
        size_t at = r.out.find(": error: ");
        ASSERT_NE(std::string::npos, at) << r.out;
        size_t begin = r.out.rfind('\n', at);
        begin = begin == std::string::npos ? 0 : begin + 1;
        EXPECT_EQ(path + ":" + std::to_string(scan.stop_line), r.out.substr(begin, at - begin));
      }
    }
  }
  std::printf("%d of %u generated dictionaries have no error, %d of them with fixed tags\n", clean,
              kDictionaries, with_fixed);
  // Without these bounds the test could pass emptily: if a change to the generator or the check
  // made nearly all dictionaries faulty, hardly any would reach the comparisons with the engine.
  EXPECT_GT(clean, 300);  // the generator must also make dictionaries that pass
  EXPECT_GT(with_fixed, 150);
}

TEST(ZopdicAgreement, ChainsFailExactlyWhenTheCheckSaysSo) {
  for (bool fixed : {true, false}) {
    // The depths lie on both sides of the limit of 16, so an error of one in counting passes shows
    // up as a disagreement on either side.
    for (int depth = 13; depth <= 18; ++depth) {
      SCOPED_TRACE(testing::Message() << (fixed ? "fixed tag over " : "Main over ") << depth);
      std::string path = zop_test::WriteTempFile(Generator::Chain(depth, fixed));
      zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), false);
      std::vector<zopdic::Problem> problems;
      zopdic::CheckDictionary(scan, problems);
      int failed = 0;
      EngineRun run = RunEngine(path, 3, failed);
      // The fixed tag's chain starts below it; from Main, Main itself is the first pass.
      int passes = fixed ? depth : depth + 1;
      EXPECT_EQ(passes > 16, fixed ? HasError(problems) : HasText(problems, "pass limit"));
      // The two kinds of failure look different: a fixed tag is prepared during the load, and
      // failing there ends the process; a maxim that runs too long is just not made. In the second
      // kind all three seeds fail, as these chains leave no choice of words.
      EXPECT_EQ(fixed && passes > 16, run == EngineRun::kEndedWhileLoading);
      EXPECT_EQ(!fixed && passes > 16 ? 3 : 0, failed);
    }
  }
}

TEST(ZopdicAgreement, AnErrorWhenEveryChoiceOfWordsFails) {
  struct Case {
    const char* label;
    const char* body;
    const char* error;  // the start of the error after "every maxim ", or null for none
  };
  // In the multiplying cases nine tags, Main to H, refer eight times to the next, which makes 8^9
  // = 134217728 copies of I. Two bytes each are already 256 MiB. The case with a short way out
  // stops one step earlier: 8^8 copies of the five bytes "short" are 80 MiB, so a maxim is
  // possible and the check must stay silent.
  const Case kCases[] = {
      {"a fixed tag whose text holds itself", "*Main\nsay $Fixed\n+Fixed\nF$Fixed\n",
       "runs past the pass limit of 16 passes: whatever words are chosen, references go round a "
       "cycle, such as Main → Fixed → Fixed; no maxim is made"},
      {"the same with a word that ends it", "*Main\nsay $Fixed\n+Fixed\nF$Fixed\ndone\n", nullptr},
      {"a loop that a missing tag does not end", "*Main\n$A\n*A\n$Nobody $A\n-B\n$A\n",
       "runs past the pass limit of 16 passes: whatever words are chosen, references go round a "
       "cycle, such as Main → A → A; no maxim is made"},
      {"a tag without words ends it", "*Main\n$A\n*A\n$Empty\n*Empty\n", nullptr},
      {"a loop through a preparation", "*Main\n$F $F\n+F\n$P\n*P\n$G\n+G\n$F.\n",
       "runs past the pass limit of 16 passes: whatever words are chosen, references go round a "
       "cycle, such as Main → F → P → G → F; no maxim is made"},
      {"a name that runs together may lead nowhere", "*Main\n$A$B\n+A\n$C\n+C\nc$C\n*B\nrun\n",
       nullptr},
      {"the same name kept apart", "*Main\n$A,$B\n+A\n$C\n+C\nc$C\n*B\nrun\n",
       "runs past the pass limit of 16 passes: whatever words are chosen, references go round a "
       "cycle, such as Main → A → C → C; no maxim is made"},
      {"text that multiplies at every pass",
       "*Main\n$A$A$A$A$A$A$A$A\n*A\n$B$B$B$B$B$B$B$B\n*B\n$C$C$C$C$C$C$C$C\n*C\n"
       "$D$D$D$D$D$D$D$D\n*D\n$E$E$E$E$E$E$E$E\n*E\n$F$F$F$F$F$F$F$F\n*F\n$G$G$G$G$G$G$G$G\n*G\n"
       "$H$H$H$H$H$H$H$H\n*H\n$I$I$I$I$I$I$I$I\n*I\nxx\n",
       "grows longer than 256 MiB (unless it runs past the pass limit first): the shortest text "
       "that any choice of words makes is at least 292 MiB (Main → A → B → C → D → E → F → G → "
       "H → I); the library would end the process"},
      {"the same through a fixed tag",
       "*Main\n$A$A$A$A$A$A$A$A\n*A\n$B$B$B$B$B$B$B$B\n*B\n$C$C$C$C$C$C$C$C\n*C\n"
       "$D$D$D$D$D$D$D$D\n*D\n$E$E$E$E$E$E$E$E\n*E\n$F$F$F$F$F$F$F$F\n*F\n$G$G$G$G$G$G$G$G\n*G\n"
       "$H$H$H$H$H$H$H$H\n*H\n$I$I$I$I$I$I$I$I\n+I\nxxxx\n",
       "grows longer than 256 MiB (unless it runs past the pass limit first): the shortest text "
       "that any choice of words makes is at least 420 MiB (Main → A → B → C → D → E → F → G → "
       "H → I); the library would end the process"},
      {"a fixed tag whose bytes finishing takes away",
       "*Main\n$A$A$A$A$A$A$A$A\n*A\n$B$B$B$B$B$B$B$B\n*B\n$C$C$C$C$C$C$C$C\n*C\n"
       "$D$D$D$D$D$D$D$D\n*D\n$E$E$E$E$E$E$E$E\n*E\n$F$F$F$F$F$F$F$F\n*F\n$G$G$G$G$G$G$G$G\n*G\n"
       "$H$H$H$H$H$H$H$H\n*H\n$I$I$I$I$I$I$I$I\n+I\n\\@\\@\\@x\n",
       nullptr},
      {"the same with a short way out",
       "*Main\n$A$A$A$A$A$A$A$A\n*A\n$B$B$B$B$B$B$B$B\n*B\n$C$C$C$C$C$C$C$C\n*C\n"
       "$D$D$D$D$D$D$D$D\n*D\n$E$E$E$E$E$E$E$E\n*E\n$F$F$F$F$F$F$F$F\n*F\n$G$G$G$G$G$G$G$G\n*G\n"
       "$H$H$H$H$H$H$H$H\n-H\n$I$I$I$I$I$I$I$I\nshort\n*I\nxx\n",
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n" + std::string(c.body));
    zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), false);
    std::vector<zopdic::Problem> problems;
    zopdic::CheckDictionary(scan, problems);
    auto every = std::find_if(problems.begin(), problems.end(), [](const zopdic::Problem& p) {
      return p.text.rfind("every maxim ", 0) == 0;
    });
    // A null error also means no other error of any kind, so a case cannot pass by having its
    // failure reported in different words. The message streamed into the first expectation is
    // evaluated only when that expectation fails, where `every` does point to a problem.
    if (!c.error) {
      EXPECT_EQ(problems.end(), every) << every->text;
      EXPECT_FALSE(HasError(problems));
    } else {
      ASSERT_NE(problems.end(), every);
      EXPECT_EQ(zopdic::Severity::kError, every->severity);
      EXPECT_EQ(std::string("every maxim ") + c.error, every->text);
    }
    if (std::string(c.body).find("$I$I") != std::string::npos) continue;  // too long to make
    int failed = 0;
    // Forty seeds test the claim against the engine. Where the check says every maxim fails, all
    // forty must fail; where it is silent, at least one must be made, which shows that its silence
    // is justified.
    EXPECT_EQ(EngineRun::kMadeMaxims, RunEngine(path, 40, failed));
    if (c.error) {
      EXPECT_EQ(40, failed);
    } else {
      EXPECT_LT(failed, 40);
    }
  }
  // The program exits 1, and stats agrees.
  std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n" + std::string(kCases[0].body));
  ChildResult r = Zopdic({"check", path});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(path + ": 1 error, 0 warnings", Lines(r.out).back());
  r = Zopdic({"stats", path});
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(7u, lines.size()) << r.out;
  EXPECT_EQ("passes a maxim needs: unbounded for every choice of words (the limit is 16)", lines[5]);
  EXPECT_EQ("different maxims: none (every maxim runs past the pass limit)", lines[6]);
}

// What the engine made of seeded maxims: whether the load returned, and the first seed
// whose maxim was made (`last` when none was). A maxim that ends the process counts as
// failed, and the seeds go on in a fresh process.
struct Tries {
  // False when the load failed or ended the process; made_at then says nothing about the seeds.
  bool loaded = true;
  // Equal to the last bound when no seed made a maxim, so callers compare it with the bound they
  // passed in.
  int made_at = 0;
};

// Tries the seeds from first up to but not including last. If seed 3 ends the process, the child
// prints "ended 3" and the next child starts at 4, so each ended process costs one start and the
// loop always moves forward. A maxim that only runs past the pass limit costs no new process.
Tries TryMaxims(const std::string& path, int first, int last, int32_t ceiling) {
  // Static because the exit handler, a lambda without captures, has to print it. The child works
  // on its own copy, so the parent learns the value only from what the child prints.
  static int current = -1;  // in the child: the seed being tried, -1 while loading
  Tries t;
  t.made_at = last;
  while (first < last) {
    ChildResult r = zop_test::RunInChild([&]() -> int {
      // The load takes the time into the state, so without a fixed clock a new child could differ
      // from the one it continues, and a failure could not be repeated.
      static const zop::ClockReading kNoon{12, 0, 0, 0};  // the load mixes the time in
      zop::SetClockOverride(&kNoon);
      zop::SetTextCeiling(ceiling);
      zop::SetExitHandler([](int) {
        std::printf("ended %d\n", current);
        // _exit does not flush the buffers of the standard streams, so without this call the line
        // would be lost and the parent would not know which seed to go on from.
        std::fflush(stdout);
        _exit(0);
      });
      // Tells the handler that loading is under way: a process that ends now prints "ended -1",
      // which the parent reads as a load that did not succeed.
      current = -1;
      zop::EngineState state;
      zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
      if (zop::LoadDic(state, path.c_str()) != ZOP_DIC_OK) return 3;
      // Leaves the loop in one of two ways: at the seed whose maxim was made, or with current
      // equal to last when none was. The line printed after it reports both without a special
      // case.
      for (current = first; current < last; ++current) {
        state.seed = static_cast<uint32_t>(current) * 2654435761u;
        if (zop::MakeKakugen(state)) break;
      }
      std::printf("made %d\n", current);
      return 0;
    });
    int seed = 0;
    // Status 0 is used both for an ended process and for a normal finish, and the first word of
    // the output tells them apart. Another status means that the load returned an error or that
    // the child died unexpectedly.
    if (r.exit_code != 0 || std::sscanf(r.out.c_str(), "ended %d", &seed) == 1) {
      if (r.exit_code != 0 || seed < 0) {
        t.loaded = false;
        return t;
      }
      first = seed + 1;
      continue;
    }
    EXPECT_EQ(1, std::sscanf(r.out.c_str(), "made %d", &t.made_at)) << r.out;
    return t;
  }
  return t;
}

// Small dictionaries of few names, many references and few words, most of them loops,
// so that many of them fail on every choice: by the pass limit, through fixed tags, or by
// the length of the text.
std::string TangledDictionary(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  static const char* const kNames[] = {"Main", "A", "B", "C", "D"};
  static const char kKinds[] = "**+-";
  std::string out = "#ZopDic 1.00\n";
  // Two to six tags are drawn from five names, so some names are declared more than once and
  // others are referred to but never declared. The first tag is always Main.
  int tags = 2 + pick(5);
  for (int t = 0; t < tags; ++t) {
    out += kKinds[pick(4)];
    out += kNames[t == 0 ? 0 : pick(5)];
    out += '\n';
    int words = 1 + pick(3);
    for (int w = 0; w < words; ++w) {
      std::string word = pick(4) == 0 ? std::string(static_cast<size_t>(pick(400)), 'y') : "w";
      int refs = pick(5);
      for (int r = 0; r < refs; ++r) {
        int n = pick(7);
        // Five draws in seven refer to a declared or declarable name, Main included, which is
        // where the loops come from. The others are a reference to nothing and a plain letter.
        word += n < 5 ? std::string("$") + kNames[n] : n == 5 ? "$Nobody" : "x";
        // The escape keeps a name apart from letters that follow. Without it, the "ab" of the next
        // line turns $A into $Aab, which no tag declares, and in a fixed tag the escape itself can
        // be removed before the reference is followed.
        if (pick(10) == 0) word += "\\@";
        if (pick(12) == 0) word += "ab";
        if (pick(3) == 0) word += ' ';
      }
      out += word + "\n";
    }
  }
  return out;
}

// Layers of tags whose words refer several times to the next layer's tag, so that the
// text multiplies at every pass; some words take a shorter way, some loop back.
std::string GrowingDictionary(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  static const char kKinds[] = "***+-";
  // Three to eight layers with up to five references in each word can multiply a text by as much
  // as 5 to the seventh power, enough to pass the low ceiling used by the test within a few
  // passes.
  int layers = 3 + pick(6);
  std::string out = "#ZopDic 1.00\n";
  for (int t = 0; t < layers; ++t) {
    // The parentheses are needed: without them the kind character would be added to the address of
    // the literal "L" instead of being put in front of the string.
    out += t == 0 ? std::string("*Main") : kKinds[pick(5)] + ("L" + std::to_string(t));
    out += '\n';
    for (int w = 1 + pick(2); w > 0; --w) {
      std::string word(static_cast<size_t>(pick(300)), 'y');
      if (t + 1 < layers) {
        for (int r = 1 + pick(5); r > 0; --r) {
          int n = pick(20);
          // One reference in twenty goes back to Main and makes a loop, and one in twenty leads
          // nowhere. The rest go to the next layer, so without the loops the depth is bounded by
          // the number of layers.
          word += n == 0 ? "$Main" : n == 1 ? "$Nobody" : "$L" + std::to_string(t + 1);
          if (pick(4) == 0) word += ' ';
        }
      }
      out += word.empty() ? "w\n" : word + "\n";
    }
  }
  return out;
}

// The dictionary with every tag line of kind `from` made of kind `to`.
std::string Retyped(std::string bytes, char from, char to) {
  const char line[] = {'\n', from, '\0'};
  // Matches the kind character only directly after a line feed, so the same character inside a
  // word stays. The header is not touched, since no line feed precedes it. Replacing one byte by
  // one keeps all positions valid for the search that goes on.
  for (size_t i = bytes.find(line); i != std::string::npos; i = bytes.find(line, i + 1)) {
    bytes[i + 1] = to;
  }
  return bytes;
}

// The dictionary at path with only the words that the fewest passes (or the shortest
// text) take, in the tags that take one; each word is written on one line as the loader
// stored it, without its end marker.
std::string OnlyFewestWords(const std::string& path, bool shortest_text) {
  // The texts of the words are needed here, so the scan is asked to keep them. Each word has one
  // index across the whole file, which the model, the flags in keep and scan.texts share.
  zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), true);
  zopdic::Model m = zopdic::BuildModel(scan);
  std::vector<uint32_t> words = zopdic::FewestWords(m, shortest_text);
  std::vector<uint8_t> keep(scan.words.size(), 0);
  for (uint32_t w : words) keep[w] = 1;
  std::string out = "#ZopDic 1.00\n";
  for (const zopdic::TagLine& tag : scan.tags) {
    out += tag.kind + std::string(zopdic::NameOf(scan.names, tag.name)) + "\n";
    // A tag without a chosen word is not on the way that FewestWords found. It keeps all its
    // words, because emptying it would change what references to it give.
    bool any = std::any_of(keep.begin() + tag.word_begin, keep.begin() + tag.word_end,
                           [](uint8_t k) { return k != 0; });
    for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
      if (any && !keep[w]) continue;
      std::string text = scan.texts[w];
      // The loader puts the end marker back where it belongs.
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\@") == 0) text.resize(text.size() - 2);
      // An empty word cannot be written as an empty line, which would not count as a word. A line
      // with a NUL byte does: the library ignores what follows the byte and stores an empty text.
      out += text.empty() ? std::string(1, '\0') : text;
      out += "\n";
    }
  }
  return out;
}

TEST(ZopdicAgreement, EveryMaximFailsOnlyWhereNoSeedMakesOne) {
#ifdef _WIN32
  GTEST_SKIP() << "each child's seeds follow from the last child's result, and a child on "
                  "Windows is the test program run again, which cannot replay them";
#endif
  // A low ceiling makes texts that outgrow it cheap to reach; the check measures against
  // the same ceiling.
  constexpr int32_t kCeiling = 64 * 1024;
  constexpr int kSeeds = 1000;
  constexpr int kExplaining = 200;  // seeds for a dictionary changed to show why
  // The counters sort the dictionaries by how they fail and by what explains a failure the check
  // did not foresee. They are printed at the end and show how much of what fails the check
  // catches.
  int dictionaries = 0, all_failed = 0, caught = 0, by_size = 0, run_together = 0;
  int unlikely = 0, prepared_bytes = 0;
  int load_ended = 0, prep_error = 0;
  // Dictionaries whose maxims end the process cost a process for each seed: the test
  // measures a share of them, ZOPDIC_MEASURE=N measures N.
#ifdef __SANITIZE_ADDRESS__
  uint32_t count = 10;
#else
  uint32_t count = 150;
#endif
  if (const char* n = std::getenv("ZOPDIC_MEASURE")) count = static_cast<uint32_t>(std::atoi(n));
  for (uint32_t seed = 1; seed <= count; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // The seeds take turns between three generators: general files in all shapes, small tangles
    // with many loops, and layers that grow. Each one leads to a different reason for failing.
    std::string bytes = seed % 3 == 0   ? Generator(seed).Dictionary()
                        : seed % 3 == 1 ? TangledDictionary(seed)
                                        : GrowingDictionary(seed);
    std::string path = zop_test::WriteTempFile(bytes);
    zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), false);
    if (scan.load_result != 0) continue;
    ++dictionaries;
    std::vector<zopdic::Problem> problems;
    zopdic::CheckDictionary(scan, problems);
    // A fixed tag whose preparation can fail may end the process in any maxim, which the
    // check reports already.
    if (std::any_of(problems.begin(), problems.end(), [](const zopdic::Problem& p) {
          return p.severity == zopdic::Severity::kError && p.text.rfind("preparing", 0) == 0;
        })) {
      ++prep_error;
      continue;
    }
    zopdic::Model m = zopdic::BuildModel(scan);
    int64_t fewest = 0;
    zopdic::EveryMaxim every = zopdic::EveryMaximFails(m, fewest, kCeiling);
    Tries t = TryMaxims(path, 0, kSeeds, kCeiling);
    if (!t.loaded) {  // a preparation failed, which the check reports as an error
      ++load_ended;
      continue;
    }
    // The hard claim: if the check says that no maxim can be made, none of the thousand seeds may
    // make one. The other direction is weaker and is examined below, where each silent failure
    // needs an explanation.
    if (every != zopdic::EveryMaxim::kMayWork) {
      EXPECT_EQ(kSeeds, t.made_at) << "the check says no maxim is made\n" << bytes;
    }
    if (t.made_at < kSeeds) continue;
    ++all_failed;
    if (every != zopdic::EveryMaxim::kMayWork) {
      ++caught;
      by_size += every == zopdic::EveryMaxim::kTooLong;
      continue;
    }
    // Where names run together, the reference that the engine follows is not the one written in
    // the file. The check warns about it but does not say that every maxim fails, so these
    // dictionaries count as explained.
    if (HasText(problems, "runs together") || HasText(problems, "runs into") ||
        HasText(problems, "can end in the reference")) {
      ++run_together;
      continue;
    }
    // The bytes of a prepared text count for nothing in the length, since finishing can
    // remove any of them: the same dictionary with its fixed tags plain is judged too long.
    std::string plain = Retyped(bytes, '+', '*');
    zopdic::DicScan plain_scan = zopdic::ScanDictionary(plain.data(), plain.size(), false);
    if (zopdic::EveryMaximFails(zopdic::BuildModel(plain_scan), fewest, kCeiling) ==
        zopdic::EveryMaxim::kTooLong) {
      ++prepared_bytes;
      continue;
    }
    // Repeat avoidance refuses a word given before in the same maxim, and the choice that
    // the check finds can be too unlikely for any seed to take: with every plain tag
    // repeatable and only the words of that choice left (the shortest text's, its fixed
    // tags plain, or the fewest passes'), a seed must make a maxim.
    auto makes_one = [&](const std::string& dictionary) {
      // Turning plain tags into repeatable ones removes the refusal of words already given, which
      // could otherwise block the one choice of words that works.
      std::string file = zop_test::WriteTempFile(Retyped(dictionary, '*', '-'));
      return TryMaxims(file, 0, kExplaining, kCeiling).made_at < kExplaining;
    };
    // Three attempts, each made only if the one before found nothing: the words of the shortest
    // text with fixed tags made plain, the words of the fewest passes, and the dictionary with all
    // its words. One maxim from any of them shows that the check was right to stay silent.
    if (makes_one(OnlyFewestWords(zop_test::WriteTempFile(plain), true)) ||
        makes_one(OnlyFewestWords(path, false)) || makes_one(bytes)) {
      ++unlikely;
      continue;
    }
    ADD_FAILURE() << "no seed made a maxim, and the check did not say so (fewest passes "
                  << fewest << ")\n" << bytes;
  }
  std::printf("%d generated dictionaries that load, %d of them with a preparation that can "
              "fail (an error already); of the others, %d fail on all %d seeds: %d caught (%d by "
              "the text's length); %d explained by names that run together, %d by the bytes of "
              "prepared texts, %d by a choice too unlikely for the seeds\n",
              dictionaries, prep_error, all_failed, kSeeds, caught, by_size, run_together,
              prepared_bytes, unlikely);
}

TEST(ZopdicAgreement, HiddenFixedTagsArePreparedFromTheNewestTagOfTheirName) {
  struct Case {
    const char* label;
    std::string body;
    bool error;
  };
  // A hidden fixed tag is prepared from the words of the newest tag of its name, so only those
  // words decide. In the first case the old word "fine" does not help, and in the second the old
  // loop does no harm. In the last, $G stays a reference in the prepared text, the \@ after it is
  // removed, and the result $GL names a tag that loops.
  const Case kCases[] = {
      {"hidden by a plain tag whose words loop", "*Main\n$F\n+F\nfine\n*F\n$L\n*L\n$L\n", true},
      {"hidden by a plain tag with harmless words", "*Main\n$F\n+F\n$L\n*F\nfine\n*L\n$L\n", false},
      {"hidden by a fixed tag whose text stays closed", "*Main\n$F\n+F\n$L\n+F\n$G\n+G\ng\n*L\n$L\n",
       false},
      {"hidden by a fixed tag whose text runs into a looping name",
       "*Main\n$F\n+F\nf\n+F\n$G\\@L\n+G\ng\n*GL\n$GL\n", true},
  };
  // Many hidden fixed tags whose newest tags reach one long chain: past a budget of work
  // the check counts every reference to a fixed tag at once.
  std::string many = "*Main\n$F0\n";
  // Two hundred names are declared fixed twice each, and each newer one refers to P0. The chain
  // from P0 to P12 has 13 tags and stays within the limit of 16, so the expected answer is no
  // error, even when the check falls back on the coarser count.
  for (int i = 0; i < 200; ++i) {
    std::string n = std::to_string(i);
    many += "+F" + n + "\nold\n+F" + n + "\n$G" + n + " $P0\n+G" + n + "\ng\n";
  }
  for (int i = 0; i < 12; ++i) many += "*P" + std::to_string(i) + "\n$P" + std::to_string(i + 1) + " x\n";
  many += "*P12\nend\n";
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  cases.push_back({"many fixed tags hidden by fixed tags", many, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n" + c.body);
    zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), false);
    std::vector<zopdic::Problem> problems;
    zopdic::CheckDictionary(scan, problems);
    EXPECT_EQ(c.error, HasError(problems)) << testing::PrintToString(problems.size());
    int failed = 0;
    // Tested in both directions: an error must go with a process that ended while loading, and no
    // error with a load that returned.
    EXPECT_EQ(c.error, RunEngine(path, 3, failed) == EngineRun::kEndedWhileLoading);
  }
}

// ---------------------------------------------------------------------------------------
// sample

// What the engine makes from the seed, in-process, as sample promises to make it.
std::string EngineMaxims(const std::string& path, uint32_t seed, int count, const std::string& start) {
  static const zop::ClockReading kMidnight{};
  zop::SetClockOverride(&kMidnight);
  zop::EngineState state;
  zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
  EXPECT_EQ(ZOP_DIC_OK, zop::LoadDic(state, path.c_str()));
  // The fixed clock is needed only for the load, which mixes the time in. It is removed at once so
  // that later tests in the same process read the real time.
  zop::SetClockOverride(nullptr);
  // Set after the load, because the load changes the state. From here on the seed decides the
  // choices, and the maxims follow one another without setting it again.
  state.seed = seed;
  std::string out;
  for (int i = 0; i < count; ++i) {
    const char* text = start.empty() ? zop::MakeKakugen(state) : zop::MakeFrom(state, start);
    EXPECT_NE(nullptr, text);
    // The expectation above records a failure but does not stop, so the null has to be caught here
    // before it is made into a string.
    if (!text) break;
    std::string maxim = text;
    out += maxim;
    // Only a maxim without a line break at its end gets one, and an empty maxim becomes an empty
    // line, so each maxim ends its line, as in the program's output.
    if (maxim.empty() || maxim.back() != '\n') out += '\n';
  }
  return out;
}

TEST(ZopdicSample, ASeedRepeatsTheEnginesRunExactly) {
  // The seeds include both ends of the range, 0 and the largest 32-bit value.
  for (uint32_t seed : {0u, 1u, 42u, 4294967295u}) {
    SCOPED_TRACE(seed);
    // With --raw the program writes the bytes as the engine made them. Without it they would be
    // converted to UTF-8 and could not be compared with the engine's text.
    ChildResult a = Zopdic({"sample", kSampleDic, "--raw", "-n", "40", "--seed", std::to_string(seed)});
    ChildResult b = Zopdic({"sample", kSampleDic, "--raw", "-n", "40", "--seed", std::to_string(seed)});
    EXPECT_EQ(0, a.exit_code);
    EXPECT_EQ("", a.err);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(EngineMaxims(kSampleDic, seed, 40, ""), a.out);
  }
  // 0x2A is 42, so the hexadecimal form must give the same maxims as the engine from seed 42. The
  // run after it shows the opposite: another seed gives other maxims, so the seed is really used.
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
    // Two names and two endings make four possible sentences. Which of them come up depends on the
    // seed, and none is given here, so the test accepts each of the four.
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
  // Converting the readable output back gives the raw output exactly, which shows that both runs
  // made the same maxims and that the conversion lost nothing.
  EXPECT_EQ(Sjis(utf8.out), raw.out);

  // The literal is split after \x80 because a hex escape takes as many hex digits as follow, and b
  // is one of them. The word ends in a lead byte right before the line feed, which must be escaped
  // without taking the line feed along.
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
  // The text must be what the engine makes from the same tag and seed. It is not enough that each
  // line is one of the words of Verb.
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
  // No count is given to sample in these cases, so its default of ten applies, and the message
  // says that 10 of 10 maxims failed.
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
    // Status 1 and an empty standard output hold for each of these cases, so a script that reads
    // the maxims does not mistake a message for one of them.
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

// ---------------------------------------------------------------------------------------
// stats

TEST(ZopdicStats, CountsTheWorkedExample) {
  // Main has one word that refers to two tags with two words each: five words, two references and
  // 2 × 2 = 4 maxims. Both references are replaced in the same pass, so the two passes are Main
  // and then its two tags together.
  ChildResult r = Zopdic({"stats", kEngineData + "/worked.dic"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(
      "tags: 3 (1 plain, 1 fixed, 1 repeatable)\n"
      "words: 5\n"
      "references: 2 (to 2 different names, 0 to undeclared tags)\n"
      "deepest chain from Main: 2 tags (Main → Who)\n"
      "tags reached from Main: 3 of 3\n"
      "passes a maxim needs: at most 2 (the limit is 16)\n"
      "different maxims: at most 4\n",
      r.out);
}

TEST(ZopdicStats, EstimatesTheNumberOfMaxims) {
  struct Case {
    const char* label;
    std::string body;
    std::string estimate;
  };
  // The first case is 2 × 3 from the word with two references, plus 1 for "plain". A fixed tag has
  // one text for the whole maxim, so naming it twice gives 2 and not 4. A loop that never ends
  // adds nothing to the count, which leaves the word "end".
  const Case kCases[] = {
      {"words multiply across references and add up within a tag",
       "*Main\n$A$B\nplain\n*A\na1\na2\n*B\nb1\nb2\nb3\n", "at most 7"},
      {"a fixed tag counts once in a word that names it twice", "*Main\n$F and $F\n+F\nx\ny\n",
       "at most 2"},
      {"a reference that gives nothing counts once", "*Main\n$Nobody$Empty\n*Empty\n", "at most 1"},
      {"a word that needs more than 16 passes is not a maxim",
       "*Main\n$Loop\nend\n*Loop\n$Loop\n", "at most 1"},
      {"recursion within the pass limit",
       "*Main\n$X\n*X\na\nb\n$X$X\n", "at most about 10^"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n" + c.body);
    ChildResult r = Zopdic({"stats", path});
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    // Only the beginning of the estimate is compared. For the recursive case this leaves the
    // exponent open, which depends on the details of the count.
    EXPECT_EQ(0u, lines.back().rfind("different maxims: " + c.estimate, 0)) << lines.back();
  }
}

TEST(ZopdicStats, ShowsCyclesMissingMainAndFilesTheLibraryRefuses) {
  // Stats describes a dictionary and does not judge it: a cycle or a missing Main, which the check
  // reports, leaves the status at 0. Only a file that the library refuses or cannot open gives 1.
  ChildResult r = Zopdic({"stats", "passes_cycle.dic"});
  EXPECT_EQ(0, r.exit_code);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(7u, lines.size()) << r.out;
  EXPECT_EQ("deepest chain from Main: unbounded, through the cycle Main → Again → Again", lines[3]);
  EXPECT_EQ("passes a maxim needs: unbounded (the limit is 16)", lines[5]);

  r = Zopdic({"stats", "no_main.dic"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(
      "tags: 1 (1 plain, 0 fixed, 0 repeatable)\n"
      "words: 1\n"
      "references: 0 (to 0 different names, 0 to undeclared tags)\n"
      "deepest chain from Main: none (there is no tag Main)\n"
      "tags reached from Main: none\n"
      "passes a maxim needs: 1 (the maxim is empty)\n"
      "different maxims: 1 (the empty maxim)\n",
      r.out);

  // The figures are still written to standard output and cover the whole file, with the invalid
  // tag lines counted apart. The reason for status 1 goes to standard error, so both can be read
  // at once.
  r = Zopdic({"stats", "bad_name.dic"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(0u, r.out.rfind("tags: 2 (2 plain, 0 fixed, 0 repeatable; 3 invalid tag lines)\n", 0))
      << r.out;
  EXPECT_EQ("zopdic: stats: bad_name.dic:6: the library stops loading at this tag line, which "
            "has no name or an invalid name (run 'zopdic check' for details)\n",
            r.err);

  r = Zopdic({"stats", "nowhere.dic"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("zopdic: stats: nowhere.dic: cannot open the file (No such file or directory)\n", r.err);
}

TEST(ZopdicStats, DescribesTheSampleDictionary) {
  ChildResult r = Zopdic({"stats", kSampleDic});
  EXPECT_EQ(0, r.exit_code);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(7u, lines.size()) << r.out;
  // Only the labels are compared, so the sample dictionary can grow without changing the test. The
  // last two labels include "at most", which also asserts that its passes and its number of maxims
  // are bounded.
  const char* const kLabels[] = {"tags: ", "words: ", "references: ", "deepest chain from Main: ",
                                 "tags reached from Main: ", "passes a maxim needs: at most ",
                                 "different maxims: at most "};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(0u, lines[i].rfind(kLabels[i], 0)) << lines[i];
}

}  // namespace

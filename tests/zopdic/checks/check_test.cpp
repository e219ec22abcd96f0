// check_test.cpp -- zopdic check as a dictionary author runs it: each kind of problem
// with its line, the summaries, the suggestions, and the bytes a problem covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checks/pipeline.h"
#include "dictionary/scan.h"
#include "test_util.h"
#include "zopdic/runs.h"

namespace {

using zop_test::ChildResult;
using zop_test::Sjis;
using zopdic_test::kData;
using zopdic_test::kEngineData;
using zopdic_test::kSampleDic;
using zopdic_test::Lines;
using zopdic_test::Zopdic;
using zopdic_test::ReadFile;

// One run of the check command over one fixture file. A row passes only if the exit code and the
// whole of stdout match, so a missing, extra or reordered line fails it.
struct CheckCase {
  std::string file;
  // In the table below this is 1 exactly for the rows with an error line. Warnings alone, even six
  // of them, leave it at 0.
  int exit_code;
  std::vector<std::string> lines;  // stdout, line by line
};

// Goes through the command itself rather than the scanner's functions, so these rows also pin the
// wording, the order of the lines and the form of the summary.
TEST(ZopdicCheck, ReportsEachKindOfProblemWithItsPhysicalLine) {
  // Problems stand in rising line order, then the summary: "no problems", warnings alone, or
  // errors with warnings, even "0 warnings". The limits are tested at their edges. A 499-byte line
  // already makes two pieces, since it fills the first and leaves its line end for the next.
  // prep_deep.dic goes 17 tags deep below Hero (T1 to T17), while passes_deep.dic counts Main too:
  // Main and T1 to T16 make 17 passes, one over the limit of 16.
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
      {"nul_bytes.dic",
       0,
       {"nul_bytes.dic:3: warning: NUL byte: the library ignores the rest of the line after it (2 "
        "bytes)",
        "nul_bytes.dic:4: warning: NUL byte: the library ignores the rest of the line after it (4 "
        "bytes)",
        "nul_bytes.dic:4: warning: the tag Tag is not reached from Main by any chain of references",
        "nul_bytes.dic: 3 warnings"}},
      {"eof_byte.dic",
       0,
       {"eof_byte.dic:4: warning: the byte 0x1A ends the file for the library: the 11 bytes after "
        "it are ignored",
        "eof_byte.dic: 1 warning"}},
  };
  // A failed expectation does not leave the loop, so one run shows every fixture whose report
  // changed; the trace adds the file's name to each failure.
  for (const CheckCase& c : kCases) {
    SCOPED_TRACE(c.file);
    ChildResult r = Zopdic({"check", c.file});
    EXPECT_EQ(c.exit_code, r.exit_code);
    EXPECT_EQ(c.lines, Lines(r.out));
    // Problems are the command's result and belong on stdout, even when the exit code is 1; stderr
    // has to stay empty.
    EXPECT_EQ("", r.err);
  }
}

// Compares the raw output, not split lines, so the single line and its closing newline are both
// fixed. The summary repeats the path just as it was given on the command line.
TEST(ZopdicCheck, TheSampleDictionaryHasNoProblems) {
  ChildResult r = Zopdic({"check", kSampleDic});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(kSampleDic + ": no problems\n", r.out);
}

// The unreadable file stands third of four on purpose: the run must go on to the last one and
// still exit with 1. clean.dic is named twice and gets a summary each time, so repeated arguments
// are not merged.
TEST(ZopdicCheck, EveryFileGetsItsSummaryAndOneErrorFailsTheRun) {
  ChildResult r = Zopdic({"check", "clean.dic", "no_words.dic", "nowhere.dic", "clean.dic"});
  EXPECT_EQ(1, r.exit_code);
  // The problem of a file that cannot be opened has no line number after the name, as no line was
  // read. It still counts as an error in that file's own summary.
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
  // A file that cannot be opened is reported on stdout like the other problems, not on stderr.
  EXPECT_EQ("", r.err);

  // A directory ends in the same load result, 1, as a missing file; only the system's reason in
  // the parentheses differs.
  r = Zopdic({"check", "."});  // the loader refuses a directory
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(".: error: cannot open the file (Is a directory); the library's load result would be "
            "1\n.: 1 error, 0 warnings\n",
            r.out);
}

// Each case puts one bad tag line in Shift_JIS into an otherwise good dictionary and builds the
// full expected output from the fields of Case, so the quoting, the named culprit and the hint are
// checked together.
TEST(ZopdicCheck, QuotesDictionaryTextInUtf8WithEscapesForWhatDoesNotConvert) {
  struct Case {
    const char* label;
    std::string line;    // a tag line, in Shift_JIS
    // Holds the surrounding quotation marks as well, which the hint built below relies on. Bytes
    // that do not convert appear as escapes: the byte 0x80 becomes the four characters \x80.
    std::string quoted;  // as the message shows it
    // The first thing in the name that is not allowed, worded as the message words it: a
    // description for white space, the hexadecimal value for a lone byte, the quoted character for
    // a double-byte one.
    std::string culprit;
    bool word_hint;  // the line may be a word: not only white space at its end is wrong
    // Column 3 because the columns count from 1 and the line starts with '*' and 'A'. Empty where
    // only the error is expected, as for the cut-off lead byte 0x83, which gets no warning of its
    // own on this tag line.
    std::string stray;  // the warning of a byte that is no character, at column 3
  };
  // Shared text for the one case with the byte 0x80. It comes as a warning next to the tag name
  // error, not in its place.
  const std::string kStray80 =
      "the byte 0x80 is no character of Shift_JIS, and the library reads it as it is: Vim and "
      "Neovim with the plugin keep it, and so do VS Code and Notepad, which show it as U+0080; "
      "tools on glibc's iconv refuse it, and zopdic convert writes it as U+0080, as Windows' "
      "code page 932 does";
  // In the carriage return case the file holds "*A", CR, CR, LF. The last CR belongs to the line
  // end and one stays in the name, so the quoted text shows a single \r. Half-width katakana
  // converts to UTF-8 and is quoted as a character, yet the culprit is still named by its byte.
  const Case kCases[] = {
      {"a tab", "*A\tB", "\"*A\\tB\"", "a tab", true, ""},
      {"a byte that begins no character", "*A\x80", "\"*A\\x80\"", "the byte 0x80", true,
       kStray80},
      {"a lead byte without its trail byte", "*A\x83", "\"*A\\x83\"", "the byte 0x83", true, ""},
      {"half-width katakana", "*A\xB1", "\"*Aｱ\"", "the byte 0xB1", true, ""},
      {"CR CR LF leaves a carriage return", "*A\r\r", "\"*A\\r\"", "a carriage return at the end",
       false, ""},
      {"a double-byte character", Sjis("*表"), "\"*表\"", "\"表\"", true, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n*Main\nx\n" + c.line + "\n");
    ChildResult r = Zopdic({"check", path});
    EXPECT_EQ(1, r.exit_code);
    // The stray byte's warning comes before the error of the same line. For the hint, substr(1)
    // drops the opening quotation mark so that a backslash can go between it and the text: "*A\tB"
    // becomes "\*A\tB". The parentheses around each choice are needed, since ?: binds more loosely
    // than +.
    EXPECT_EQ((c.stray.empty() ? "" : path + ":4:3: warning: " + c.stray + "\n") + path +
                  ":4: error: invalid tag name in the tag line " + c.quoted + ": " + c.culprit +
                  " is not an ASCII letter, digit or underscore; the library stops loading here "
                  "(load result 4)" +
                  (c.word_hint ? "; as a word it is written with a backslash first, \"\\" +
                                     c.quoted.substr(1) + " (the maxim shows " + c.quoted + ")"
                               : "") +
                  "\n" + path +
                  (c.stray.empty() ? ": 1 error, 0 warnings\n" : ": 1 error, 1 warning\n"),
              r.out);
  }
}

// Covers files that are probably not what their author intended, where the message has to name the
// way out: other line ends, or a backslash before a word that starts like a tag.
TEST(ZopdicCheck, SaysWhatTheAuthorMayHaveMeant) {
  struct Case {
    const char* label;
    // Joined straight onto the header text without a line end, so each body starts with its own.
    // That lets the first case use CR from the first line on.
    std::string body;  // after the header line
    std::vector<std::string> lines;
  };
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
    // A fresh directory for each case lets the file have the fixed short name f, so the expected
    // lines need no path put into them.
    std::string dir = zop_test::MakeTempDir();
    // Binary mode writes the bytes as they stand. A text mode that translates line ends would
    // spoil the cases that depend on a lone CR or on a missing last line end.
    std::FILE* f = std::fopen((dir + "/f").c_str(), "wb");
    ASSERT_TRUE(f);
    std::string bytes = "#ZopDic 1.00" + c.body;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The second argument is the directory in which the name f is found.
    ChildResult r = Zopdic({"check", "f"}, dir);
    EXPECT_EQ(c.lines, Lines(r.out));
  }
}

// At most 20 problems of one kind are listed and the rest are counted in one line, while the
// summary still counts them all.
TEST(ZopdicCheck, CountsWhatPassesTwentyProblemsOfAKindUnlessAllAreAsked) {
  std::string body = "#ZopDic 1.00\n*Main\n";
  for (int i = 0; i < 25; ++i) body += "$Missing" + std::to_string(i) + "\n";
  body += "*Empty\n";
  std::string path = zop_test::WriteTempFile(body);
  std::vector<std::string> lines = Lines(Zopdic({"check", path}).out);
  // An assertion rather than an expectation, because the checks below index up to lines[23] and
  // would read past the end of a shorter report.
  ASSERT_EQ(20u + 2 + 1 + 1, lines.size());  // 20 references, 2 of the tag Empty, the count, the summary
  EXPECT_EQ(path + ":22: warning: reference to $Missing19, which no tag line declares", lines[19]);
  // The limit is kept for each kind apart: the 20 references used up theirs, yet the tag Empty
  // still gets its own warnings.
  EXPECT_EQ(path + ":28: warning: the tag Empty has no words", lines[20]);
  EXPECT_EQ(path + ": warning: 5 more warnings like \"reference to $Missing0, which no tag line "
                   "declares\" are not shown (--all lists them)",
            lines[22]);
  // 25 references and 2 warnings for Empty make 27, so the 5 that were not listed are included.
  EXPECT_EQ(path + ": 27 warnings", lines[23]);
  // With --all the 5 held back are listed and the line that counted them goes away: 25 + 2 + 1
  // summary = 28 lines.
  EXPECT_EQ(25u + 2 + 1, Lines(Zopdic({"check", "--all", path}).out).size());
}

// Random bytes would break nearly every rule of the format at once. The report has to be a single
// error instead of a flood, whichever encoding the file is said to have.
TEST(ZopdicCheck, BinaryDataIsOneErrorInEitherEncoding) {
  std::string bytes;
  // A fixed seed makes the same 20000 bytes on every run, so a failure can be repeated. The
  // unsigned type lets the multiplication wrap around without undefined behaviour.
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, as the low bits of such a generator repeat after a short period. Every
    // third byte from the first on is NUL, 6667 in all; x moves on in those rounds too.
    bytes += static_cast<char>(i % 3 == 0 ? 0 : (x >> 16) & 0xFF);  // a third NUL, as in code
  }
  std::string path = zop_test::WriteTempFile(bytes);
  for (const char* from_utf8 : {"", "--from-utf8"}) {
    SCOPED_TRACE(from_utf8);
    std::vector<std::string> args = {"check", path};
    // The empty string stands for a run without the option. It must not be passed on, or the
    // command would get an empty argument.
    if (*from_utf8) args.push_back(from_utf8);
    ChildResult r = Zopdic(args);
    EXPECT_EQ(1, r.exit_code);
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(2u, lines.size()) << r.out;
    // rfind with position 0 can match only at the start, so the result 0 means that the line
    // begins with this text. The rest of the message is left open.
    EXPECT_EQ(0u, lines[0].rfind(path + ":1: error: this is no dictionary but binary data", 0));
    EXPECT_EQ(path + ": 1 error, 0 warnings", lines[1]);
  }
}

// Two limits compete here. Ten eightfold passes give 2^30 copies, already more than the 2^28 bytes
// of 256 MiB, although 16 passes are allowed.
TEST(ZopdicCheck, MaximsThatAllRunPastThePassLimitMayStillOutgrowTheCeilingFirst) {
  // Main multiplies itself eightfold at every pass: no maxim is ever made, and the text
  // passes 256 MiB long before the pass limit, which ends the process.
  ChildResult r = Zopdic({"check", "multiply.dic"}, kEngineData);
  EXPECT_EQ(1, r.exit_code);
  // Both findings have to appear. The growth is only a warning here, unlike in maxim_size.dic,
  // where every maxim outgrows the ceiling and it is an error.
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
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    // The copy keeps its file name in a new directory, because the name starts every line of the
    // report and the two outputs are compared as whole strings.
    std::string dir = zop_test::MakeTempDir();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the command below reads the file.
    std::ofstream(dir + "/" + name, std::ios::binary) << crlf;
    ChildResult a = Zopdic({"check", name});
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
  // The long line's warning, the bad tag's error and the summary. The continued word must add
  // nothing.
  ASSERT_EQ(3u, lines.size()) << r.out;
  EXPECT_EQ(0u, lines[0].rfind(path + ":3: warning: line of 1100 bytes:", 0)) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("(3 pieces here)"));
  EXPECT_EQ(0u, lines[1].rfind(path + ":6: error: invalid tag name in the tag line \"*Bad!\"", 0))
      << lines[1];
}

// Calls the scanner and the checks directly instead of running the command, so a problem's text
// can be compared without a path or line number before it.
TEST(ZopdicCheck, AMisspeltReferenceGetsTheNameClearlyMeant) {
  // Each case: the tags declared, the reference, and the suggestion ("" for none).
  struct Case {
    // Several tags are separated by spaces. The suggestion starts with a space because it is
    // appended directly to the message.
    std::string tags, ref, meant;
  };
  // "Cap" is one letter away from both Cat and Car, so no name is clearly meant. Two edits are
  // accepted between Animal and Anmals but not between Abx and Abcd, so the allowed distance
  // depends on the length of the name.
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
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ref);
    std::string dic = "#ZopDic 1.00\n*Main\n$" + c.ref + "\n";
    std::istringstream tags(c.tags);
    // "Cat Car" becomes *Cat and *Car, each with the word $Main. The word keeps the tags from
    // being empty, and its reference is to a declared tag, so it adds no undeclared reference of
    // its own.
    for (std::string t; tags >> t;) dic += "*" + t + "\n$Main\n";
    zopdic::DicScan scan = zopdic::ScanDictionary(dic.data(), dic.size(), false);
    std::vector<zopdic::Problem> problems;
    zopdic::CheckDictionary(scan, problems);
    std::string expected = "reference to $" + c.ref + ", which no tag line declares" + c.meant;
    // Looks for the message among all problems, since the declared tags are not reached from Main
    // and give warnings too. The whole text has to be equal, so the cases with an empty suggestion
    // also prove that none was added.
    EXPECT_NE(problems.end(), std::find_if(problems.begin(), problems.end(), [&](const auto& p) {
      return zopdic::ProblemText(p) == expected;
    })) << expected;
  }
}

// A problem's offset and length count bytes of the file as given, not of the joined word or of
// converted text. Cutting that range out of the dictionary must give back exactly the reference or
// the name.
TEST(ZopdicCheck, ProblemsAboutAReferenceOrATagNameCoverItsBytes) {
  // Each case: the dictionary, the problem's kind, the bytes it covers.
  struct Case {
    std::string dic;
    zopdic::ProblemKind kind;
    // A reference is covered together with its '$', a tag name without the '*' before it.
    std::string covered;  // empty: the problem is about its whole line
  };
  // 0x5C is also the code of the backslash. Reading byte by byte would find an escape in front of
  // the space, so this character tests that double-byte characters are taken whole.
  const std::string kHyo = Sjis("表");  // its second byte is 0x5C
  // In the first case the header line takes 13 bytes, *Main 6, the character 2 and the space 1, so
  // $Gone starts at offset 22. In the second the reference is in the continued part of a word, and
  // CR, LF and the indent all count: 14 + 7 + 5 + 2 = 28.
  const Case kCases[] = {
      {"#ZopDic 1.00\n*Main\n" + kHyo + " $Gone x\n", zopdic::ProblemKind::kUndeclaredTag, "$Gone"},
      {"#ZopDic 1.00\r\n*Main\r\na \\\r\n  $Gone\r\n", zopdic::ProblemKind::kUndeclaredTag, "$Gone"},
      {"#ZopDic 1.00\n*Main\n$\n", zopdic::ProblemKind::kEmptyReference, "$"},
      {"#ZopDic 1.00\n*Main\nx\n*Lone\n", zopdic::ProblemKind::kUnreachedTag, "Lone"},
      {"#ZopDic 1.00\n*Main\n*Main\nx\n", zopdic::ProblemKind::kTagWithoutWords, "Main"},
      {"#ZopDic 1.00\n*Main\nx\n*Bad!\n", zopdic::ProblemKind::kInvalidTagName, "Bad!"},
      {"#ZopDic 1.00\n*Mian\nx\n", zopdic::ProblemKind::kNoMain, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dic);
    zopdic::DicScan scan = zopdic::ScanDictionary(c.dic.data(), c.dic.size(), false);
    // Begins with the problems found by the scan itself, so that the search covers those as well
    // as what CheckDictionary reports. The test above starts from an empty list, as it needs only
    // the latter.
    std::vector<zopdic::Problem> problems = scan.problems;
    zopdic::CheckDictionary(scan, problems);
    // Takes the first problem of the wanted kind; a dictionary here may cause others as well, such
    // as a tag declared twice.
    auto p = std::find_if(problems.begin(), problems.end(), [&](const zopdic::Problem& q) {
      return q.kind == c.kind;
    });
    // Has to stop the test on failure, because p is dereferenced right after it.
    ASSERT_NE(problems.end(), p);
    if (c.covered.empty()) {
      // A missing Main has no bytes to point at, so the offset holds the special value kNoOffset
      // and must not be used as a position.
      EXPECT_EQ(zopdic::kNoOffset, p->offset);
    } else {
      // Checked before substr, which throws if the start lies past the end and silently shortens a
      // range that runs over it.
      ASSERT_LE(p->offset + p->length, c.dic.size());
      EXPECT_EQ(c.covered, c.dic.substr(p->offset, p->length));
    }
  }
}

}  // namespace

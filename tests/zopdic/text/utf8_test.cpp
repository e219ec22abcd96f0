// utf8_test.cpp -- dictionaries written in UTF-8: recognised by check, converted by
// convert, and read by check, sample and stats with --from-utf8 as the converted file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "checks/encoding.h"
#include "text/convert.h"
#include "checks/pipeline.h"
#include "text.h"
#include "dictionary/scan.h"
#include "test_util.h"
#include "text/utf8.h"

namespace {

using zop_test::ChildResult;
using zop_test::Sjis;
using zopdic::Direction;

// The build must define these three macros. The first two name folders that Fixtures scans for
// dictionaries, and kData is also the working folder of runs that read the UTF-16 files;
// kSampleDic names a single file.
const std::string kData = ZOPDIC_DATA_DIR;
const std::string kEngineData = ZOP_TEST_DATA_DIR;
const std::string kSampleDic = ZOP_SAMPLE_DIC;

// Runs the built program with dir as its working folder, so the tests can pass bare names such as
// mine.txt and expect the same bare names in the messages. Unlike a call on zopdic's own
// functions, this checks the exit status and both output streams as a user gets them.
ChildResult Zopdic(const std::string& dir, const std::vector<std::string>& args) {
  return zop_test::RunProgram(dir, ZOPDIC_PATH, args);
}

// A file that cannot be read is a non-fatal failure: the test is marked as failed and goes on with
// whatever bytes holds, so a comparison after it may fail as well.
std::string Slurp(const std::string& path) {
  std::string bytes, error;
  EXPECT_TRUE(zopdic::ReadWholeFile(path, bytes, error)) << path << ": " << error;
  return bytes;
}

// Splits at line feeds only, so the CR of a CR LF stays at the end of its line. Blank lines are
// kept, but a final line feed opens no further line: "a\n\nb" and "a\n\nb\n" both give "a", "" and
// "b", and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t begin = 0, end; begin < text.size(); begin = end + 1) {
    // When no line feed is left, find gives npos and min turns that into the size: the rest of the
    // text becomes the last line, and begin = size + 1 then ends the loop.
    end = std::min(text.find('\n', begin), text.size());
    lines.push_back(text.substr(begin, end - begin));
  }
  return lines;
}

// Binary mode keeps the C++ library from changing line ends, which these tests compare byte for
// byte. The stream is a temporary, so it is flushed and closed at the end of the statement, before
// a program started next reads the file.
void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  // A folder that does not open gives an empty list, not a failure. ExpectSameAsConverted
  // therefore asks for more than 20 names, which the sample alone cannot satisfy.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  // readdir promises no order, while the tests compare the result with lists written out in sorted
  // order.
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the fixture at path is one of those written in UTF-8 (their names begin with utf8).
bool WrittenInUtf8(const std::string& path) {
  // For a path without a slash rfind gives npos, and npos + 1 wraps round to 0, so a bare name is
  // compared from its start. Four characters are compared, so whatever follows utf8 in the name
  // does not matter.
  return path.compare(path.rfind('/') + 1, 4, "utf8") == 0;
}

// Gathers full paths from both folders and puts the sample last. ConvertibleFixtures recognises
// the sample by comparing these paths with kSampleDic, so they must stay as they are built here.
std::vector<std::string> Fixtures() {
  std::vector<std::string> files;
  for (const std::string& dir : {kData, kEngineData}) {
    for (const std::string& name : Listing(dir)) {
      // The size test comes first because size() - 4 would wrap round for a shorter name, and
      // substr would then throw. Files such as utf16le.txt are passed over by their ending.
      bool dic = name.size() > 4 && name.substr(name.size() - 4) == ".dic";
      if (dic) files.push_back(dir + "/" + name);
    }
  }
  files.push_back(kSampleDic);
  return files;
}

// What iconv makes of the bytes as a whole: the code points, or none when it refuses them.
bool IconvAccepts(const std::string& bytes, std::vector<uint32_t>& code_points) {
  // Naming the byte order in the target encoding makes iconv write no byte order mark, and lets
  // the loop below put the four bytes together in the same way on any machine.
  iconv_t cd = iconv_open("UTF-32BE", "UTF-8");
  // One byte of UTF-8 gives at most one code point, which takes four bytes in UTF-32. With 2 bytes
  // of input there is room for 12, so iconv cannot stop for want of space, and a result of -1
  // means that the input itself was refused.
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* dst = out.data();
  size_t room = out.size();
  // A single call takes the whole input. A character cut short at the end also makes it return -1,
  // which matches DecodeUtf8 calling such a character invalid.
  size_t rc = iconv(cd, &in, &in_left, &dst, &room);
  iconv_close(cd);
  code_points.clear();
  if (rc == static_cast<size_t>(-1)) return false;
  // room is what iconv left unused, so the size less room is the number of bytes written. The rest
  // of the buffer is still filled with zeros and must not be read as code points.
  for (size_t i = 0; i + 4 <= out.size() - room; i += 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(out.data() + i);
    code_points.push_back(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
  }
  return true;
}

// DecodeUtf8 over the whole text: the code points, or none at the first invalid place.
bool DecodesWhole(const std::string& bytes, std::vector<uint32_t>& code_points) {
  // The list is a full result only when the function returns true, so the callers look at it only
  // then.
  code_points.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Each step moves on by the length that DecodeUtf8 reports, so the loop relies on a valid
  // character being at least one byte long. The size passed is what is left, not the whole, which
  // keeps a character at the end from being read past the text.
  for (size_t i = 0; i < bytes.size();) {
    zopdic::Utf8Char c = zopdic::DecodeUtf8(p + i, bytes.size() - i);
    if (!c.valid) return false;
    code_points.push_back(c.code_point);
    i += c.length;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// UTF-8 as iconv reads it

TEST(DecodeUtf8, AcceptsExactlyWhatIconvAccepts) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows build's iconv converts between CP932 and UTF-8 alone: it has "
                  "no UTF-32 to compare with";
#endif
  std::vector<uint32_t> ours, theirs;
  // All 65536 pairs of bytes are tried, which covers every two-byte character, each ASCII byte
  // beside any other byte, and each lead byte that is cut short or followed by a wrong byte. The
  // verdicts are compared first, and the code points only when both sides accept.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      std::string two{static_cast<char>(a), static_cast<char>(b)};
      bool accepted = IconvAccepts(two, theirs);
      ASSERT_EQ(accepted, DecodesWhole(two, ours)) << a << " " << b;
      if (accepted) {
        ASSERT_EQ(theirs, ours) << a << " " << b;
      }
    }
  }
  // Longer sequences, from bytes near the edges of the ranges that matter.
  static const unsigned char kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                         0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                         0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  // The fixed seed gives the same strings in each run, so a failure can be repeated. The bytes
  // above sit on both sides of the limits on a second byte: 0xED 0x9F can go on to U+D7FF but 0xED
  // 0xA0 would be a surrogate, and 0xF4 0x8F is within Unicode but 0xF4 0x90 is past U+10FFFF.
  std::mt19937 rng(13);
  for (int i = 0; i < 200000; ++i) {
    std::string s;
    // Three to six bytes: enough for a whole character of three or four bytes with others before
    // or after it.
    for (int n = 3 + static_cast<int>(rng() % 4); n > 0; --n) {
      s += static_cast<char>(kBytes[rng() % std::size(kBytes)]);
    }
    bool accepted = IconvAccepts(s, theirs);
    ASSERT_EQ(accepted, DecodesWhole(s, ours)) << testing::PrintToString(s);
    if (accepted) {
      ASSERT_EQ(theirs, ours) << testing::PrintToString(s);
    }
  }
}

// For an invalid place the length says how many bytes to pass over: the longest run that could
// still begin a character, and at least one. In E3 81 61 the first two bytes could begin one, so
// the length is 2 and the letter a is read afresh; in E0 80 80 the second byte already cannot
// follow E0, so the length is 1.
TEST(DecodeUtf8, SkipsTheLongestStartOfACharacter) {
  struct Case {
    const char* label;
    std::string bytes;
    uint32_t length;
    bool valid;
  };
  // A literal is split where a letter that is also a hex digit follows an escape: written in one
  // piece, \x81a would be read as a single escape that is too large for a char.
  const Case kCases[] = {
      {"ASCII", "a", 1, true},
      {"a whole three-byte character", "\xE3\x81\x82", 3, true},
      {"a continuation byte alone", "\x81", 1, false},
      {"a lead byte that never begins one", "\xC0\x80", 1, false},
      {"cut by the end of the bytes", "\xE3\x81", 2, false},
      {"cut by a byte that does not continue it", "\xE3\x81" "a", 2, false},
      {"an overlong form stops at its second byte", "\xE0\x80\x80", 1, false},
      {"a surrogate stops at its second byte", "\xED\xA0\x80", 1, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 1, false},
      {"four bytes cut after three", "\xF0\x9F\x98", 3, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    zopdic::Utf8Char u =
        zopdic::DecodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(c.length, u.length);
    EXPECT_EQ(c.valid, u.valid);
  }
}

// The mark is reported in bom and left out of the count, and so is the ASCII a: あ and the
// four-byte character make the 2.
TEST(ReadAsUtf8, CountsMultiByteCharactersAfterAByteOrderMark) {
  zopdic::Utf8Reading r = zopdic::ReadAsUtf8("\xEF\xBB\xBF\xE3\x81\x82" "a\xF0\x9F\x98\x80");
  EXPECT_TRUE(r.bom);
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(2u, r.multibyte);
  // Two of the mark's three bytes are neither a mark nor a whole character, so both answers are
  // no.
  r = zopdic::ReadAsUtf8("\xEF\xBB");
  EXPECT_FALSE(r.bom);
  EXPECT_FALSE(r.valid);
  r = zopdic::ReadAsUtf8("a\xE3\x81\x82\xE3\x81");  // cut at the very end
  EXPECT_FALSE(r.valid);
}

// ---------------------------------------------------------------------------------------
// check: a file written in UTF-8 is recognised

// Whether check notes the file as UTF-8: its problems put together as CheckFile does, then
// the note.
bool NotedAsUtf8(const std::string& bytes) {
  zopdic::DicScan scan = zopdic::ScanDictionary(bytes.data(), bytes.size(), false);
  // The list is moved out so that the problems of the scan and those of CheckDictionary end up
  // together. CheckDictionary still gets the scan for its other members, so it must not look for
  // problems in there.
  std::vector<zopdic::Problem> problems = std::move(scan.problems);
  if (scan.lines > 0) zopdic::CheckDictionary(scan, problems);
  // The sort has to be stable: of two problems on one line, the one from the scan stays before the
  // one that CheckDictionary added.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const zopdic::Problem& a, const zopdic::Problem& b) {
                     return a.line < b.line;
                   });
  // The copy is taken after the sort and just before the call, so a difference in size can come
  // only from NoteUtf8Dictionary. When it answers no, it must leave the list alone; the check here
  // compares the number of problems, not their text.
  std::vector<zopdic::Problem> before = problems;
  bool noted = zopdic::NoteUtf8Dictionary("x.dic", bytes, problems);
  if (!noted) {
    EXPECT_EQ(before.size(), problems.size()) << "changed without noting";
  }
  return noted;
}

// Makes the UTF-8 form through the library function and not through the program, so that the tests
// of check start from a file whose writing does not depend on the convert command.
std::string Utf8Sample() {
  zopdic::Conversion c = zopdic::Convert(Slurp(kSampleDic), Direction::kToUtf8);
  EXPECT_EQ(0u, c.errors);
  return c.bytes;
}

// The numbers 43, 302 and 882 belong to the sample's present text: an edit that adds or moves
// Japanese lines there changes them here too. The 302 lines are told in one warning, which is why
// the total says 1 warning.
TEST(ZopdicCheckUtf8, SaysOnceAtTheTopThatTheFileIsUtf8AndSumsUpTheBrokenCharacters) {
  std::string dir = zop_test::MakeTempDir();
  Spit(dir + "/mine.txt", Utf8Sample());
  ChildResult r = Zopdic(dir, {"check", "mine.txt"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("mine.txt:1: error: the file is UTF-8, but the library reads Shift_JIS (code page 932) "
            "and would take its Japanese text for other characters; convert it with 'zopdic "
            "convert mine.txt -o mine.dic' (or check it as converted with 'zopdic check "
            "--from-utf8 mine.txt')\n"
            "mine.txt:43: warning: broken double-byte characters on 302 lines, from this one to "
            "line 882: UTF-8 text read as Shift_JIS\n"
            "mine.txt: 1 error, 1 warning\n",
            r.out);
  EXPECT_EQ("", r.err);

  // The command it names does the conversion, and the result checks clean.
  r = Zopdic(dir, {"convert", "mine.txt", "-o", "mine.dic"});
  EXPECT_EQ(0, r.exit_code) << r.err;
  // Compares with the original Shift_JIS sample, so the trip to UTF-8 and back must keep each
  // byte, line ends included.
  EXPECT_EQ(Slurp(kSampleDic), Slurp(dir + "/mine.dic"));
}

// check's first line for a file written in UTF-8, with path and the suggested name as
// the shell words that it shows.
std::string Utf8Error(const std::string& path, const std::string& word, const std::string& out) {
  // path stands at the front as the user typed it, without quotes; word and out must come quoted
  // already. No line feed is added, since the result is compared with single lines from Lines or
  // with text built without one.
  return path + ":1: error: the file is UTF-8, but the library reads Shift_JIS (code page 932) "
         "and would take its Japanese text for other characters; convert it with 'zopdic "
         "convert " + word + " -o " + out + "' (or check it as converted with 'zopdic check "
         "--from-utf8 " + word + "')";
}

TEST(ZopdicCheckUtf8, OtherProblemsStayAndABomIsNamedToo) {
  const std::string kWords = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\n"  // あいう
                             "\xE3\x81\x82$Who\n";                      // あ$Who
  std::string dir = zop_test::MakeTempDir();
  Spit(dir + "/a b.dic", "#ZopDic 1.00\n*Main\n" + kWords + "*Ma in\n");
  ChildResult r = Zopdic(dir, {"check", "a b.dic"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ((std::vector<std::string>{
                Utf8Error("a b.dic", "\"a b.dic\"", "\"a b.sjis.dic\""),
                "a b.dic:3: warning: broken double-byte characters on 2 lines, from this one to "
                "line 4: UTF-8 text read as Shift_JIS",
                "a b.dic:4: warning: reference to $Who, which no tag line declares",
                "a b.dic:5: error: invalid tag name in the tag line \"*Ma in\": a space is not an "
                "ASCII letter, digit or underscore; the library stops loading here (load result "
                "4); as a word it is written with a backslash first, \"\\*Ma in\" (the maxim "
                "shows \"*Ma in\")",
                "a b.dic: 2 errors, 2 warnings",
            }),
            Lines(r.out));

  Spit(dir + "/bom.dic", "\xEF\xBB\xBF#ZopDic 1.00\n*Main\nhello\n");
  r = Zopdic(dir, {"check", "bom.dic"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ((std::vector<std::string>{
                Utf8Error("bom.dic", "bom.dic", "bom.sjis.dic"),
                "bom.dic:1: error: the first line must begin with \"#ZopDic 1.00\"; this one "
                "begins with a UTF-8 byte order mark, but dictionaries are Shift_JIS; the library "
                "refuses the file (load result 2)",
                "bom.dic: 2 errors, 0 warnings",
            }),
            Lines(r.out));
}

// The rows show how the two names are built. An ending .txt gives way to .dic, but .dic becomes
// .sjis.dic so that the output differs from the source; the dot in the folder dir.d is not taken
// for an ending. A space brings double quotes, a dollar sign or an apostrophe single quotes, and a
// leading dash gets ./ so that it is not read as an option.
TEST(NoteUtf8Dictionary, NamesTheFileAsAShellReadsIt) {
  struct Case {
    std::string path, word, out;
  };
  const Case kCases[] = {
      {"mine.txt", "mine.txt", "mine.dic"},
      {"mine.dic", "mine.dic", "mine.sjis.dic"},
      {"dir.d/words", "dir.d/words", "dir.d/words.dic"},
      {"a b.txt", "\"a b.txt\"", "\"a b.dic\""},
      {"-x.txt", "./-x.txt", "./-x.dic"},
      {"it's $5.txt", "'it'\\''s $5.txt'", "'it'\\''s $5.dic'"},
  };
  const std::string kFile = "#ZopDic 1.00\n*Main\n\xE3\x81\x82\xE3\x81\x82\n";  // ああ
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    // The list is made by hand, with one warning at the line where kFile has its Japanese, so the
    // test depends on neither the scan nor its wording. Two problems must come out, the note first
    // and this warning still behind it.
    std::vector<zopdic::Problem> problems = {
        {3, zopdic::Severity::kWarning, zopdic::ProblemKind::kBrokenCharacter,
         "broken double-byte character: ...", {}}};
    ASSERT_TRUE(zopdic::NoteUtf8Dictionary(c.path, kFile, problems));
    ASSERT_EQ(2u, problems.size());
    // ProblemText gives the message alone, so the path, line and severity that the helper expects
    // are put before it here.
    EXPECT_EQ(Utf8Error(c.path, c.word, c.out), c.path + ":1: error: " + zopdic::ProblemText(problems[0]));
  }
}

// Being valid UTF-8 is not enough to be noted, nor are broken Shift_JIS characters needed. ﾃｽ is
// C3 BD, which is also the UTF-8 form of U+00FD, and must not be noted; あい is E3 81 82 E3 81 84,
// which also pairs up as E381 82E3 8184 without a broken character, and must be. One character
// counts when it is all the words there are, but not among ASCII words.
TEST(NoteUtf8Dictionary, FlagsUtf8AndNothingElse) {
  const std::string kAiu = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";  // あいう in UTF-8
  struct Case {
    const char* label;
    std::string file;
    bool noted;
  };
  const Case kCases[] = {
      {"UTF-8 Japanese in words", "#ZopDic 1.00\n*Main\n" + kAiu + "\n", true},
      {"the same after a byte order mark", "\xEF\xBB\xBF#ZopDic 1.00\n*Main\n" + kAiu + "\n", true},
      {"a byte order mark before ASCII", "\xEF\xBB\xBF#ZopDic 1.00\n*Main\nabc\n", true},
      {"plain ASCII", "#ZopDic 1.00\n*Main\nabc $X\n*X\nx\n", false},
      {"ASCII with broken Shift_JIS", "#ZopDic 1.00\n*Main\nab\x83 c\n", false},
      {"Shift_JIS", Sjis("#ZopDic 1.00\n*Main\nあいう、表示\n"), false},
      {"Shift_JIS that is UTF-8 in places",
       "#ZopDic 1.00\n*Main\n\xE3\x81\x82" + Sjis("です") + "\n", false},
      {"Shift_JIS that is UTF-8 throughout (ﾃｽ is C3 BD)", Sjis("#ZopDic 1.00\n*Main\nﾃｽ\n"),
       false},
      {"a single UTF-8 character, the whole of the words", "#ZopDic 1.00\n*Main\n\xE3\x81\x82\n",
       true},
      {"a single UTF-8 character among ASCII words, too little to tell from Shift_JIS",
       "#ZopDic 1.00\n*Main\nsay \xE3\x81\x82 to $Who\n*Who\nyou\n", false},
      {"a character of two bytes, as two half-width katakana make (\xEF\xBE\x83\xEF\xBD\xA9 is "
       "\xC3\xA9)", "#ZopDic 1.00\n*Main\nAAA\xC3\xA9\n", false},
      {"a C1 control, which no text holds", "#ZopDic 1.00\n*Main\n" + kAiu + "\xC2\x85\n", false},
      {"UTF-8 with one Shift_JIS character", "#ZopDic 1.00\n*Main\n" + kAiu + Sjis("表") + "\n",
       false},
      {"UTF-8 only in comments, which the library skips",
       "#ZopDic 1.00\n# " + kAiu + "\n*Main\nabc\n", false},
      {"UTF-8 that reads as whole Shift_JIS pairs (あい)",
       "#ZopDic 1.00\n*Main\n\xE3\x81\x82\xE3\x81\x84\n", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.noted, NotedAsUtf8(c.file));
  }
}

TEST(NoteUtf8Dictionary, NoFixtureAndNotTheSampleIsTakenForUtf8) {
  // The comparison works both ways: a fixture whose name begins with utf8 must be noted, and each
  // other one must not. A new fixture written in UTF-8 therefore needs such a name, or this test
  // fails.
  for (const std::string& f : Fixtures()) {
    SCOPED_TRACE(f);
    EXPECT_EQ(WrittenInUtf8(f), NotedAsUtf8(Slurp(f)));
  }
}

// Random dictionaries in Shift_JIS: JIS X 0208 symbols, kana and kanji (and, in some, the
// half-width katakana of JIS X 0201) mixed with ASCII, from dense Japanese to a single
// character in a file of ASCII, the shape in which Shift_JIS is most often valid UTF-8.
class JapaneseText {
 public:
  // Fills the three lists by trying each pair of bytes on iconv and leaving out those it refuses.
  // Lead byte 0x83 and the end of row 0x82 go to kana_, 0x88 and above to kanji_, and the rest to
  // symbols_. The lists stay as they are afterwards; the seed affects only what is drawn from
  // them.
  explicit JapaneseText(uint32_t seed) : rng_(seed) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    // Stopping at 0xEA and passing over 0x87 keeps out characters that have two forms in code page
    // 932. Such a one changes on the way back, as 0x87 0x90 returns as 0x81 0xE0, and the random
    // test asks for the very same bytes after a round trip.
    for (int lead = 0x81; lead <= 0xEA; ++lead) {
      if (lead >= 0x85 && lead <= 0x87) continue;  // rows 9-15: none, or NEC's own
      // Bytes from 0xA1 to 0xDF are half-width katakana, characters of one byte, so they begin no
      // pair. Japanese() makes them separately.
      if (lead >= 0xA0 && lead <= 0xDF) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        // 0x7F is left out of the range of second bytes in Shift_JIS.
        if (trail == 0x7F) continue;
        char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char out[8];
        char* in = pair;
        size_t in_left = 2, room = sizeof out;
        char* dst = out;
        if (iconv(cd, &in, &in_left, &dst, &room) == static_cast<size_t>(-1)) {
          // Puts the converter back to its initial state after a refusal, so that the next pair is
          // tried on its own.
          iconv(cd, nullptr, nullptr, nullptr, nullptr);
          continue;
        }
        (lead == 0x82 && trail >= 0x9F) || lead == 0x83 ? kana_.emplace_back(pair, 2)
        : lead >= 0x88                                  ? kanji_.emplace_back(pair, 2)
                                                        : symbols_.emplace_back(pair, 2);
      }
    }
    iconv_close(cd);
  }

  const std::vector<std::string>& kana() const { return kana_; }
  const std::vector<std::string>& kanji() const { return kanji_; }

  // How much Japanese the last dictionary holds: 0, one or two characters in the whole
  // file; 1, a few; 2, some; 3, mostly Japanese.
  int density = 0;

  // Makes a new file with each call and leaves its density for the caller to read before the next
  // call. All choices come from one generator in a fixed order, so adding, removing or moving a
  // draw changes each file made after it.
  std::string Dictionary() {
    density = Pick(4);
    half_width_ = Chance(25);
    // Density 0 allows one or two characters in the whole file; for the others 1 << 30 is more
    // than a file can use up, so it sets no limit in practice.
    budget_ = density == 0 ? 1 + Pick(2) : 1 << 30;
    // At density 0 the chance is 100, not small: the first word or comment line takes a character
    // straight away, and it is the budget that ends the Japanese, not luck. With a small chance
    // many of these files would be plain ASCII and test nothing.
    percent_ = density == 0 ? 100 : density == 1 ? 5 : density == 2 ? 30 : 80;
    std::string eol = Chance(50) ? "\r\n" : "\n";
    std::string out = "#ZopDic 1.00" + eol + "*Main" + eol;
    static const char* const kNames[] = {"Main", "Who", "Verb", "Place", "N1"};
    for (int lines = 4 + Pick(40); lines > 0; --lines) {
      // Of 100 lines about 8 are comments, 4 are blank, 10 are tag lines and 78 are words, since
      // each test below takes what the ones before it left. A tag may be declared twice or not at
      // all; what matters here is the encoding, not whether the dictionary is sound.
      int kind = Pick(100);
      if (kind < 8) {
        out += "# " + Words();
      } else if (kind < 12) {
        // a blank line
      } else if (kind < 22) {
        out += std::string(1, "*+-"[Pick(3)]) + kNames[Pick(5)];
      } else {
        out += Words();
        // A backslash at the end makes the word go on in the next line, so some files have such
        // lines too.
        if (Chance(5)) out += '\\';
        // No piece of ASCII ends in a backslash, so two in a row arise when the last character has
        // 0x5C as its second byte, as 表 has (0x95 0x5C), and one was added after it. The one
        // removed is the added one, so the character stays whole.
        if (out.size() > 1 && out[out.size() - 2] == '\\' && out.back() == '\\') out.pop_back();
      }
      out += eol;
    }
    return out;
  }

 private:
  bool Chance(int percent) { return Pick(100) < percent; }
  // Gives 0 to n - 1, so n must be above zero. Chance compares such a number from 0 to 99 with its
  // percentage: 100 is certain and 0 impossible.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  const std::string& Any(const std::vector<std::string>& v) { return v[rng_() % v.size()]; }

  std::string Japanese() {
    int which = Pick(100);
    // A file with half-width katakana takes one in 30 of 100 draws: 0xA1 + 0 to 62 is 0xA1 to
    // 0xDF, a single byte. Kana then keep 15 of the 100 draws instead of 45, and kanji and symbols
    // keep their 40 and 15.
    if (half_width_ && which < 30) return std::string(1, static_cast<char>(0xA1 + Pick(63)));
    return which < 45 ? Any(kana_) : which < 85 ? Any(kanji_) : Any(symbols_);
  }

  // A word line: runs of Japanese between ASCII words, references, escapes and spaces.
  std::string Words() {
    static const char* const kAscii[] = {"the", " ", "$Who", "$Verb", "\\n", "42", ",", ".",
                                         "(^_^)", "$Place\\@x", "A", "z ", "!", "$N1 "};
    std::string line;
    for (int n = 1 + Pick(8); n > 0; --n) {
      if (budget_ > 0 && Chance(percent_)) {
        // A run is one to six characters long, but stops early when the budget is spent: with a
        // budget of 2 and a run of 5, two characters are written and all later pieces of the file
        // are ASCII.
        for (int k = 1 + Pick(6); k > 0 && budget_ > 0; --k, --budget_) line += Japanese();
      } else {
        line += kAscii[Pick(static_cast<int>(std::size(kAscii)))];
      }
    }
    // One of these signs at the start would make the line a comment or a tag line. line[0] exists,
    // because at least one piece was added and no piece is empty.
    if (line[0] == '#' || line[0] == '*' || line[0] == '+' || line[0] == '-') line = "w" + line;
    return line;
  }

  std::mt19937 rng_;
  std::vector<std::string> kana_, kanji_, symbols_;
  // Drawn afresh by each call of Dictionary, as budget_ and percent_ are; the starting values here
  // are not used by it.
  bool half_width_ = false;
  int budget_ = 0;   // Japanese characters still to put in the file
  int percent_ = 0;  // how often a piece of a word is Japanese
};

// The file with the trail byte of one of its double-byte characters dropped (the k-th,
// counted round), or none when it has none.
std::string DropATrailByte(const std::string& sjis, size_t k) {
  std::vector<size_t> trails;
  for (size_t i = 0; i + 1 < sjis.size(); ++i) {
    // The inner ++i records the second byte and also steps over it, so a second byte that looks
    // like a lead byte is not counted as one. In a 95 5C b, the lead at 1 records 2 and the loop
    // goes on at 3. The limit i + 1 < size() keeps a lead byte at the very end from recording a
    // place past the text.
    if (zop::IsSjisLeadByte(static_cast<unsigned char>(sjis[i]))) trails.push_back(++i);
  }
  if (trails.empty()) return "";
  std::string damaged = sjis;
  // The lead byte left behind now takes the byte after it as its second: 95 5C b becomes 95 b. The
  // remainder lets the caller pass any k, so the loop number of the test spreads the damage over
  // different characters.
  damaged.erase(trails[k % trails.size()], 1);
  return damaged;
}

TEST(NoteUtf8Dictionary, RandomJapaneseShiftJisIsNeverTakenForUtf8) {
  // ZOPDIC_UTF8_TRIALS runs more files. What is measured rather than required is recorded
  // as test properties (--gtest_output=xml): how many files are valid UTF-8, how many of
  // their UTF-8 forms check recognises, and how many broken files it takes for UTF-8.
  const char* trials_env = std::getenv("ZOPDIC_UTF8_TRIALS");
  // The default keeps the test short; a larger number goes further along the same series, since
  // the seed below is fixed.
  const int trials = trials_env ? std::atoi(trials_env) : 3000;
  JapaneseText text(2024);
  int valid_utf8 = 0, damaged = 0, damaged_valid_utf8 = 0, damaged_noted = 0;
  int files[4] = {}, utf8_recognised[4] = {};  // by density
  for (int i = 0; i < trials; ++i) {
    std::string sjis = text.Dictionary();
    // The one firm promise about these files: correct Shift_JIS is not taken for UTF-8. The first
    // file that breaks it ends the test and is printed whole, so it can be made into a fixed case.
    ASSERT_FALSE(NotedAsUtf8(sjis)) << testing::PrintToString(sjis);
    if (zopdic::ReadAsUtf8(sjis).valid) ++valid_utf8;

    // Broken Shift_JIS is seldom valid UTF-8 too; the few that are could be either.
    std::string broken = DropATrailByte(sjis, static_cast<size_t>(i));
    if (!broken.empty()) {
      ++damaged;
      if (zopdic::ReadAsUtf8(broken).valid) ++damaged_valid_utf8;
      if (NotedAsUtf8(broken)) ++damaged_noted;
    }

    // The same text written in UTF-8 converts back to the very same bytes.
    zopdic::Conversion utf8 = zopdic::Convert(sjis, Direction::kToUtf8);
    ASSERT_EQ(0u, utf8.errors);
    zopdic::Conversion back = zopdic::Convert(utf8.bytes, Direction::kToSjis);
    ASSERT_TRUE(back.snags.empty());
    ASSERT_EQ(sjis, back.bytes);
    // density still describes the file made at the top of this round; another call of Dictionary
    // before this line would count the result under the wrong heading.
    ++files[text.density];
    if (NotedAsUtf8(utf8.bytes)) ++utf8_recognised[text.density];
  }
  RecordProperty("shift_jis_files", trials);
  RecordProperty("shift_jis_files_valid_as_utf8", valid_utf8);
  RecordProperty("broken_files", damaged);
  RecordProperty("broken_files_valid_as_utf8", damaged_valid_utf8);
  RecordProperty("broken_files_taken_for_utf8", damaged_noted);
  for (int d = 0; d < 4; ++d) {
    RecordProperty("density_" + std::to_string(d) + "_utf8_recognised",
                   std::to_string(utf8_recognised[d]) + " of " + std::to_string(files[d]));
  }
}

// An author's first file: a word or two of Japanese, the whole of the file. Read as
// Shift_JIS its kanji and kana are valid characters, level-2 kanji and half-width katakana.
TEST(NoteUtf8Dictionary, AShortLineOfKanaOrKanjiIsUtf8) {
  JapaneseText text(1);  // for its characters
  std::vector<std::string> characters;
  // Symbols are left out, since the promise tested is about words of kana and kanji. The seed
  // plays no part here, as only the lists are read.
  for (const auto* list : {&text.kana(), &text.kanji()}) {
    for (const std::string& sjis : *list) {
      std::string utf8 = zopdic::Convert(sjis, Direction::kToUtf8).bytes;
      if (utf8.size() == 3) characters.push_back(utf8);  // not the Greek of the kana's row
    }
  }
  std::vector<std::string> missed;
  auto expect_noted = [&](const std::string& word, const char* eol) {
    std::string file = std::string("#ZopDic 1.00") + eol + "*Main" + eol + word + eol;
    // Ten missed words are enough to see a pattern; without the limit a fault could print
    // thousands. The words are gathered and compared with an empty list at the end, so one miss
    // does not hide the next.
    if (!NotedAsUtf8(file) && missed.size() < 10) missed.push_back(word);
  };
  for (const std::string& c : characters) expect_noted(c, "\n");  // each one alone
  std::mt19937 rng(16);
  // Nine lengths of 500 words each make 4500 files, half of them with CR LF, the line end that
  // editors on Windows write.
  for (int length = 2; length <= 10; ++length) {
    for (int i = 0; i < 500; ++i) {
      std::string word;
      for (int k = 0; k < length; ++k) word += characters[rng() % characters.size()];
      expect_noted(word, i % 2 ? "\r\n" : "\n");
    }
  }
  EXPECT_EQ(std::vector<std::string>{}, missed);
  EXPECT_TRUE(NotedAsUtf8("#ZopDic 1.00\n*Main\n\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1"
                          "\xE3\x81\xAF\n"));  // こんにちは
}

// ---------------------------------------------------------------------------------------
// convert

TEST(Convert, SubstitutesAGetaMarkForEachPlaceThatDoesNotConvert) {
  struct Case {
    const char* label;
    Direction direction;
    std::string source;
    std::string bytes;                                  // with kSubstituted
    std::vector<std::pair<uint64_t, uint32_t>> snags;  // offset and length in the source
  };
  // Offsets count bytes of the source, a byte order mark included. In the first row a is at 0, the
  // four-byte character at 1, b at 5, 0xFF at 6, c at 7 and the cut character at 8, which gives
  // the three places. A snag is not the same as a substitute: the yen sign is listed but becomes
  // 0x5C, and 0x80 is listed but becomes U+0080. The geta mark is 81 AC in Shift_JIS and E3 80 93
  // in UTF-8.
  const Case kCases[] = {
      {"a character with no form, a stray byte and a character cut short", Direction::kToSjis,
       "a\xF0\x9F\x98\x80" "b\xFF" "c\xE3\x81", "a\x81\xAC" "b\x81\xAC" "c\x81\xAC",
       {{1, 4}, {6, 1}, {8, 2}}},
      {"after a byte order mark, beside a yen sign", Direction::kToSjis,
       "\xEF\xBB\xBF\xC2\xA5\xF0\x9F\x98\x80\xE8\xA1\xA8", "\x5C\x81\xAC\x95\x5C",
       {{3, 2}, {5, 4}}},
      {"Shift_JIS that is not Shift_JIS, after a byte that Windows reads as U+0080, which is no "
       "error and no substitute",
       Direction::kToUtf8, "a\x80\x85\x40\x83", "a\xC2\x80\xE3\x80\x93\xE3\x80\x93",
       {{1, 1}, {2, 2}, {4, 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // The same source is converted in the default way as well, to show that asking for substitutes
    // changes what is written but not how many errors are counted.
    zopdic::Conversion skipped = zopdic::Convert(c.source, c.direction);
    zopdic::Conversion s = zopdic::Convert(c.source, c.direction, zopdic::Unconverted::kSubstituted);
    EXPECT_EQ(c.bytes, s.bytes);
    EXPECT_EQ(skipped.errors, s.errors);
    std::vector<std::pair<uint64_t, uint32_t>> places;
    for (const zopdic::Snagged& n : s.snags) places.emplace_back(n.offset, n.length);
    EXPECT_EQ(c.snags, places);
  }
}

// The UTF-8 form of a character of the Basic Multilingual Plane.
std::string Utf8Of(uint32_t cp) {
  // Surrogates and code points above U+FFFF must not be passed in. U+3042 shows the last form:
  // 0xE0 | 3 is E3, 0x80 | 1 is 81 and 0x80 | 2 is 82, the bytes of あ.
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  if (cp < 0x800) return {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
  return {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
          static_cast<char>(0x80 | (cp & 0x3F))};
}

// Every character converts to exactly one character, or to one substitute: the promise
// that lets a place in the converted text be mapped back to the source.
TEST(Convert, EveryCharacterBecomesOneCharacter) {
  std::string all;
  // Each character stands on a line of its own, so the line feed itself is left out, and so are
  // the surrogates, which UTF-8 cannot hold. The text begins with U+0001, so U+FEFF is met as a
  // character further on and not as a byte order mark.
  for (uint32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp == '\n' || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
    all += Utf8Of(cp) + '\n';
  }
  zopdic::Conversion sjis = zopdic::Convert(all, Direction::kToSjis, zopdic::Unconverted::kSubstituted);
  std::vector<std::string> lines = Lines(sjis.bytes);
  // Equal numbers of lines show that no character took its line feed with it or brought in another
  // one. The loops below then look at each line by itself.
  ASSERT_EQ(Lines(all).size(), lines.size());
  for (const std::string& line : lines) {
    SCOPED_TRACE(testing::PrintToString(line));
    auto lead = static_cast<unsigned char>(line[0]);
    // Lead bytes are 0x81-0x9F and 0xE0-0xFC and ask for a second byte; other bytes, half-width
    // katakana among them, stand alone. A character that was dropped would leave an empty line,
    // whose size 0 fails the check.
    bool is_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    ASSERT_EQ(is_lead ? 2u : 1u, line.size());
  }
  // Going back is tested on what came out, substitutes included, since the geta mark is an
  // ordinary character of Shift_JIS. No line may turn into two code points or none.
  zopdic::Conversion utf8 = zopdic::Convert(sjis.bytes, Direction::kToUtf8);
  EXPECT_EQ(0u, utf8.errors);
  for (const std::string& line : Lines(utf8.bytes)) {
    std::vector<uint32_t> code_points;
    ASSERT_TRUE(DecodesWhole(line, code_points));
    ASSERT_EQ(1u, code_points.size()) << testing::PrintToString(line);
  }
}

TEST(ZopdicConvert, TheSampleGoesToUtf8AndBackByteForByte) {
  std::string dir = zop_test::MakeTempDir();
  ChildResult r = Zopdic(dir, {"convert", "--to-utf8", kSampleDic, "-o", "sample.txt"});
  EXPECT_EQ(0, r.exit_code) << r.err;
  // The streams are joined so that one line shows that neither holds anything: with -o the text
  // goes to the file, and the sample gives no cause for a warning.
  EXPECT_EQ("", r.out + r.err);
  std::string utf8 = Slurp(dir + "/sample.txt");
  EXPECT_TRUE(zopdic::ReadAsUtf8(utf8).valid);
  EXPECT_NE(std::string::npos, utf8.find("\r\n"));  // the sample's line ends stay
  r = Zopdic(dir, {"convert", "sample.txt"});  // to standard output
  EXPECT_EQ(0, r.exit_code) << r.err;
  EXPECT_EQ(Slurp(kSampleDic), r.out);
  EXPECT_EQ("", r.err);
}

TEST(ZopdicConvert, KeepsEveryLineEndAndDropsAByteOrderMark) {
  struct Case {
    const char* label;
    std::string utf8;
    std::string sjis;
  };
  // The row with a NUL passes its length, 6, because a string made from the literal alone would
  // end at the NUL and test a single letter.
  const Case kCases[] = {
      {"CR LF, LF, a lone CR and no final line break", "\xE8\xA1\xA8\r\nb\n\rc\rd",
       "\x95\x5C\r\nb\n\rc\rd"},
      {"a byte order mark at the start", "\xEF\xBB\xBF#ZopDic 1.00\n", "#ZopDic 1.00\n"},
      {"NUL, 0x1A and control bytes", std::string("a\0b\x1A\x01\x7F", 6),
       std::string("a\0b\x1A\x01\x7F", 6)},
      {"an empty file", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string dir = zop_test::MakeTempDir();
    Spit(dir + "/in.txt", c.utf8);
    ChildResult r = Zopdic(dir, {"convert", "in.txt"});
    EXPECT_EQ(0, r.exit_code) << r.err;
    EXPECT_EQ(c.sjis, r.out);
    Spit(dir + "/in.dic", c.sjis);
    r = Zopdic(dir, {"convert", "--to-utf8", "in.dic"});
    EXPECT_EQ(0, r.exit_code) << r.err;
    // A byte order mark is dropped on the way to Shift_JIS and does not come back, so its three
    // bytes are taken off the expected text. rfind with position 0 asks whether the text begins
    // with the mark.
    EXPECT_EQ(c.utf8.substr(c.utf8.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0), r.out);
  }
}

TEST(ZopdicConvert, ReportsEveryPlaceThatDoesNotConvertAndWritesNothing) {
  struct Case {
    const char* label;
    std::vector<std::string> options;
    std::string file;
    std::vector<std::string> lines;  // standard error
  };
  // Columns count characters, not bytes, and an invalid run counts as one. In the third row a is
  // column 1, 0x81 is 2, the space 3, E3 81 is 4, z is 5, E3 81 is 6 and 0xFF is 7. Warnings are
  // listed in their place but left out of the total: the row with three warnings and four errors
  // ends with 4 errors.
  const Case kCases[] = {
      {"characters that Shift_JIS cannot hold, columns in characters",
       {},
       "#ZopDic 1.00\r\n*Main\r\n\xE3\x81\x82\xF0\x9F\x98\x80 x\r\n\tb\xC3\xA9\xE2\x82\xAC\r\n",
       {"in:3:2: error: U+1F600 (\xF0\x9F\x98\x80) has no Shift_JIS form",
        "in:4:3: error: U+00E9 (\xC3\xA9) has no Shift_JIS form",
        "in:4:4: error: U+20AC (\xE2\x82\xAC) has no Shift_JIS form",
        "zopdic: convert: in: 3 errors; nothing was written"}},
      {"a byte order mark takes no column, control and invisible characters are named",
       {},
       "\xEF\xBB\xBF\xC2\x85\xE2\x80\x8B\n\xEF\xBB\xBF",
       {"in:1:1: error: U+0085 (a control character) has no Shift_JIS form",
        "in:1:2: error: U+200B (an invisible character) has no Shift_JIS form",
        "in:2:1: error: U+FEFF (an invisible character) has no Shift_JIS form",
        "zopdic: convert: in: 3 errors; nothing was written"}},
      {"bytes that are not UTF-8, each run one column",
       {},
       "a\x81 \xE3\x81z\xE3\x81\xFF\n\xF0\x9F",
       {"in:1:2: error: the byte 0x81 cannot begin a UTF-8 character",
        "in:1:4: error: the bytes 0xE3 0x81 begin a UTF-8 character that is cut short",
        "in:1:6: error: the bytes 0xE3 0x81 begin a UTF-8 character that is cut short",
        "in:1:7: error: the byte 0xFF cannot begin a UTF-8 character",
        "in:2:1: error: the bytes 0xF0 0x9F begin a UTF-8 character that is cut short",
        "zopdic: convert: in: 5 errors; nothing was written"}},
      {"Shift_JIS that is not Shift_JIS",
       {"--to-utf8"},
       "\x82\xA0\x80\x85\x40\x83 \x83\n\xA0\xFD\x81",
       {"in:1:2: warning: the byte 0x80 is no character of Shift_JIS, and the library reads it "
        "as it is: Vim and Neovim with the plugin keep it, and so do VS Code and Notepad, which "
        "show it as U+0080; tools on glibc's iconv refuse it, and zopdic convert writes it as "
        "U+0080, as Windows' code page 932 does",
        "in:1:3: error: the bytes 0x85 0x40 are not a Shift_JIS character",
        "in:1:4: error: broken double-byte character: the lead byte 0x83 is followed by 0x20, "
        "which cannot end a double-byte character",
        "in:1:6: error: broken double-byte character: the line ends after the lead byte 0x83",
        "in:2:1: warning: the byte 0xA0 is no character of Shift_JIS, and the library reads it "
        "as it is: Vim and Neovim with the plugin keep it, and so does Notepad, which shows it "
        "as U+F8F0; VS Code writes it back as '?' (0x3F), tools on glibc's iconv refuse it, and "
        "zopdic convert writes it as U+F8F0, as Windows' code page 932 does",
        "in:2:2: warning: the byte 0xFD is no character of Shift_JIS, and the library reads it "
        "as it is: Vim and Neovim with the plugin keep it, and so does Notepad, which shows it "
        "as U+F8F1; VS Code writes it back as '?' (0x3F), tools on glibc's iconv refuse it, and "
        "zopdic convert writes it as U+F8F1, as Windows' code page 932 does",
        "in:2:3: error: broken double-byte character: the file ends after the lead byte 0x81",
        "zopdic: convert: in: 4 errors; nothing was written"}},
      {"a yen sign converts with a warning, and an error still stops the writing",
       {},
       "\xC2\xA5" "100 \xF0\x9F\x98\x80",
       {"in:1:1: warning: U+00A5 (\xC2\xA5) becomes the byte 0x5C, which the library reads as a "
        "backslash; write \xEF\xBF\xA5 (U+FFE5) for a yen sign",
        "in:1:6: error: U+1F600 (\xF0\x9F\x98\x80) has no Shift_JIS form",
        "zopdic: convert: in: 1 error; nothing was written"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string dir = zop_test::MakeTempDir();
    Spit(dir + "/in", c.file);
    // The output file exists beforehand with known contents, so the test can tell an untouched
    // file from one emptied or partly written.
    Spit(dir + "/out.dic", "before");
    std::vector<std::string> args = {"convert", "in"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ChildResult to_stdout = Zopdic(dir, args);
    EXPECT_EQ(1, to_stdout.exit_code);
    // Nothing at all goes to standard output, not even the good text before the first error, so a
    // redirected output does not end up holding half a dictionary.
    EXPECT_EQ("", to_stdout.out);
    EXPECT_EQ(c.lines, Lines(to_stdout.err));
    // The second run repeats the first with an output file added. The messages must be the same,
    // since where the result goes has no bearing on what is wrong with the source.
    args.insert(args.end(), {"-o", "out.dic"});
    ChildResult to_file = Zopdic(dir, args);
    EXPECT_EQ(1, to_file.exit_code);
    EXPECT_EQ(to_stdout.err, to_file.err);
    EXPECT_EQ("before", Slurp(dir + "/out.dic"));
    EXPECT_EQ((std::vector<std::string>{"in", "out.dic"}), Listing(dir));  // no temporary left
  }
}

// Each character that Shift_JIS holds only as another one is warned of at its line and
// column, with its bytes and what they read back as, and the file is still written;
// ¦ and · have no form at all.
TEST(ZopdicConvert, WarnsOfEachCharacterThatReadsBackAsAnother) {
  struct Case {
    const char* label;
    std::string character;  // UTF-8
    std::string told;       // the warning after "in:3:3: warning: ", or the error
  };
  // The end that all these warnings share; the rows give the part that differs. A row with an
  // empty text stands for a character that is refused.
  const std::string back = ": converted back to UTF-8 (by zopdic convert --to-utf8, in Notepad "
                           "or in an editor), the text shows another character here";
  const Case kCases[] = {
      {"wave dash", "〜", "U+301C (〜) becomes 0x81 0x60 in Shift_JIS, which reads back as U+FF5E (～)" + back},
      {"minus sign", "−", "U+2212 (−) becomes 0x81 0x7C in Shift_JIS, which reads back as U+FF0D (－)" + back},
      {"double vertical line", "‖", "U+2016 (‖) becomes 0x81 0x61 in Shift_JIS, which reads back as U+2225 (∥)" + back},
      {"not sign", "¬", "U+00AC (¬) becomes 0x81 0xCA in Shift_JIS, which reads back as U+FFE2 (￢)" + back},
      {"cent sign", "¢", "U+00A2 (¢) becomes 0x81 0x91 in Shift_JIS, which reads back as U+FFE0 (￠)" + back},
      {"pound sign", "£", "U+00A3 (£) becomes 0x81 0x92 in Shift_JIS, which reads back as U+FFE1 (￡)" + back},
      {"em dash", "—", "U+2014 (—) becomes 0x81 0x5C in Shift_JIS, which reads back as U+2015 (―)" + back},
      {"overline", "‾", "U+203E (‾) becomes 0x7E in Shift_JIS, which reads back as U+007E (~)" + back},
      {"broken bar", "¦", ""},
      {"middle dot", "·", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string dir = zop_test::MakeTempDir();
    Spit(dir + "/in", "#ZopDic 1.00\n*Main\nx " + c.character + " \xE8\xA1\xA8\n");
    ChildResult r = Zopdic(dir, {"convert", "in", "-o", "out.dic"});
    if (c.told.empty()) {
      EXPECT_EQ(1, r.exit_code);
      EXPECT_NE(std::string::npos, r.err.find("in:3:3: error: ")) << r.err;
      continue;
    }
    EXPECT_EQ(0, r.exit_code) << r.err;
    EXPECT_EQ("in:3:3: warning: " + c.told + "\n", r.err);
    // Checks that the warning is true: the file just written is converted back, and the first
    // character must be gone from it.
    ChildResult round = Zopdic(dir, {"convert", "--to-utf8", "out.dic"});
    EXPECT_EQ(std::string::npos, round.out.find(c.character)) << "it came back as itself";
  }
}

// Notepad's UTF-16 files, by their byte order marks: check says what the file is and how
// to make it a dictionary, convert converts it as it converts UTF-8 (with the same
// warnings, at the same lines and columns), and --to-utf8 gives its UTF-8.
TEST(ZopdicConvert, ReadsUtf16ByItsByteOrderMark) {
  // This text must stay equal to what utf16le.txt and utf16be.txt hold, CR LF included, because
  // their UTF-8 form is compared with it at the end of each round. Its wave dash is the one
  // character that brings a warning, so the comparison of warnings has something to compare.
  const std::string utf8 =
      "#ZopDic 1.00\r\n# Notepad の「UTF-16」で保存した辞書\r\n*Main\r\n$Who は〜と言った。\r\n"
      "*Who\r\n猫\r\n犬\r\n";
  struct Case {
    const char* label;
    const char* file;
    const char* order;
  };
  const Case kCases[] = {
      {"UTF-16 LE", "utf16le.txt",
       "little-endian, with its byte order mark), as Notepad saves \"UTF-16 LE\" (once \"Unicode\")"},
      {"UTF-16 BE", "utf16be.txt", "big-endian, with its byte order mark), as Notepad saves \"UTF-16 BE\""},
  };
  const std::string dir = zop_test::MakeTempDir();
  Spit(dir + "/utf8.txt", utf8);
  // The run on the UTF-8 file sets the standard: its output and its warning are what the UTF-16
  // files must give as well.
  ChildResult from_utf8 = Zopdic(dir, {"convert", "utf8.txt"});
  ASSERT_EQ(0, from_utf8.exit_code);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ChildResult check = Zopdic(kData, {"check", c.file});
    EXPECT_EQ(1, check.exit_code);
    // The suggested output swaps the last three letters of the file's name, so utf16le.txt is to
    // become utf16le.dic. This holds for names with an ending of three letters, as both have.
    EXPECT_EQ(std::string(c.file) + ":1: error: the file is UTF-16 (" + c.order +
                  ", but the library reads Shift_JIS (code page 932); convert it with 'zopdic "
                  "convert " + c.file + " -o " + std::string(c.file).replace(strlen(c.file) - 3, 3, "dic") +
                  "', or save it as \"ANSI\" (Shift_JIS on a Japanese Windows), or as \"UTF-8\" "
                  "to check it with 'zopdic check --from-utf8'\n" + c.file + ": 1 error, 0 warnings\n",
              check.out);
    ChildResult converted = Zopdic(kData, {"convert", c.file});
    EXPECT_EQ(0, converted.exit_code) << converted.err;
    EXPECT_EQ(from_utf8.out, converted.out);
    std::string warning = from_utf8.err;
    // Only the name at the very start is exchanged, its length being 8, so this works as long as
    // the text brings a single warning. A second one would keep the name utf8.txt and fail the
    // comparison.
    warning.replace(0, 8, c.file);  // "utf8.txt"
    EXPECT_EQ(warning, converted.err);
    ChildResult checked = Zopdic(kData, {"check", "--from-utf8", c.file});
    EXPECT_EQ(0, checked.exit_code) << checked.out;
    ChildResult to_utf8 = Zopdic(kData, {"convert", "--to-utf8", c.file});
    EXPECT_EQ(0, to_utf8.exit_code) << to_utf8.err;
    EXPECT_EQ(utf8, to_utf8.out);
  }
  // Without its mark, UTF-16 is read as such when asked, little-endian as Windows writes it.
  std::string le = Slurp(kData + "/utf16le.txt").substr(2);
  Spit(dir + "/nomark.txt", le);
  ChildResult asked = Zopdic(dir, {"convert", "--from-utf16", "nomark.txt"});
  EXPECT_EQ(0, asked.exit_code) << asked.err;
  EXPECT_EQ(from_utf8.out, asked.out);
}

TEST(ZopdicConvert, WritesTheOutputWholeInPlaceOfTheOldOne) {
  std::string dir = zop_test::MakeTempDir();
  const std::string kUtf8 = "#ZopDic 1.00\n*Main\n\xC2\xA5\xE8\xA1\xA8\n";  // ¥表
  Spit(dir + "/mine.txt", kUtf8);

  // A yen sign is only a warning: the file is written.
  Spit(dir + "/mine.dic", "old");
  chmod((dir + "/mine.dic").c_str(), 0640);
  ChildResult r = Zopdic(dir, {"convert", "mine.txt", "--output=mine.dic"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(0u, r.err.rfind("mine.txt:3:1: warning: U+00A5", 0)) << r.err;
  // The yen sign has become the single byte 0x5C, and the next 0x5C is the second byte of 表 (0x95
  // 0x5C).
  EXPECT_EQ("#ZopDic 1.00\n*Main\n\\\x95\x5C\n", Slurp(dir + "/mine.dic"));
  struct stat info {};
  ASSERT_EQ(0, stat((dir + "/mine.dic").c_str(), &info));
#ifndef _WIN32  // Windows keeps no POSIX permissions, only the read-only attribute
  EXPECT_EQ(0640u, info.st_mode & 0777);  // the file it replaces keeps its permissions
#endif

  // A file converted in place.
  r = Zopdic(dir, {"convert", "mine.dic", "-o", "mine.dic", "--to-utf8"});
  EXPECT_EQ(0, r.exit_code) << r.err;
  // The backslash stays a backslash: nothing in the Shift_JIS file tells that it was a yen sign,
  // which is what the warning was about.
  EXPECT_EQ("#ZopDic 1.00\n*Main\n\\\xE8\xA1\xA8\n", Slurp(dir + "/mine.dic"));
  EXPECT_EQ((std::vector<std::string>{"mine.dic", "mine.txt"}), Listing(dir));

  r = Zopdic(dir, {"convert", "nowhere.txt", "-o", "x.dic"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("zopdic: convert: nowhere.txt: cannot open the file (No such file or directory)\n",
            r.err);
  r = Zopdic(dir, {"convert", "mine.txt", "-o", "no/such/dir.dic"});
  EXPECT_EQ(1, r.exit_code);
  // The source converts first, so the warning about its yen sign comes before this message on
  // standard error; the text is compared from the program's own line on.
  EXPECT_EQ("zopdic: convert: no/such/dir.dic: cannot write the file (No such file or directory)\n",
            r.err.substr(r.err.find("zopdic:")));
  // Neither failed run may leave anything: no x.dic, and no temporary file.
  EXPECT_EQ((std::vector<std::string>{"mine.dic", "mine.txt"}), Listing(dir));
}

// ---------------------------------------------------------------------------------------
// Characters whose Shift_JIS form begins with 0xF0-0xFC, which the library reads apart

TEST(ReadApart, CheckAndConvertSayWhatTheLibraryMakesOfTheSecondByte) {
  const std::string kSjis = "#ZopDic 1.00\n*Main\n"
                            "\xFA\x40 a\xFA\x5C\n"      // ⅰ a纊, 纊 at the end of the line
                            "\xFA\x5C" "b\xFA\x81\\\n"  // 纊b冝 and a backslash
                            "# \xFA\x5C\n"              // a comment, which the library skips
                            "\xFA\x81\\n\xFA\x81\x82\xA0\xFB\xFC\xFA\x81\r\n";  // 冝\n冝あ髙冝
  const std::vector<std::string> kWarnings = {
      "3:1: warning: U+2170 (\xE2\x85\xB0) is 0xFA 0x40 in Shift_JIS, and the library reads "
      "0xFA as a character of its own: 0x40 then stands alone, as '@'",
      "3:4: warning: U+7E8A (\xE7\xBA\x8A) is 0xFA 0x5C in Shift_JIS, and the library reads "
      "0xFA as a character of its own: 0x5C then is a backslash at the end of the line, which "
      "continues the word",
      "4:1: warning: U+7E8A (\xE7\xBA\x8A) is 0xFA 0x5C in Shift_JIS, and the library reads "
      "0xFA as a character of its own: 0x5C then is a backslash, which escapes the byte after it",
      "4:3: warning: U+519D (\xE5\x86\x9D) is 0xFA 0x81 in Shift_JIS, and the library reads "
      "0xFA as a character of its own: 0x81 then takes the backslash at the end of the line for "
      "its second byte, and the word does not continue",
      "6:1: warning: U+519D (\xE5\x86\x9D) is 0xFA 0x81 in Shift_JIS, and the library reads "
      "0xFA as a character of its own: 0x81 then takes the backslash after it for its second "
      "byte, and the backslash escapes nothing",
      "6:4: warning: U+519D (\xE5\x86\x9D) is 0xFA 0x81 in Shift_JIS, and the library reads "
      "0xFA as a character of its own: 0x81 then begins a double-byte character with the byte "
      "after it, 0x82",
      "6:6: warning: U+9AD9 (\xE9\xAB\x99) is 0xFB 0xFC in Shift_JIS, and the library reads "
      "0xFB as a character of its own: 0xFC then stands alone",
      "6:7: warning: U+519D (\xE5\x86\x9D) is 0xFA 0x81 in Shift_JIS, and the library reads "
      "0xFA as a character of its own: 0x81 then begins a double-byte character that the end "
      "of the line cuts short",
  };
  auto with_name = [&](const std::string& name) {
    std::vector<std::string> lines;
    for (const std::string& w : kWarnings) lines.push_back(name + ":" + w);
    return lines;
  };
  std::string dir = zop_test::MakeTempDir();
  Spit(dir + "/in.dic", kSjis);
  // The same text in UTF-8 serves as the second source. Columns count characters, so the places in
  // the warnings are the same for both files.
  zopdic::Conversion utf8 = zopdic::Convert(kSjis, Direction::kToUtf8);
  ASSERT_EQ(0u, utf8.errors);
  Spit(dir + "/in.txt", utf8.bytes);

  // check reads what the library reads: the warnings, and what follows from them.
  for (const std::string name : {"in.dic", "in.txt"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> checked = with_name(name);
    // The eight warnings are joined by one from reading the text itself: the last 0x81 finds the
    // end of the line where its second byte should be. That makes 9, and since none is an error
    // the exit status is 0.
    checked.push_back(name + ":6: warning: broken double-byte character: the line ends after "
                             "the lead byte 0x81");
    checked.push_back(name + ": 9 warnings");
    ChildResult r = name == "in.dic" ? Zopdic(dir, {"check", name})
                                     : Zopdic(dir, {"check", "--from-utf8", name});
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ(checked, Lines(r.out));
  }

  // convert warns both ways and writes the file.
  ChildResult r = Zopdic(dir, {"convert", "--to-utf8", "in.dic"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(utf8.bytes, r.out);
  EXPECT_EQ(with_name("in.dic"), Lines(r.err));
  r = Zopdic(dir, {"convert", "in.txt"});
  EXPECT_EQ(0, r.exit_code);
  // These characters come back in the same bytes because 0xFA and 0xFB begin the forms that the
  // converter prefers; the next test has characters for which that is not so.
  EXPECT_EQ(kSjis, r.out);
  EXPECT_EQ(with_name("in.txt"), Lines(r.err));
}

TEST(ReadApart, ConvertToUtf8SaysWhichCharactersComeBackAsOtherBytes) {
  // NEC's selection of the IBM extensions (0xED, 0xEE) and NEC's row 13 come back in the
  // form that iconv prefers: 纊 as 0xFA 0x5C, which the library reads apart, ≒ as 0x81 0xE0.
  const std::string kSjis = "#ZopDic 1.00\n*Main\n\xED\x40\x87\x90" "a\x81\xE0\n";
  // The line holds 纊 as ED 40, ≒ as 87 90, the letter a, and ≒ again as 81 E0. The first two
  // change on the way back; the last is already in the preferred form, so two warnings are
  // expected and not three.
  std::string dir = zop_test::MakeTempDir();
  Spit(dir + "/in.dic", kSjis);
  ChildResult r = Zopdic(dir, {"check", "in.dic"});
  EXPECT_EQ("in.dic: no problems\n", r.out);  // the library reads both as they are
  r = Zopdic(dir, {"convert", "--to-utf8", "in.dic", "-o", "in.txt"});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ((std::vector<std::string>{
                "in.dic:3:1: warning: U+7E8A (\xE7\xBA\x8A), written 0xED 0x40, converts back to "
                "0xFA 0x5C, its other form in code page 932: converted to UTF-8 and back, the file "
                "changes here",
                "in.dic:3:2: warning: U+2252 (\xE2\x89\x92), written 0x87 0x90, converts back to "
                "0x81 0xE0, its other form in code page 932: converted to UTF-8 and back, the file "
                "changes here",
            }),
            Lines(r.err));
  r = Zopdic(dir, {"convert", "in.txt"});
  EXPECT_EQ("#ZopDic 1.00\n*Main\n\xFA\x5C\x81\xE0" "a\x81\xE0\n", r.out);
  // The file that had no problems now holds 0xFA 0x5C, which the library reads apart, so the way
  // back warns of the very character that changed.
  EXPECT_EQ(0u, r.err.find("in.txt:3:1: warning: U+7E8A")) << r.err;
}

TEST(ReadApart, TheSampleAndTheFixturesHoldNone) {
  for (const std::string& f : Fixtures()) {
    SCOPED_TRACE(f);
    std::string bytes = Slurp(f);
    // Each file is converted away from the encoding it is written in. A fixture that held one of
    // these characters would bring warnings that other tests over all fixtures do not expect.
    Direction direction = WrittenInUtf8(f) ? Direction::kToSjis : Direction::kToUtf8;
    for (const zopdic::Snagged& s : zopdic::Convert(bytes, direction).snags) {
      EXPECT_NE(zopdic::Snag::kReadApart, s.snag) << s.offset;
      EXPECT_NE(zopdic::Snag::kChangesBack, s.snag) << s.offset;
    }
    EXPECT_TRUE(zopdic::ReadApartPlaces(bytes).empty());
  }
}

// ---------------------------------------------------------------------------------------
// --from-utf8: read as the converted file

// Writes into utf8_dir the UTF-8 form of each fixture (and of the sample) that converts
// there and back unchanged, with its Shift_JIS bytes beside it as NAME.sjis.
std::vector<std::string> ConvertibleFixtures(const std::string& utf8_dir) {
  std::vector<std::string> names;
  for (const std::string& f : Fixtures()) {
    std::string bytes = Slurp(f);
    zopdic::Conversion c = zopdic::Convert(bytes, Direction::kToUtf8);
    // A file with errors has no full UTF-8 form, and one written in UTF-8 already is no Shift_JIS
    // source, so neither can be compared.
    if (c.errors > 0 || WrittenInUtf8(f)) continue;
    // The comparison rests on both commands reading the same bytes in the end, so a file that
    // changes on the round trip is left out, even if it converts without an error.
    if (zopdic::Convert(c.bytes, Direction::kToSjis).bytes != bytes) continue;
    // Only the last part of the path is kept, so two fixtures with one name in the two folders
    // would share a file here. The sample gets a fixed name, whatever its own path is.
    std::string name = f.substr(f.rfind('/') + 1);
    if (f == kSampleDic) name = "sample.dic";
    Spit(utf8_dir + "/" + name, c.bytes);
    Spit(utf8_dir + "/" + name + ".sjis", bytes);
    names.push_back(name);
  }
  return names;
}

std::string WithoutSuffix(std::string text, const std::string& name, const std::string& suffix) {
  const std::string whole = name + suffix;
  // The name stays and only the suffix behind it goes: a.dic.sjis:3: becomes a.dic:3:. The search
  // goes on from the same place, where the name no longer matches with its suffix. The suffix must
  // not be empty, or the search would find the same place for ever.
  for (size_t i = text.find(whole); i != std::string::npos; i = text.find(whole, i)) {
    text.erase(i + name.size(), suffix.size());
  }
  return text;
}

// Runs the command with args on each Shift_JIS file and with --from-utf8 on its UTF-8
// form: the same exit status and the same output, the file's name aside. Files named in
// skip are left out.
void ExpectSameAsConverted(const std::string& command, const std::vector<std::string>& args,
                           const std::vector<std::string>& skip = {}) {
  std::string dir = zop_test::MakeTempDir();
  std::vector<std::string> names = ConvertibleFixtures(dir);
  // Guards against a comparison of nothing: with a wrong folder the loop would pass without a
  // single run. ASSERT leaves this function only, not the test that called it.
  ASSERT_GT(names.size(), 20u);
  for (const std::string& name : names) {
    if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    SCOPED_TRACE(name);
    std::vector<std::string> sjis = {command, name + ".sjis"};
    std::vector<std::string> utf8 = {command, "--from-utf8", name};
    sjis.insert(sjis.end(), args.begin(), args.end());
    utf8.insert(utf8.end(), args.begin(), args.end());
    ChildResult a = Zopdic(dir, sjis);
    ChildResult b = Zopdic(dir, utf8);
    EXPECT_EQ(a.exit_code, b.exit_code);
    // The two runs read files of different names, and messages show the name, so .sjis is taken
    // out after it before comparing. Anything else that differs, line numbers included, is a
    // failure.
    EXPECT_EQ(WithoutSuffix(a.out, name, ".sjis"), b.out);
    EXPECT_EQ(WithoutSuffix(a.err, name, ".sjis"), b.err);
  }
}

TEST(ZopdicFromUtf8, CheckReportsWhatItReportsOfTheConvertedFile) {
  ExpectSameAsConverted("check", {});
}

TEST(ZopdicFromUtf8, SampleMakesTheMaximsOfTheConvertedFile) {
  // The dictionaries that grow a text to the 256 MiB ceiling take a second a run and show
  // nothing more about reading.
  const std::vector<std::string> kHuge = {"multiply.dic", "maxim_size.dic", "prep_size.dic"};
  // The seed is fixed because the two runs must draw the same maxims; without it the outputs could
  // not be compared. The second call adds a seed in hexadecimal and the raw output.
  ExpectSameAsConverted("sample", {"--seed", "7", "-n", "40"}, kHuge);
  ExpectSameAsConverted("sample", {"--seed", "0x2a", "-n", "3", "--raw"}, kHuge);
}

TEST(ZopdicFromUtf8, StatsCountsTheConvertedFile) {
  ExpectSameAsConverted("stats", {});
}

TEST(ZopdicFromUtf8, LinesAreThoseOfTheUtf8File) {
  // Line 3 is longer than a piece in UTF-8 (600 bytes) but not once converted (400); a
  // yen sign at the end of line 4 would make a backslash that continues the line.
  std::string kana_line;
  // Two hundred times three bytes make the 600 of the UTF-8 line, and two bytes each make the 400
  // after conversion.
  for (int i = 0; i < 200; ++i) kana_line += "\xE3\x81\x82";  // あ
  std::string dir = zop_test::MakeTempDir();
  Spit(dir + "/mine.txt", "\xEF\xBB\xBF#ZopDic 1.00\r\n*Main\r\n" + kana_line +
                              "\r\n$Who x\xC2\xA5" "1\r\n"  // ¥1
                              "*\xE5\x90\x8D\r\n");     // *名
  ChildResult r = Zopdic(dir, {"check", "--from-utf8", "mine.txt"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ((std::vector<std::string>{
                "mine.txt:4:7: warning: U+00A5 (\xC2\xA5) becomes the byte 0x5C, which the "
                "library reads as a backslash; write \xEF\xBF\xA5 (U+FFE5) for a yen sign",
                "mine.txt:4: warning: reference to $Who, which no tag line declares",
                "mine.txt:5: error: invalid tag name in the tag line \"*\xE5\x90\x8D\": "
                "\"\xE5\x90\x8D\" is not an ASCII letter, digit or underscore; the library stops "
                "loading here (load result 4); as a word it is written with a backslash first, "
                "\"\\*\xE5\x90\x8D\" (the maxim shows \"*\xE5\x90\x8D\")",
                "mine.txt: 1 error, 2 warnings",
            }),
            Lines(r.out));
  EXPECT_EQ("", r.err);
}

TEST(ZopdicFromUtf8, CheckReportsWhatDoesNotConvertInItsPlaceAndChecksTheRest) {
  std::string dir = zop_test::MakeTempDir();
  Spit(dir + "/mine.txt", "#ZopDic 1.00\n*Main\n\xF0\x9F\x98\x80\xC2\xA5x\na\xFF $Nobody\n");
  const std::string kLines =
      "mine.txt:3:1: error: U+1F600 (\xF0\x9F\x98\x80) has no Shift_JIS form\n"
      "mine.txt:3:2: warning: U+00A5 (\xC2\xA5) becomes the byte 0x5C, which the library reads "
      "as a backslash; write \xEF\xBF\xA5 (U+FFE5) for a yen sign\n"
      "mine.txt:4:2: error: the byte 0xFF cannot begin a UTF-8 character\n";
  // The missing second file shows that check reports each file for itself and goes on to the next,
  // while the exit status covers them all.
  ChildResult r = Zopdic(dir, {"check", "--from-utf8", "mine.txt", "nowhere.txt"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(kLines + "mine.txt:4: warning: reference to $Nobody, which no tag line declares\n"
                     "mine.txt: 2 errors, 2 warnings\n"
                     "nowhere.txt: error: cannot open the file (No such file or directory); the "
                     "library's load result would be 1\n"
                     "nowhere.txt: 1 error, 0 warnings\n",
            r.out);
  // The other commands need the whole file: they refuse it as convert does.
  for (const char* command : {"sample", "stats"}) {
    SCOPED_TRACE(command);
    r = Zopdic(dir, {command, "mine.txt", "--from-utf8"});
    EXPECT_EQ(1, r.exit_code);
    EXPECT_EQ("", r.out);
    // The places are told just as check tells them, but on standard error, because for these
    // commands standard output is kept for the result, and there is none.
    EXPECT_EQ(kLines + "zopdic: " + command + ": mine.txt: 2 errors in converting it from UTF-8\n",
              r.err);
    r = Zopdic(dir, {command, "nowhere.txt", "--from-utf8"});
    EXPECT_EQ(1, r.exit_code);
    EXPECT_EQ(std::string("zopdic: ") + command +
                  ": nowhere.txt: cannot open the file (No such file or directory)\n",
              r.err);
  }
}

TEST(ZopdicFromUtf8, OptionsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  // A wrong command line exits with 2, where a file that cannot be read or converted exits with 1,
  // so a script can tell the two apart. Each message names the command and where to find its help.
  // convert does not know --from-utf8, since reading UTF-8 is what it does unless told otherwise.
  const Case kCases[] = {
      {{"check", "--from-utf8=yes", "x"}, 2,
       "zopdic: check: option '--from-utf8' takes no value\nTry 'zopdic check --help'.\n"},
      {{"convert"}, 2, "zopdic: convert: no file given\nTry 'zopdic convert --help'.\n"},
      {{"convert", "a", "b"}, 2,
       "zopdic: convert: only one file, please\nTry 'zopdic convert --help'.\n"},
      {{"convert", "a", "-o"}, 2,
       "zopdic: convert: option '-o' needs a value\nTry 'zopdic convert --help'.\n"},
      {{"convert", "a", "--output="}, 2,
       "zopdic: convert: the output file needs a name\nTry 'zopdic convert --help'.\n"},
      {{"convert", "a", "--to-utf8=1"}, 2,
       "zopdic: convert: option '--to-utf8' takes no value\nTry 'zopdic convert --help'.\n"},
      {{"convert", "a", "--from-utf8"}, 2,
       "zopdic: convert: unknown option '--from-utf8'\nTry 'zopdic convert --help'.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ChildResult r = Zopdic(kData, c.args);
    EXPECT_EQ(c.exit_code, r.exit_code);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
  }
  for (const char* command : {"check", "sample", "stats"}) {
    ChildResult r = Zopdic(kData, {command, "--help"});
    EXPECT_NE(std::string::npos, r.out.find("--from-utf8")) << command;
  }
  ChildResult r = Zopdic(kData, {"convert", "--help"});
  EXPECT_EQ(0, r.exit_code);
  // rfind with position 0 compares the start of the text only, so the rest of the help can change
  // without touching this test, but the usage line cannot.
  EXPECT_EQ(0u, r.out.rfind("Usage: zopdic convert FILE [-o OUT] [--to-utf8] [--from-utf16]\n", 0));
  r = Zopdic(kData, {"--help"});
  EXPECT_NE(std::string::npos, r.out.find("  convert FILE "));
}

}  // namespace

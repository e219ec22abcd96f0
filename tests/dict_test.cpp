// dict_test.cpp -- the dictionary reader: header, line kinds, pieces, continuation,
// end markers, load results and what each result leaves in the list.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dict.h"
#include "report.h"
#include "test_util.h"
#include "testing.h"
#include "zop.h"

namespace zop {
namespace {

// The list newest first, as "*Name[word|word] +Name[...]", kind '*', '+' or '-'.
std::string Dump(const TagList& list) {
  // Collects everything in one string, so a test compares kinds, names, words and their order at
  // once.
  std::string s;
  for (const Tag* t = list.head; t; t = t->next) {
    if (!s.empty()) s += ' ';
    // is_fixed is asked first, so a tag with both flags set would print as a plus.
    s += t->is_fixed ? '+' : t->allows_repeat ? '-' : '*';
    s += t->name;
    // name carries its own length, so this reads the byte just past it. The loader has to store a
    // NUL there.
    EXPECT_EQ('\0', t->name.data()[t->name.size()]) << "no NUL after the name " << t->name;
    s += '[';
    // Index 0 is the word read last: Alice followed by Bob prints as [Bob|Alice].
    for (int32_t k = 0; k < t->word_count; ++k) {
      const Word& w = WordAt(list, *t, k);
      if (k) s += '|';
      s += View(w);
      EXPECT_EQ('\0', w.text[w.length]) << "no NUL after the word " << View(w);
    }
    s += ']';
  }
  return s;
}

// The outcome of one load as plain values, so that it can be compared after the list itself is
// gone.
struct Loaded {
  int32_t result;
  std::string dump;
};

// Starts from an empty list on each call, so nothing carries over from an earlier load. Dump
// copies the text before the list is destroyed.
Loaded Load(const std::string& bytes, int32_t mode = ZOP_ERRMODE_SILENT) {
  TagList list;
  int32_t r = LoadDictionary(zop_test::WriteTempFile(bytes).c_str(), list, mode);
  return {r, Dump(list)};
}

// Ends in a line feed, so a body appended to it begins on a line of its own. Cases that need CR LF
// or a damaged header spell theirs out.
const std::string kHeader = "#ZopDic 1.00\n";

// The marker, a backslash and @, arises in two ways. At a continuation the backslash stays and @
// takes the place of the line break, so "sings a" and "long song" are joined by it. At the end of
// a word it is added when no space follows the last reference, as after $Verb in Main.
TEST(LoadDictionary, WorkedExampleGivesTheListNewestFirst) {
  Loaded l = Load(kHeader +
                  "*Main\n$Who $Verb.\\n\n+Who\nAlice\nBob\n-Verb\nlaughs\nsings a \\\nlong song\n");
  EXPECT_EQ(ZOP_DIC_OK, l.result);
  EXPECT_EQ("-Verb[sings a \\@long song|laughs] +Who[Bob|Alice] *Main[$Who $Verb.\\n\\@]", l.dump);
}

struct HeaderCase {
  std::string bytes;
  int32_t result;
  const char* label;
};

TEST(LoadDictionary, HeaderDecidesBetweenTwoAndTheRest) {
  static const HeaderCase kCases[] = {
      {"#ZopDic 1.00\n*A\nx\n", ZOP_DIC_OK, "the header alone on its line"},
      {"#ZopDic 1.00 beta\n", ZOP_DIC_OK, "text after the header"},
      {"#ZopDic 1.001\n", ZOP_DIC_OK, "a longer version string"},
      {"#ZopDic 1.00", ZOP_DIC_OK, "the 12 bytes alone, no line break"},
      {"#ZopDic 1.00\r\n", ZOP_DIC_OK, "CR LF after the header"},
      {"#ZopDic 1.0\n", ZOP_DIC_BAD_HEADER, "a shorter version"},
      {"#zopdic 1.00\n", ZOP_DIC_BAD_HEADER, "case matters"},
      {" #ZopDic 1.00\n", ZOP_DIC_BAD_HEADER, "a leading space"},
      {"", ZOP_DIC_BAD_HEADER, "an empty file"},
      {"\x1a#ZopDic 1.00\n", ZOP_DIC_BAD_HEADER, "0x1A ends the file before the header"},
      {std::string("#ZopDic\0 1.00\n", 14), ZOP_DIC_BAD_HEADER, "a NUL inside the header"},
  };
  for (const HeaderCase& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.result, Load(c.bytes).result);
  }
}

// The directory is a case of its own: on Linux it can be opened for reading and the read is what
// fails, so a successful open proves nothing.
TEST(LoadDictionary, UnopenablePathsGiveOne) {
  TagList list;
  EXPECT_EQ(ZOP_DIC_OPEN_FAILED, LoadDictionary("/nonexistent/kakugen.dic", list, 2));
  EXPECT_EQ(ZOP_DIC_OPEN_FAILED, LoadDictionary(zop_test::MakeTempDir().c_str(), list, 2));
  EXPECT_EQ(ZOP_DIC_OPEN_FAILED, LoadDictionary("", list, 2));
}

// One body and the list it must give; the label names the rule under test when a row fails.
struct ListCase {
  std::string body;  // after the header line
  std::string dump;
  const char* label;
};

// Two rules account for many rows. For the marker the text is scanned back from its end until a
// space, which means none, or a dollar sign, which means one: "x $A y" meets the space first,
// "$A,B" the dollar. For continuation the last character must be a single backslash: 0x83 0x5C is
// one double-byte character and does not count, nor does a backslash after the broken pair 0x81
// 0x20. Rows with a NUL give their length, since the text would end there otherwise.
TEST(LoadDictionary, LinesBuildTheExpectedList) {
  static const ListCase kCases[] = {
      {"a\nb\n*A\nc\n", "*A[c]", "word lines before the first tag are ignored"},
      {"*A\n# comment\n\nx\n", "*A[x]", "comments and blank lines are ignored"},
      {"*A\n  \n", "*A[  ]", "a line of spaces is a word"},
      {"*A\n x y \n", "*A[ x y ]", "words keep leading and trailing spaces"},
      {"*A\n#x\n*A\ny\n", "*A[y] *A[]", "two tags of one name both stay"},
      {"*Main", "*Main[]", "a tag line without a final line break"},
      {"*A\nx\n*", "*[] *A[x]", "a kind character as the very last byte"},
      {"-", "-[]", "a repeatable tag with an empty name"},
      {"*9_z\nx\n", "*9_z[x]", "names may begin with a digit"},
      {"*A\na\\\n#c\nb\n", "*A[b|a\\@]", "a comment ends a continued word"},
      {"*A\na\\\n\nb\n", "*A[b|a\\@]", "a blank line ends a continued word"},
      {"*A\nab\\\\\ncd\n", "*A[ab\\\\@cd]", "an escaped backslash still continues"},
      {"*A\na\\\n*B\nc\n", "*A[c|a\\@*B]", "a continued line swallows a tag line"},
      {"*A\na\\\nb\\\nc\n", "*A[a\\@b\\@c]", "continuations chain"},
      {"*A\na\\", "*A[a\\@]", "a continued line at the end of the file"},
      {"*A\n\x83\x5c\nx\n", "*A[x|\x83\x5c]", "a double-byte 0x5C ending does not continue"},
      {"*A\n\x81\x20\\\nx\n", "*A[x|\x81\x20\\]", "a broken sequence stops continuation"},
      {"*A\n$A\n", "*A[$A\\@]", "a reference at the end gets the marker"},
      {"*A\nx $A y\n", "*A[x $A y]", "a space after the reference: no marker"},
      {"*A\n$A,B\n", "*A[$A,B\\@]", "only a space stops the scan"},
      {"*A\n$A\tb\n", "*A[$A\tb\\@]", "a tab does not stop the scan"},
      {"*A\na$\n", "*A[a$\\@]", "a bare dollar at the end"},
      {"*A\n$A $B\n", "*A[$A $B\\@]", "the last reference counts"},
      {"*A\nx\\\n$B\n", "*A[x\\@$B\\@]", "the marker looks at the joined text"},
      {std::string("*A\n\0x\n", 6), "*A[]", "a NUL first byte gives an empty word"},
      {std::string("*A\nab\0cd\n", 9), "*A[ab]", "a NUL ends the text of a piece"},
      {std::string("*Main\0junk\n", 11), "*Main[]", "a NUL ends a tag line too"},
      {"*A\na\rb\n", "*A[a\rb]", "a lone CR stays in the word"},
      {"*A\r\nx\r\ny\r\n", "*A[y|x]", "CR LF line ends"},
      {"*A\nx\r\r\n", "*A[x\r]", "CR CR LF keeps one CR"},
      {"*A\nx\x1ay\n", "*A[x]", "0x1A ends the file"},
      {"*A\nx\r", "*A[x\r]", "a CR as the last byte stays"},
  };
  for (const ListCase& c : kCases) {
    SCOPED_TRACE(c.label);
    Loaded l = Load(kHeader + c.body);
    EXPECT_EQ(ZOP_DIC_OK, l.result);
    EXPECT_EQ(c.dump, l.dump);
  }
}

// Includes a continued line, so the CR must be gone before the end of the line is tested for a
// backslash.
TEST(LoadDictionary, CrLfAndLfGiveTheSameList) {
  std::string lf = "*Main\n$Who $Verb.\\n\n+Who\nAlice\n\n# c\nBob\n-Verb\nsings a \\\nlong song\n";
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(Load(kHeader + lf).dump, Load("#ZopDic 1.00\r\n" + crlf).dump);
}

TEST(LoadDictionary, LongLinesAreReadInPiecesOf499Bytes) {
  // 600 bytes: a piece of 499 and one of 101 with the line break, each a line of its own;
  // the second piece is a tag line.
  std::string first_piece = "w" + std::string(498, 'a');
  std::string name_piece = "Tail" + std::string(96, 'b');
  // The * in the literal is byte 500 of the line. It opens the second piece and is read there as a
  // tag character, though in the file it stands in mid-line.
  Loaded l = Load(kHeader + "*A\n" + first_piece + "*" + name_piece + "\n");
  EXPECT_EQ(ZOP_DIC_OK, l.result);
  EXPECT_EQ("*" + name_piece + "[] *A[" + first_piece + "]", l.dump);

  // A tag line of 499 bytes keeps them all; its line break is an empty piece.
  std::string name(498, 'n');
  l = Load(kHeader + "*" + name + "\nx\n");
  EXPECT_EQ(ZOP_DIC_OK, l.result);
  EXPECT_EQ("*" + name + "[x]", l.dump);

  // A piece of 499 bytes ending in a lone backslash continues into the next piece.
  std::string first = std::string(498, 'c') + "\\";
  l = Load(kHeader + "*A\n" + first + "rest\n");
  // The @ goes in although the file has no line break here: joining works on pieces, not on lines.
  EXPECT_EQ("*A[" + first + "@rest]", l.dump);

  // A continued line of exactly 499 bytes is cut from its continuation by the empty
  // piece that holds its line break.
  std::string cont = std::string(498, 'd') + "\\";
  l = Load(kHeader + "*A\nx\\\n" + cont + "\nnext\n");
  // cont is joined to x and, ending in a backslash, asks for more itself, hence the second @. The
  // empty piece then ends the word, and next becomes a word of its own.
  EXPECT_EQ("*A[next|x\\@" + cont + "@]", l.dump);
}

// A line that must stop the load, and the text expected on standard error.
struct BadTagCase {
  std::string line;
  std::string message;  // what error mode 1 writes, less its final line break
};

TEST(LoadDictionary, BadTagLinesStopTheLoadWithFour) {
  // Leaves out the first four bytes of the message and puts the colon and space back, so that a
  // row needs to add only its own line in front.
  const std::string bad = std::string(": ") + (kMsgBadTagName + 4);
  // A line without a name gets a message that does not quote it; the others are quoted with their
  // kind character. The row of percent signs must come out unchanged, which fails if the line is
  // ever used as a format. Of CR CR LF one CR remains and spoils the name.
  const BadTagCase kCases[] = {
      {"*\n", kMsgNoTagName},
      {"+\r\n", kMsgNoTagName},
      {"*Ma in\n", "*Ma in" + bad},
      {"*Main \n", "*Main " + bad},
      {"-A-B\n", "-A-B" + bad},
      {"*" + zop_test::Sjis("名前") + "\n", "*" + zop_test::Sjis("名前") + bad},
      {"*Main\r\r\n", "*Main\r" + bad},
      {"*%s%n%s\n", "*%s%n%s" + bad},
  };
  for (const BadTagCase& c : kCases) {
    SCOPED_TRACE(c.line);
    TagList list;
    // The bad line stands between two good tags: Before must survive and After must not be read.
    std::string path = zop_test::WriteTempFile(kHeader + "*Before\nw\n" + c.line + "*After\nz\n");
    testing::internal::CaptureStderr();
    int32_t r = LoadDictionary(path.c_str(), list, ZOP_ERRMODE_STDERR);
    EXPECT_EQ(c.message + "\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(ZOP_DIC_BAD_TAG, r);
    EXPECT_EQ("*Before[w]", Dump(list));  // what was read before stays
  }
}

// Runs the same bad file in both modes. Result and partial list have to match, and the message is
// the one difference.
TEST(LoadDictionary, ModesChangeOnlyTheMessages) {
  std::string path = zop_test::WriteTempFile(kHeader + "*A\nx\n*B b\ny\n");
  for (int32_t mode : {ZOP_ERRMODE_STDERR, ZOP_ERRMODE_SILENT}) {
    SCOPED_TRACE(mode);
    TagList list;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZOP_DIC_BAD_TAG, LoadDictionary(path.c_str(), list, mode));
    std::string err = testing::internal::GetCapturedStderr();
    // Checks both directions: silent mode writes nothing, and the other mode does write.
    EXPECT_EQ(mode == ZOP_ERRMODE_SILENT, err.empty());
    EXPECT_EQ("*A[x]", Dump(list));
  }
}

// One list goes through all outcomes in turn. A file that cannot be opened or has a bad header
// leaves the old list alone. Once the header is accepted the old tags are gone, even when a bad
// tag stops the load halfway, and a file with just the header leaves an empty list. Lookups are
// checked too, because they must follow the list.
TEST(LoadDictionary, FailedLoadsKeepOrFreeTheOldList) {
  TagList list;
  ASSERT_EQ(0, LoadDictionary(zop_test::WriteTempFile(kHeader + "*Old\nx\n").c_str(), list, 2));
  EXPECT_EQ(ZOP_DIC_OPEN_FAILED, LoadDictionary("/nonexistent", list, 2));
  EXPECT_EQ("*Old[x]", Dump(list));
  EXPECT_EQ(ZOP_DIC_BAD_HEADER, LoadDictionary(zop_test::WriteTempFile("bad\n").c_str(), list, 2));
  EXPECT_EQ("*Old[x]", Dump(list));
  EXPECT_NE(nullptr, LookupTag(list, "Old"));
  EXPECT_EQ(ZOP_DIC_BAD_TAG,
            LoadDictionary(zop_test::WriteTempFile(kHeader + "*New\ny\n*\n").c_str(), list, 2));
  EXPECT_EQ("*New[y]", Dump(list));
  EXPECT_EQ(nullptr, LookupTag(list, "Old"));
  EXPECT_EQ(ZOP_DIC_OK, LoadDictionary(zop_test::WriteTempFile(kHeader).c_str(), list, 2));
  EXPECT_EQ("", Dump(list));
  EXPECT_EQ(nullptr, LookupTag(list, "New"));
}

// Lets n record allocations succeed and the next one fail, for n = 0, 1, 2 and so on, until a load
// gets through. Each allocation in the load is thus the failing one once, and n ends as their
// number.
TEST(LoadDictionary, EveryFailedRecordGivesThreeAndKeepsWhatWasRead) {
  std::string path = zop_test::WriteTempFile(kHeader + "*A\nx\ny\n+B\nz\n-C\n*A\nw\n");
  // With the usual blocks a load asks for a few of them; with blocks of one byte every
  // tag asks for a record block of its own.
  for (size_t block_size : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(block_size);
    SetBlockSize(block_size);
    int64_t n = 0;
    for (;; ++n) {
      SCOPED_TRACE(n);
      TagList list;
      SetRecordAllocFailAfter(n);
      int32_t r = LoadDictionary(path.c_str(), list, 2);
      // Switched off right after the load, so the checks below run with normal allocation.
      SetRecordAllocFailAfter(-1);
      if (r == ZOP_DIC_OK) {
        EXPECT_EQ("*A[w] -C[] +B[z] *A[y|x]", Dump(list));
        break;
      }
      ASSERT_EQ(ZOP_DIC_NO_MEMORY, r);
      // Apart from the tag being read, the partial list holds the older tags whole.
      std::string partial = Dump(list);
      // The newest tag comes first in the dump and may lack words, so it is cut off at the first
      // space. What remains, space included, must be a tail of the full dump: " +B[z] *A[y|x]"
      // passes, but a lost y would not. No name or word in this file holds a space.
      size_t space = partial.find(' ');
      std::string older = space == std::string::npos ? "" : partial.substr(space);
      EXPECT_TRUE(std::string("*A[w] -C[] +B[z] *A[y|x]").ends_with(older)) << partial;
    }
    // Size 0 brings back the usual blocks for the tests that follow.
    SetBlockSize(0);
    EXPECT_GT(n, block_size ? 5 : 2);  // the hash, record blocks, the fixed tags, the words
  }
}

TEST(LoadDictionary, BlockEdgesKeepTheListAsItIs) {
  // With blocks of 505 bytes the first one holds "A" and its NUL, then the 499-byte piece
  // that ends in '$' with its end marker and NUL: the word ends on the block's last byte.
  std::string body = "*A\n" + std::string(498, 'x') + "$tail\n";
  // A word of continued lines far larger than any of the blocks below.
  body += "*B\n";
  // Each line adds 400 letters, a backslash and an @, so the joined word has 8 * 402 + 3 = 3219
  // characters and grows while it is being read.
  for (int i = 0; i < 8; ++i) body += std::string(400, static_cast<char>('a' + i)) + "\\\n";
  body += "end\n";
  // Words of every length up to a piece, some with an end marker.
  body += "*C\n";
  for (int i = 0; i < 300; ++i) {
    // 499 is prime, so i * 37 % 499 gives 300 different lengths: 0, 37, 74 and so on, wrapping to
    // 19 at i = 14. Every third line ends in $R and gets the end marker. Length 0 falls on i = 0,
    // which carries $R, so no line is blank.
    body += std::string(static_cast<size_t>(i * 37 % 499), 'w') + (i % 3 ? "\n" : "$R\n");
  }
  const std::string bytes = kHeader + body;
  // The load with the usual block size is the reference: where blocks end must not show in the
  // list.
  const Loaded usual = Load(bytes);
  ASSERT_EQ(ZOP_DIC_OK, usual.result);
  std::vector<size_t> sizes = {1, 505, 4096};
  // Steps of 13 move the block ends to different places in the same text, so that names and words
  // meet them at varying offsets.
  for (size_t size = 502; size < 1400; size += 13) sizes.push_back(size);
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    SetBlockSize(size);
    Loaded l = Load(bytes);
    // Restored before the checks, so the small size does not reach later tests.
    SetBlockSize(0);
    EXPECT_EQ(ZOP_DIC_OK, l.result);
    EXPECT_EQ(usual.dump, l.dump);
  }
}

// The 5000 names put the lookup under load, and T17 is defined twice. The loop takes multiples of
// 97 and so skips 17, whose older word is no longer the right answer.
TEST(LookupTag, FindsTheNewestOfManyTags) {
  std::string body;
  for (int i = 0; i < 5000; ++i) body += "*T" + std::to_string(i) + "\nw" + std::to_string(i) + "\n";
  body += "*T17\nnewer\n";
  TagList list;
  ASSERT_EQ(0, LoadDictionary(zop_test::WriteTempFile(kHeader + body).c_str(), list, 2));
  for (int i = 0; i < 5000; i += 97) {
    SCOPED_TRACE(i);
    Tag* t = LookupTag(list, "T" + std::to_string(i));
    ASSERT_NE(nullptr, t);
    EXPECT_EQ("w" + std::to_string(i), WordAt(list, *t, 0).text);
  }
  // The later definition hides the earlier one, though both stay in the list.
  EXPECT_STREQ("newer", WordAt(list, *LookupTag(list, "T17"), 0).text);
  EXPECT_EQ(nullptr, LookupTag(list, "T5000"));
  EXPECT_EQ(nullptr, LookupTag(list, "t1"));
  EXPECT_EQ(nullptr, LookupTag(list, ""));
}

// Random bytes from a fixed seed: mt19937 gives the same sequence everywhere, so a failing round
// can be repeated.
TEST(LoadDictionary, AnyBytesGiveAResultAndOnlyLoaderMessages) {
  std::mt19937 rng(12345);
  // Rich in characters with a meaning to the loader, and in lead bytes of double-byte characters,
  // so that odd combinations turn up often. Every third round uses arbitrary bytes instead.
  const std::string alphabet = std::string("*+-#$\\@\n\r\x1a\x81\x83\x5c\xe0\xf0 aZ_9", 21) +
                               std::string(1, '\0');
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Odd rounds start with a valid header and get as far as the tags; even ones mostly test the
    // refusal.
    std::string bytes = round % 2 ? kHeader : "";
    size_t size = rng() % 3000;
    for (size_t i = 0; i < size; ++i) {
      bytes += round % 3 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() & 0xff);
    }
    // At least 1200 bytes without a line break, which is more than two pieces of 499.
    if (round % 5 == 0) bytes += std::string(1200 + rng() % 500, 'x');  // long pieces
    TagList list;
    testing::internal::CaptureStderr();
    int32_t r = LoadDictionary(zop_test::WriteTempFile(bytes).c_str(), list, 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r == ZOP_DIC_OK || r == ZOP_DIC_BAD_HEADER || r == ZOP_DIC_BAD_TAG) << r;
    if (r == ZOP_DIC_BAD_TAG) {
      // The missing-name message must match exactly. The other one quotes the random line, so just
      // its fixed ending is searched for.
      bool known = err == std::string(kMsgNoTagName) + "\n" ||
                   err.find(std::string(": ") + (kMsgBadTagName + 4) + "\n") != std::string::npos;
      EXPECT_TRUE(known) << err;
    } else {
      EXPECT_EQ("", err);
    }
    // The same bytes held in memory read as the file does.
    TagList from_memory;
    // Silent, because standard error is no longer captured here. Result and list must both match
    // the load from the file, also when the load stopped early.
    EXPECT_EQ(r, LoadDictionary(bytes.data(), bytes.size(), from_memory, ZOP_ERRMODE_SILENT));
    EXPECT_EQ(Dump(list), Dump(from_memory));
  }
}

}  // namespace
}  // namespace zop

// open_test.cpp -- the judgement at open: what an editor makes of a file's bytes,
// and each place where saving its text would not give them back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "problem.h"
#include "test_util.h"
#include "checks/open.h"

namespace {

// Runs OpenAsEditor over short byte strings and compares its judgement with expected values:
// encoding, line end, whether a save is exact, and the problems found. Each reported problem is
// reduced to a Place so that whole lists can be compared in one step. A second test looks at the
// decoded text and at the byte position behind a problem.
struct Place {
  std::string code;
  uint32_t line;
  uint32_t column;
  bool operator==(const Place&) const = default;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Place; a
// failed comparison then prints, for example, stray-byte@3:2.
void PrintTo(const Place& p, std::ostream* os) {
  *os << p.code << "@" << p.line << ":" << p.column;
}

TEST(OpenAsEditor, NamesEachPlaceThatASaveChanges) {
  using zopdic::LineEnd;
  const std::string sjis_head = "#ZopDic 1.00\n*Main\n";
  struct Case {
    const char* label;
    std::string bytes;
    // exact is not the same as having no problems: the read-apart case expects a place and still
    // exact.
    bool utf8, exact;
    LineEnd line_end;
    // Columns count characters from 1: 表 is two bytes, yet the CR after it is at column 2. Line
    // ends of the other kind are reported once, at the first: with x and y both ending in LF after
    // CR LF lines, only 3:2 is expected.
    std::vector<Place> places;
  } cases[] = {
      {"Shift_JIS with CR LF comes back", zop_test::Sjis("#ZopDic 1.00\r\n*Main\r\n表\r\n"), false,
       true, LineEnd::kCrLf, {}},
      {"ASCII with LF comes back", "#ZopDic 1.00\n*Main\nx\n", false, true, LineEnd::kLf, {}},
      {"a CR alone in a Shift_JIS line", zop_test::Sjis(sjis_head + "表\rx\n"), false, false,
       LineEnd::kLf, {{"carriage-return-in-line", 3, 2}}},
      {"a CR alone in a UTF-8 line", "#ZopDic 1.00\n*Main\nあい\rう\n", true, false,
       LineEnd::kLf, {{"carriage-return-in-line", 3, 3}}},
      {"a CR before CR LF is alone, the CR LF a line end", "#ZopDic 1.00\r\n*Main\r\nx\r\r\n",
       false, false, LineEnd::kCrLf, {{"carriage-return-in-line", 3, 2}}},
      {"a CR at the very end", "#ZopDic 1.00\n*Main\nx\r", false, false, LineEnd::kLf,
       {{"carriage-return-in-line", 3, 2}}},
      {"mostly CR LF: the first LF alone", "#ZopDic 1.00\r\n*Main\r\nx\ny\n", false, false,
       LineEnd::kCrLf, {{"mixed-line-ends", 3, 2}}},
      {"as many LF as CR LF: CR LF throughout", "#ZopDic 1.00\r\n*Main\n", false, false,
       LineEnd::kCrLf, {{"mixed-line-ends", 2, 6}}},
      {"mostly LF: the first CR LF", zop_test::Sjis(sjis_head + "表\r\n"), false, false,
       LineEnd::kLf, {{"mixed-line-ends", 3, 2}}},
      {"bytes that are no character", sjis_head + "a\x80" "b\x82\n", false, false, LineEnd::kLf,
       {{"stray-byte", 3, 2}, {"broken-character", 3, 4}}},
      {"NEC's copy of an IBM character converts back otherwise", sjis_head + "\xED\x40\n", false,
       false, LineEnd::kLf, {{"changes-back", 3, 1}}},
      {"a character read apart still comes back", sjis_head + "\xFA\x5C\n", false, true,
       LineEnd::kLf, {{"read-apart", 3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zopdic::OpenedFile f = zopdic::OpenAsEditor(c.bytes);
    EXPECT_EQ(c.utf8, f.utf8);
    EXPECT_EQ(c.exact, f.exact);
    EXPECT_EQ(c.line_end, f.line_end);
    std::vector<Place> places;
    for (const zopdic::Problem& p : f.problems) {
      places.push_back({zopdic::ProblemCode(p.kind), p.line, p.column});
      EXPECT_NE(zopdic::kNoOffset, p.offset) << zopdic::ProblemText(p);
    }
    // The order counts too: the stray byte at 3:2 must come before the broken character at 3:4.
    EXPECT_EQ(c.places, places);
  }
}

TEST(OpenAsEditor, TheTextKeepsTheLineEndsAndMarksWhatIsNoCharacter) {
  // 0x83 opens a double-byte character that a space cannot complete, so it becomes U+FFFD (EF BF
  // BD) and the space survives.
  EXPECT_EQ("a\xEF\xBF\xBD b\r\nc\rd\n", zopdic::OpenAsEditor("a\x83 b\r\nc\rd\n").text);
  // A byte that Windows reads as a character is that character.
  EXPECT_EQ("a\xC2\x80" "b\xEF\xA3\xB3\n", zopdic::OpenAsEditor("a\x80" "b\xFF\n").text);
  // A CR's place is its byte, where the language server looks for what a save changed.
  zopdic::OpenedFile f = zopdic::OpenAsEditor(zop_test::Sjis("表\rx\n"));
  ASSERT_EQ(1u, f.problems.size());
  // Offsets count bytes from 0: 表 fills bytes 0 and 1, so the CR is at 2.
  EXPECT_EQ(2u, f.problems[0].offset);
  EXPECT_EQ(1u, f.problems[0].length);
}

}  // namespace

// text_test.cpp -- TextBuffer growth, the allocation-failure exit and the byte classes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "test_util.h"
#include "testing.h"
#include "text.h"

namespace zop {
namespace {

// Pins down how a TextBuffer grows, how the process ends when memory runs out, and how bytes are
// classed as Shift_JIS. Capacity starts at 40, counts the terminating NUL and rises in steps of
// 30, which the append tests check both case by case and over a long text. Tests that end the
// process run in a child, where the exit code and output can be examined and a changed ceiling or
// exit handler does not reach later tests.
TEST(NewTextBuffer, IsEmptyWithCapacity40) {
  TextBuffer b = NewTextBuffer();
  EXPECT_STREQ("", b.text.get());
  EXPECT_EQ(40, b.capacity);
  EXPECT_EQ(0, b.length);
}

// One row: two appends to a new buffer and the capacity expected after both.
struct AppendCase {
  int before;        // bytes already in the buffer
  int appended;      // bytes appended with AppendText
  int32_t capacity;  // capacity afterwards
  const char* label;
};

TEST(AppendText, GrowsByThirtyBytesAtATime) {
  static const AppendCase kCases[] = {
      {0, 0, 40, "the empty string never grows a buffer"},
      {0, 39, 40, "39 bytes need exactly 40"},
      {0, 40, 70, "40 bytes grow it once"},
      {0, 100, 130, "100 bytes grow it three times"},
      {39, 0, 40, "the empty string on a full buffer"},
      {39, 1, 70, "one byte past a full buffer"},
      {60, 40, 130, "growth continues from a grown capacity"},
  };
  // The last row traces both appends: 60 bytes and the NUL need 61, so 40 becomes 70; 100 bytes
  // and the NUL need 101, so 70 becomes 130.
  for (const AppendCase& c : kCases) {
    SCOPED_TRACE(c.label);
    TextBuffer b = NewTextBuffer();
    std::string first(static_cast<size_t>(c.before), 'a');
    std::string second(static_cast<size_t>(c.appended), 'b');
    AppendText(b, first.c_str());
    AppendText(b, second.c_str());
    EXPECT_EQ(first + second, b.text.get());
    EXPECT_EQ(c.capacity, b.capacity);
    EXPECT_EQ(0, (b.capacity - 40) % 30);
  }
}

TEST(AppendChar, GrowsOnlyWhenTheNulNoLongerFits) {
  TextBuffer b = NewTextBuffer(std::string(38, 'x'));
  // 39 bytes and the NUL fill the 40 exactly; the next character needs 41 and takes one step to
  // 70.
  AppendChar(b, 'y');
  EXPECT_EQ(40, b.capacity);
  AppendChar(b, 'z');
  EXPECT_EQ(70, b.capacity);
  EXPECT_EQ(std::string(38, 'x') + "yz", b.text.get());
}

TEST(AppendBytes, LongTextsKeepTheirContentsAndStepping) {
  TextBuffer b = NewTextBuffer();
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    std::string piece = std::to_string(i) + ",";
    AppendBytes(b, piece);
    expected += piece;
  }
  EXPECT_EQ(expected, b.text.get());
  EXPECT_EQ(static_cast<int32_t>(expected.size()), b.length);
  EXPECT_EQ(0, (b.capacity - 40) % 30);
  // Together with the next check this asks for the smallest step that fits. The text has 108890
  // bytes and needs 108891 with its NUL, so the capacity must be 40 + 3629 * 30 = 108910.
  EXPECT_LE(static_cast<int64_t>(expected.size()) + 1, b.capacity);
  EXPECT_LT(b.capacity, static_cast<int64_t>(expected.size()) + 1 + 30);
}

// The last line of a child's standard error; a sanitizer may warn before it.
std::string LastLine(const std::string& err) {
  // The search starts before the last byte, so the final line break is not taken for the start of
  // a line: "a\nb\n" gives "b\n".
  size_t start = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
  return start == std::string::npos ? err : err.substr(start + 1);
}

TEST(AllocOrExit, FailedAllocationPrintsTheCauseAndExitsWith1) {
  zop_test::ChildResult r = zop_test::RunInChild([] {
    // No allocator can provide half the address range. Were the call to return, the child would
    // exit with 0 and fail the test.
    AllocOrExit(nullptr, SIZE_MAX / 2);
    return 0;
  });
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("malloc: Cannot allocate memory\n", LastLine(r.err));

  r = zop_test::RunInChild([] {
    void* block = AllocOrExit(nullptr, 16);
    // An existing block makes it a resize, and the message then names realloc instead of malloc.
    AllocOrExit(block, SIZE_MAX / 2);
    return 0;
  });
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("realloc: Cannot allocate memory\n", LastLine(r.err));
}

TEST(AppendText, GrowthPastTheCeilingIsAFailedResize) {
  zop_test::ChildResult r = zop_test::RunInChild([] {
    // Capacity reaches the ceiling at 40 + 32 * 30 = 1000. The 'b' brings the text to 999 bytes
    // and still fits with its NUL; the 'c' does not.
    SetTextCeiling(1000);
    TextBuffer b = NewTextBuffer(std::string(998, 'a'));  // capacity 1000
    AppendChar(b, 'b');
    std::printf("ok %d\n", b.capacity);
    AppendChar(b, 'c');  // would need 1030
    std::printf("not reached\n");
    return 0;
  });
  EXPECT_EQ(1, r.exit_code);
  // The line went through stdio to a pipe or file, so its arrival also shows that the failure exit
  // flushes stdout.
  EXPECT_EQ("ok 1000\n", r.out);
  EXPECT_EQ("realloc: Cannot allocate memory\n", r.err);
}

TEST(EndProcess, RunsTheInstalledHandlerFirst) {
  zop_test::ChildResult r = zop_test::RunInChild([]() -> int {
    SetExitHandler([](int status) {
      std::printf("handler %d\n", status);
      // _exit does not flush stdio, so the line would be lost without this. Status 7 in place of 1
      // proves that the handler ran before the process ended.
      std::fflush(stdout);
      _exit(7);
    });
    EndProcess(1);
  });
  EXPECT_EQ(7, r.exit_code);
  EXPECT_EQ("handler 1\n", r.out);
}

// The states are 0 between characters or after a single byte, 1 after a lead byte, 2 after a trail
// byte and 3 after a broken sequence.
struct TailCase {
  std::string bytes;
  int state;
  const char* label;
};

TEST(SjisTailState, FollowsCharactersToTheEndOfTheLine) {
  static const TailCase kCases[] = {
      {"", 0, "nothing scanned"},
      {"abc\\", 0, "a plain backslash"},
      {"\x83\x5c", 2, "the second byte of a double-byte character"},
      {"\x83\x5c\x5c", 0, "a backslash after a double-byte character"},
      {"\x81\x20\x5c", 3, "a broken sequence stays broken"},
      {"\x83", 1, "a lead byte at the end"},
      {"\xf0\x5c", 0, "0xF0 is not a lead byte"},
      {"\xe0\x40\x9f\xfc", 2, "lead and trail bounds"},
      {"\x81\x7f", 3, "0x7F is not a trail byte"},
  };
  for (const TailCase& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.state, SjisTailState(c.bytes.data(), static_cast<int64_t>(c.bytes.size())));
  }
  // A length of 0 or less scans nothing, even though a lead byte is there; the same byte with
  // length 1 gives state 1 above.
  EXPECT_EQ(0, SjisTailState("\x83", 0));
  EXPECT_EQ(0, SjisTailState("\x83", -1));
}

TEST(ByteClasses, MatchTheShiftJisRanges) {
  // Goes through every byte value, so both edges of each range are covered.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    bool lead = (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xef);
    bool trail = (b >= 0x40 && b <= 0x7e) || (b >= 0x80 && b <= 0xfc);
    EXPECT_EQ(lead, IsSjisLeadByte(static_cast<unsigned char>(b)));
    EXPECT_EQ(trail, IsSjisTrailByte(static_cast<unsigned char>(b)));
    bool name = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                b == '_';
    // Where char is signed, values from 0x80 arrive as negative numbers and must still be refused.
    EXPECT_EQ(name, IsTagNameChar(static_cast<char>(b)));
  }
  EXPECT_FALSE(IsTagNameChar('-'));
  EXPECT_FALSE(IsTagNameChar(' '));
  EXPECT_FALSE(IsTagNameChar('$'));
}

}  // namespace
}  // namespace zop

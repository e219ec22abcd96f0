// positions.cpp -- the editor's lines and characters, and the walk that puts each character
// of a text beside its bytes in the Shift_JIS conversion.
#include "text/positions.h"

#include <algorithm>
#include <cstring>

#include "text/cp932.h"

namespace zopdic {
namespace {

bool IsContinuationByte(unsigned char b) { return (b & 0xC0) == 0x80; }

// The line of offset in a list of line starts that begins with 0.
size_t LineAt(const std::vector<uint64_t>& starts, uint64_t offset) {
  return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                             starts.begin()) -
         1;
}

// The end of line i of text, before its line end.
uint64_t EditorLineEnd(std::string_view text, const LineIndex& lines, size_t i) {
  // The last line has no next start and so no line end to strip.
  if (i + 1 >= lines.starts.size()) return text.size();
  uint64_t end = lines.starts[i + 1];
  if (end > 0 && text[end - 1] == '\n') --end;
  if (end > lines.starts[i] && text[end - 1] == '\r') --end;
  return end;
}

// Code units of the character whose first byte is b.
uint32_t Units(unsigned char b, PositionEncoding encoding) {
  if (encoding == PositionEncoding::kUtf8) return 1;  // counted per byte by the callers
  // A first byte of 0xF0 or more begins a four-byte character, which lies outside the BMP and
  // takes a surrogate pair in UTF-16.
  return b >= 0xF0 ? 2 : 1;
}

void AddLineStarts(std::string_view s, std::vector<uint64_t>& starts) {
  // Drops what the vector held; even an empty text has one line, at 0.
  starts.assign(1, 0);
  const char* p = s.data();
  const char* end = p + s.size();
  while (const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
    p = static_cast<const char*>(lf) + 1;
    starts.push_back(static_cast<uint64_t>(p - s.data()));
  }
}

// One step of the walk: the character at text offset t, beside bytes offset b.
struct Step {
  uint64_t text = 0;   // its bytes in the text
  uint64_t bytes = 0;  // its bytes in the conversion
};

// Walks text and bytes in step for both directions of the map. The snag index only moves forward,
// so the offsets given to Next must never decrease; a new walk needs a new Walker.
struct Walker {
  const ByteMap& map;
  size_t snag = 0;  // the first snag at or after the place walked to

  // The binary search needs the snags sorted by offset. It passes over those of earlier lines, so
  // a walk can begin at the start of any line.
  Walker(const ByteMap& m, uint64_t t) : map(m) {
    const std::vector<Snagged>& s = *map.snags;
    snag = static_cast<size_t>(
        std::lower_bound(s.begin(), s.end(), t,
                         [](const Snagged& x, uint64_t at) { return x.offset < at; }) -
        s.begin());
  }

  // The caller keeps t inside the text, since the byte at t is read unchecked. The byte order mark
  // and the error snags are tested first, because their widths in the conversion can't be read
  // from the bytes at b.
  Step Next(uint64_t t, uint64_t b) {
    const std::vector<Snagged>& s = *map.snags;
    while (snag < s.size() && s[snag].offset < t) ++snag;
    if (t == 0 && map.text.substr(0, 3) == "\xEF\xBB\xBF") return {3, 0};
    // A kYenSign snag is left to the code below, since it did convert and has a byte of its own.
    if (snag < s.size() && s[snag].offset == t &&
        (s[snag].snag == Snag::kNoForm || s[snag].snag == Snag::kInvalid)) {
      // At least one byte of text is consumed, or a snag of length 0 would hold the callers' loops
      // in place for ever.
      return {std::max<uint64_t>(s[snag].length, 1), map.substituted ? 2u : 0u};
    }
    unsigned char c = static_cast<unsigned char>(map.text[t]);
    if (c < 0x80) return {1, 1};
    Utf8Char u = DecodeUtf8(reinterpret_cast<const unsigned char*>(map.text.data() + t),
                            map.text.size() - t);
    // The width comes from the converted bytes, not from the code point: a half-width katakana is
    // three bytes of text but one here, while a double-byte character shows its lead byte at b.
    // This holds only while b is in step with t.
    uint64_t width =
        b < map.bytes.size() && IsCp932LeadByte(static_cast<unsigned char>(map.bytes[b])) ? 2 : 1;
    return {u.length, width};
  }
};

}  // namespace

LineIndex IndexLines(std::string_view text) {
  LineIndex index;
  index.starts.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      index.starts.push_back(i + 1);
    } else if (c == '\r') {
      // Steps over the LF of a CR LF, so that the pair ends one line and not two: "a\r\nb\rc"
      // gives {0, 3, 5}.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      index.starts.push_back(i + 1);
    }
  }
  return index;
}

TextPosition PositionOf(std::string_view text, const LineIndex& lines, uint64_t offset,
                        PositionEncoding encoding) {
  offset = std::min<uint64_t>(offset, text.size());
  // Backs up to the first byte of the character. An offset at the text's end is left alone, as
  // there is no byte to look at.
  while (offset > 0 && offset < text.size() &&
         IsContinuationByte(static_cast<unsigned char>(text[offset]))) {
    --offset;
  }
  size_t line = LineAt(lines.starts, offset);
  uint64_t begin = lines.starts[line];
  uint32_t character = 0;
  if (encoding == PositionEncoding::kUtf8) {
    character = static_cast<uint32_t>(offset - begin);
  } else {
    for (uint64_t i = begin; i < offset; ++i) {
      unsigned char b = static_cast<unsigned char>(text[i]);
      // Only first bytes count, so a three-byte character adds 1 and a four-byte one 2. The bytes
      // of the line end count too if offset lies behind them.
      if (!IsContinuationByte(b)) character += Units(b, encoding);
    }
  }
  return {static_cast<uint32_t>(line), character};
}

uint64_t OffsetOf(std::string_view text, const LineIndex& lines, TextPosition position,
                  PositionEncoding encoding) {
  if (position.line >= lines.starts.size()) return text.size();
  uint64_t i = lines.starts[position.line];
  uint64_t end = EditorLineEnd(text, lines, position.line);
  if (encoding == PositionEncoding::kUtf8) {
    // The sum is made in 64 bits, so even the largest character number can't wrap before it is cut
    // to the line's end.
    i = std::min<uint64_t>(i + position.character, end);
    while (i > lines.starts[position.line] && i < text.size() &&
           IsContinuationByte(static_cast<unsigned char>(text[i]))) {
      --i;
    }
    return i;
  }
  uint64_t units = 0;
  while (i < end) {
    uint32_t u = Units(static_cast<unsigned char>(text[i]), encoding);
    // Stops before a character that would pass the place: with character 1 and a first character
    // of two units, 0 + 2 > 1 leaves i at its start.
    if (units + u > position.character) break;
    units += u;
    ++i;
    while (i < end && IsContinuationByte(static_cast<unsigned char>(text[i]))) ++i;
  }
  return i;
}

ByteMap MapBytes(std::string_view text, std::string_view bytes, const std::vector<Snagged>& snags,
                 bool substituted) {
  ByteMap map;
  map.text = text;
  map.bytes = bytes;
  map.snags = &snags;
  map.substituted = substituted;
  AddLineStarts(text, map.text_lines);
  AddLineStarts(bytes, map.byte_lines);
  // Both lists are cut to the same length, because a line number found in one is used as an index
  // into the other.
  size_t n = std::min(map.text_lines.size(), map.byte_lines.size());
  map.text_lines.resize(n);
  map.byte_lines.resize(n);
  return map;
}

uint64_t TextOffsetOf(const ByteMap& map, uint64_t offset) {
  offset = std::min<uint64_t>(offset, map.bytes.size());
  size_t line = LineAt(map.byte_lines, offset);
  uint64_t t = map.text_lines[line];
  uint64_t b = map.byte_lines[line];
  Walker walk(map, t);
  while (t < map.text.size() && map.text[t] != '\n') {
    Step s = walk.Next(t, b);
    // The offset is inside this character: at b = 4 with two bytes, offset 5 stops here and gives
    // the character's start.
    if (b + s.bytes > offset) break;
    // Steps without bytes are walked past, so the result is the character that owns the byte, not
    // a dropped one or a byte order mark before it.
    if (b == offset && s.bytes > 0) break;
    t += s.text;
    b += s.bytes;
  }
  return std::min<uint64_t>(t, map.text.size());
}

uint64_t ByteOffsetOf(const ByteMap& map, uint64_t offset) {
  offset = std::min<uint64_t>(offset, map.text.size());
  size_t line = LineAt(map.text_lines, offset);
  uint64_t t = map.text_lines[line];
  uint64_t b = map.byte_lines[line];
  Walker walk(map, t);
  while (t < offset && map.text[t] != '\n') {
    Step s = walk.Next(t, b);
    // An offset inside a character stops at its first byte; a dropped character moves t but leaves
    // b as it is.
    if (t + s.text > offset) break;
    t += s.text;
    b += s.bytes;
  }
  return std::min<uint64_t>(b, map.bytes.size());
}

void LineBounds(const ByteMap& map, uint32_t line, uint64_t& begin, uint64_t& end) {
  if (line == 0 || line > map.text_lines.size()) {
    begin = end = map.text.size();
    return;
  }
  begin = map.text_lines[line - 1];
  // The next start less one is the place of this line's LF.
  end = line < map.text_lines.size() ? map.text_lines[line] - 1 : map.text.size();
  if (end > begin && map.text[end - 1] == '\r') --end;
}

std::vector<size_t> SnagsOfProblems(const std::vector<Problem>& problems,
                                    const std::vector<Snagged>& snags) {
  std::vector<size_t> snag_of(problems.size(), 0);
  size_t snag = 0;
  for (size_t i = 0; i < problems.size(); ++i) {
    // Problems and snags are paired by order alone, so both must keep the order of the source.
    // Columns {0, 5, 0, 7} with two snags give {0, 1, 0, 2}.
    if (problems[i].column > 0 && snag < snags.size()) snag_of[i] = ++snag;
  }
  return snag_of;
}

void ProblemRange(const ByteMap& map, const Problem& p, const Snagged* snag, uint64_t& begin,
                  uint64_t& end) {
  if (snag) {
    begin = snag->offset;
    end = snag->offset + snag->length;
    return;
  }
  if (p.offset != kNoOffset) {
    begin = TextOffsetOf(map, p.offset);
    // The end is mapped like any other offset, so characters without bytes just before it fall
    // inside the range.
    end = TextOffsetOf(map, p.offset + p.length);
    if (end < begin) end = begin;
    return;
  }
  LineBounds(map, p.line, begin, end);
}

}  // namespace zopdic

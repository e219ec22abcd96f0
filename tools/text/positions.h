// positions.h -- places in a dictionary's Shift_JIS bytes as an editor counts them in the
// UTF-8 text they were converted from: lines, and characters in UTF-16 code units or bytes.
//
// The map is exact wherever the bytes came from Convert(text, kToSjis): every character of
// the text is one character of the bytes (one byte for ASCII, a half-width katakana or the
// yen sign, two for a double-byte character, whatever its second byte), except for the
// characters that did not convert (the snags kNoForm and kInvalid), which are either absent
// from the bytes or, substituted, one double-byte character each; the warning snags convert
// as any character does. A leading byte order mark has no bytes.
// Line feeds are the same bytes in both, so each line is walked on its own.
#ifndef ZOPDIC_POSITIONS_H
#define ZOPDIC_POSITIONS_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "problem.h"
#include "text/convert.h"
#include "text/utf8.h"

namespace zopdic {

// How an editor counts the characters of a line.
enum class PositionEncoding : uint8_t {
  kUtf16,  // UTF-16 code units: two for a character outside the BMP, one for the others
  kUtf8,   // bytes of the UTF-8 text
};

// A place in a text as an editor gives it: line and character, both from 0.
struct TextPosition {
  uint32_t line = 0;
  uint32_t character = 0;
  bool operator==(const TextPosition&) const = default;
};

// Where each line of a text begins, with the editor's line ends: LF, CR LF and a lone CR.
struct LineIndex {
  std::vector<uint64_t> starts;  // starts[0] == 0; one entry for every line
};

// Indexes the lines of text.
LineIndex IndexLines(std::string_view text);

// The editor's place of the byte at offset in text (clamped to the text's end); an offset
// inside a character counts as that character's start.
TextPosition PositionOf(std::string_view text, const LineIndex& lines, uint64_t offset,
                        PositionEncoding encoding);

// The offset in text of an editor's place. A line past the end gives the text's end, a
// character past the line's end the end of the line (before its line end), and a place
// inside a character the character's start.
uint64_t OffsetOf(std::string_view text, const LineIndex& lines, TextPosition position,
                  PositionEncoding encoding);

// The map between the bytes converted from a text and the text. It keeps views of both
// and of the snags, which must outlive it.
struct ByteMap {
  std::string_view text;                        // UTF-8, as the editor holds it
  std::string_view bytes;                       // Convert(text, kToSjis).bytes
  const std::vector<Snagged>* snags = nullptr;  // Convert(text, kToSjis).snags
  bool substituted = false;          // error snags stand as one double-byte character each
  std::vector<uint64_t> text_lines;  // offset in text of each line after a line feed
  std::vector<uint64_t> byte_lines;  // and in bytes
};

// Builds the map; text, bytes and snags must outlive it.
ByteMap MapBytes(std::string_view text, std::string_view bytes, const std::vector<Snagged>& snags,
                 bool substituted);

// The offset in the text of the byte at offset in the bytes (clamped to the end); a byte
// inside a double-byte character counts as the character's start.
uint64_t TextOffsetOf(const ByteMap& map, uint64_t offset);

// The offset in the bytes of the character at offset in the text; a character that left
// no bytes maps to where it would have stood.
uint64_t ByteOffsetOf(const ByteMap& map, uint64_t offset);

// The offset in text where the physical line (counted in line feeds, from 1) begins and
// where it ends, before its CR LF or LF. A line past the end is empty at the end.
void LineBounds(const ByteMap& map, uint32_t line, uint64_t& begin, uint64_t& end);

// For each of check's problems over the map's bytes, the snag it reports (its index + 1),
// or 0: what the conversion says has a column, in the order of the snags.
std::vector<size_t> SnagsOfProblems(const std::vector<Problem>& problems,
                                    const std::vector<Snagged>& snags);

// The range [begin, end) in the map's text of a problem of check: the place of its snag
// (snag, from SnagsOfProblems, or null), else the bytes it is about, else its whole line.
void ProblemRange(const ByteMap& map, const Problem& problem, const Snagged* snag, uint64_t& begin,
                  uint64_t& end);

}  // namespace zopdic

#endif  // ZOPDIC_POSITIONS_H

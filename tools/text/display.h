// display.h -- Shift_JIS (code page 932) text shown on a UTF-8 terminal, and counts in
// words. Bytes that do not convert are shown as \xHH escapes, never dropped.
#ifndef ZOPDIC_DISPLAY_H
#define ZOPDIC_DISPLAY_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zopdic {

// Appends the UTF-8 form of the CP932 bytes in sjis to out. A byte that does not begin
// a convertible character is appended as \xHH (capital hex digits). With
// escape_controls, control bytes are shown as \t, \r, \n or \xHH as well, so that the
// text stays on one line. Without a CP932 converter every byte from 0x80
// up is escaped.
void AppendUtf8(std::string& out, std::string_view sjis, bool escape_controls);

// For each byte offset of sjis and for its end, the index in UTF-16 code units of the
// place in the text that AppendUtf8 without escape_controls makes of sjis; an offset
// inside a character has the character's start.
std::vector<uint32_t> Utf16Offsets(std::string_view sjis);

// Appends sjis so that it stays on one line: as AppendUtf8 with escape_controls, or with
// raw as the Shift_JIS bytes themselves with only the control bytes escaped.
void AppendOnOneLine(std::string& out, std::string_view sjis, bool raw);

// The text quoted for a message: the UTF-8 form with control bytes escaped, in double
// quotes.
std::string Quote(std::string_view sjis);

// The word for n things: one for 1, many for every other count.
constexpr const char* Plural(uint64_t n, const char* one, const char* many) {
  return n == 1 ? one : many;
}

// A count in words: "1 " + one, or the number and many ("0 warnings", "2 warnings").
std::string Counted(uint64_t n, const char* one, const char* many);

// n with a comma between each group of three digits, as zopdic shows large counts.
std::string Thousands(uint64_t n);

}  // namespace zopdic

#endif  // ZOPDIC_DISPLAY_H

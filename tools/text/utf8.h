// utf8.h -- UTF-8 decoded by its own rules (RFC 3629), characters counted as an editor
// counts them, a whole file read as UTF-8, and a UTF-16 file made UTF-8.
#ifndef ZOPDIC_UTF8_H
#define ZOPDIC_UTF8_H

#include <cstdint>
#include <string>
#include <string_view>

namespace zopdic {

// The byte order mark, which a UTF-8 file may begin with.
constexpr size_t kBomLength = 3;
bool BeginsWithBom(std::string_view bytes);

// Appends the UTF-8 form of the code point cp (at most U+10FFFF) to out.
void AppendUtf8Char(std::string& out, uint32_t cp);

// What the bytes at the start of a text make as UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF).
struct Utf8Char {
  uint32_t length = 0;      // bytes of the character; when !valid, the bytes to skip: the
                            // longest start of a character that the bytes allow, at least 1
  uint32_t code_point = 0;  // meaningful when valid
  bool valid = false;
};

// Decodes the character that begins the n bytes at p (n >= 1).
Utf8Char DecodeUtf8(const unsigned char* p, size_t n);

// The characters of text[begin, end) as an editor counts them: one for each character,
// and one for each run of bytes that DecodeUtf8 skips.
uint64_t Utf8Characters(std::string_view text, size_t begin, size_t end);

// What a whole file is as UTF-8.
struct Utf8Reading {
  bool bom = false;          // it begins with the byte order mark EF BB BF
  bool valid = true;         // every byte after the mark belongs to a UTF-8 character
  uint64_t multibyte = 0;    // characters of two bytes or more (up to the first invalid byte)
  uint64_t c1_controls = 0;  // of them, the controls U+0080-U+009F, which text never holds
};

// Reads the bytes and tells what they are as UTF-8; stops at the first invalid byte.
Utf8Reading ReadAsUtf8(std::string_view bytes);

// The byte order of a UTF-16 file, as its byte order mark gives it (FF FE, as Notepad
// saves "UTF-16 LE", once "Unicode"; FE FF, "UTF-16 BE").
enum class Utf16Order : uint8_t { kNoMark, kLittleEndian, kBigEndian };
constexpr size_t kUtf16BomLength = 2;

// The order that the byte order mark at the start of bytes gives, or kNoMark without one.
// A Shift_JIS or UTF-8 dictionary never begins with either mark: 0xFE and 0xFF are no
// character of either.
Utf16Order Utf16OrderOf(std::string_view bytes);

// The UTF-16 text after its byte order mark as UTF-8, line ends and all. Each code unit
// that is half a surrogate pair alone, and a last byte that makes no code unit, becomes
// U+FFFD (one character, as an editor shows it). Never fails.
std::string Utf16ToUtf8(std::string_view bytes, Utf16Order order);

}  // namespace zopdic

#endif  // ZOPDIC_UTF8_H

// convert.h -- text converted between UTF-8 and Shift_JIS (code page 932) by iconv(3),
// with every place that has something to say, and whole files read into memory.
#ifndef ZOPDIC_CONVERT_H
#define ZOPDIC_CONVERT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "messages.h"
#include "text/utf8.h"

namespace zopdic {

// A place in the source where a conversion has something to say.
enum class Snag : uint8_t {
  kNoForm,   // a character that the target encoding cannot hold (an error)
  kInvalid,  // bytes that are no character of the source encoding (an error)
  kYenSign,  // U+00A5, which code page 932 writes as 0x5C, the library's backslash (a
             // warning: the conversion goes on)
  kReadApart,    // a character whose Shift_JIS form begins with 0xF0-0xFC, a byte that the
                 // library takes for a character of its own, and so reads the second byte
                 // apart (a warning; not on comment lines, which the library skips)
  kChangesBack,  // to UTF-8: a character that converts back to other bytes, since code
                 // page 932 has it twice; to Shift_JIS: a character whose Shift_JIS form
                 // converts back to another character (a warning)
  kStrayByte,    // a byte that is no character of code page 932 but stands alone in the
                 // library (0x80, 0xA0, 0xFD-0xFF, text/stray.h), or the character that
                 // Windows reads it as (U+0080, U+F8F0-U+F8F3): each converts to the other
                 // (a warning)
};

// What the library makes of the second byte of a kReadApart character.
enum class Apart : uint8_t {
  kAlone,        // a character of its own, with the same bytes in the maxims
  kEscapes,      // 0x5C: a backslash that escapes the byte after it
  kContinues,    // 0x5C at the end of a line: a backslash that continues the word
  kPairs,        // a lead byte that takes the byte after it (next) as its second byte
  kTakesEscape,  // ... when that byte is a backslash, which no longer escapes
  kTakesContinuation,  // ... a backslash at the end of the line, which no longer continues
  kCutShort,     // a lead byte that no second byte follows (next, or the line's end)
};

struct Snagged {
  uint64_t offset = 0;      // of its first byte in the source
  uint32_t length = 0;      // its bytes in the source (a byte order mark is never a snag)
  uint32_t code_point = 0;  // the character, for kNoForm, kYenSign, kReadApart,
                            // kChangesBack (0 for a pair that has no character) and
                            // kStrayByte (the one that Windows reads the byte as)
  Snag snag = Snag::kInvalid;
  Apart apart = Apart::kAlone;  // for kReadApart
  uint8_t sjis[2] = {0, 0};     // kReadApart: its Shift_JIS bytes; kChangesBack: the bytes
                                // it converts back to, or to Shift_JIS its Shift_JIS bytes;
                                // kStrayByte: the byte (sjis[1] is 0 for a single byte)
  uint8_t next = 0;             // kReadApart: the byte after it, for kPairs and kCutShort
                                // (0 at the end of a line)
  uint32_t becomes = 0;         // kChangesBack to Shift_JIS: the character it reads back as
};

enum class Direction : uint8_t {
  kToSjis,  // from UTF-8 to code page 932; a leading byte order mark is dropped
  kToUtf8,  // from code page 932 to UTF-8
};

struct Conversion {
  bool converter_missing = false;  // iconv has no converter between the two
  std::string bytes;               // the converted text; complete only when nothing failed
  std::vector<Snagged> snags;      // in the order of the source
  uint32_t errors = 0;             // snags that are errors
};

// What becomes of a character or a run of bytes that does not convert.
enum class Unconverted : uint8_t {
  kSkipped,      // it leaves nothing in the converted text
  kSubstituted,  // it stands in the converted text as one GETA MARK, the customary
                 // substitute: 0x81 0xAC in Shift_JIS, U+3013 in UTF-8
};

// What becomes of the bytes of text/stray.h and their characters.
enum class Strays : uint8_t {
  kAsWindows,  // each converts to the other as in Windows' code page 932, with a kStrayByte
               // warning, so that a round trip keeps the byte
  kRefused,    // they do not convert, as iconv(3) has it (kInvalid, kNoForm)
};

// The substitute for an unconverted place, in the Shift_JIS text.
constexpr char kSjisSubstitute[] = "\x81\xAC";  // 〓

// Converts source with iconv(3). Line ends and every other byte of ASCII stay as they are.
// Each character or run of bytes that does not convert is recorded and skipped, or with
// kSubstituted replaced, and the conversion goes on after it, so that one run finds them
// all.
//
// With kSubstituted, bytes is the whole text even when errors > 0, fit for reading and
// checking (but not for writing out): each error snag, in order, stands as exactly one
// substitute, and every other character of the source (after a dropped byte order mark)
// becomes exactly one character of bytes. Walking the source by snags and characters and
// bytes by characters in step therefore maps every place of one onto the other.
Conversion Convert(std::string_view source, Direction direction,
                   Unconverted unconverted = Unconverted::kSkipped,
                   Strays strays = Strays::kAsWindows);

// The kReadApart snags of a Shift_JIS text (as Convert to UTF-8 finds them), in order.
std::vector<Snagged> ReadApartPlaces(std::string_view sjis);

// The kStrayByte snags of a Shift_JIS text (as Convert to UTF-8 finds them), in order.
std::vector<Snagged> StrayBytePlaces(std::string_view sjis);

// Whether the snag is an error (a place that does not convert), not a warning.
bool IsErrorSnag(Snag snag);

// The bytes that one character or one refused place takes at the start of the n bytes at
// p, in the source encoding; each counts one column.
size_t UnitLength(const unsigned char* p, size_t n, Direction direction);

// The places of source that iconv alone refuses, counted, the bytes of text/stray.h and
// their characters too: what Convert with Strays::kRefused counts as errors, without the
// warnings' work.
uint32_t ConversionErrors(std::string_view source, Direction direction);

// What is said where iconv has no converter between UTF-8 and code page 932.
constexpr const char* kNoConverter =
    N_("iconv(3) cannot convert between UTF-8 and CP932 on this system");

// Reads the file at path whole into bytes. Returns false, with the system's reason in
// error, when it cannot be read; a directory is refused as the library refuses one.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

}  // namespace zopdic

#endif  // ZOPDIC_CONVERT_H

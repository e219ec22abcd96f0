// utf8.h -- dictionaries written in UTF-8: recognising them, and converting to and from
// Shift_JIS (code page 932). iconv(3) converts; only the reports are made here.
#ifndef ZOPDIC_UTF8_H
#define ZOPDIC_UTF8_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan.h"

namespace zopdic {

// What the bytes at the start of a text make as UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF).
struct Utf8Char {
  uint32_t length = 0;      // bytes of the character; when !valid, the bytes to skip: the
                            // longest start of a character that the bytes allow, at least 1
  uint32_t code_point = 0;  // meaningful when valid
  bool valid = false;
};

// Decodes the character that begins the n bytes at p (n >= 1). Never fails.
Utf8Char DecodeUtf8(const unsigned char* p, size_t n);

// What a whole file is as UTF-8.
struct Utf8Reading {
  bool bom = false;          // it begins with the byte order mark EF BB BF
  bool valid = true;         // every byte after the mark belongs to a UTF-8 character
  uint64_t multibyte = 0;    // characters of two bytes or more (up to the first invalid byte)
  uint64_t c1_controls = 0;  // of them, the controls U+0080-U+009F, which text never holds
};

// Reads the bytes and tells what they are as UTF-8; stops at the first invalid byte.
Utf8Reading ReadAsUtf8(std::string_view bytes);

// The rule that a file is UTF-8: it is valid UTF-8 after an optional byte order mark,
// and either it begins with the mark, or it holds two multi-byte characters or more,
// none of them a C1 control, and shows_broken: read as Shift_JIS, what the library reads
// of it holds broken double-byte characters or bytes that are no character of code page
// 932. ASCII has no multi-byte character; Shift_JIS text is seldom valid UTF-8, then
// hardly ever broken besides, and a broken Shift_JIS file that is valid UTF-8 mostly
// reads as a single character or as C1 controls.
bool IsUtf8Dictionary(const Utf8Reading& reading, bool shows_broken);

// For check, with the bytes of the file at path and its problems sorted by line: when
// the file is UTF-8 by IsUtf8Dictionary (broken double-byte characters as check reports
// them, or bytes outside comments that are no code page 932 character), replaces the
// warnings about broken double-byte characters by one that sums them up, in the place of
// the first, and puts in front the error that says the file is UTF-8 and how to convert
// it. Returns whether it did; otherwise problems stay as they are.
bool NoteUtf8Dictionary(const std::string& path, std::string_view bytes,
                        std::vector<Problem>& problems);

// A place in the source where a conversion has something to say.
enum class Snag : uint8_t {
  kNoForm,   // a character that the target encoding cannot hold (an error)
  kInvalid,  // bytes that are no character of the source encoding (an error)
  kYenSign,  // U+00A5, which code page 932 writes as 0x5C, the library's backslash (a
             // warning: the conversion goes on)
};

struct Snagged {
  uint64_t offset = 0;      // of its first byte in the source
  uint32_t length = 0;      // its bytes in the source (a byte order mark is never a snag)
  uint32_t code_point = 0;  // the character, for kNoForm and kYenSign
  Snag snag = Snag::kInvalid;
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

// The substitute for an unconverted place, in the Shift_JIS text.
constexpr char kSjisSubstitute[] = "\x81\xAC";  // 〓

// Converts source with iconv(3). Line ends and every other byte of ASCII stay as they are.
// Each character or run of bytes that does not convert is recorded and skipped, or with
// kSubstituted replaced, and the conversion goes on after it, so that one run finds them
// all. Never fails otherwise.
//
// With kSubstituted, bytes is the whole text even when errors > 0, fit for reading and
// checking (but not for writing out): each error snag, in order, stands as exactly one
// substitute, and every other character of the source (after a dropped byte order mark)
// becomes exactly one character of bytes. Walking the source by snags and characters and
// bytes by characters in step therefore maps every place of one onto the other.
Conversion Convert(std::string_view source, Direction direction,
                   Unconverted unconverted = Unconverted::kSkipped);

// One line for each snag, in order: "PATH:LINE:COLUMN: error: TEXT" or "... warning: ...".
// LINE counts line feeds from 1, as check does; COLUMN counts the characters of the
// source line before the place, from 1, as an editor shows them: a character of any
// width, a tab and each run of bytes that is no character count one, and a byte order
// mark none.
std::string DescribeSnags(std::string_view path, std::string_view source, Direction direction,
                          const std::vector<Snagged>& snags);

// The same snags as check's problems, with their lines, columns and texts.
void AddSnagProblems(std::string_view source, Direction direction,
                     const std::vector<Snagged>& snags, std::vector<Problem>& problems);

}  // namespace zopdic

#endif  // ZOPDIC_UTF8_H

// utf8.h -- dictionaries written in UTF-8: recognising them, and converting to and from
// Shift_JIS (code page 932). iconv(3) converts; only the reports are made here.
#ifndef ZOPDIC_UTF8_H
#define ZOPDIC_UTF8_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "problem.h"

namespace zopdic {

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

// The rule that a file is UTF-8: it is valid UTF-8 after an optional byte order mark,
// and either it begins with the mark, or it holds two multi-byte characters or more,
// none of them a C1 control, and shows_broken: read as Shift_JIS, what the library reads
// of it holds broken double-byte characters or bytes that are no character of code page
// 932, or japanese_words (see MostlyJapaneseWords). ASCII has no multi-byte character;
// Shift_JIS text is seldom valid UTF-8, then hardly ever broken besides, and a broken
// Shift_JIS file that is valid UTF-8 mostly reads as a single character or as C1 controls.
bool IsUtf8Dictionary(const Utf8Reading& reading, bool shows_broken, bool japanese_words);

// Whether the words of a valid UTF-8 text are mostly Japanese: on the lines that are no
// comment or tag line, every character of two bytes or more is a character of three bytes
// that has a Shift_JIS form (kana, kanji, Japanese punctuation and symbols), and they are
// no fewer than the other characters there, spaces aside. Each such character reads as
// Shift_JIS as a level-2 kanji with a byte after it, often a half-width katakana, all of
// them valid: a short file of Japanese words gives nothing else to tell it by. Shift_JIS
// is valid UTF-8 mostly where a character or two stand among ASCII, which the count of
// other characters turns away.
bool MostlyJapaneseWords(std::string_view bytes);

// For check, with the bytes of the file at path and its problems sorted by line: when
// the file is UTF-8 by IsUtf8Dictionary (broken double-byte characters as check reports
// them, or bytes outside comments that are no code page 932 character; or words that are
// mostly Japanese, by MostlyJapaneseWords), replaces the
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
  kReadApart,    // a character whose Shift_JIS form begins with 0xF0-0xFC, a byte that the
                 // library takes for a character of its own, and so reads the second byte
                 // apart (a warning; not on comment lines, which the library skips)
  kChangesBack,  // to UTF-8 only: a character that converts back to other bytes, since
                 // code page 932 has it twice (a warning)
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
  uint32_t code_point = 0;  // the character, for kNoForm, kYenSign, kReadApart and
                            // kChangesBack (0 for a pair that has no character)
  Snag snag = Snag::kInvalid;
  Apart apart = Apart::kAlone;  // for kReadApart
  uint8_t sjis[2] = {0, 0};     // kReadApart: its Shift_JIS bytes; kChangesBack: the bytes
                                // it converts back to (sjis[1] is 0 for a single byte)
  uint8_t next = 0;             // kReadApart: the byte after it, for kPairs and kCutShort
                                // (0 at the end of a line)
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
// all.
//
// With kSubstituted, bytes is the whole text even when errors > 0, fit for reading and
// checking (but not for writing out): each error snag, in order, stands as exactly one
// substitute, and every other character of the source (after a dropped byte order mark)
// becomes exactly one character of bytes. Walking the source by snags and characters and
// bytes by characters in step therefore maps every place of one onto the other.
Conversion Convert(std::string_view source, Direction direction,
                   Unconverted unconverted = Unconverted::kSkipped);

// The kReadApart snags of a Shift_JIS text (as Convert to UTF-8 finds them), in order.
std::vector<Snagged> ReadApartPlaces(std::string_view sjis);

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

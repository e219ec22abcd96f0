// encoding.h -- what the encoding shows: the rule that tells a UTF-8 dictionary, the
// problems of each place that a conversion has something to say about, and a dictionary
// file read in its encoding as the commands read it.
#ifndef ZOPDIC_ENCODING_H
#define ZOPDIC_ENCODING_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "problem.h"
#include "text/convert.h"
#include "text/utf8.h"

namespace zopdic {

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

// For check, with the bytes of the file at path: when they begin with the byte order mark
// of UTF-16 (Utf16OrderOf), replaces problems by the one error that says the file is
// UTF-16 and how to make it a dictionary. Returns whether it did.
bool NoteUtf16File(const std::string& path, std::string_view bytes,
                   std::vector<Problem>& problems);

// One line for each snag, in order: "PATH:LINE:COLUMN: error: TEXT" or "... warning: ...".
// LINE counts line feeds from 1, as check does; COLUMN counts the characters of the
// source line before the place, from 1, as an editor shows them: a character of any
// width, a tab and each run of bytes that is no character count one, and a byte order
// mark none.
// The texts are in language.
std::string DescribeSnags(std::string_view path, std::string_view source, Direction direction,
                          const std::vector<Snagged>& snags,
                          Language language = Language::kEnglish);

// The same snags as check's problems, with their lines, columns and texts.
void AddSnagProblems(std::string_view source, Direction direction,
                     const std::vector<Snagged>& snags, std::vector<Problem>& problems);

// The warning of a byte that the library reads as it is though it is no character of code
// page 932: a byte of text/stray.h, or else a lead byte without its second byte; its line,
// column and place are for the caller to set.
Problem StrayByteProblem(uint8_t byte);

enum class FileStatus : uint8_t { kRead, kCannotOpen, kDoesNotConvert };

// A dictionary file read whole and, when it is written in UTF-8, converted in memory as
// convert converts it.
struct DictionaryFile {
  FileStatus status = FileStatus::kRead;
  std::string open_error;  // for kCannotOpen
  std::string source;      // the file's bytes; with from_utf8, a UTF-16 file's as UTF-8
  bool from_utf8 = false;
  Conversion conversion;  // with from_utf8: conversion.bytes is the Shift_JIS text
  std::string report;     // for kDoesNotConvert: the lines of DescribeSnags, or the reason
                          // when iconv cannot convert at all
};

// Reads the file at path, and converts it from UTF-8 to Shift_JIS when from_utf8 (from
// UTF-16 when it begins with the byte order mark of UTF-16, as convert converts it). Never
// fails: what went wrong is in the status. With Unconverted::kSkipped a file in which some
// character or byte does not convert is kDoesNotConvert, as convert refuses it; with
// kSubstituted it is kRead, and its Shift_JIS text holds a substitute in each such place
// (see Convert), for check, which reports the snags and checks the rest.
// The report is in language.
DictionaryFile ReadDictionaryFile(const std::string& path, bool from_utf8,
                                  Unconverted unconverted = Unconverted::kSkipped,
                                  Language language = Language::kEnglish);

// The bytes that the library is to read: the converted text, or the file's own.
inline const std::string& DictionaryBytes(const DictionaryFile& file) {
  return file.from_utf8 ? file.conversion.bytes : file.source;
}

}  // namespace zopdic

#endif  // ZOPDIC_ENCODING_H

// convert.h -- the convert command, and dictionaries read from UTF-8 by the other commands.
// Nothing is written unless the whole file converts (see output.h for how it is written).
#ifndef ZOPDIC_CONVERT_H
#define ZOPDIC_CONVERT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dictionary/scan.h"
#include "text/utf8.h"

namespace zopdic {

// Reads the file at path whole into bytes. Returns false, with the system's reason in
// error, when it cannot be read; a directory is refused as the library refuses one.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

enum class FileStatus : uint8_t { kRead, kCannotOpen, kDoesNotConvert };

// A dictionary file read whole and, when it is written in UTF-8, converted in memory as
// convert converts it.
struct DictionaryFile {
  FileStatus status = FileStatus::kRead;
  std::string open_error;  // for kCannotOpen
  std::string source;      // the file's bytes
  bool from_utf8 = false;
  Conversion conversion;  // with from_utf8: conversion.bytes is the Shift_JIS text
  std::string report;     // for kDoesNotConvert: the lines of DescribeSnags, or the reason
                          // when iconv cannot convert at all
};

// Reads the file at path, and converts it from UTF-8 to Shift_JIS when from_utf8. Never
// fails: what went wrong is in the status. With Unconverted::kSkipped a file in which some
// character or byte does not convert is kDoesNotConvert, as convert refuses it; with
// kSubstituted it is kRead, and its Shift_JIS text holds a substitute in each such place
// (see Convert), for check, which reports the snags and checks the rest.
DictionaryFile ReadDictionaryFile(const std::string& path, bool from_utf8,
                                  Unconverted unconverted = Unconverted::kSkipped);

// The bytes that the library is to read: the converted text, or the file's own.
inline const std::string& DictionaryBytes(const DictionaryFile& file) {
  return file.from_utf8 ? file.conversion.bytes : file.source;
}

struct ConvertOptions {
  std::string output;    // the file to write; standard output when empty
  bool to_utf8 = false;  // from Shift_JIS to UTF-8 instead
};

// The convert command: converts the file at path and writes the result, or, when some
// character or byte does not convert, reports every one of them to err and writes
// nothing. Returns the exit status: 0 when it wrote, 1 when it did not.
int RunConvert(const std::string& path, const ConvertOptions& options, std::FILE* out,
               std::FILE* err);

}  // namespace zopdic

#endif  // ZOPDIC_CONVERT_H

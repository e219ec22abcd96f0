// convert.cpp -- whole files in, whole files out: read into memory, converted, then written.
#include "text/convert.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "system/files.h"
#include "system/output.h"
#include "dictionary/scan.h"
#include "text.h"
#include "text/display.h"

namespace zopdic {
namespace {

const char kNoConverter[] = "iconv(3) cannot convert between UTF-8 and CP932 on this system\n";

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenNamedFile(path.c_str(), "rb"),
                                                       std::fclose);
  struct stat info {};
  if (!file || fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
    error = std::strerror(!file ? errno : EISDIR);
    return false;
  }
  bytes.clear();
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file.get())) > 0;) bytes.append(block, n);
  if (std::ferror(file.get())) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

DictionaryFile ReadDictionaryFile(const std::string& path, bool from_utf8,
                                  Unconverted unconverted) {
  DictionaryFile f;
  f.from_utf8 = from_utf8;
  if (!ReadWholeFile(path, f.source, f.open_error)) {
    f.status = FileStatus::kCannotOpen;
    return f;
  }
  if (!from_utf8) return f;
  f.conversion = Convert(f.source, Direction::kToSjis, unconverted);
  if (f.conversion.converter_missing) {
    f.status = FileStatus::kDoesNotConvert;
    f.report = std::string("zopdic: ") + kNoConverter;
  } else if (f.conversion.errors > 0 && unconverted == Unconverted::kSkipped) {
    f.status = FileStatus::kDoesNotConvert;
    f.report = DescribeSnags(path, f.source, Direction::kToSjis, f.conversion.snags);
  }
  return f;
}

int RunConvert(const std::string& path, const ConvertOptions& options, std::FILE* out,
               std::FILE* err) {
  std::string source, error;
  if (!ReadWholeFile(path, source, error)) {
    PrintText(err, "zopdic: convert: %s: cannot open the file (%s)\n", path.c_str(),
              error.c_str());
    return 1;
  }
  Direction direction = options.to_utf8 ? Direction::kToUtf8 : Direction::kToSjis;
  Conversion c = Convert(source, direction);
  if (c.converter_missing) {
    PrintText(err, "zopdic: convert: %s", kNoConverter);
    return 1;
  }
  std::string report = DescribeSnags(path, source, direction, c.snags);
  WriteText(err, report);
  if (c.errors > 0) {
    PrintText(err, "zopdic: convert: %s: %s; nothing was written\n", path.c_str(),
              Counted(c.errors, "error", "errors").c_str());
    return 1;
  }
  if (!options.output.empty()) {
    if (!WriteOutputFile(options.output, c.bytes, error)) {
      PrintText(err, "zopdic: convert: %s: cannot write the file (%s)\n", options.output.c_str(),
                error.c_str());
      return 1;
    }
    return 0;
  }
  if (int e = WriteOut(out, c.bytes)) return OutputLost(err, "convert", e);
  return 0;
}

}  // namespace zopdic

// pipeline.cpp -- every check in its order: the conversion's, the lines', the whole
// dictionary's, the encoding's notes, the verdict on binary data, then each problem once.
#include "checks/pipeline.h"

#include <algorithm>
#include <unordered_set>

#include "checks/check.h"
#include "dictionary/scan.h"
#include "text/cp932.h"

namespace zopdic {
namespace {

bool IsControl(uint32_t c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F; }

// The bytes of text that are no text: control bytes other than tab, CR and LF, and bytes
// that are no character of the encoding (UTF-8, or code page 932).
uint64_t NonTextBytes(std::string_view text, bool utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  uint64_t count = 0;
  for (size_t i = 0; i < n;) {
    if (utf8) {
      Utf8Char c = DecodeUtf8(p + i, n - i);
      if (!c.valid || IsControl(c.code_point) || (c.code_point >= 0x80 && c.code_point < 0xA0)) {
        count += c.length;
      }
      i += c.length;
      continue;
    }
    unsigned char b = p[i];
    if (Cp932CharLength(p + i, n - i) == 2) {
      i += 2;
      continue;
    }
    if (IsControl(b) || (b >= 0x80 && !(b >= 0xA1 && b <= 0xDF))) ++count;
    ++i;
  }
  return count;
}

}  // namespace

std::vector<Problem> CheckProblems(const std::string& path, const DictionaryFile& file) {
  const std::string& bytes = DictionaryBytes(file);
  return CheckProblems(path, file.source, file.conversion, file.from_utf8,
                       ScanDictionary(bytes.data(), bytes.size(), false));
}

std::vector<Problem> CheckProblems(const std::string& path, std::string_view source,
                                   const Conversion& conversion, bool from_utf8,
                                   const DicScan& scan) {
  std::vector<Problem> problems;  // what the conversion says comes first on its line
  AddSnagProblems(source, Direction::kToSjis, conversion.snags, problems);
  problems.insert(problems.end(), scan.problems.begin(), scan.problems.end());
  if (scan.lines > 0) CheckDictionary(scan, problems);  // an empty file has only its header error
  std::stable_sort(problems.begin(), problems.end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  // A Shift_JIS file's characters that the library reads apart, unless it is UTF-8.
  if (!from_utf8 && !NoteUtf8Dictionary(path, source, problems)) {
    std::vector<Problem> apart;
    AddSnagProblems(source, Direction::kToUtf8, ReadApartPlaces(source), apart);
    if (!apart.empty()) {
      problems.insert(problems.begin(), std::make_move_iterator(apart.begin()),
                      std::make_move_iterator(apart.end()));
      std::stable_sort(problems.begin(), problems.end(),
                       [](const Problem& a, const Problem& b) { return a.line < b.line; });
    }
  }
  // A file without the header that is largely bytes of no text (a quarter of them, where
  // text has hardly any) is no dictionary at all: one error says so in place of a
  // problem for every stretch of its bytes.
  if (scan.load_result == 2 && !source.empty()) {
    uint64_t non_text = NonTextBytes(source, from_utf8);
    if (non_text * 4 >= source.size()) {
      std::string msg = "this is no dictionary but binary data: it does not begin with "
                        "\"#ZopDic 1.00\", and " + std::to_string(non_text) + " of its " +
                        std::to_string(source.size()) +
                        " bytes are control bytes or no character of " +
                        (from_utf8 ? "UTF-8" : "code page 932") +
                        "; the library refuses it (load result 2)";
      problems.assign(1, Problem{1, Severity::kError, ProblemKind::kBinaryData, std::move(msg)});
    }
  }
  // The same problem found twice on a line (by two references to one name, say) stands once.
  std::unordered_set<std::string> seen;
  std::vector<Problem> once;
  once.reserve(problems.size());
  for (Problem& p : problems) {
    std::string key = std::to_string(p.line) + ':' + std::to_string(p.column) + ':' +
                      (p.severity == Severity::kError ? 'e' : 'w') + p.text;
    if (seen.insert(std::move(key)).second) once.push_back(std::move(p));
  }
  return once;
}

bool CheckText(const std::string& name, std::string_view text, TextCheck& check,
               const std::function<bool()>& stale) {
  check.conversion = Convert(text, Direction::kToSjis, Unconverted::kSubstituted);
  if (stale()) return false;
  const std::string& bytes = check.conversion.bytes;
  check.map = MapBytes(text, bytes, check.conversion.snags, true);
  check.scan = ScanDictionary(bytes.data(), bytes.size(), false);
  if (stale()) return false;
  check.problems = CheckProblems(name, text, check.conversion, true, check.scan);
  check.snag_of = SnagsOfProblems(check.problems, check.conversion.snags);
  return true;
}

bool CheckShiftJis(const std::string& name, std::string_view bytes, std::string& text,
                   TextCheck& check) {
  check.scan = ScanDictionary(bytes.data(), bytes.size(), false);
  check.problems = CheckProblems(name, bytes, check.conversion, false, check.scan);
  Conversion decoded = Convert(bytes, Direction::kToUtf8);
  text = decoded.errors > 0 ? std::string() : std::move(decoded.bytes);
  check.snag_of.assign(check.problems.size(), 0);
  if (decoded.errors > 0) return false;
  check.map = MapBytes(text, bytes, check.conversion.snags, false);
  return true;
}

void ProblemRange(const TextCheck& check, size_t i, uint64_t& begin, uint64_t& end) {
  const size_t snag = check.snag_of[i];
  ProblemRange(check.map, check.problems[i], snag ? &check.conversion.snags[snag - 1] : nullptr,
               begin, end);
}

}  // namespace zopdic

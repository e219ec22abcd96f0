// open.cpp -- the judgement at open, for every face that opens a file for an editor: the
// language server (against the editor's own text), the module and the playground.
//
// Where the faces judged apart before, this takes from each: the conversion's places of
// the module; the CR alone of the language server and the playground, at each place, in
// UTF-8 files as well, and it makes the text inexact (its save writes a line end there);
// the playground's mixed line ends, at the first line end that the save changes, also
// inexact; and, for a text that does not come back and names no place, one warning on the
// first line, as the playground gave.
#include "checks/open.h"

#include <algorithm>

#include "checks/encoding.h"
#include "dictionary/scan.h"
#include "text/cp932.h"
#include "text/utf8.h"

namespace zopdic {
namespace {

// The characters of line before offset, as an editor counts them in the file's encoding.
uint32_t CharactersBefore(std::string_view bytes, size_t line_start, size_t offset, bool utf8) {
  uint64_t n = utf8 ? Utf8Characters(bytes, line_start, offset)
                    : Cp932Characters(bytes, line_start, offset);
  return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX - 1));
}

void AddAt(std::vector<Problem>& problems, std::string_view bytes, size_t line_start,
           uint32_t line, size_t offset, uint32_t length, bool utf8, ProblemKind kind,
           const char* format) {
  Problem p{line, Severity::kWarning, kind, format, {}, offset, length};
  p.column = CharactersBefore(bytes, line_start, offset, utf8) + 1;
  problems.push_back(std::move(p));
}

// The line ends: each CR alone, and the first line end that the save writes otherwise.
// Returns whether the save keeps every line end.
bool JudgeLineEnds(std::string_view bytes, bool utf8, LineEnd& line_end,
                   std::vector<Problem>& problems) {
  uint64_t crlf = 0, lf = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    ++(i > 0 && bytes[i - 1] == '\r' ? crlf : lf);
  }
  line_end = crlf > 0 && crlf >= lf ? LineEnd::kCrLf : LineEnd::kLf;
  bool kept = true, mixed_told = false;
  uint32_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) {
      kept = false;
      AddAt(problems, bytes, line_start, line, i, 1, utf8, ProblemKind::kCarriageReturnInLine,
            N_("the file holds a carriage return inside a line here: the library keeps the CR in "
            "the word, an editor takes it for a line end, and a save writes a line end in its "
            "place"));
    }
    if (bytes[i] != '\n') continue;
    const bool is_crlf = i > 0 && bytes[i - 1] == '\r';
    if (crlf > 0 && lf > 0 && !mixed_told && is_crlf != (line_end == LineEnd::kCrLf)) {
      mixed_told = true;
      kept = false;
      const size_t at = is_crlf ? i - 1 : i;
      AddAt(problems, bytes, line_start, line, at, is_crlf ? 2 : 1, utf8,
            ProblemKind::kMixedLineEnds,
            line_end == LineEnd::kCrLf
                ? N_("the file mixes CR LF and LF line ends; a save writes CR LF throughout")
                : N_("the file mixes CR LF and LF line ends; a save writes LF throughout"));
    }
    ++line;
    line_start = i + 1;
  }
  return kept;
}

}  // namespace

OpenedFile OpenAsEditor(std::string_view bytes) {
  OpenedFile f;
  DicScan scan = ScanDictionary(bytes.data(), bytes.size(), false);
  std::vector<Problem> lines = std::move(scan.problems);
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  f.utf8 = NoteUtf8Dictionary("", bytes, lines);
  if (f.utf8) {
    f.text.assign(bytes);  // valid UTF-8 by the rule that recognised it
  } else {
    Conversion c = Convert(bytes, Direction::kToUtf8);
    AddSnagProblems(bytes, Direction::kToUtf8, c.snags, f.problems);
    for (size_t i = 0; i < c.snags.size(); ++i) {
      f.problems[i].offset = c.snags[i].offset;
      f.problems[i].length = c.snags[i].length;
    }
    size_t at = 0;
    for (const Snagged& s : c.snags) {  // each refused place becomes U+FFFD
      if (s.snag != Snag::kInvalid) continue;  // a warning: it converts
      f.text += Convert(bytes.substr(at, s.offset - at), Direction::kToUtf8).bytes;
      f.text += "\xEF\xBF\xBD";
      at = s.offset + s.length;
    }
    f.text += Convert(bytes.substr(at), Direction::kToUtf8).bytes;
    if (c.errors > 0) {
      f.exact = false;
    } else {
      Conversion back = Convert(f.text, Direction::kToSjis);
      f.exact = back.errors == 0 && back.bytes == bytes;
    }
  }
  const bool text_exact = f.exact;
  if (!JudgeLineEnds(bytes, f.utf8, f.line_end, f.problems)) f.exact = false;
  if (!text_exact && f.problems.empty()) {
    AddProblem(f.problems, 1, Severity::kWarning, ProblemKind::kChangesBack,
               N_("the text does not encode back to the same bytes"));
  }
  std::stable_sort(f.problems.begin(), f.problems.end(), [](const Problem& a, const Problem& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return f;
}

}  // namespace zopdic

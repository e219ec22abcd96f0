// pipeline.cpp -- every check in its order: the conversion's, the lines', the whole
// dictionary's, the encoding's notes, the verdict on binary data, then each problem once.
#include "checks/pipeline.h"

#include <algorithm>
#include <unordered_set>

#include "checks/bounds.h"
#include "checks/fewest.h"
#include "checks/names.h"
#include "dictionary/graph.h"
#include "dictionary/model.h"
#include "dictionary/scan.h"
#include "text/positions.h"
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

// What a Shift_JIS file's own bytes have to say, in order: the characters that the library
// reads apart and the bytes that are no character but stand alone in it.
std::vector<Snagged> ShiftJisPlaces(std::string_view source) {
  std::vector<Snagged> places = ReadApartPlaces(source);
  std::vector<Snagged> strays = StrayBytePlaces(source);
  if (strays.empty()) return places;
  places.insert(places.end(), strays.begin(), strays.end());
  std::stable_sort(places.begin(), places.end(),
                   [](const Snagged& a, const Snagged& b) { return a.offset < b.offset; });
  return places;
}

}  // namespace

void CheckDictionary(const DicScan& scan, std::vector<Problem>& problems) {
  const size_t first_added = problems.size();
  Model m = BuildModel(scan);
  Preparations prep = AnalysePreparations(m);

  CheckMain(m, problems);
  bool preparation_fails = CheckFixedTags(m, prep, problems);
  CheckUndeclared(m, problems);
  std::vector<uint8_t> reached;
  if (m.main != kNone) reached = Reach(ReferenceGraph(m), m.main);
  CheckTags(m, m.main != kNone ? &reached : nullptr, problems);
  CheckRunTogether(m, problems);

  Graph maxim = MaximGraph(m);
  Paths maxim_paths = LivePaths(m, maxim);
  EveryMaxim every = CheckEveryMaxim(m, preparation_fails, problems);
  if (every != EveryMaxim::kPassesFail) CheckPasses(m, maxim, maxim_paths, problems);
  // A preparation that fails ends the process before any maxim grows. Maxims that all
  // run past the pass limit may still outgrow the ceiling on their way there, which ends
  // the process instead: that stays a warning beside the error.
  if (!preparation_fails && every != EveryMaxim::kTooLong) {
    CheckMaximSize(m, prep, maxim_paths, problems);
  }

  // A file that the library refuses never gets as far as these errors: they become
  // warnings about what happens once it loads.
  if (scan.load_result != 0) {
    for (size_t i = first_added; i < problems.size(); ++i) {
      if (problems[i].severity != Severity::kError) continue;
      problems[i].severity = Severity::kWarning;
      problems[i].once_loaded = true;
    }
  }
}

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
  // A Shift_JIS file's characters that the library reads apart and its bytes that are no
  // character, unless it is UTF-8.
  if (!from_utf8 && !NoteUtf8Dictionary(path, source, problems)) {
    std::vector<Problem> apart;
    AddSnagProblems(source, Direction::kToUtf8, ShiftJisPlaces(source), apart);
    if (!apart.empty()) {
      problems.insert(problems.begin(), std::make_move_iterator(apart.begin()),
                      std::make_move_iterator(apart.end()));
      std::stable_sort(problems.begin(), problems.end(),
                       [](const Problem& a, const Problem& b) { return a.line < b.line; });
    }
  }
  // A UTF-16 file is said to be one, in place of what its bytes read as Shift_JIS show.
  if (!from_utf8 && NoteUtf16File(path, source, problems)) return problems;
  // A file without the header that is largely bytes of no text (a quarter of them, where
  // text has hardly any) is no dictionary at all: one error says so in place of a
  // problem for every stretch of its bytes.
  if (scan.load_result == 2 && !source.empty()) {
    uint64_t non_text = NonTextBytes(source, from_utf8);
    if (non_text * 4 >= source.size()) {
      problems.clear();
      AddProblem(problems, 1, Severity::kError, ProblemKind::kBinaryData,
                 from_utf8 ? N_("this is no dictionary but binary data: it does not begin with "
                             "\"#ZopDic 1.00\", and %1$s of its %2$s bytes are control bytes or "
                             "no character of UTF-8; the library refuses it (load result 2)")
                           : N_("this is no dictionary but binary data: it does not begin with "
                             "\"#ZopDic 1.00\", and %1$s of its %2$s bytes are control bytes or "
                             "no character of code page 932; the library refuses it (load result "
                             "2)"),
                 {std::to_string(non_text), std::to_string(source.size())});
    }
  }
  // The same problem found twice on a line (by two references to one name, say) stands once.
  std::unordered_set<std::string> seen;
  std::vector<Problem> once;
  once.reserve(problems.size());
  for (Problem& p : problems) {
    std::string key = std::to_string(p.line) + ':' + std::to_string(p.column) + ':' +
                      (p.severity == Severity::kError ? 'e' : 'w') + ProblemText(p);
    if (seen.insert(std::move(key)).second) once.push_back(std::move(p));
  }
  return once;
}

std::vector<Place> PlaceProblems(std::string_view source, bool from_utf8,
                                 const Conversion& conversion,
                                 const std::vector<Problem>& problems) {
  std::vector<Place> places(problems.size());
  if (!from_utf8) {  // what has a column is a place of ShiftJisPlaces
    std::vector<Snagged> apart = ShiftJisPlaces(source);
    std::vector<size_t> snag_of = SnagsOfProblems(problems, apart);
    for (size_t i = 0; i < problems.size(); ++i) {
      const Problem& p = problems[i];
      if (snag_of[i]) {
        const Snagged& snag = apart[snag_of[i] - 1];
        places[i] = Place{true, snag.offset, snag.length, p.column};
        continue;
      }
      if (p.offset == kNoOffset || p.offset > source.size()) continue;
      uint64_t line_begin = p.offset == 0 ? std::string_view::npos : source.rfind('\n', p.offset - 1);
      line_begin = line_begin == std::string_view::npos ? 0 : line_begin + 1;
      uint64_t column = Cp932Characters(source, line_begin, p.offset) + 1;
      places[i] = Place{true, p.offset, p.length,
                        static_cast<uint32_t>(std::min<uint64_t>(column, UINT32_MAX))};
    }
    return places;
  }
  const std::vector<Snagged>& snags = conversion.snags;
  ByteMap map = MapBytes(source, conversion.bytes, snags, true);
  std::vector<size_t> snag_of = SnagsOfProblems(problems, snags);
  for (size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    const Snagged* snag = snag_of[i] ? &snags[snag_of[i] - 1] : nullptr;
    if (!snag && p.offset == kNoOffset) continue;
    uint64_t begin = 0, end = 0, line_begin = 0, line_end = 0;
    ProblemRange(map, p, snag, begin, end);
    LineBounds(map, p.line, line_begin, line_end);
    uint64_t column = p.column > 0 ? p.column : Utf8Characters(source, line_begin, begin) + 1;
    places[i] = Place{true, begin, end - begin,
                      static_cast<uint32_t>(std::min<uint64_t>(column, UINT32_MAX))};
  }
  return places;
}

std::vector<Place> SnagPlaces(const std::vector<Snagged>& snags,
                              const std::vector<Problem>& problems) {
  std::vector<Place> places(problems.size());
  for (size_t i = 0; i < problems.size() && i < snags.size(); ++i) {
    places[i] = Place{true, snags[i].offset, snags[i].length, problems[i].column};
  }
  return places;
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
  check.places = PlaceProblems(text, true, check.conversion, check.problems);
  return true;
}

bool CheckShiftJis(const std::string& name, std::string_view bytes, std::string& text,
                   TextCheck& check) {
  check.scan = ScanDictionary(bytes.data(), bytes.size(), false);
  check.problems = CheckProblems(name, bytes, check.conversion, false, check.scan);
  check.places = PlaceProblems(bytes, false, check.conversion, check.problems);
  check.sjis = true;
  Conversion decoded = Convert(bytes, Direction::kToUtf8);
  text = decoded.errors > 0 ? std::string() : std::move(decoded.bytes);
  check.snag_of.assign(check.problems.size(), 0);
  if (decoded.errors > 0) return false;
  check.map = MapBytes(text, bytes, check.conversion.snags, false);
  return true;
}

void ProblemRange(const TextCheck& check, size_t i, uint64_t& begin, uint64_t& end) {
  const Place& at = check.places[i];
  if (!at.known) {
    LineBounds(check.map, check.problems[i].line, begin, end);
  } else if (check.sjis) {  // from the Shift_JIS bytes to what they convert to
    begin = TextOffsetOf(check.map, at.offset);
    end = std::max(begin, TextOffsetOf(check.map, at.offset + at.length));
  } else {
    begin = at.offset;
    end = at.offset + at.length;
  }
}

}  // namespace zopdic

// analysis.cpp -- one reading of a document, and whether the editor misread its file.
#include "lsp/analysis.h"

#include <algorithm>

#include "checks/pipeline.h"
#include "lsp/message.h"

namespace zopdic {

// Whether the editor read Shift_JIS bytes as something else. Sure: two replacement
// characters in a row (a double-byte character read as UTF-8 gives two), or characters
// from U+0080 to U+00FF in a run with a C1 control or of three. Maybe: one replacement
// character alone, which may also be a character of the text (typed, or from half a
// surrogate pair). A replacement character that stands for a byte the server repaired
// is that byte, and counts for neither. at is where the text shows it first.
Misread LooksMisdecoded(std::string_view text, const std::vector<RepairedByte>& repaired,
                        uint64_t& at) {
  Misread found = Misread::kNo;
  size_t run = 0;
  bool c1 = false;
  uint64_t run_start = 0;
  auto next_repaired = repaired.begin();
  uint64_t replacement_end = UINT64_MAX;  // just past the last replacement character seen
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 0xEF && text.substr(i, 3) == "\xEF\xBF\xBD") {
      while (next_repaired != repaired.end() && next_repaired->offset < i) ++next_repaired;
      const bool byte = next_repaired != repaired.end() && next_repaired->offset == i;
      if (!byte && replacement_end == i) {
        if (found == Misread::kNo) at = i - 3;
        return Misread::kSure;
      }
      if (!byte && found == Misread::kNo) {
        found = Misread::kMaybe;
        at = i;
      }
      replacement_end = byte ? UINT64_MAX : i + 3;
      i += 2;
      run = 0;
      c1 = false;
      continue;
    }
    if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
      unsigned char n = static_cast<unsigned char>(text[i + 1]);
      if (run == 0) run_start = i;
      ++run;
      c1 = c1 || (b == 0xC2 && n < 0xA0);
      ++i;
      if ((run >= 2 && c1) || run >= 3) {
        if (found == Misread::kNo) at = run_start;
        return Misread::kSure;
      }
      continue;
    }
    run = 0;
    c1 = false;
  }
  return found;
}

// The analysis of a text, or null when the document changed meanwhile: the text
// converted as check --from-utf8 converts a file, and check's problems of the result.
std::shared_ptr<Analysis> Analyse(const std::string& uri, std::shared_ptr<const std::string> text,
                                  LineIndex lines, const std::vector<RepairedByte>& repaired,
                                  bool shift_jis_bytes, uint64_t generation,
                                  const std::function<bool()>& stale) {
  auto check = std::make_unique<TextCheck>();
  const std::string& source = *text;
  if (!CheckText(uri, source, *check, stale)) return nullptr;
  auto a = std::make_shared<Analysis>(std::move(check));
  a->generation = generation;
  a->text = std::move(text);
  a->lines = std::move(lines);
  // A U+FFFD that stands for a byte of the file is told as that byte.
  std::vector<Problem>& problems = a->check->problems;
  for (size_t i = 0; i < problems.size() && !repaired.empty(); ++i) {
    if (a->check->snag_of[i] == 0) continue;
    const Snagged& snag = a->check->conversion.snags[a->check->snag_of[i] - 1];
    if (snag.snag != Snag::kNoForm || snag.code_point != 0xFFFD) continue;
    auto r = std::lower_bound(repaired.begin(), repaired.end(), snag.offset,
                              [](const RepairedByte& x, uint64_t at) { return x.offset < at; });
    if (r != repaired.end() && r->offset == snag.offset) {
      const Problem told = RepairedByteProblem(r->byte, shift_jis_bytes);
      problems[i].format = told.format;
      problems[i].args = told.args;
      problems[i].kind = told.kind;
      problems[i].severity = told.severity;
    }
  }
  a->misread = LooksMisdecoded(source, repaired, a->misread_at);
  return a;
}

const NameSuggester& SuggesterOf(const Analysis& a) {
  std::call_once(a.suggester_made, [&a] { a.suggester = MakeSuggester(a.model); });
  return a.suggester;
}

std::shared_ptr<Analysis> AnalyseText(const std::string& text) {
  auto shared = std::make_shared<const std::string>(text);
  return Analyse("file:///a.dic", shared, IndexLines(*shared), {}, false, 1,
                 [] { return false; });
}

}  // namespace zopdic

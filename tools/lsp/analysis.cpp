// analysis.cpp -- one reading of a document, and whether the editor misread its file.
#include "lsp/analysis.h"

#include <algorithm>

#include "checks/pipeline.h"
#include "lsp/message.h"
#include "text/cp932.h"

namespace zopdic {

// Whether the editor read Shift_JIS bytes as something else, judged by the text as a
// whole, as the rule that tells a UTF-8 file counts its characters, never by a single one.
// Each place that shows a double-byte character read otherwise is a sign: strong, a run of
// two replacement characters or more (a double-byte character read as UTF-8 whose two
// bytes are no UTF-8), or characters from U+0080 to U+00FF in a run with a C1 control or
// of three (two bytes read as Latin-1; a run of four or more shows two characters); weak, a
// replacement character alone (a character such as 0x83 0x41, ア, whose second byte reads
// as ASCII). Misread when two signs show, one of them strong, or three of either kind: a single
// replacement character is a character of the text (typed, the editor's for one byte that
// is no character, or the server's for half a surrogate pair), and a replacement character
// that stands for a byte the server repaired is that byte, and counts for neither. at is
// where the text shows the first sign.
Misread LooksMisdecoded(std::string_view text, const std::vector<RepairedByte>& repaired,
                        uint64_t& at) {
  uint64_t strong = 0, weak = 0;
  bool found = false;
  auto sign = [&](uint64_t where, uint64_t strength) {
    if (!found) at = where;
    found = true;
    (strength > 0 ? strong : weak) += strength > 0 ? strength : 1;
    return (strong >= 1 && strong + weak >= 2) || strong + weak >= 3;
  };
  auto next_repaired = repaired.begin();
  size_t replacements = 0;  // in the run of replacement characters under way
  uint64_t replacements_start = 0;
  size_t latin = 0;  // in the run of U+0080-U+00FF under way
  bool c1 = false;
  uint64_t latin_start = 0;
  // Ends the runs under way before text[i]; true when the text is then misread.
  auto end_runs = [&](bool replacement, bool latin1) {
    bool misread = false;
    if (!replacement && replacements > 0) {
      misread = sign(replacements_start, replacements >= 2 ? 1 : 0) || misread;
      replacements = 0;
    }
    if (!latin1 && latin > 0) {
      if ((latin >= 2 && c1) || latin >= 3) {
        misread = sign(latin_start, latin >= 4 ? 2 : 1) || misread;
      }
      latin = 0;
      c1 = false;
    }
    return misread;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 0xEF && text.substr(i, 3) == "\xEF\xBF\xBD") {
      while (next_repaired != repaired.end() && next_repaired->offset < i) ++next_repaired;
      const bool byte = next_repaired != repaired.end() && next_repaired->offset == i;
      if (end_runs(!byte, false)) return Misread::kSure;
      if (!byte) {
        if (replacements++ == 0) replacements_start = i;
      }
      i += 2;
      continue;
    }
    if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
      if (end_runs(false, true)) return Misread::kSure;
      unsigned char n = static_cast<unsigned char>(text[i + 1]);
      if (latin++ == 0) latin_start = i;
      c1 = c1 || (b == 0xC2 && n < 0xA0);
      ++i;
      continue;
    }
    if (end_runs(false, false)) return Misread::kSure;
  }
  return end_runs(false, false) ? Misread::kSure : Misread::kNo;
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
      // A lead byte that the byte after it could end was not read as Shift_JIS, where the
      // two would have made a character.
      const auto after = r + 1 != repaired.end() && r[1].offset == r->offset + 3
                             ? r[1].byte
                             : static_cast<uint8_t>(r->offset + 3 < source.size()
                                                        ? source[r->offset + 3] : '\n');
      const bool pair = IsCp932LeadByte(r->byte) && IsCp932TrailByte(after);
      const Problem told = RepairedByteProblem(r->byte, shift_jis_bytes && !pair);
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

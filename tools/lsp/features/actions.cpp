// actions.cpp -- the fixes offered for a range, and the lens that samples.
// Every fix works in the document's text, from the places that the analysis gives.
#include "lsp/features/actions.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "checks/pipeline.h"
#include "checks/suggest.h"
#include "dictionary/model.h"
#include "lsp/features/places.h"
#include "text.h"

namespace zopdic {

namespace {

constexpr std::string_view kHeader = "#ZopDic 1.00";

// Whether two ranges meet, their ends included.
bool Meets(TextRange x, TextRange y) { return !(y.end < x.begin || x.end < y.begin); }

QuickFix OneEdit(std::string title, bool preferred, ProblemKind kind, TextRange range,
                 std::string text) {
  return QuickFix{std::move(title), preferred, {TextEdit{range, std::move(text)}}, kind};
}

// The bytes of the line end at offset of text: 2 for CR LF, 1 for LF, 0 at the end.
uint64_t LineEndAt(std::string_view text, uint64_t offset) {
  if (text.compare(offset, 2, "\r\n") == 0) return 2;
  return offset < text.size() ? 1 : 0;
}

// The text range of a physical line, and the bytes of its line end after it.
TextRange LineRange(const Analysis& a, uint32_t line, uint64_t& line_end) {
  TextRange r;
  LineBounds(a.check->map, line, r.begin, r.end);
  line_end = LineEndAt(*a.text, r.end);
  return r;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// References to undeclared names: the near name, and a new tag at the end.
void UndeclaredFixes(const Analysis& a, TextRange asked, std::vector<QuickFix>& out) {
  const Model& m = a.model;
  const DicScan& scan = a.check->scan;
  std::unordered_set<uint32_t> added;
  for (uint32_t r = 0; r < scan.refs.size(); ++r) {
    const Ref& ref = scan.refs[r];
    if (ref.offset == kNone || Target(m, ref.name) != kNone) continue;
    TextRange range = RefRange(a, r, true);
    if (!Meets(range, asked)) continue;
    std::string name(NameOf(scan.names, ref.name));
    if (name.empty()) continue;
    uint32_t near = NearestName(SuggesterOf(a), name);
    if (near != kNone) {
      std::string to = RefText(m, near);
      out.push_back(OneEdit(Phrase(N_("Change $%1$s to %2$s"), {name, to}), true, ProblemKind::kUndeclaredTag,
                            range, to));
    }
    if (added.insert(ref.name).second) {
      std::string_view text = *a.text;
      std::string add = text.empty() || text.back() == '\n' ? "*" : "\n*";
      add += name;
      add += '\n';
      out.push_back(OneEdit(Phrase(N_("Add the tag %1$s at the end"), {name}), false,
                            ProblemKind::kUndeclaredTag, TextRange{text.size(), text.size()},
                            add));
    }
  }
}

// An invalid tag line: what follows a name removed where it is only spaces and tabs or a
// comment after them; and, under a tag, the line escaped as a word.
void TagLineFixes(const Analysis& a, TextRange asked, std::vector<QuickFix>& out) {
  const DicScan& scan = a.check->scan;
  std::string_view text = *a.text;
  for (uint32_t t = 0; t < scan.tags.size(); ++t) {
    const TagLine& tag = scan.tags[t];
    if (tag.valid || tag.offset == kNone) continue;
    uint64_t b = TextOffsetOf(a.check->map, tag.offset);
    if (!Meets(TextRange{b, TagNameRange(a, t).end}, asked)) continue;
    uint64_t line_end = 0;
    TextRange line = LineRange(a, tag.line, line_end);
    uint64_t name_end = line.begin + 1;
    while (name_end < line.end && zop::IsTagNameChar(text[name_end])) ++name_end;
    uint64_t rest = name_end;  // spaces and tabs, then the end or a comment
    while (rest < line.end && (text[rest] == ' ' || text[rest] == '\t')) ++rest;
    if (name_end > line.begin + 1 && name_end < line.end && (rest == line.end || text[rest] == '#')) {
      std::string name(text.substr(line.begin + 1, name_end - line.begin - 1));
      out.push_back(OneEdit(Phrase(N_("Remove what follows the tag name %1$s"), {name}), true,
                            ProblemKind::kInvalidTagName, TextRange{name_end, line.end}, ""));
    }
    if (t == 0) continue;
    out.push_back(OneEdit(
        Phrase(N_("Escape the line as a word of the tag above (\\%1$s)"), {std::string(1, tag.kind)}),
        false,
        ProblemKind::kInvalidTagName, TextRange{b, b}, "\\"));
  }
}

// A first line that is the header but for the case of its letters.
void HeaderFix(const Analysis& a, TextRange asked, std::vector<QuickFix>& out) {
  const DicScan& scan = a.check->scan;
  if (scan.load_result != 2 || scan.lines == 0) return;
  uint64_t line_end = 0;
  TextRange line = LineRange(a, 1, line_end);
  if (!Meets(line, asked) || line.end - line.begin < kHeader.size()) return;
  std::string_view first = std::string_view(*a.text).substr(line.begin, kHeader.size());
  if (first == kHeader || Lower(first) != Lower(kHeader)) return;
  out.push_back(OneEdit(Phrase(N_("Write the header as %1$s"), {std::string(kHeader)}), true,
                        ProblemKind::kBadHeader,
                        TextRange{line.begin, line.begin + kHeader.size()},
                        std::string(kHeader)));
}

// No Main, but a tag main in other case: it renamed Main, with every reference to it.
void MainFix(const Analysis& a, TextRange asked, std::vector<QuickFix>& out) {
  const Model& m = a.model;
  const DicScan& scan = a.check->scan;
  if (m.main != kNone) return;
  uint32_t name = kNone;
  for (const TagLine& tag : scan.tags) {
    if (tag.valid && Lower(NameOf(scan.names, tag.name)) == "main") {
      name = tag.name;
      break;
    }
  }
  if (name == kNone) return;
  uint64_t line_end = 0;
  bool asked_here = Meets(LineRange(a, 1, line_end), asked);  // where the problem stands
  QuickFix fix{"", true, {}, ProblemKind::kNoMain};
  for (uint32_t t = 0; t < scan.tags.size(); ++t) {
    if (scan.tags[t].name != name || scan.tags[t].offset == kNone) continue;
    TextRange range = TagNameRange(a, t);
    asked_here = asked_here || Meets(range, asked);
    fix.edits.push_back(TextEdit{range, "Main"});
  }
  size_t refs = 0;
  for (uint32_t r = 0; r < scan.refs.size(); ++r) {
    if (scan.refs[r].name != name || scan.refs[r].offset == kNone) continue;
    fix.edits.push_back(TextEdit{RefRange(a, r, false), "Main"});
    ++refs;
  }
  if (!asked_here) return;
  std::sort(fix.edits.begin(), fix.edits.end(),
            [](const TextEdit& x, const TextEdit& y) { return x.range.begin < y.range.begin; });
  const std::string was(NameOf(scan.names, name));
  fix.title = refs == 0   ? Phrase(N_("Rename the tag %1$s to Main"), {was})
              : refs == 1 ? Phrase(N_("Rename the tag %1$s to Main, with its reference"), {was})
                          : Phrase(N_("Rename the tag %1$s to Main, with its %2$s references"),
                                   {was, std::to_string(refs)});
  out.push_back(std::move(fix));
}

// The problems of a kind that meet asked, by their text ranges.
template <typename Each>
void ForProblems(const Analysis& a, ProblemKind kind, TextRange asked, Each each) {
  const TextCheck& check = *a.check;
  for (size_t i = 0; i < check.problems.size(); ++i) {
    if (check.problems[i].kind != kind) continue;
    TextRange range;
    ProblemRange(check, i, range.begin, range.end);
    if (Meets(range, asked)) each(check.problems[i], range);
  }
}

// A yen sign, which becomes the library's backslash, written as the full-width one.
void YenFixes(const Analysis& a, TextRange asked, std::vector<QuickFix>& out) {
  ForProblems(a, ProblemKind::kYenSign, asked, [&](const Problem&, TextRange range) {
    out.push_back(OneEdit(Phrase(N_("Write \xC2\xA5 as \xEF\xBF\xA5 (U+FFE5), which stays a yen sign")), true,
                          ProblemKind::kYenSign, range, "\xEF\xBF\xA5"));  // ¥ as ￥
  });
}

// A tag declared again: the earlier declaration removed, or its words taken into the later.
void RedeclaredFixes(const Analysis& a, TextRange asked, std::vector<QuickFix>& out) {
  const DicScan& scan = a.check->scan;
  std::string_view text = *a.text;
  ForProblems(a, ProblemKind::kRedeclaredTag, asked, [&](const Problem& p, TextRange) {
    uint32_t later = kNone;
    for (uint32_t t = 0; t < scan.tags.size() && later == kNone; ++t) {
      if (scan.tags[t].valid && scan.tags[t].line == p.line) later = t;
    }
    if (later == kNone) return;
    uint32_t earlier = kNone;
    for (uint32_t t = later; t-- > 0 && earlier == kNone;) {
      if (scan.tags[t].valid && scan.tags[t].name == scan.tags[later].name) earlier = t;
    }
    if (earlier == kNone) return;
    const std::string name(NameOf(scan.names, scan.tags[later].name));
    const std::string line = std::to_string(scan.tags[earlier].line);
    TextRange span = TagSpan(a, earlier);
    const uint64_t span_end = LineEndAt(text, span.end);
    uint64_t tag_end = 0, later_end = 0;
    TextRange removed{span.begin, span.end + span_end};
    out.push_back(OneEdit(Phrase(N_("Remove the earlier declaration of %1$s (line %2$s), whose "
                                    "words lookups never find"),
                                 {name, line}),
                          false, ProblemKind::kRedeclaredTag, removed, ""));
    TextRange tag_line = LineRange(a, scan.tags[earlier].line, tag_end);
    uint64_t words_begin = tag_line.end + tag_end;
    if (words_begin >= removed.end) return;  // no words to take
    TextRange after = LineRange(a, p.line, later_end);
    std::string words(later_end == 0 ? 1 : 0, '\n');  // a line end first on the last line
    words += text.substr(words_begin, removed.end - words_begin);
    if (span_end == 0) words += '\n';
    QuickFix merge{Phrase(N_("Move the words of the earlier %1$s (line %2$s) into this one: the "
                             "maxims then take them too"),
                          {name, line}),
                   false,
                   {TextEdit{removed, ""}, TextEdit{TextRange{after.end + later_end,
                                                              after.end + later_end},
                                                    words}},
                   ProblemKind::kRedeclaredTag};
    out.push_back(std::move(merge));
  });
}

// Every fix of the range, without the fixes that mend all of a kind.
std::vector<QuickFix> FixesOf(const Analysis& a, TextRange range) {
  std::vector<QuickFix> out;
  UndeclaredFixes(a, range, out);
  TagLineFixes(a, range, out);
  HeaderFix(a, range, out);
  MainFix(a, range, out);
  YenFixes(a, range, out);
  RedeclaredFixes(a, range, out);
  return out;
}

// The kinds whose preferred fixes are the same change wherever they stand, which one fix
// may make all at once (a near name is a guess, to be taken one at a time).
bool MendsAllAlike(ProblemKind kind) {
  return kind == ProblemKind::kInvalidTagName || kind == ProblemKind::kYenSign;
}

}  // namespace

std::vector<QuickFix> QuickFixes(const Analysis& a, TextRange range, Language language) {
  std::vector<QuickFix> out = FixesOf(a, range);
  for (QuickFix& f : out) f.title = FormatMessage("%1$s", {f.title}, language);
  std::vector<ProblemKind> kinds;
  for (const QuickFix& f : out) {
    if (f.preferred && MendsAllAlike(f.kind) &&
        std::find(kinds.begin(), kinds.end(), f.kind) == kinds.end()) {
      kinds.push_back(f.kind);
    }
  }
  if (kinds.empty()) return out;
  std::vector<QuickFix> all = FixesOf(a, TextRange{0, a.text->size()});
  for (ProblemKind kind : kinds) {
    QuickFix every{"", false, {}, kind};
    for (const QuickFix& f : all) {
      if (f.kind != kind || !f.preferred) continue;
      every.edits.insert(every.edits.end(), f.edits.begin(), f.edits.end());
    }
    if (every.edits.size() < 2) continue;
    every.title = FormatMessage(Translate(language, N_("Fix all %1$s problems of the kind %2$s in "
                                                       "the document")),
                                {std::to_string(every.edits.size()), ProblemCode(kind)});
    out.push_back(std::move(every));
  }
  return out;
}

std::vector<SampleLens> SampleLenses(const Analysis& a) {
  const DicScan& scan = a.check->scan;
  std::vector<SampleLens> lenses;
  for (uint32_t t = 0; t < a.model.tag_count; ++t) {
    if (!a.model.effective[t] || scan.tags[t].offset == kNone) continue;
    lenses.push_back(SampleLens{TagNameRange(a, t), std::string(NameOf(scan.names, scan.tags[t].name))});
  }
  return lenses;
}

bool CanSampleFrom(const Analysis& a, std::string_view tag) {
  const uint32_t name = FindName(a.check->scan.names, tag);
  return name != kNone && Target(a.model, name) != kNone;
}

}  // namespace zopdic

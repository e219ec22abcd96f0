// hover.cpp -- what the editor shows over a name.
#include "lsp/features/hover.h"

#include <algorithm>
#include <string_view>

#include "checks/suggest.h"
#include "dictionary/graph.h"
#include "dictionary/model.h"
#include "lsp/features/places.h"
#include "text/display.h"

namespace zopdic {

namespace {

// text as a Markdown code span, shown as it stands: no backslash, '*' or '`' in it is read
// as Markdown. Its fence is one backtick longer than the longest run of them in text, and a
// space pads text that begins or ends with a backtick or a space, since the span drops one
// space at each end. An empty text is named, not shown.
std::string CodeSpan(std::string_view text, Language language) {
  if (text.empty()) return Translate(language, N_("(an empty line)"));
  size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  std::string fence(longest + 1, '`');
  bool only_spaces = text.find_first_not_of(' ') == std::string_view::npos;
  bool pad = !only_spaces && (text.front() == '`' || text.back() == '`' ||
                              text.front() == ' ' || text.back() == ' ');
  std::string pad_text = pad ? " " : "";
  return fence + pad_text + std::string(text) + pad_text + fence;
}

// A reference that no tag line declares, and the nearest name there is.
std::string UndeclaredText(const Analysis& a, uint32_t ref, Language language) {
  const Model& m = a.model;
  std::string_view name = NameOf(m.scan.names, m.scan.refs[ref].name);
  const std::string code = "`$" + std::string(name) + "`";
  uint32_t near = NearestName(SuggesterOf(a), name);
  if (near == kNone) {
    return FormatMessage(Translate(language, N_("%1$s: no tag line declares it; it disappears "
                                                "from the maxims")),
                         {code});
  }
  return FormatMessage(Translate(language, N_("%1$s: no tag line declares it; it disappears from "
                                              "the maxims (the nearest name is %2$s)")),
                       {code, "`$" + std::string(NameOf(m.scan.names, near)) + "`"});
}

// A tag: its kind, its first words, whether a later tag hides it, whether Main reaches it.
std::string TagText(const Analysis& a, uint32_t t, Language language) {
  const Model& m = a.model;
  const TagLine& tag = m.scan.tags[t];
  std::string name(NameOf(m.scan.names, tag.name));
  uint32_t words = tag.word_end - tag.word_begin;
  const char* heading = tag.kind == '+'   ? N_("**fixed tag** %1$s: %2$s, line %3$s")
                        : tag.kind == '-' ? N_("**repeatable tag** %1$s: %2$s, line %3$s")
                                          : N_("**plain tag** %1$s: %2$s, line %3$s");
  const PluralMessage counted = NP_("%1$s word", "%1$s words");
  std::string md = FormatMessage(
      Translate(language, heading),
      {"`" + name + "`",
       FormatMessage(TranslatePlural(language, counted.one, counted.many, words),
                     {std::to_string(words)}),
       std::to_string(tag.line)});
  if (!tag.valid) {
    md += Translate(language, N_(" (an invalid tag line: the library stops loading here)"));
  }
  for (uint32_t w = tag.word_begin; w < tag.word_end && w < tag.word_begin + 3; ++w) {
    md += w == tag.word_begin ? "\n\n" : "  \n";
    bool cut = false;
    std::string line = LineText(a, m.scan.words[w].line, 60, &cut);
    md += "- " + CodeSpan(line, language) + (cut ? "..." : "");
  }
  if (words > 3) md += "  \n- ...";
  if (tag.valid && !m.effective[t]) {
    uint32_t newer = Target(m, tag.name);
    md += "\n\n" + FormatMessage(Translate(language, N_("hidden: the later tag %1$s on line %2$s "
                                                       "is the one that lookups find")),
                                 {name, std::to_string(m.scan.tags[newer].line)});
  }
  if (m.effective[t] && m.main != kNone) {
    std::vector<uint8_t> reached = Reach(ReferenceGraph(m), m.main);
    md += "\n\n";
    md += Translate(language, t == m.main  ? N_("every maxim begins here")
                              : reached[t] ? N_("reached from Main")
                                           : N_("not reached from Main"));
  }
  return md;
}

}  // namespace

HoverInfo HoverAt(const Analysis& a, uint64_t offset, Language language) {
  Spot spot = SpotAt(a, offset);
  HoverInfo info;
  if (spot.ref == kNone && spot.tag == kNone) return info;
  uint32_t t = TagOfSpot(a.model, spot);
  info.found = true;
  info.range = spot.ref != kNone ? RefRange(a, spot.ref, true) : TagNameRange(a, spot.tag);
  info.markdown = t == kNone ? UndeclaredText(a, spot.ref, language) : TagText(a, t, language);
  return info;
}

}  // namespace zopdic

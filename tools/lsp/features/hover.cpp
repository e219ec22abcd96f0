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
std::string CodeSpan(std::string_view text) {
  if (text.empty()) return "(an empty line)";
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
std::string UndeclaredText(const Analysis& a, uint32_t ref) {
  const Model& m = a.model;
  std::string_view name = NameOf(m.scan.names, m.scan.refs[ref].name);
  std::string md =
      "`$" + std::string(name) + "`: no tag line declares it; it disappears from the maxims";
  uint32_t near = NearestName(SuggesterOf(a), name);
  if (near != kNone) {
    md += " (the nearest name is `$" + std::string(NameOf(m.scan.names, near)) + "`)";
  }
  return md;
}

// A tag: its kind, its first words, whether a later tag hides it, whether Main reaches it.
std::string TagText(const Analysis& a, uint32_t t) {
  const Model& m = a.model;
  const TagLine& tag = m.scan.tags[t];
  std::string name(NameOf(m.scan.names, tag.name));
  uint32_t words = tag.word_end - tag.word_begin;
  std::string md = "**" + std::string(KindName(tag.kind)) + " tag** `" + name +
                   "`: " + Counted(words, "word", "words") + ", line " + std::to_string(tag.line);
  if (!tag.valid) md += " (an invalid tag line: the library stops loading here)";
  for (uint32_t w = tag.word_begin; w < tag.word_end && w < tag.word_begin + 3; ++w) {
    md += w == tag.word_begin ? "\n\n" : "  \n";
    bool cut = false;
    std::string line = LineText(a, m.scan.words[w].line, 60, &cut);
    md += "- " + CodeSpan(line) + (cut ? "..." : "");
  }
  if (words > 3) md += "  \n- ...";
  if (tag.valid && !m.effective[t]) {
    uint32_t newer = Target(m, tag.name);
    md += "\n\nhidden: the later tag " + name + " on line " +
          std::to_string(m.scan.tags[newer].line) + " is the one that lookups find";
  }
  if (m.effective[t] && m.main != kNone) {
    std::vector<uint8_t> reached = Reach(ReferenceGraph(m), m.main);
    md += t == m.main  ? "\n\nevery maxim begins here"
          : reached[t] ? "\n\nreached from Main"
                       : "\n\nnot reached from Main";
  }
  return md;
}

}  // namespace

HoverInfo HoverAt(const Analysis& a, uint64_t offset) {
  Spot spot = SpotAt(a, offset);
  HoverInfo info;
  if (spot.ref == kNone && spot.tag == kNone) return info;
  uint32_t t = TagOfSpot(a.model, spot);
  info.found = true;
  info.range = spot.ref != kNone ? RefRange(a, spot.ref, true) : TagNameRange(a, spot.tag);
  info.markdown = t == kNone ? UndeclaredText(a, spot.ref) : TagText(a, t);
  return info;
}

}  // namespace zopdic

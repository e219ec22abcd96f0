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

// "a sample of 1000 maxims (seed 1)", as the figures name their sample.
std::string SampleName(const UsageFigures& u) {
  std::string name = "a sample of " + Counted(u.maxims, "maxim", "maxims");
  if (!u.seed.empty()) name += " (seed " + u.seed + ")";
  if (!u.running && u.counted < u.maxims) {
    name += ", " + std::to_string(u.counted) + " of them made";
  }
  return name;
}

uint64_t TimesUsed(const UsageFigures& u, uint32_t line) {
  auto it = u.words.find(line);
  return it == u.words.end() ? 0 : it->second;
}

// The figures of tag line t: how many of its words the sample used, and how often.
std::string TagUsageText(const Analysis& a, uint32_t t, const UsageFigures& u) {
  if (u.running) return "\n\nits words are being counted over " + SampleName(u) + ": hover again";
  if (!u.made) return "\n\nno sample of its words: " + u.message;
  const DicScan& scan = a.check->scan;
  const TagLine& tag = scan.tags[t];
  uint32_t used = 0;
  uint64_t times = 0;
  for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
    const uint64_t n = TimesUsed(u, scan.words[w].line);
    used += n > 0;
    times += n;
  }
  const uint32_t words = tag.word_end - tag.word_begin;
  if (used == 0) return "\n\n**none of its words used** in " + SampleName(u);
  return "\n\n" + std::to_string(used) + " of its " + Counted(words, "word", "words") +
         " used in " + SampleName(u) + ", " + Counted(times, "time", "times") + " in all";
}

// The word at offset, or kNone: the word line (or one of the lines it continues on) that
// holds it, outside a reference.
uint32_t WordAt(const Analysis& a, uint64_t offset) {
  const DicScan& scan = a.check->scan;
  const ByteMap& map = a.check->map;
  auto begin_of = [&](uint32_t line) {
    uint64_t b = 0, e = 0;
    LineBounds(map, line, b, e);
    return b;
  };
  // The last word whose line begins at or before offset.
  auto w = std::partition_point(scan.words.begin(), scan.words.end(), [&](const WordLine& word) {
    return begin_of(word.line) <= offset;
  });
  if (w == scan.words.begin()) return kNone;
  --w;
  for (uint32_t line = w->line;; ++line) {
    uint64_t b = 0, e = 0;
    LineBounds(map, line, b, e);
    if (offset <= e) return static_cast<uint32_t>(w - scan.words.begin());
    // A line that ends in a backslash goes on in the next.
    if (e == b || (*a.text)[e - 1] != '\\' || line >= scan.lines) return kNone;
  }
}

// The tag line whose words hold word w.
uint32_t TagOfWord(const DicScan& scan, uint32_t w) {
  auto t = std::partition_point(scan.tags.begin(), scan.tags.end(),
                                [&](const TagLine& tag) { return tag.word_end <= w; });
  return static_cast<uint32_t>(t - scan.tags.begin());
}

// A word line: its tag, and how often the sample used it.
std::string WordText(const Analysis& a, uint32_t w, const UsageFigures* u) {
  const DicScan& scan = a.check->scan;
  const uint32_t t = TagOfWord(scan, w);
  std::string md = "word on line " + std::to_string(scan.words[w].line);
  if (t < scan.tags.size()) {
    const TagLine& tag = scan.tags[t];
    md += " of the " + std::string(KindName(tag.kind)) + " tag `" +
          std::string(NameOf(scan.names, tag.name)) + "`";
  }
  if (!u) return md;
  if (u->running) return md + "\n\nits use is being counted over " + SampleName(*u) + ": hover again";
  if (!u->made) return md + "\n\nno sample of its use: " + u->message;
  const uint64_t n = TimesUsed(*u, scan.words[w].line);
  if (n == 0) return md + "\n\n**never used** in " + SampleName(*u);
  return md + "\n\nused " + Counted(n, "time", "times") + " in " + SampleName(*u);
}

}  // namespace

HoverInfo HoverAt(const Analysis& a, uint64_t offset, const UsageFigures* usage) {
  Spot spot = SpotAt(a, offset);
  HoverInfo info;
  if (spot.ref == kNone && spot.tag == kNone) {
    const uint32_t w = WordAt(a, offset);
    if (w == kNone) return info;
    info.found = true;
    info.counted = true;
    uint64_t b = 0, e = 0;
    LineBounds(a.check->map, a.check->scan.words[w].line, b, e);
    info.range = TextRange{b, e};
    info.markdown = WordText(a, w, usage);
    return info;
  }
  uint32_t t = TagOfSpot(a.model, spot);
  info.found = true;
  info.range = spot.ref != kNone ? RefRange(a, spot.ref, true) : TagNameRange(a, spot.tag);
  info.markdown = t == kNone ? UndeclaredText(a, spot.ref) : TagText(a, t);
  if (spot.tag != kNone) {
    info.counted = true;
    if (usage) info.markdown += TagUsageText(a, spot.tag, *usage);
  }
  return info;
}

}  // namespace zopdic

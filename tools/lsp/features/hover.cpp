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

// A message about n things, its form for n in language, with n as its first argument.
std::string CountedText(const PluralMessage& m, uint64_t n, Language language,
                        MessageArgs more = {}) {
  more.insert(more.begin(), std::to_string(n));
  return FormatMessage(TranslatePlural(language, m.one, m.many, n), more);
}

// "a sample of 1000 maxims (seed 1)", as the figures name their sample.
std::string SampleName(const UsageFigures& u, Language language) {
  std::string name = CountedText(NP_("a sample of %1$s maxim", "a sample of %1$s maxims"),
                                 u.maxims, language);
  if (!u.seed.empty()) {
    name = FormatMessage(Translate(language, N_("%1$s (seed %2$s)")), {name, u.seed});
  }
  if (!u.running && u.counted < u.maxims) {
    name = FormatMessage(Translate(language, N_("%1$s, %2$s of them made")),
                         {name, std::to_string(u.counted)});
  }
  return name;
}

uint64_t TimesUsed(const UsageFigures& u, uint32_t line) {
  auto it = u.words.find(line);
  return it == u.words.end() ? 0 : it->second;
}

// The figures of tag line t: how many of its words the sample used, and how often.
std::string TagUsageText(const Analysis& a, uint32_t t, const UsageFigures& u,
                         Language language) {
  auto say = [language](const char* message, const MessageArgs& args) {
    return "\n\n" + FormatMessage(Translate(language, message), args);
  };
  if (u.running) {
    return say(N_("its words are being counted over %1$s: hover again"),
               {SampleName(u, language)});
  }
  if (!u.made) return say(N_("no sample of its words: %1$s"), {u.message});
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
  if (used == 0) return say(N_("**none of its words used** in %1$s"), {SampleName(u, language)});
  return say(N_("%1$s of its %2$s used in %3$s, %4$s in all"),
             {std::to_string(used), WordCount(words, language), SampleName(u, language),
              CountedText(NP_("%1$s time", "%1$s times"), times, language)});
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
std::string WordText(const Analysis& a, uint32_t w, const UsageFigures* u, Language language) {
  const DicScan& scan = a.check->scan;
  const uint32_t t = TagOfWord(scan, w);
  const std::string line = std::to_string(scan.words[w].line);
  std::string md = FormatMessage(Translate(language, N_("word on line %1$s")), {line});
  if (t < scan.tags.size()) {
    const TagLine& tag = scan.tags[t];
    const char* of = tag.kind == '+'   ? N_("word on line %1$s of the fixed tag %2$s")
                     : tag.kind == '-' ? N_("word on line %1$s of the repeatable tag %2$s")
                                       : N_("word on line %1$s of the plain tag %2$s");
    md = FormatMessage(Translate(language, of),
                       {line, "`" + std::string(NameOf(scan.names, tag.name)) + "`"});
  }
  if (!u) return md;
  auto say = [&md, language](const char* message, const MessageArgs& args) {
    return md + "\n\n" + FormatMessage(Translate(language, message), args);
  };
  if (u->running) {
    return say(N_("its use is being counted over %1$s: hover again"), {SampleName(*u, language)});
  }
  if (!u->made) return say(N_("no sample of its use: %1$s"), {u->message});
  const uint64_t n = TimesUsed(*u, scan.words[w].line);
  if (n == 0) return say(N_("**never used** in %1$s"), {SampleName(*u, language)});
  return say(N_("used %1$s in %2$s"),
             {CountedText(NP_("%1$s time", "%1$s times"), n, language), SampleName(*u, language)});
}

}  // namespace

HoverInfo HoverAt(const Analysis& a, uint64_t offset, const UsageFigures* usage,
                  Language language) {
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
    info.markdown = WordText(a, w, usage, language);
    return info;
  }
  uint32_t t = TagOfSpot(a.model, spot);
  info.found = true;
  info.range = spot.ref != kNone ? RefRange(a, spot.ref, true) : TagNameRange(a, spot.tag);
  info.markdown = t == kNone ? UndeclaredText(a, spot.ref, language) : TagText(a, t, language);
  if (spot.tag != kNone) {
    info.counted = true;
    if (usage) info.markdown += TagUsageText(a, spot.tag, *usage, language);
  }
  return info;
}

}  // namespace zopdic

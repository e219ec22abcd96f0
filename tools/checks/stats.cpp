// stats.cpp -- the counts of zopdic stats and the number of different maxims.
// Each count takes at most one sweep over the tags and references per pass, never a walk
// over choices.
#include "checks/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "checks/chain.h"
#include "dictionary/graph.h"
#include "dictionary/model.h"
#include "dictionary/saturate.h"
#include "system/json.h"
#include "text/display.h"

namespace zopdic {
namespace {

// A non-negative number as m * 2^e with m in [1, 2) (or 0), so that counts far beyond a
// double stay comparable; normalised by hand, since this runs for every reference.
struct Big {
  // Together with Mul and Sum these keep one form per value: zero is m = 0 with e = 0, and any
  // other number has m in [1, 2). The defaulted == compares fields, so it is right only while
  // every result is brought back to that form.
  double m = 0;
  int64_t e = 0;
  bool operator==(const Big&) const = default;
};

// Both mantissas are below 2, so their product is below 4 and a single halving restores the range.
// For instance 12 times 3 is 1.5 * 2^3 times 1.5 * 2^1, which gives 2.25 * 2^4 and then 1.125 *
// 2^5, or 36.
Big Mul(Big a, Big b) {
  if (a.m == 0 || b.m == 0) return {};
  Big r{a.m * b.m, a.e + b.e};
  if (r.m >= 2) {
    r.m *= 0.5;
    ++r.e;
  }
  return r;
}

// The smaller number is shifted down to the exponent of the larger. For 12 + 3 the gap is 2, so
// 1.5 + 1.5 / 4 = 1.875 at 2^3, or 15.
Big Sum(Big a, Big b) {
  if (a.m == 0) return b;
  if (b.m == 0) return a;
  if (a.e < b.e) std::swap(a, b);
  int64_t gap = a.e - b.e;
  // Past this gap b is below the precision of a double, so dropping it changes nothing; the test
  // also keeps the shift below under 64 bits, where it is defined.
  if (gap > 60) return a;
  Big r{a.m + b.m / static_cast<double>(uint64_t{1} << gap), a.e};
  if (r.m >= 2) {
    r.m *= 0.5;
    ++r.e;
  }
  return r;
}

// The same number held twice, moved in step by Ways: exact gives the digits while they fit, big
// the magnitude beyond. Comparing both lets a change still show in big after exact has stuck at
// kSaturated.
struct Count {
  Big big;
  uint64_t exact = 0;  // kSaturated once it no longer fits
  bool operator==(const Count&) const = default;
};

Count One() { return {Big{1, 0}, 1}; }

void CountTagLines(const Model& m, Stats& s) {
  // Indexed by name id, with 0 for a name not seen yet, so the test below relies on tag.line not
  // being 0. Invalid lines are skipped before they touch it: a valid line after an invalid one of
  // the same name is no redeclaration.
  std::vector<uint32_t> last_line(NameCount(m.scan.names), 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    const TagLine& tag = m.scan.tags[t];
    if (!tag.valid) {
      ++s.invalid;
      continue;
    }
    if (last_line[tag.name]) ++s.redeclared;
    last_line[tag.name] = tag.line;
    if (tag.kind == '+') {
      ++s.fixed;
    } else if (tag.kind == '-') {
      ++s.repeatable;
    } else {
      ++s.plain;
    }
    s.in_use += m.effective[t];
  }
}

// Names are counted at their first reference, whether declared or not, but undeclared references
// one by one: two references to the same undeclared name add 1 to names_referred and 2 to
// refs_undeclared.
void CountReferences(const Model& m, Stats& s) {
  std::vector<uint8_t> seen_name(NameCount(m.scan.names), 0);
  s.words = m.scan.words.size();
  s.refs = m.scan.refs.size();
  for (const Ref& ref : m.scan.refs) {
    if (!seen_name[ref.name]) {
      seen_name[ref.name] = 1;
      ++s.names_referred;
    }
    if (Target(m, ref.name) == kNone) ++s.refs_undeclared;
  }
}

// The live tags each word refers to, in order, a fixed tag once per word: those of word w
// are targets[first[w]] up to targets[first[w + 1]].
struct WordTargets {
  std::vector<uint32_t> first;
  std::vector<uint32_t> targets;
};

WordTargets ListWordTargets(const Model& m) {
  const DicScan& scan = m.scan;
  WordTargets wt;
  wt.first.assign(scan.words.size() + 1, 0);
  // Holds the last word that listed each fixed tag, so nothing needs clearing between words. A
  // word that refers to fixed A twice and to plain B twice lists A, B, B.
  std::vector<uint32_t> stamp(m.tag_count, kNone);
  for (uint32_t w = 0; w < scan.words.size(); ++w) {
    wt.first[w] = static_cast<uint32_t>(wt.targets.size());
    for (uint32_t r = RefBegin(scan, w); r < scan.words[w].ref_end; ++r) {
      uint32_t t = LiveTarget(m, scan.refs[r].name);
      // A reference without a live target is left out of the list, which makes it a factor of 1 in
      // Ways.
      if (t == kNone) continue;
      if (m.fixed[t]) {
        if (stamp[t] == w) continue;
        stamp[t] = w;
      }
      wt.targets.push_back(t);
    }
  }
  // The extra last entry closes the range of the last word, so first[w + 1] can be read for every
  // word.
  wt.first[scan.words.size()] = static_cast<uint32_t>(wt.targets.size());
  return wt;
}

// The ways of expanding tag x when each tag it refers to has the ways in `below`.
Count Ways(const Model& m, const WordTargets& wt, uint32_t x, const std::vector<Count>& below) {
  const TagLine& tag = m.scan.tags[x];
  Count total;
  for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
    Count product = One();
    for (uint32_t k = wt.first[w]; k < wt.first[w + 1]; ++k) {
      const Count& sub = below[wt.targets[k]];
      product.big = Mul(product.big, sub.big);
      product.exact = MulSaturating(product.exact, sub.exact);
    }
    total.big = Sum(total.big, product.big);
    total.exact = AddSaturating(total.exact, product.exact);
  }
  return total;
}

// Ways of choosing words within the pass limit: level d counts the expansions of a tag
// whose references go at most d - 1 levels deeper. A reference that gives nothing
// counts once; a fixed tag counts once in each word that names it. The counts stop
// changing once the level passes the deepest chain. Needs a tag Main.
Count CountMaxims(const Model& m, const Paths& chains, const Stats& s) {
  WordTargets wt = ListWordTargets(m);
  std::vector<Count> previous(m.tag_count), current(m.tag_count);
  // The unbounded flag is tested first because deepest is then a marker and not a length.
  if (!s.deepest_unbounded && s.deepest <= kPassLimit) {
    // No chain from Main is longer than the limit: one sweep in dependency order.
    for (uint32_t x : chains.order) {
      // The sweep reads and writes the same array, which works only because chains.order puts the
      // tags that x refers to before x. Tags on a cycle are passed over and keep 0.
      if (m.live[x] && !chains.cyclic[chains.comp[x]]) previous[x] = Ways(m, wt, x, previous);
    }
  } else {
    // Level 0 is all zeros, so level 1 counts just the words without live references. A tag with
    // one plain word and one word that refers to the tag itself has 1, 2, 3 ways at levels 1, 2,
    // 3, and goes on growing up to the limit.
    for (int64_t level = 1; level <= kPassLimit; ++level) {
      bool changed = false;
      for (uint32_t x = 0; x < m.tag_count; ++x) {
        if (!m.live[x]) continue;
        // Written to a second array so that a level sees only the one before it; updating in place
        // would let some tags run ahead by a level, depending on their order in the file.
        current[x] = Ways(m, wt, x, previous);
        changed |= !(current[x] == previous[x]);
      }
      std::swap(previous, current);
      // Each level depends on the one before alone, so once two are equal all later ones would be
      // too. The swap comes first, so previous holds the newest level on either way out.
      if (!changed) break;
    }
  }
  return m.live[m.main] ? previous[m.main] : One();
}

// Works from the exponent, since 2^e itself may not fit in a double: 1.5 * 2^100 gives 0.176 +
// 30.103 = 30.279. Zero is handled apart because its logarithm is minus infinity.
Estimate EstimateOf(const Count& c) {
  Estimate e;
  e.exact = c.exact;
  e.saturated = c.exact == kSaturated;
  e.log10 = c.big.m == 0 ? 0
                         : std::log10(c.big.m) + static_cast<double>(c.big.e) * std::log10(2.0);
  return e;
}

}  // namespace

Stats ComputeStats(const DicScan& scan) {
  Model m = BuildModel(scan);
  Stats s;
  CountTagLines(m, s);
  CountReferences(m, s);
  s.has_main = m.main != kNone;
  // Everything below indexes by m.main. Without Main the remaining fields keep their defaults, and
  // the texts for them test has_main before reading any.
  if (!s.has_main) return s;

  Graph refs = ReferenceGraph(m);
  std::vector<uint8_t> reached = Reach(refs, m.main);
  for (uint32_t t = 0; t < m.tag_count; ++t) s.reached += reached[t];
  Paths chains = LivePaths(m, refs);
  s.deepest = chains.value[m.main];
  s.deepest_unbounded = s.deepest == kUnbounded;
  PathFollower follower(refs, chains);
  bool cycle = false;
  s.deepest_chain = DescribePath(follower, m, {}, m.main, cycle);

  Graph maxim = MaximGraph(m);
  Paths passes = LivePaths(m, maxim);
  // A Main that is not live gives 0 here, which Passes raises to 1 for display.
  s.passes = m.live[m.main] ? passes.value[m.main] : 0;
  s.passes_unbounded = s.passes == kUnbounded;
  s.every = EveryMaximFails(m, s.fewest_passes);
  // Has to follow the chain measures above, since CountMaxims picks its method by s.deepest and
  // s.deepest_unbounded.
  s.maxims = EstimateOf(CountMaxims(m, chains, s));
  return s;
}

namespace {

// The message in language, with its arguments.
std::string Say(Language language, const char* message, const MessageArgs& args = {}) {
  return FormatMessage(Translate(language, message), args);
}

std::string Counts(Language language, PluralMessage message, uint64_t n) {
  return FormatMessage(TranslatePlural(language, message.one, message.many, n), {std::to_string(n)});
}

std::string EstimateText(const Estimate& e, Language language) {
  constexpr uint64_t kShownExactly = 1000000000000000ull;  // 10^15
  // An exact count from 10^15 up is also shown as a power, so log10 has to be set even when the
  // count is not saturated, as EstimateOf does.
  if (!e.saturated && e.exact < kShownExactly) {
    return Say(language, N_("at most %1$s"), {Thousands(e.exact)});
  }
  char buf[64];
  // Rounded down to one decimal, where printf alone would round to nearest: 30.279 is shown as
  // 30.2.
  double rounded = std::floor(e.log10 * 10) / 10;
  std::snprintf(buf, sizeof buf, "%.1f", rounded);
  return Say(language, N_("at most about 10^%1$s"), {buf});
}

// A figure that is a number where there is one, with zopdic's text for it either way.
struct Figure {
  bool is_number = false;
  uint64_t number = 0;
  std::string text;
};

Figure Number(uint64_t n, std::string text) { return Figure{true, n, std::move(text)}; }
Figure Text(std::string text) { return Figure{false, 0, std::move(text)}; }

// A figure of passes, with " (the limit is 16)" after it.
std::string WithLimit(Language language, const std::string& figure) {
  return Say(language, N_("%1$s (the limit is %2$s)"), {figure, std::to_string(kPassLimit)});
}

Figure Deepest(const Stats& s, Language language) {
  if (!s.has_main) return Text(Say(language, N_("none (there is no tag Main)")));
  if (s.deepest_unbounded) {
    return Text(Say(language, N_("unbounded, through the cycle %1$s"), {s.deepest_chain}));
  }
  uint64_t deepest = static_cast<uint64_t>(s.deepest);
  return Number(deepest, Say(language, N_("%1$s (%2$s)"),
                             {Counts(language, NP_("%1$s tag", "%1$s tags"), deepest),
                              s.deepest_chain}));
}

Figure Reached(const Stats& s, Language language) {
  if (!s.has_main) return Text(Say(language, N_("none")));
  return Number(s.reached, Say(language, N_("%1$s of %2$s"),
                               {std::to_string(s.reached), std::to_string(s.in_use)}));
}

// The order of the cases matters: what holds for every choice of words is said before what holds
// for some. If the fewest passes are 3 but some choice never ends, neither of the first two tests
// on fewest_passes applies and the figure is plain "unbounded".
Figure Passes(const Stats& s, Language language) {
  if (!s.has_main) return Text(Say(language, N_("1 (the maxim is empty)")));
  if (s.fewest_passes == kUnbounded) {
    return Text(WithLimit(language, Say(language, N_("unbounded for every choice of words"))));
  }
  if (s.fewest_passes > kPassLimit) {
    return Text(WithLimit(language, Say(language, N_("at least %1$s"),
                                        {std::to_string(s.fewest_passes)})));
  }
  if (s.passes_unbounded) return Text(WithLimit(language, Say(language, N_("unbounded"))));
  uint64_t passes = static_cast<uint64_t>(std::max<int64_t>(s.passes, 1));
  return Number(passes, WithLimit(language, Say(language, N_("at most %1$s"),
                                                {std::to_string(passes)})));
}

// The failures come before the estimate because CountMaxims counts choices of words and takes no
// account of their length.
std::string Maxims(const Stats& s, Language language) {
  if (!s.has_main) return Say(language, N_("1 (the empty maxim)"));
  if (s.every == EveryMaxim::kPassesFail) {
    return Say(language, N_("none (every maxim runs past the pass limit)"));
  }
  if (s.every == EveryMaxim::kTooLong) {
    return Say(language, N_("none (every maxim grows longer than 256 MiB)"));
  }
  return EstimateText(s.maxims, language);
}

}  // namespace

// Widening the first operand makes the whole sum 64-bit, so three 32-bit counts cannot wrap.
uint64_t TagCount(const Stats& s) { return uint64_t{s.plain} + s.fixed + s.repeatable; }

std::vector<StatsLine> DescribeStats(const Stats& s, Language l) {
  std::vector<StatsLine> lines;
  std::string tags = Say(l, N_("%1$s plain, %2$s fixed, %3$s repeatable"),
                         {std::to_string(s.plain), std::to_string(s.fixed),
                          std::to_string(s.repeatable)});
  // Each step wraps the text so far, so both notes can follow one another: "2 plain, 1 fixed, 0
  // repeatable; 1 name declared again; 1 invalid tag line", which then goes in brackets after the
  // total 3.
  if (s.redeclared) {
    tags = Say(l, N_("%1$s; %2$s"),
               {tags, Counts(l, NP_("%1$s name declared again", "%1$s names declared again"),
                             s.redeclared)});
  }
  if (s.invalid) {
    tags = Say(l, N_("%1$s; %2$s"),
               {tags, Counts(l, NP_("%1$s invalid tag line", "%1$s invalid tag lines"), s.invalid)});
  }
  lines.push_back({Say(l, N_("tags")), Say(l, N_("%1$s (%2$s)"), {std::to_string(TagCount(s)), tags})});
  lines.push_back({Say(l, N_("words")), std::to_string(s.words)});
  lines.push_back({Say(l, N_("references")),
                   Say(l, N_("%1$s (to %2$s, %3$s to undeclared tags)"),
                       {std::to_string(s.refs),
                        Counts(l, NP_("%1$s name", "%1$s different names"), s.names_referred),
                        std::to_string(s.refs_undeclared)})});
  lines.push_back({Say(l, N_("deepest chain from Main")), Deepest(s, l).text});
  lines.push_back({Say(l, N_("tags reached from Main")), Reached(s, l).text});
  lines.push_back({Say(l, N_("passes a maxim needs")), Passes(s, l).text});
  lines.push_back({Say(l, N_("different maxims")), Maxims(s, l)});
  return lines;
}

// Built from the same helpers as DescribeStats, so both outputs decide alike when a figure has no
// number.
std::vector<StatsFigure> StatsFigures(const Stats& s) {
  auto number = [](const char* key, uint64_t n) { return StatsFigure{key, true, n, {}}; };
  auto figure = [](const char* key, Figure f) {
    return StatsFigure{key, f.is_number, f.number, f.is_number ? std::string() : std::move(f.text)};
  };
  std::vector<StatsFigure> figures = {
      number("tags", TagCount(s)),
      number("plain", s.plain),
      number("fixed", s.fixed),
      number("repeatable", s.repeatable),
      number("namesDeclaredAgain", s.redeclared),
      number("invalidTagLines", s.invalid),
      number("words", s.words),
      number("references", s.refs),
      number("differentNames", s.names_referred),
      number("toUndeclaredTags", s.refs_undeclared),
      figure("deepestChainFromMain", Deepest(s, Language::kEnglish)),
      figure("tagsReachedFromMain", Reached(s, Language::kEnglish)),
  };
  // As a number, tagsReachedFromMain loses the "of N" part of its text, so N gets a key of its
  // own.
  if (s.has_main) figures.push_back(number("tagsInUse", s.in_use));
  figures.push_back(figure("passesAMaximNeeds", Passes(s, Language::kEnglish)));
  // Text even when the count is exact, since it is an upper bound with its wording.
  figures.push_back(StatsFigure{"differentMaxims", false, 0, Maxims(s, Language::kEnglish)});
  return figures;
}

void AppendStatsJson(std::string& out, const Stats& s) {
  bool first = true;
  for (const StatsFigure& f : StatsFigures(s)) {
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, f.key);
    out += ':';
    if (f.is_number) {
      out += std::to_string(f.number);
    } else {
      AppendJsonString(out, f.text);
    }
  }
}

}  // namespace zopdic

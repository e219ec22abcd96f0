// stats.cpp -- the counts of zopdic stats and the number of different maxims.
// Each count takes at most one sweep over the tags and references per pass, never a walk
// over choices.
#include "stats.h"

#include <cmath>
#include <utility>
#include <vector>

#include "chain.h"
#include "graph.h"
#include "model.h"
#include "saturate.h"

namespace zopdic {
namespace {

// A non-negative number as m * 2^e with m in [1, 2) (or 0), so that counts far beyond a
// double stay comparable; normalised by hand, since this runs for every reference.
struct Big {
  double m = 0;
  int64_t e = 0;
  bool operator==(const Big&) const = default;
};

Big Mul(Big a, Big b) {
  if (a.m == 0 || b.m == 0) return {};
  Big r{a.m * b.m, a.e + b.e};
  if (r.m >= 2) {
    r.m *= 0.5;
    ++r.e;
  }
  return r;
}

Big Sum(Big a, Big b) {
  if (a.m == 0) return b;
  if (b.m == 0) return a;
  if (a.e < b.e) std::swap(a, b);
  int64_t gap = a.e - b.e;
  if (gap > 60) return a;
  Big r{a.m + b.m / static_cast<double>(uint64_t{1} << gap), a.e};
  if (r.m >= 2) {
    r.m *= 0.5;
    ++r.e;
  }
  return r;
}

struct Count {
  Big big;
  uint64_t exact = 0;  // kSaturated once it no longer fits
  bool operator==(const Count&) const = default;
};

Count One() { return {Big{1, 0}, 1}; }

}  // namespace

Stats ComputeStats(const DicScan& scan) {
  Model m = BuildModel(scan);
  Stats s;
  std::vector<uint8_t> seen_name(NameCount(scan.names), 0);
  std::vector<uint32_t> last_line(NameCount(scan.names), 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    const Tag& tag = scan.tags[t];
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
  s.words = scan.words.size();
  s.refs = scan.refs.size();
  for (const Ref& ref : scan.refs) {
    if (!seen_name[ref.name]) {
      seen_name[ref.name] = 1;
      ++s.names_referred;
    }
    if (Target(m, ref.name) == kNone) ++s.refs_undeclared;
  }
  s.has_main = m.main != kNone;
  if (!s.has_main) return s;

  Graph refs = ReferenceGraph(m);
  std::vector<uint8_t> reached = Reach(refs, m.main);
  for (uint32_t t = 0; t < m.tag_count; ++t) s.reached += reached[t];
  Paths chains = LivePaths(m, refs);
  s.deepest = chains.value[m.main];
  s.deepest_unbounded = s.deepest == kUnbounded;
  Tracer tracer(refs, chains);
  bool cycle = false;
  s.deepest_chain = DescribePath(tracer, m, {}, m.main, cycle);

  Graph maxim = MaximGraph(m);
  Paths passes = LivePaths(m, maxim);
  s.passes = m.live[m.main] ? passes.value[m.main] : 0;
  s.passes_unbounded = s.passes == kUnbounded;

  // Ways of choosing words within the pass limit: level d counts the expansions of a tag
  // whose references go at most d - 1 levels deeper. A reference that gives nothing
  // counts once; a fixed tag counts once in each word that names it. The counts stop
  // changing once the level passes the deepest chain.
  std::vector<uint32_t> word_first(scan.words.size() + 1, 0), targets;
  std::vector<uint32_t> stamp(m.tag_count, kNone);
  for (uint32_t w = 0; w < scan.words.size(); ++w) {
    word_first[w] = static_cast<uint32_t>(targets.size());
    for (uint32_t r = RefBegin(scan, w); r < scan.words[w].ref_end; ++r) {
      uint32_t t = LiveTarget(m, scan.refs[r].name);
      if (t == kNone) continue;
      if (m.fixed[t]) {
        if (stamp[t] == w) continue;
        stamp[t] = w;
      }
      targets.push_back(t);
    }
  }
  word_first[scan.words.size()] = static_cast<uint32_t>(targets.size());
  auto ways = [&](uint32_t x, const std::vector<Count>& below) {
    const Tag& tag = scan.tags[x];
    Count total;
    for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
      Count product = One();
      for (uint32_t k = word_first[w]; k < word_first[w + 1]; ++k) {
        const Count& sub = below[targets[k]];
        product.big = Mul(product.big, sub.big);
        product.exact = MulSaturating(product.exact, sub.exact);
      }
      total.big = Sum(total.big, product.big);
      total.exact = AddSaturating(total.exact, product.exact);
    }
    return total;
  };
  std::vector<Count> previous(m.tag_count), current(m.tag_count);
  if (!s.deepest_unbounded && s.deepest <= kPassLimit) {
    // No chain from Main is longer than the limit: one sweep in dependency order.
    for (uint32_t x : chains.order) {
      if (m.live[x] && !chains.cyclic[chains.comp[x]]) previous[x] = ways(x, previous);
    }
  } else {
    for (int64_t level = 1; level <= kPassLimit; ++level) {
      bool changed = false;
      for (uint32_t x = 0; x < m.tag_count; ++x) {
        if (!m.live[x]) continue;
        current[x] = ways(x, previous);
        changed |= !(current[x] == previous[x]);
      }
      std::swap(previous, current);
      if (!changed) break;
    }
  }
  const Count& maxims = m.live[m.main] ? previous[m.main] : One();
  s.maxims.exact = maxims.exact;
  s.maxims.saturated = maxims.exact == kSaturated;
  s.maxims.log10 = maxims.big.m == 0 ? 0
                                     : std::log10(maxims.big.m) +
                                           static_cast<double>(maxims.big.e) * std::log10(2.0);
  return s;
}

}  // namespace zopdic

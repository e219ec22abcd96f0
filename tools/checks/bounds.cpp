// bounds.cpp -- bounds on passes and text lengths, over the graphs of the dictionary.
// Every check walks the tags and references a fixed number of times, with no recursion;
// the walks for fixed tags hidden by fixed tags stop at a few times the file's size.
#include "checks/bounds.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "checks/chain.h"
#include "dictionary/saturate.h"

namespace zopdic {
namespace {

// The largest text a TextBuffer may hold stays below 256 MiB; the margin covers the
// capacity steps of 30 bytes and the terminating NUL.
constexpr uint64_t kTextLimit = 256ull * 1024 * 1024 - 64;
// A reference to a fixed tag left in a text grows by its closing \@ at every pass.
constexpr uint64_t kDeferredGrowth = 2 * (kPassLimit + 1);

// What preparing a fixed tag from the prepared text of a later one of its name can do.
struct Hidden {
  int64_t depth = 0;
  uint32_t deepest = kNone;  // the possible tag with the deepest chain, or kNone
  uint64_t size = 0;         // bound on the text the preparation can make
};

// What the checks of the fixed tags share while they run.
struct Checker {
  const Model& m;
  const Preparations& prep;
  std::vector<Problem>& out;
  bool preparation_fails = false;     // an error about a fixed tag's preparation was reported
  std::unique_ptr<PathFollower> prep_follower{};
  std::vector<std::pair<std::string_view, uint32_t>> candidates{};  // tags not fixed, by name
  std::unordered_map<uint32_t, Hidden> hidden{};                    // per newest fixed tag
  uint64_t hidden_work = 0;  // steps of the walks for fixed tags hidden by fixed tags
  std::unique_ptr<Hidden> hidden_anywhere{};  // PossibleTags of every fixed reference
};

PathFollower& PrepFollower(Checker& c) {
  if (!c.prep_follower) {
    c.prep_follower = std::make_unique<PathFollower>(c.prep.graph, c.prep.paths);
  }
  return *c.prep_follower;
}

// The longest text one word of tag x can give in a non-final pass, when each tag t that
// it refers to (not fixed) expands to at most size[t]; a fixed reference is deferred.
uint64_t LongestWord(const Model& m, uint32_t x, const std::vector<uint64_t>& size) {
  const TagLine& tag = m.scan.tags[x];
  uint64_t best = 0;
  for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
    uint64_t total = m.scan.words[w].length;
    for (uint32_t r = RefBegin(m.scan, w); r < m.scan.words[w].ref_end; ++r) {
      const Ref& ref = m.scan.refs[r];
      uint32_t t = LiveTarget(m, ref.name);
      if (IsFixedName(m, ref.name)) {
        total = AddSaturating(total, kDeferredGrowth);
      } else if (t != kNone) {
        total = AddSaturating(total, size[t]);
      }
    }
    best = std::max(best, total);
  }
  return best;
}

// The longest text that the words of every tag, not fixed, can expand to in non-final
// passes (kSaturated when unbounded).
std::vector<uint64_t> PreparedSizes(const Model& m, const Paths& p) {
  std::vector<uint64_t> size(m.tag_count, 0);
  for (uint32_t x : p.order) {
    if (!m.live[x] || m.fixed[x]) continue;
    if (p.cyclic[p.comp[x]]) {
      size[x] = kSaturated;
      continue;
    }
    size[x] = LongestWord(m, x, size);
  }
  return size;
}

// The longest text that a preparation starting from a word of tag `from` can make.
uint64_t StartSize(const Checker& c, uint32_t from) { return LongestWord(c.m, from, c.prep.size); }

// Reports a preparation that starts from the words of tag `from` and can fail.
// Returns true when it reported.
bool CheckPreparation(Checker& c, uint32_t fixed_tag, uint32_t from, const std::string& how) {
  const Model& m = c.m;
  int64_t depth = 0;
  uint32_t deepest = kNone;
  ForEachRef(m, from, [&](uint32_t, uint32_t r) {
    uint32_t t = LiveTarget(m, m.scan.refs[r].name);
    if (t == kNone || m.fixed[t]) return;
    if (deepest == kNone || c.prep.paths.value[t] > depth) {
      depth = c.prep.paths.value[t];
      deepest = t;
    }
  });
  uint64_t size = StartSize(c, from);
  std::string name = TagName(m, fixed_tag);
  uint32_t line = m.scan.tags[fixed_tag].line;
  if (deepest != kNone && (depth == kUnbounded || depth > kPassLimit)) {
    bool cycle = false;
    std::string chain = DescribePath(PrepFollower(c), m, {name}, deepest, cycle);
    if (cycle) {
      AddProblem(c.out, line, Severity::kError, ProblemKind::kPreparationPasses,
                 N_("preparing the fixed tag %1$s%2$s can run past the pass limit of 16 passes: its "
                 "references can go round the cycle %3$s; the library would then end the process"),
                 {name, how, chain});
    } else {
      AddProblem(c.out, line, Severity::kError, ProblemKind::kPreparationPasses,
                 N_("preparing the fixed tag %1$s%2$s can run past the pass limit of 16 passes: its "
                 "references can go %4$s tags deep (%3$s); the library would then end the process"),
                 {name, how, chain, std::to_string(depth)});
    }
    c.preparation_fails = true;
    return true;
  }
  if (size > kTextLimit) {
    AddProblem(c.out, line, Severity::kError, ProblemKind::kPreparationSize,
               N_("preparing the fixed tag %1$s%2$s can make a text longer than 256 MiB; the library "
               "would then end the process"),
               {name, how});
    c.preparation_fails = true;
    return true;
  }
  return false;
}

// A fixed tag that a later fixed tag of the same name hides is prepared from the later
// one's prepared text. That text holds only references to fixed tags, which stay, unless
// one of them ran together with the text after it into the name of another tag. Any tag,
// not fixed, whose name begins with the name of such a fixed tag counts as possible.
// The deepest chain and the longest text among the tags, not fixed, whose names begin
// with one of the given names.
Hidden PossibleTags(Checker& c, const std::unordered_set<uint32_t>& names) {
  const Model& m = c.m;
  if (c.candidates.empty()) {
    for (uint32_t t = 0; t < m.tag_count; ++t) {
      if (m.live[t] && !m.fixed[t]) c.candidates.emplace_back(NameOf(m.scan.names, m.scan.tags[t].name), t);
    }
    std::sort(c.candidates.begin(), c.candidates.end());
  }
  Hidden h;
  for (uint32_t d : names) {
    std::string_view prefix = NameOf(m.scan.names, d);
    auto it = std::lower_bound(c.candidates.begin(), c.candidates.end(),
                               std::make_pair(prefix, uint32_t{0}));
    for (; it != c.candidates.end() && it->first.substr(0, prefix.size()) == prefix; ++it) {
      ++c.hidden_work;
      if (h.deepest == kNone || c.prep.paths.value[it->second] > h.depth) {
        h.depth = c.prep.paths.value[it->second];
        h.deepest = it->second;
      }
      h.size = std::max(h.size, c.prep.size[it->second]);
    }
  }
  return h;
}

Hidden PrepareFromPreparedText(Checker& c, uint32_t newest) {
  const Model& m = c.m;
  // The fixed names that the newest tag's preparation can leave in its text. Once these
  // walks have cost more than a few walks over the whole dictionary, every reference to
  // a fixed tag counts, which keeps a file with many such names linear in its size.
  Hidden h;
  if (c.hidden_work > 4 * (static_cast<uint64_t>(m.tag_count) + m.scan.refs.size())) {
    if (!c.hidden_anywhere) {
      std::unordered_set<uint32_t> anywhere;
      for (const Ref& ref : m.scan.refs) {
        if (!IsFixedName(m, ref.name)) continue;
        anywhere.insert(ref.name);
        if (ref.merged != kNone) anywhere.insert(ref.merged);
      }
      c.hidden_anywhere = std::make_unique<Hidden>(PossibleTags(c, anywhere));
    }
    h = *c.hidden_anywhere;
  } else {
    std::unordered_set<uint32_t> deferred;
    std::vector<uint8_t> visited(m.tag_count, 0);
    std::vector<uint32_t> queue{newest};
    visited[newest] = 1;
    for (size_t i = 0; i < queue.size(); ++i) {
      ++c.hidden_work;
      ForEachRef(m, queue[i], [&](uint32_t, uint32_t r) {
        ++c.hidden_work;
        const Ref& ref = m.scan.refs[r];
        if (IsFixedName(m, ref.name)) {
          deferred.insert(ref.name);
          if (ref.merged != kNone) deferred.insert(ref.merged);
          return;
        }
        uint32_t t = LiveTarget(m, ref.name);
        if (t != kNone && !visited[t]) {
          visited[t] = 1;
          queue.push_back(t);
        }
      });
    }
    h = PossibleTags(c, deferred);
  }
  // Every byte of the newest tag's prepared text could begin such a reference.
  if (h.deepest != kNone) h.size = MulSaturating(StartSize(c, newest), AddSaturating(h.size, 1));
  return h;
}

void CheckHiddenFixed(Checker& c, uint32_t hidden, uint32_t newest) {
  const Model& m = c.m;
  auto cached = c.hidden.find(newest);
  if (cached == c.hidden.end()) cached = c.hidden.emplace(newest, PrepareFromPreparedText(c, newest)).first;
  const Hidden& h = cached->second;
  if (h.deepest == kNone) return;
  std::string name = TagName(m, hidden);
  std::string how = Phrase(N_(" (declared again on line %1$s, whose prepared text it is "
                              "prepared from)"),
                           {std::to_string(m.scan.tags[newest].line)});
  if (h.depth == kUnbounded || h.depth > kPassLimit) {
    bool cycle = false;
    std::string chain = DescribePath(PrepFollower(c), m, {}, h.deepest, cycle);
    AddProblem(c.out, m.scan.tags[hidden].line, Severity::kError, ProblemKind::kPreparationPasses,
               N_("preparing the fixed tag %1$s%2$s can run past the pass limit of 16 passes: a "
               "reference in that text can run together into a name that leads on to %3$s; the "
               "library would then end the process"),
               {name, how, chain});
    c.preparation_fails = true;
  } else if (h.size > kTextLimit) {
    AddProblem(c.out, m.scan.tags[hidden].line, Severity::kError, ProblemKind::kPreparationSize,
               N_("preparing the fixed tag %1$s%2$s can make a text longer than 256 MiB; the "
               "library would then end the process"),
               {name, how});
    c.preparation_fails = true;
  }
}

// What the prepared texts of the tags leave for the passes after them.
struct PreparedBounds {
  std::vector<uint64_t> left;      // references to fixed tags a tag's prepared text can hold
  std::vector<uint64_t> prepared;  // length of each fixed tag's prepared text
};

// Raises b.left[x] and b.prepared[x] to the largest of the words of tag x, from the
// values already found for the tags it refers to.
void MeasurePrepared(const Model& m, const Preparations& preparations, uint32_t x,
                     PreparedBounds& b) {
  const TagLine& tag = m.scan.tags[x];
  for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
    uint64_t n = 0, length = m.scan.words[w].length;
    for (uint32_t r = RefBegin(m.scan, w); r < m.scan.words[w].ref_end; ++r) {
      const Ref& ref = m.scan.refs[r];
      uint32_t t = LiveTarget(m, ref.name);
      if (IsFixedName(m, ref.name)) {
        n = AddSaturating(n, 1);
        length = AddSaturating(length, kDeferredGrowth);
      } else if (t != kNone) {
        n = AddSaturating(n, b.left[t]);
        length = AddSaturating(length, preparations.size[t]);
      }
    }
    b.left[x] = std::max(b.left[x], n);
    b.prepared[x] = std::max(b.prepared[x], length);
  }
}

// The tags not fixed in dependency order (a tag on a cycle can hold any number of
// references), then the fixed tags, which no tag's preparation enters.
PreparedBounds BoundPrepared(const Model& m, const Preparations& preparations) {
  const uint32_t T = m.tag_count;
  const Paths& prep = preparations.paths;
  PreparedBounds b{std::vector<uint64_t>(T, 0), std::vector<uint64_t>(T, 0)};
  for (uint32_t x : prep.order) {
    if (!m.live[x] || m.fixed[x]) continue;
    if (prep.cyclic[prep.comp[x]]) {
      b.left[x] = kSaturated;
    } else {
      MeasurePrepared(m, preparations, x, b);
    }
  }
  for (uint32_t x = 0; x < T; ++x) {
    if (m.live[x] && m.fixed[x]) MeasurePrepared(m, preparations, x, b);
  }
  return b;
}

// Node x of the maxim graph is a reference to tag x; node T + y the words of y expanded
// while a fixed tag is prepared, whose value is the largest growth of a reference that
// the preparation leaves. LargestLeft gives the value of node T + y.
uint64_t LargestLeft(const Model& m, uint32_t y, const std::vector<uint64_t>& at,
                     const std::vector<uint64_t>& in_prep) {
  uint64_t best = 0;
  ForEachRef(m, y, [&](uint32_t, uint32_t r) {
    const Ref& ref = m.scan.refs[r];
    if (IsFixedName(m, ref.name)) {
      uint32_t d = LiveTarget(m, DeferredName(ref));
      if (d != kNone) best = std::max(best, at[d]);
      return;
    }
    uint32_t t = LiveTarget(m, ref.name);
    if (t != kNone) best = std::max(best, in_prep[t]);
  });
  return best;
}

// The value of node x: what a reference to tag x can grow to in one more pass.
uint64_t Grown(const Model& m, const PreparedBounds& b, uint32_t x,
               const std::vector<uint64_t>& at, const std::vector<uint64_t>& in_prep) {
  if (m.fixed[x]) {
    return AddSaturating(b.prepared[x], MulSaturating(b.left[x], LargestLeft(m, x, at, in_prep)));
  }
  const TagLine& tag = m.scan.tags[x];
  uint64_t best = 0;
  for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
    uint64_t total = m.scan.words[w].length;
    for (uint32_t r = RefBegin(m.scan, w); r < m.scan.words[w].ref_end; ++r) {
      uint32_t t = LiveTarget(m, m.scan.refs[r].name);
      if (t != kNone) total = AddSaturating(total, at[t]);
    }
    best = std::max(best, total);
  }
  return best;
}

// The bound when Main reaches no cycle: one sweep of the maxim graph in dependency order.
uint64_t SweptMaximSize(const Model& m, const PreparedBounds& b, const Paths& maxim) {
  const uint32_t T = m.tag_count;
  std::vector<uint64_t> at(T, 0), in_prep(T, 0);
  for (uint32_t v : maxim.order) {
    uint32_t x = v % T;
    if (!m.live[x]) continue;
    if (maxim.cyclic[maxim.comp[v]]) {
      (v < T ? at : in_prep)[x] = kSaturated;
    } else if (v < T) {
      at[x] = Grown(m, b, x, at, in_prep);
    } else {
      in_prep[x] = LargestLeft(m, x, at, in_prep);
    }
  }
  return at[m.main];
}

// The bound when Main reaches a cycle: every pass up to the limit, stopping early once
// a pass grows nothing.
uint64_t PassedMaximSize(const Model& m, const PreparedBounds& b, const Paths& prep) {
  const uint32_t T = m.tag_count;
  std::vector<uint64_t> at(T, 0), in_prep(T, 0), next(T, 0);
  for (int64_t level = 0; level <= kPassLimit; ++level) {
    for (uint32_t y : prep.order) {
      if (m.live[y] && !m.fixed[y]) in_prep[y] = LargestLeft(m, y, at, in_prep);
    }
    bool changed = false;
    for (uint32_t x = 0; x < T; ++x) {
      if (!m.live[x]) continue;
      next[x] = Grown(m, b, x, at, in_prep);
      changed |= next[x] != at[x];
    }
    std::swap(at, next);
    if (!changed) break;
  }
  return at[m.main];
}

// The longest text a maxim can reach within the pass limit, over the maxim graph. After
// d passes a reference to a tag that is not fixed has become at most the longest of its
// words with each reference grown for d - 1 passes; a reference to a fixed tag has become
// its prepared text with each reference left in it grown for d - 1 passes. Every pass is
// built in full, the 17th included, before the limit is noticed. When Main reaches no
// cycle, one sweep in dependency order gives the bound without counting passes.
uint64_t MaximSize(const Model& m, const Preparations& preparations, const Paths& maxim) {
  const PreparedBounds b = BoundPrepared(m, preparations);
  if (maxim.value[m.main] != kUnbounded) return SweptMaximSize(m, b, maxim);
  return PassedMaximSize(m, b, preparations.paths);
}

// A warning that maxims need `need` passes, on the line of the reference that needs
// the pass past the limit.
void WarnDeepPasses(const Model& m, PathFollower& follower, int64_t need,
                    std::vector<Problem>& out) {
  const uint32_t start = m.main;
  Walk walk = Follow(follower, start, 64 * (kPassLimit + 1));
  uint32_t line = m.scan.tags[start].line;
  int64_t passes = 0;
  for (const Step& s : walk.steps) {
    if (s.node < m.tag_count && ++passes == kPassLimit + 1) {
      line = s.line;
      break;
    }
  }
  AddProblem(out, line, Severity::kWarning, ProblemKind::kDeepPasses,
             N_("maxims can need %1$s replacing passes, past the pass limit of 16: %2$s; such a "
             "maxim is not made"),
             {std::to_string(need), ChainText(m, {}, walk)});
}

// The way from Main to a cycle and once round it; a way of more than 8 steps shows
// its first 4 and last 3.
std::string CycleText(const Model& m, const std::vector<Step>& way, const Walk& round) {
  std::string text;
  if (way.size() > 8) {
    text = ChainText(m, {}, std::vector<Step>(way.begin(), way.begin() + 4), false) + kArrow +
           "..." + kArrow + ChainText(m, {}, std::vector<Step>(way.end() - 3, way.end()), false);
  } else {
    text = ChainText(m, {}, way, false);
  }
  Walk shown = round;
  shown.steps.erase(shown.steps.begin());
  text += shown.steps.empty() ? "" : kArrow + ChainText(m, {}, shown);
  return text;
}

// One warning for each cycle that Main can reach, with the shortest way there.
void WarnPassCycles(const Model& m, const Graph& g, const Paths& p, PathFollower& follower,
                    std::vector<Problem>& out) {
  const uint32_t start = m.main;
  std::vector<uint32_t> via(g.nodes, kNone), parent(g.nodes, kNone);
  std::vector<uint8_t> seen(g.nodes, 0);
  std::vector<uint8_t> reported(p.cyclic.size(), 0);
  std::vector<uint32_t> queue{start};
  seen[start] = 1;
  for (size_t i = 0; i < queue.size(); ++i) {
    uint32_t v = queue[i];
    uint32_t comp = p.comp[v];
    if (p.cyclic[comp] == 2 && !reported[comp]) {
      reported[comp] = 1;
      std::vector<Step> way;  // from Main to v
      for (uint32_t u = v; u != start; u = parent[u]) way.push_back({u, g.line[via[u]]});
      way.push_back({start, 0});
      std::reverse(way.begin(), way.end());
      Walk round = Follow(follower, v, SIZE_MAX);  // the cycle's length is the component's at most
      AddProblem(out, round.steps.back().line, Severity::kWarning, ProblemKind::kPassCycle,
                 N_("maxims can run past the pass limit of 16 passes: references can go round the "
                 "cycle %1$s; such a maxim is not made"),
                 {CycleText(m, way, round)});
    }
    for (uint32_t e = g.first[v]; e < g.first[v + 1]; ++e) {
      uint32_t t = g.to[e];
      if (seen[t]) continue;
      seen[t] = 1;
      via[t] = e;
      parent[t] = v;
      queue.push_back(t);
    }
  }
}

}  // namespace

Preparations AnalysePreparations(const Model& m) {
  Preparations prep;
  prep.graph = PreparationGraph(m);
  std::vector<uint8_t> weight(m.tag_count, 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) weight[t] = m.live[t] && !m.fixed[t];
  prep.paths = LongestPaths(prep.graph, weight);
  prep.size = PreparedSizes(m, prep.paths);
  return prep;
}

bool CheckFixedTags(const Model& m, const Preparations& prep, std::vector<Problem>& out) {
  Checker c{m, prep, out};
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    const TagLine& tag = m.scan.tags[t];
    if (!tag.valid || tag.kind != '+') continue;
    uint32_t newest = m.resolved[tag.name];
    if (newest == t) {
      CheckPreparation(c, t, t, "");
    } else if (!m.fixed[newest]) {
      CheckPreparation(c, t, newest,
                       Phrase(N_(" (from the words of the tag declared again on line %1$s)"),
                              {std::to_string(m.scan.tags[newest].line)}));
    } else if (m.live[newest]) {
      CheckHiddenFixed(c, t, newest);
    }
  }
  return c.preparation_fails;
}

void CheckPasses(const Model& m, const Graph& g, const Paths& p, std::vector<Problem>& out) {
  if (m.main == kNone || !m.live[m.main]) return;
  PathFollower follower(g, p);
  int64_t need = p.value[m.main];
  if (need == kUnbounded) {
    WarnPassCycles(m, g, p, follower, out);
  } else if (need > kPassLimit) {
    WarnDeepPasses(m, follower, need, out);
  }
}

void CheckMaximSize(const Model& m, const Preparations& prep, const Paths& passes,
                    std::vector<Problem>& out) {
  if (m.main == kNone || !m.live[m.main]) return;
  if (MaximSize(m, prep, passes) <= kTextLimit) return;
  AddProblem(out, m.scan.tags[m.main].line, Severity::kWarning, ProblemKind::kMaximSize,
             N_("maxims can grow longer than 256 MiB within the pass limit; the library would "
             "then end the process"));
}

}  // namespace zopdic

// fewest.cpp -- the fewest passes and the shortest text over every choice of words.
// A maxim is a tree of choices: each reference takes one word of its tag, and each word
// needs every reference in it. The least cost of such a tree is found as shortest paths
// are, settling nodes cheapest first (a word's cost is settled once all it needs are), so
// that cycles need no search and every reference is looked at a fixed number of times.
// Repeat avoidance only removes choices, and a fixed tag's one text per maxim is one of
// the choices counted here, so the least cost found is never above what the engine makes.
#include "checks/fewest.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <queue>
#include <string>
#include <utility>

#include "checks/chain.h"
#include "dictionary/graph.h"
#include "dictionary/saturate.h"

namespace zopdic {
namespace {

// The choices, over the nodes of MaximGraph: node x is a reference to tag x replaced in a
// final pass, node T + y the words of y (not fixed) expanded while a fixed tag is
// prepared, and node v + 2T the same as v in an open place (see NeedOf). Each node takes
// one of its choices (a word); a choice needs every node that its references lead to.
struct Choices {
  uint32_t nodes = 0;
  std::vector<uint32_t> first;   // per node: its choices are [first[v], first[v + 1])
  std::vector<uint32_t> needs;   // per choice: its needs are [needs[c], needs[c + 1])
  std::vector<uint32_t> node;    // per choice: the node it belongs to
  std::vector<uint32_t> word;    // per choice: the word it takes
  std::vector<uint64_t> base;    // per choice: the bytes the word itself leaves in the text
  std::vector<uint32_t> need;    // per need: the node needed
  std::vector<uint32_t> line;    // per need: the line of its reference
  std::vector<uint32_t> of;      // per need: the choice it belongs to
  bool uncertain = false;        // a name can run together with what a maxim puts after it
};

// What comes after a reference in a word, once the references after it that give nothing
// are gone: a byte that ends a name, the end of the word, a reference to a fixed tag, or
// a text that can begin with a name character. A final pass reads the stored word, where
// a backslash ends a name; a preparation reads it as finishing will leave it.
enum class After : uint8_t { kClosed, kEnd, kFixed, kAnything };

After WhatFollows(const Model& m, uint32_t r, uint32_t end, bool final_pass) {
  for (bool first = true;; first = false, ++r) {
    const Ref& ref = m.scan.refs[r];
    if (final_pass && (ref.merged != kNone || ref.tail != Tail::kRef)) return After::kClosed;
    if (!final_pass && !first && ref.merged != kNone) return After::kAnything;
    if (ref.tail == Tail::kClosed) return After::kClosed;
    if (ref.tail == Tail::kOpen) return After::kEnd;
    if (r + 1 >= end) return After::kAnything;
    const Ref& next = m.scan.refs[r + 1];
    if (!final_pass && IsFixedName(m, next.name)) return After::kFixed;
    if (LiveTarget(m, next.name) != kNone) return After::kAnything;
  }
}

// The nodes are those of MaximGraph twice over: node v + 2T is v where the text put in
// for its reference is followed by a name character or by another text (an open place),
// so that a reference left at the very end of that text can take on a longer name. Only a
// fixed tag's prepared text, and a word expanded while one is prepared, lose the end
// marker that keeps such a reference closed.
struct Need {
  uint32_t to = kNone;     // the node it leads to, kNone when it gives nothing
  bool uncertain = false;  // the name can run together with what follows it
};

// Where reference r of a word of node v leads; the word's references end at `end`.
Need NeedOf(const Model& m, uint32_t v, uint32_t r, uint32_t end) {
  const uint32_t T = m.tag_count;
  const uint32_t x = v % T;
  const bool open_place = v >= 2 * T;
  const bool final_pass = v % (2 * T) < T && !m.fixed[x];
  const Ref& ref = m.scan.refs[r];
  const After after = WhatFollows(m, r, end, final_pass);
  Need n;
  if (final_pass) {
    n.to = LiveTarget(m, ref.name);
    if (n.to != kNone && m.fixed[n.to] && after != After::kClosed) n.to += 2 * T;
    return n;
  }
  if (IsFixedName(m, ref.name)) {  // left in the prepared text
    if (after == After::kAnything || (after == After::kEnd && open_place)) {
      n.uncertain = true;
      return n;
    }
    n.to = LiveTarget(m, DeferredName(ref));
    if (n.to != kNone && m.fixed[n.to] && after == After::kFixed) n.to += 2 * T;
    return n;
  }
  n.to = LiveTarget(m, ref.name);
  if (n.to == kNone) return n;
  n.to += T;
  bool open_after = ref.merged != kNone || after == After::kFixed || after == After::kAnything ||
                    (after == After::kEnd && open_place);
  if (open_after) n.to += 2 * T;
  return n;
}

Choices BuildChoices(const Model& m) {
  const uint32_t T = m.tag_count;
  Choices c;
  c.nodes = 4 * T;
  // The nodes that a maxim can reach, as long as no name runs together. The text $Main
  // that a maxim begins with is closed.
  std::vector<uint8_t> reached(c.nodes, 0);
  std::vector<uint32_t> queue{m.main};
  reached[m.main] = 1;
  for (size_t i = 0; i < queue.size(); ++i) {
    const TagLine& tag = m.scan.tags[queue[i] % T];
    for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
      uint32_t end = m.scan.words[w].ref_end;
      for (uint32_t r = RefBegin(m.scan, w); r < end; ++r) {
        Need n = NeedOf(m, queue[i], r, end);
        if (n.to != kNone && !reached[n.to]) {
          reached[n.to] = 1;
          queue.push_back(n.to);
        }
      }
    }
  }
  c.first.assign(static_cast<size_t>(c.nodes) + 1, 0);
  for (uint32_t v = 0; v < c.nodes; ++v) {
    c.first[v] = static_cast<uint32_t>(c.node.size());
    if (!reached[v]) continue;
    const uint32_t x = v % T;
    const bool final_pass = v % (2 * T) < T && !m.fixed[x];
    const TagLine& tag = m.scan.tags[x];
    for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
      const uint32_t choice = static_cast<uint32_t>(c.node.size());
      c.needs.push_back(static_cast<uint32_t>(c.need.size()));
      c.node.push_back(v);
      c.word.push_back(w);
      uint64_t base = m.scan.words[w].length;
      uint32_t end = m.scan.words[w].ref_end;
      for (uint32_t r = RefBegin(m.scan, w); r < end; ++r) {
        base -= std::min<uint64_t>(base, 1 + NameOf(m.scan.names, m.scan.refs[r].name).size());
        Need n = NeedOf(m, v, r, end);
        c.uncertain = c.uncertain || n.uncertain;
        if (n.to == kNone) continue;
        c.need.push_back(n.to);
        c.line.push_back(m.scan.refs[r].line);
        c.of.push_back(choice);
      }
      // A prepared text is finished, which keeps only some of its bytes for certain.
      c.base.push_back(final_pass ? base : m.scan.words[w].kept);
    }
  }
  c.first[c.nodes] = static_cast<uint32_t>(c.node.size());
  c.needs.push_back(static_cast<uint32_t>(c.need.size()));
  return c;
}

// The least cost of every node, with the choice and the need that decide it.
struct Least {
  std::vector<uint64_t> value;     // kSaturated for a node that no finite tree settles
  std::vector<uint32_t> decisive;  // per node: the need its cost comes through, or kNone
  std::vector<uint32_t> choice;    // per node: the choice that gives its cost, or kNone
};

// The needs on each node, as compressed rows: the needs on node v are need[first[v]]
// up to need[first[v + 1]], in the order of c.need.
struct Uses {
  std::vector<uint32_t> first;
  std::vector<uint32_t> need;
};

Uses UsesOf(const Choices& c) {
  const uint32_t n = c.nodes;
  Uses u{std::vector<uint32_t>(static_cast<size_t>(n) + 1, 0),
         std::vector<uint32_t>(c.need.size())};
  for (uint32_t to : c.need) ++u.first[to + 1];
  for (uint32_t v = 0; v < n; ++v) u.first[v + 1] += u.first[v];
  std::vector<uint32_t> fill(u.first.begin(), u.first.end() - 1);
  for (uint32_t k = 0; k < c.need.size(); ++k) u.need[fill[c.need[k]]++] = k;
  return u;
}

// Settles the nodes cheapest first. With passes, a node of a final pass costs one more than
// the costliest of its choice's needs; otherwise a choice costs its bytes and the sum of
// its needs. Either way no node costs less than what it needs, which makes settling in
// order of cost exact.
Least Settle(const Choices& c, uint32_t T, bool passes) {
  const uint32_t n = c.nodes;
  const Uses uses = UsesOf(c);
  Least l;
  l.value.assign(n, kSaturated);
  l.decisive.assign(n, kNone);
  l.choice.assign(n, kNone);
  std::vector<uint64_t> best(n, kSaturated), sum(c.node.size());
  std::vector<uint32_t> pending(c.node.size()), largest(c.node.size(), kNone);
  std::vector<uint8_t> settled(n, 0);
  using Entry = std::pair<uint64_t, uint32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;  // by bytes
  std::deque<uint32_t> queue;  // by passes: every cost put in is the current one or one more
  auto offer = [&](uint32_t v, uint32_t choice, uint64_t cost, uint32_t through, uint64_t now) {
    if (cost >= best[v]) return;
    best[v] = cost;
    l.choice[v] = choice;
    l.decisive[v] = through;
    if (!passes) {
      heap.emplace(cost, v);
    } else if (cost == now) {
      queue.push_front(v);
    } else {
      queue.push_back(v);
    }
  };
  auto step = [&](uint32_t v) { return passes && v % (2 * T) < T ? uint64_t{1} : uint64_t{0}; };
  for (uint32_t k = 0; k < c.node.size(); ++k) {
    pending[k] = c.needs[k + 1] - c.needs[k];
    sum[k] = passes ? 0 : c.base[k];
    uint32_t v = c.node[k];
    if (pending[k] == 0) offer(v, k, passes ? step(v) : sum[k], kNone, 0);
  }
  for (;;) {
    uint32_t v = 0;
    if (passes) {
      if (queue.empty()) break;
      v = queue.front();
      queue.pop_front();
    } else {
      if (heap.empty()) break;
      v = heap.top().second;
      heap.pop();
    }
    if (settled[v]) continue;
    settled[v] = 1;
    const uint64_t cost = best[v];
    l.value[v] = cost;
    for (uint32_t i = uses.first[v]; i < uses.first[v + 1]; ++i) {
      uint32_t k = uses.need[i];
      uint32_t choice = c.of[k];
      if (passes) {
        largest[choice] = k;  // settled last, so the costliest
      } else {
        sum[choice] = AddSaturating(sum[choice], cost);
        if (largest[choice] == kNone || l.value[c.need[largest[choice]]] < cost) largest[choice] = k;
      }
      if (--pending[choice] > 0) continue;
      uint32_t u = c.node[choice];
      offer(u, choice, passes ? AddSaturating(cost, step(u)) : sum[choice], largest[choice], cost);
    }
  }
  return l;
}

// The way from Main that the decisive needs take.
std::vector<Step> DecisiveWay(const Choices& c, const Least& l, uint32_t start) {
  std::vector<Step> way{{start, 0}};
  for (uint32_t v = start; l.decisive[v] != kNone && way.size() < 64;) {
    uint32_t k = l.decisive[v];
    v = c.need[k];
    way.push_back({v, c.line[k]});
  }
  return way;
}

// The error that every maxim runs past the pass limit, on the line of the reference that
// needs the pass past it (or that closes the cycle that no choice leaves).
void AddPassProblem(const Model& m, const Choices& c, const Least& l, std::vector<Problem>& out) {
  const uint32_t T = m.tag_count;
  const uint32_t start = m.main;
  uint32_t line = m.scan.tags[start].line;
  if (l.value[start] != kSaturated) {
    std::vector<Step> way = DecisiveWay(c, l, start);
    int64_t passes = 0;
    for (const Step& s : way) {
      if (s.node % (2 * T) < T && ++passes == kPassLimit + 1) line = s.line;
    }
    AddProblem(out, line, Severity::kError, ProblemKind::kEveryMaximPasses,
               N_("every maxim runs past the pass limit of 16 passes: even the fewest passes that "
               "any choice of words takes are %1$s (%2$s); no maxim is made"),
               {std::to_string(l.value[start]), ChainText(m, {}, way, false)});
    return;
  }
  // No choice settles Main: each choice needs a node that none settles, and following
  // such needs comes back to a node already met.
  std::vector<uint32_t> at(c.nodes, kNone);
  std::vector<Step> way{{start, 0}};
  at[start] = 0;
  for (uint32_t v = start;;) {
    uint32_t k = c.needs[c.first[v]];
    while (l.value[c.need[k]] != kSaturated) ++k;
    v = c.need[k];
    way.push_back({v, c.line[k]});
    if (at[v] != kNone) break;
    at[v] = static_cast<uint32_t>(way.size() - 1);
  }
  line = way.back().line;
  size_t entry = at[way.back().node];
  std::string text;
  if (entry + 1 > 8) {
    text = ChainText(m, {}, std::vector<Step>(way.begin(), way.begin() + 4), false) + kArrow +
           "..." + kArrow +
           ChainText(m, {}, std::vector<Step>(way.begin() + static_cast<long>(entry) - 2, way.end()),
                     false);
  } else {
    text = ChainText(m, {}, way, false);
  }
  AddProblem(out, line, Severity::kError, ProblemKind::kEveryMaximPasses,
             N_("every maxim runs past the pass limit of 16 passes: whatever words are chosen, "
             "references go round a cycle, such as %1$s; no maxim is made"),
             {text});
}

// The error that every maxim outgrows 256 MiB, on Main's line.
void AddSizeProblem(const Model& m, const Choices& c, const Least& l, std::vector<Problem>& out) {
  uint64_t size = l.value[m.main];
  uint32_t line = m.scan.tags[m.main].line;
  std::string chain = ChainText(m, {}, DecisiveWay(c, l, m.main), false);
  if (size == kSaturated) {
    AddProblem(out, line, Severity::kError, ProblemKind::kEveryMaximSize,
               N_("every maxim grows longer than 256 MiB (unless it runs past the pass limit "
               "first): the shortest text that any choice of words makes is at least more than "
               "can be counted (%1$s); the library would end the process"),
               {chain});
    return;
  }
  AddProblem(out, line, Severity::kError, ProblemKind::kEveryMaximSize,
             N_("every maxim grows longer than 256 MiB (unless it runs past the pass limit first): "
             "the shortest text that any choice of words makes is at least %2$s MiB (%1$s); the "
             "library would end the process"),
             {chain, std::to_string(size / (1024 * 1024))});
}

struct Verdict {
  EveryMaxim every = EveryMaxim::kMayWork;
  int64_t passes = 0;  // the fewest, or kUnbounded
  Choices choices;
  Least least;
};

Verdict Judge(const Model& m, uint64_t ceiling) {
  Verdict v;
  if (m.main == kNone || !m.live[m.main]) return v;
  v.choices = BuildChoices(m);
  v.least = Settle(v.choices, m.tag_count, true);
  uint64_t passes = v.least.value[m.main];
  v.passes = passes == kSaturated ? kUnbounded : static_cast<int64_t>(passes);
  if (v.passes > kPassLimit) {
    v.every = EveryMaxim::kPassesFail;
    return v;
  }
  // A name that runs together swallows the name characters after it, which the sums of
  // bytes would count.
  if (v.choices.uncertain) return v;
  Least bytes = Settle(v.choices, m.tag_count, false);
  if (bytes.value[m.main] >= ceiling) {
    v.every = EveryMaxim::kTooLong;
    v.least = std::move(bytes);
  }
  return v;
}

}  // namespace

EveryMaxim EveryMaximFails(const Model& m, int64_t& fewest_passes, uint64_t ceiling) {
  Verdict v = Judge(m, ceiling);
  fewest_passes = v.passes;
  return v.every;
}

std::vector<uint32_t> FewestWords(const Model& m, bool shortest_text) {
  std::vector<uint32_t> words;
  if (m.main == kNone || !m.live[m.main]) return words;
  Choices c = BuildChoices(m);
  Least l = Settle(c, m.tag_count, !shortest_text);
  if (l.choice[m.main] == kNone) return words;
  std::vector<uint8_t> seen(c.nodes, 0);
  std::vector<uint32_t> queue{m.main};
  seen[m.main] = 1;
  for (size_t i = 0; i < queue.size(); ++i) {
    uint32_t k = l.choice[queue[i]];
    words.push_back(c.word[k]);
    for (uint32_t n = c.needs[k]; n < c.needs[k + 1]; ++n) {
      if (!seen[c.need[n]]) {
        seen[c.need[n]] = 1;
        queue.push_back(c.need[n]);
      }
    }
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

EveryMaxim CheckEveryMaxim(const Model& m, bool preparation_fails, std::vector<Problem>& out) {
  // A preparation that can fail is reported already, and a maxim that it blocks says
  // nothing about the maxims of the dictionary once it is mended.
  if (preparation_fails) return EveryMaxim::kMayWork;
  Verdict v = Judge(m, kCeiling);
  if (v.every == EveryMaxim::kPassesFail) {
    AddPassProblem(m, v.choices, v.least, out);
  } else if (v.every == EveryMaxim::kTooLong) {
    AddSizeProblem(m, v.choices, v.least, out);
  }
  return v.every;
}

}  // namespace zopdic

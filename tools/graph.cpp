// graph.cpp -- reference graphs over the tags, their heaviest paths and cycles.
// Every check walks the tags and references a fixed number of times, with no recursion
// and no search over choices: a path through a cycle is simply unbounded.
#include "graph.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "display.h"
#include "text.h"

namespace zopdic {
namespace {

constexpr int64_t kUnbounded = INT64_MAX;
constexpr uint64_t kSaturated = UINT64_MAX;
// The largest text a TextBuffer may hold stays below 256 MiB; the margin covers the
// capacity steps of 30 bytes and the terminating NUL.
constexpr uint64_t kTextLimit = 256ull * 1024 * 1024 - 64;
// A reference to a fixed tag left in a text grows by its closing \@ at every pass.
constexpr uint64_t kDeferredGrowth = 2 * (kPassLimit + 1);
constexpr char kArrow[] = " \xE2\x86\x92 ";  // a right arrow in UTF-8

uint64_t AddSaturating(uint64_t a, uint64_t b) { return a > kSaturated - b ? kSaturated : a + b; }

uint64_t MulSaturating(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kSaturated / b ? kSaturated : a * b;
}

// ---------------------------------------------------------------------------------------
// Graphs in compressed rows, and their heaviest paths.

struct Graph {
  uint32_t nodes = 0;
  std::vector<uint32_t> first;  // the edges of node v are [first[v], first[v + 1])
  std::vector<uint32_t> to;
  std::vector<uint32_t> line;   // line of the first reference that makes the edge
};

// Builds a graph node by node in increasing order; repeated edges of a node are dropped.
struct GraphBuilder {
  Graph graph;
  std::vector<uint32_t> seen;  // per target: 1 + the node whose edges last included it
  uint32_t filled = 0;         // nodes whose first edge index is set
  uint32_t node = 0;
};

void BeginGraph(GraphBuilder& b, uint32_t nodes) {
  b.graph.nodes = nodes;
  b.graph.first.assign(static_cast<size_t>(nodes) + 1, 0);
  b.seen.assign(nodes, 0);
}

void StartNode(GraphBuilder& b, uint32_t v) {
  for (; b.filled <= v; ++b.filled) b.graph.first[b.filled] = static_cast<uint32_t>(b.graph.to.size());
  b.node = v;
}

void AddEdge(GraphBuilder& b, uint32_t target, uint32_t line) {
  if (b.seen[target] == b.node + 1) return;
  b.seen[target] = b.node + 1;
  b.graph.to.push_back(target);
  b.graph.line.push_back(line);
}

Graph FinishGraph(GraphBuilder& b) {
  for (; b.filled <= b.graph.nodes; ++b.filled) {
    b.graph.first[b.filled] = static_cast<uint32_t>(b.graph.to.size());
  }
  return std::move(b.graph);
}

// The heaviest path from every node, where a node weighs 0 or 1. A path that can go
// round a cycle holding a node of weight 1 is unbounded; a cycle of weight 0 adds nothing.
struct Paths {
  std::vector<int64_t> value;     // weight of the heaviest path from the node, or kUnbounded
  std::vector<uint32_t> next;     // edge that the heaviest path takes from a node outside
                                  // cycles, or kNone
  std::vector<uint32_t> comp;     // strongly connected component of each node
  std::vector<uint32_t> order;    // nodes in the order their components were completed,
                                  // so that every edge leads to the same or an earlier one
  std::vector<uint8_t> cyclic;    // per component: 1 weight 0 cycle, 2 weighted cycle
  std::vector<uint32_t> rep;      // per weighted cyclic component: a member of weight 1
  std::vector<uint32_t> exit_node;  // per weight 0 cyclic component: where its best path
  std::vector<uint32_t> exit_edge;  // leaves it, or kNone
};

Paths LongestPaths(const Graph& g, const std::vector<uint8_t>& weight) {
  const uint32_t n = g.nodes;
  Paths p;
  p.value.assign(n, 0);
  p.next.assign(n, kNone);
  p.comp.assign(n, kNone);
  p.order.reserve(n);
  std::vector<uint32_t> index(n, kNone), low(n, 0);
  std::vector<uint8_t> on_stack(n, 0);
  std::vector<uint32_t> stack;
  std::vector<std::pair<uint32_t, uint32_t>> calls;  // (node, next edge to look at)
  uint32_t counter = 0;

  auto finish_component = [&](uint32_t root) {
    uint32_t c = static_cast<uint32_t>(p.cyclic.size());
    size_t begin = p.order.size();
    uint32_t v;
    do {
      v = stack.back();
      stack.pop_back();
      on_stack[v] = 0;
      p.comp[v] = c;
      p.order.push_back(v);
    } while (v != root);
    bool cycle = p.order.size() - begin > 1;
    uint32_t weighted = kNone;
    for (size_t i = begin; i < p.order.size(); ++i) {
      uint32_t m = p.order[i];
      if (weight[m] && weighted == kNone) weighted = m;
      for (uint32_t e = g.first[m]; e < g.first[m + 1] && !cycle; ++e) cycle = g.to[e] == m;
    }
    p.cyclic.push_back(!cycle ? 0 : weighted != kNone ? 2 : 1);
    p.rep.push_back(cycle ? weighted : kNone);
    p.exit_node.push_back(kNone);
    p.exit_edge.push_back(kNone);
    if (cycle && weighted != kNone) {
      for (size_t i = begin; i < p.order.size(); ++i) p.value[p.order[i]] = kUnbounded;
      return;
    }
    // Every edge out of the component leads to one that is complete.
    int64_t best = 0;
    uint32_t best_node = kNone, best_edge = kNone;
    for (size_t i = begin; i < p.order.size(); ++i) {
      uint32_t m = p.order[i];
      for (uint32_t e = g.first[m]; e < g.first[m + 1]; ++e) {
        uint32_t t = g.to[e];
        if (p.comp[t] == c) continue;
        if (best_edge == kNone || p.value[t] > best) {
          best = p.value[t];
          best_node = m;
          best_edge = e;
        }
      }
    }
    if (!cycle) {
      p.value[root] = best == kUnbounded ? kUnbounded : best + weight[root];
      p.next[root] = best_edge;
      return;
    }
    p.exit_node[c] = best_node;
    p.exit_edge[c] = best_edge;
    for (size_t i = begin; i < p.order.size(); ++i) p.value[p.order[i]] = best;
  };

  for (uint32_t s = 0; s < n; ++s) {
    if (index[s] != kNone) continue;
    index[s] = low[s] = counter++;
    stack.push_back(s);
    on_stack[s] = 1;
    calls.emplace_back(s, g.first[s]);
    while (!calls.empty()) {
      auto& [v, e] = calls.back();
      if (e < g.first[v + 1]) {
        uint32_t w = g.to[e++];
        if (index[w] == kNone) {
          index[w] = low[w] = counter++;
          stack.push_back(w);
          on_stack[w] = 1;
          calls.emplace_back(w, g.first[w]);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      uint32_t done = v;
      calls.pop_back();
      if (low[done] == index[done]) finish_component(done);
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
    }
  }
  return p;
}

struct Step {
  uint32_t node = 0;
  uint32_t line = 0;  // line of the reference that leads to the node; 0 for the start
};

// A heaviest path from a node as far as a message shows it: it ends at a node without
// edges, goes once round a cycle of weight (then `cycle` is set and the last step repeats
// an earlier node), or stops at the step limit (then `truncated` is set).
struct Walk {
  std::vector<Step> steps;
  bool cycle = false;
  bool truncated = false;
};

// Follows heaviest paths for messages. Inside a cyclic component the way to its goal (the
// member of weight for a cycle of weight, the exit node for a cycle of weight 0) comes
// from a tree built once per component, so that any number of messages together cost no
// more than a few passes over the graph.
struct Tracer {
  const Graph& g;
  const Paths& p;
  std::vector<uint32_t> in_first, in_edge;  // the edges into each node, built on first use
  std::vector<uint32_t> from;               // the node each edge leaves
  std::vector<uint32_t> toward;             // per node: the edge one step nearer its goal
  std::vector<uint32_t> cycle_edge;         // per component: an edge from the goal that
                                            // leads back to it inside the component
  std::vector<uint8_t> ready;               // per component: toward is built
  std::vector<uint32_t> cycle_of;           // per node: the cycle of weight that its
                                            // heaviest path runs into, or kNone

  Tracer(const Graph& graph, const Paths& paths) : g(graph), p(paths) {}
};

// The cycle of weight (a component) that the heaviest path from v runs into, or kNone.
uint32_t CycleOf(Tracer& t, uint32_t v) {
  if (t.cycle_of.empty()) {
    const Paths& p = t.p;
    t.cycle_of.assign(t.g.nodes, kNone);
    for (uint32_t u : p.order) {  // every edge leads to a node seen before
      uint32_t c = p.comp[u];
      uint32_t e = p.cyclic[c] == 1 ? p.exit_edge[c] : p.next[u];
      if (p.cyclic[c] == 2) {
        t.cycle_of[u] = c;
      } else if (e != kNone) {
        t.cycle_of[u] = t.cycle_of[t.g.to[e]];
      }
    }
  }
  return t.cycle_of[v];
}

uint32_t Goal(const Paths& p, uint32_t c) {
  return p.cyclic[c] == 2 ? p.rep[c] : p.cyclic[c] == 1 ? p.exit_node[c] : kNone;
}

void Prepare(Tracer& t, uint32_t c) {
  if (t.ready.empty()) {
    const uint32_t n = t.g.nodes;
    t.ready.assign(t.p.cyclic.size(), 0);
    t.toward.assign(n, kNone);
    t.cycle_edge.assign(t.p.cyclic.size(), kNone);
    t.from.assign(t.g.to.size(), 0);
    t.in_first.assign(static_cast<size_t>(n) + 1, 0);
    for (uint32_t v = 0; v < n; ++v) {
      for (uint32_t e = t.g.first[v]; e < t.g.first[v + 1]; ++e) {
        t.from[e] = v;
        ++t.in_first[t.g.to[e] + 1];
      }
    }
    for (uint32_t v = 0; v < n; ++v) t.in_first[v + 1] += t.in_first[v];
    t.in_edge.assign(t.g.to.size(), 0);
    std::vector<uint32_t> fill(t.in_first.begin(), t.in_first.end() - 1);
    for (uint32_t e = 0; e < t.g.to.size(); ++e) t.in_edge[fill[t.g.to[e]]++] = e;
  }
  if (t.ready[c]) return;
  t.ready[c] = 1;
  uint32_t goal = Goal(t.p, c);
  if (goal == kNone) return;
  std::vector<uint32_t> queue{goal};
  for (size_t i = 0; i < queue.size(); ++i) {
    uint32_t v = queue[i];
    for (uint32_t k = t.in_first[v]; k < t.in_first[v + 1]; ++k) {
      uint32_t e = t.in_edge[k];
      uint32_t u = t.from[e];
      if (t.p.comp[u] != c) continue;
      if (u == goal) {
        if (t.cycle_edge[c] == kNone) t.cycle_edge[c] = e;
        continue;
      }
      if (t.toward[u] != kNone) continue;
      t.toward[u] = e;
      queue.push_back(u);
    }
  }
}

Walk Follow(Tracer& t, uint32_t start, size_t limit) {
  const Graph& g = t.g;
  const Paths& p = t.p;
  Walk w;
  w.steps.push_back({start, 0});
  uint32_t v = start;
  auto take = [&](uint32_t e) {
    if (w.steps.size() >= limit) {
      w.truncated = true;
      return false;
    }
    v = g.to[e];
    w.steps.push_back({v, g.line[e]});
    return true;
  };
  auto walk_to_goal = [&](uint32_t goal) {
    while (v != goal) {
      if (!take(t.toward[v])) return false;
    }
    return true;
  };
  for (;;) {
    uint32_t c = p.comp[v];
    uint32_t e = kNone;
    if (p.cyclic[c] == 2) {
      Prepare(t, c);
      uint32_t goal = p.rep[c];
      if (!walk_to_goal(goal) || !take(t.cycle_edge[c]) || !walk_to_goal(goal)) return w;
      w.cycle = true;
      return w;
    }
    if (p.cyclic[c] == 1) {
      if (p.exit_node[c] == kNone) return w;
      Prepare(t, c);
      if (!walk_to_goal(p.exit_node[c])) return w;
      e = p.exit_edge[c];
    } else {
      e = p.next[v];
    }
    if (e == kNone || !take(e)) return w;
  }
}

// ---------------------------------------------------------------------------------------
// The dictionary as lookups see it.

struct Model {
  const DicScan& scan;
  uint32_t tag_count = 0;
  std::vector<uint32_t> resolved;  // per name: the newest valid tag of that name, or kNone
  std::vector<uint8_t> effective;  // per tag: lookups find it
  std::vector<uint8_t> live;       // per tag: effective and with words
  std::vector<uint8_t> fixed;      // per tag: kind '+'
  uint32_t main = kNone;           // the tag Main, or kNone

  explicit Model(const DicScan& s) : scan(s) {}
};

Model BuildModel(const DicScan& scan) {
  Model m(scan);
  m.tag_count = static_cast<uint32_t>(scan.tags.size());
  m.resolved.assign(NameCount(scan.names), kNone);
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    if (scan.tags[t].valid) m.resolved[scan.tags[t].name] = t;
  }
  m.effective.assign(m.tag_count, 0);
  m.live.assign(m.tag_count, 0);
  m.fixed.assign(m.tag_count, 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    const Tag& tag = scan.tags[t];
    m.fixed[t] = tag.kind == '+';
    m.effective[t] = tag.valid && m.resolved[tag.name] == t;
    m.live[t] = m.effective[t] && tag.word_end > tag.word_begin;
  }
  uint32_t main_name = FindName(scan.names, "Main");
  if (main_name != kNone) m.main = m.resolved[main_name];
  return m;
}

uint32_t Target(const Model& m, uint32_t name) { return m.resolved[name]; }

// The tag a reference gets words from, or kNone when it gives nothing.
uint32_t LiveTarget(const Model& m, uint32_t name) {
  uint32_t t = m.resolved[name];
  return t != kNone && m.live[t] ? t : kNone;
}

bool IsFixedName(const Model& m, uint32_t name) {
  uint32_t t = m.resolved[name];
  return t != kNone && m.fixed[t];
}

uint32_t RefBegin(const DicScan& scan, uint32_t word) {
  return word == 0 ? 0 : scan.words[word - 1].ref_end;
}

// The name a reference to a fixed tag carries in a prepared text.
uint32_t DeferredName(const Ref& r) { return r.merged != kNone ? r.merged : r.name; }

std::string TagName(const Model& m, uint32_t tag) {
  return std::string(NameOf(m.scan.names, m.scan.tags[tag].name));
}

std::string RefText(const Model& m, uint32_t name) {
  return "$" + std::string(NameOf(m.scan.names, name));
}

// Calls f(word, ref) with the indexes of every reference in the words of tag t.
template <typename F>
void ForEachRef(const Model& m, uint32_t t, F f) {
  const Tag& tag = m.scan.tags[t];
  for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
    for (uint32_t r = RefBegin(m.scan, w); r < m.scan.words[w].ref_end; ++r) f(w, r);
  }
}

// Non-final passes: a reference to a tag that is not fixed and has words is replaced;
// every node weighs one pass.
Graph PreparationGraph(const Model& m) {
  GraphBuilder b;
  BeginGraph(b, m.tag_count);
  for (uint32_t x = 0; x < m.tag_count; ++x) {
    if (!m.live[x] || m.fixed[x]) continue;
    StartNode(b, x);
    ForEachRef(m, x, [&](uint32_t, uint32_t r) {
      const Ref& ref = m.scan.refs[r];
      uint32_t t = LiveTarget(m, ref.name);
      if (t != kNone && !m.fixed[t]) AddEdge(b, t, ref.line);
    });
  }
  return FinishGraph(b);
}

// The passes of a maxim. Node x (weight 1) stands for a reference to tag x replaced in a
// final pass; node tag_count + y (weight 0) for the words of y, not fixed, replaced while
// a fixed tag is prepared, which costs the maxim no pass. A fixed tag's prepared text holds
// the references to fixed tags that its preparation left, under the names they then have.
Graph MaximGraph(const Model& m) {
  GraphBuilder b;
  const uint32_t T = m.tag_count;
  BeginGraph(b, 2 * T);
  auto prepared_ref = [&](const Ref& ref) {
    if (IsFixedName(m, ref.name)) {
      uint32_t d = LiveTarget(m, DeferredName(ref));
      if (d != kNone) AddEdge(b, d, ref.line);
      return;
    }
    uint32_t t = LiveTarget(m, ref.name);
    if (t != kNone) AddEdge(b, T + t, ref.line);
  };
  for (uint32_t x = 0; x < T; ++x) {
    if (!m.live[x]) continue;
    StartNode(b, x);
    ForEachRef(m, x, [&](uint32_t, uint32_t r) {
      const Ref& ref = m.scan.refs[r];
      if (m.fixed[x]) {
        prepared_ref(ref);
        return;
      }
      uint32_t t = LiveTarget(m, ref.name);
      if (t != kNone) AddEdge(b, t, ref.line);
    });
  }
  for (uint32_t y = 0; y < T; ++y) {
    if (!m.live[y] || m.fixed[y]) continue;
    StartNode(b, T + y);
    ForEachRef(m, y, [&](uint32_t, uint32_t r) { prepared_ref(m.scan.refs[r]); });
  }
  return FinishGraph(b);
}

// Which tags refer to which, as written (and as they run together in prepared texts).
Graph ReferenceGraph(const Model& m) {
  GraphBuilder b;
  BeginGraph(b, m.tag_count);
  for (uint32_t x = 0; x < m.tag_count; ++x) {
    if (!m.effective[x]) continue;
    StartNode(b, x);
    ForEachRef(m, x, [&](uint32_t, uint32_t r) {
      const Ref& ref = m.scan.refs[r];
      uint32_t t = Target(m, ref.name);
      if (t == kNone) return;
      AddEdge(b, t, ref.line);
      if (m.fixed[t] && ref.merged != kNone && Target(m, ref.merged) != kNone) {
        AddEdge(b, Target(m, ref.merged), ref.line);
      }
    });
  }
  return FinishGraph(b);
}

std::vector<uint8_t> Reach(const Graph& g, uint32_t start) {
  std::vector<uint8_t> reached(g.nodes, 0);
  std::vector<uint32_t> queue{start};
  reached[start] = 1;
  for (size_t i = 0; i < queue.size(); ++i) {
    uint32_t v = queue[i];
    for (uint32_t e = g.first[v]; e < g.first[v + 1]; ++e) {
      if (!reached[g.to[e]]) {
        reached[g.to[e]] = 1;
        queue.push_back(g.to[e]);
      }
    }
  }
  return reached;
}

// Steps that a message shows of a chain; a longer one ends in "...".
constexpr size_t kShownSteps = 24;

// Names the tags of a chain; node numbers from tag_count up stand for tag - tag_count.
std::string ChainText(const Model& m, const std::vector<std::string>& head,
                      const std::vector<Step>& steps, bool truncated) {
  std::string out;
  size_t shown = 0;
  for (const std::string& name : head) {
    if (shown++ > 0) out += kArrow;
    out += name;
  }
  for (const Step& s : steps) {
    if (shown == kShownSteps) {
      truncated = true;
      break;
    }
    if (shown++ > 0) out += kArrow;
    out += TagName(m, s.node % m.tag_count);
  }
  if (truncated) out += std::string(kArrow) + "...";
  return out;
}

std::string ChainText(const Model& m, const std::vector<std::string>& head, const Walk& walk) {
  return ChainText(m, head, walk.steps, walk.truncated);
}

// The heaviest path from start for a message: the whole of a short one; the beginning of
// a long one and, when it runs into a cycle, the cycle itself. Sets cycle accordingly.
std::string DescribePath(Tracer& t, const Model& m, const std::vector<std::string>& head,
                         uint32_t start, bool& cycle) {
  Walk walk = Follow(t, start, kShownSteps);
  cycle = walk.cycle;
  if (!walk.truncated) return ChainText(m, head, walk);
  uint32_t c = CycleOf(t, start);
  if (c == kNone) return ChainText(m, head, walk);
  cycle = true;
  walk.steps.resize(kShownSteps / 3);
  Walk round = Follow(t, t.p.rep[c], kShownSteps);
  return ChainText(m, head, walk.steps, false) + kArrow + "..." + kArrow + ChainText(m, {}, round);
}

// Whether some word of tag t, put where a reference to t stood, can begin with a name
// character. A fixed tag's word is finished once more first, so an escape or a reference
// at its start may give one too.
bool CanBeginWithNameChar(const Model& m, uint32_t t) {
  const Tag& tag = m.scan.tags[t];
  for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
    char b = static_cast<char>(m.scan.words[w].first_byte);
    if (zop::IsTagNameChar(b)) return true;
    if (m.fixed[t] && (b == '\\' || b == '$')) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// The checks.

// What preparing a fixed tag from the prepared text of a later one of its name can do.
struct Hidden {
  int64_t depth = 0;
  uint32_t deepest = kNone;  // the possible tag with the deepest chain, or kNone
  uint64_t size = 0;         // bound on the text the preparation can make
};

struct Checker {
  const Model& m;
  std::vector<Problem>& out;
  Graph prep{};
  Paths prep_paths{};
  std::vector<uint64_t> prep_size{};  // per tag: the longest text its words can expand to
  bool preparation_fails = false;     // an error about a fixed tag's preparation was reported
  std::unique_ptr<Tracer> prep_tracer{};
  std::vector<std::pair<std::string_view, uint32_t>> candidates{};  // tags not fixed, by name
  std::unordered_map<uint32_t, Hidden> hidden{};                    // per newest fixed tag
  uint64_t hidden_work = 0;  // steps of the walks for fixed tags hidden by fixed tags
  std::unique_ptr<Hidden> hidden_anywhere{};  // PossibleTags of every fixed reference
};

Tracer& PrepTracer(Checker& c) {
  if (!c.prep_tracer) c.prep_tracer = std::make_unique<Tracer>(c.prep, c.prep_paths);
  return *c.prep_tracer;
}

void Add(Checker& c, uint32_t line, Severity severity, std::string text) {
  c.out.push_back(Problem{line, severity, std::move(text)});
}

// The longest text one word of tag x can give in a non-final pass, when each tag t that
// it refers to (not fixed) expands to at most size[t]; a fixed reference is deferred.
uint64_t LongestWord(const Model& m, uint32_t x, const std::vector<uint64_t>& size) {
  const Tag& tag = m.scan.tags[x];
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
uint64_t StartSize(const Checker& c, uint32_t from) { return LongestWord(c.m, from, c.prep_size); }

// Reports a preparation that starts from the words of tag `from` and can fail.
// Returns true when it reported.
bool CheckPreparation(Checker& c, uint32_t fixed_tag, uint32_t from, const std::string& how) {
  const Model& m = c.m;
  int64_t depth = 0;
  uint32_t deepest = kNone;
  ForEachRef(m, from, [&](uint32_t, uint32_t r) {
    uint32_t t = LiveTarget(m, m.scan.refs[r].name);
    if (t == kNone || m.fixed[t]) return;
    if (deepest == kNone || c.prep_paths.value[t] > depth) {
      depth = c.prep_paths.value[t];
      deepest = t;
    }
  });
  uint64_t size = StartSize(c, from);
  std::string name = TagName(m, fixed_tag);
  uint32_t line = m.scan.tags[fixed_tag].line;
  if (deepest != kNone && (depth == kUnbounded || depth > kPassLimit)) {
    bool cycle = false;
    std::string chain = DescribePath(PrepTracer(c), m, {name}, deepest, cycle);
    std::string msg = "preparing the fixed tag " + name + how +
                      " can run past the pass limit of 16 passes: its references can ";
    msg += cycle ? "go round the cycle " + chain
                 : "go " + std::to_string(depth) + " tags deep (" + chain + ")";
    msg += "; the library would then end the process";
    Add(c, line, Severity::kError, std::move(msg));
    c.preparation_fails = true;
    return true;
  }
  if (size > kTextLimit) {
    Add(c, line, Severity::kError,
        "preparing the fixed tag " + name + how +
            " can make a text longer than 256 MiB; the library would then end the process");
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
      if (h.deepest == kNone || c.prep_paths.value[it->second] > h.depth) {
        h.depth = c.prep_paths.value[it->second];
        h.deepest = it->second;
      }
      h.size = std::max(h.size, c.prep_size[it->second]);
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
  std::string how = " (declared again on line " + std::to_string(m.scan.tags[newest].line) +
                    ", whose prepared text it is prepared from)";
  if (h.depth == kUnbounded || h.depth > kPassLimit) {
    bool cycle = false;
    std::string chain = DescribePath(PrepTracer(c), m, {}, h.deepest, cycle);
    Add(c, m.scan.tags[hidden].line, Severity::kError,
        "preparing the fixed tag " + name + how +
            " can run past the pass limit of 16 passes: a reference in that text can run "
            "together into a name that leads on to " +
            chain + "; the library would then end the process");
    c.preparation_fails = true;
  } else if (h.size > kTextLimit) {
    Add(c, m.scan.tags[hidden].line, Severity::kError,
        "preparing the fixed tag " + name + how +
            " can make a text longer than 256 MiB; the library would then end the process");
    c.preparation_fails = true;
  }
}

void CheckFixedTags(Checker& c) {
  const Model& m = c.m;
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    const Tag& tag = m.scan.tags[t];
    if (!tag.valid || tag.kind != '+') continue;
    uint32_t newest = m.resolved[tag.name];
    if (newest == t) {
      CheckPreparation(c, t, t, "");
    } else if (!m.fixed[newest]) {
      CheckPreparation(c, t, newest,
                       " (from the words of the tag declared again on line " +
                           std::to_string(m.scan.tags[newest].line) + ")");
    } else if (m.live[newest]) {
      CheckHiddenFixed(c, t, newest);
    }
  }
}

void CheckMain(Checker& c) {
  const Model& m = c.m;
  if (m.main != kNone) return;
  std::string msg = "the dictionary has no tag Main, where every maxim begins";
  for (const Tag& tag : m.scan.tags) {
    if (!tag.valid) continue;
    std::string_view name = NameOf(m.scan.names, tag.name);
    if (name.size() == 4 && std::tolower(static_cast<unsigned char>(name[0])) == 'm' &&
        std::tolower(static_cast<unsigned char>(name[1])) == 'a' &&
        std::tolower(static_cast<unsigned char>(name[2])) == 'i' &&
        std::tolower(static_cast<unsigned char>(name[3])) == 'n') {
      msg += " (line " + std::to_string(tag.line) + " declares " + std::string(name) +
             ": names are case-sensitive)";
      break;
    }
  }
  Add(c, 1, Severity::kError, std::move(msg));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

void CheckUndeclared(Checker& c) {
  const Model& m = c.m;
  std::unordered_map<std::string, uint32_t> folded;  // lower-case name -> a declared name
  std::unordered_map<std::string, uint32_t> refused;  // name a bad tag line meant -> its line
  for (const Tag& tag : m.scan.tags) {
    std::string_view name = NameOf(m.scan.names, tag.name);
    if (tag.valid) {
      folded.emplace(Lower(name), tag.name);
      continue;
    }
    size_t n = 0;
    while (n < name.size() && zop::IsTagNameChar(name[n])) ++n;
    if (n > 0) refused.emplace(std::string(name.substr(0, n)), tag.line);
  }
  std::vector<std::pair<uint32_t, uint32_t>> shown;  // (line, name) already reported in the word
  for (uint32_t w = 0; w < m.scan.words.size(); ++w) {
    shown.clear();
    for (uint32_t r = RefBegin(m.scan, w); r < m.scan.words[w].ref_end; ++r) {
      const Ref& ref = m.scan.refs[r];
      if (Target(m, ref.name) != kNone) continue;
      std::pair<uint32_t, uint32_t> key{ref.line, ref.name};
      if (std::find(shown.begin(), shown.end(), key) != shown.end()) continue;
      shown.push_back(key);
      std::string_view name = NameOf(m.scan.names, ref.name);
      if (name.empty()) {
        Add(c, ref.line, Severity::kWarning,
            "a '$' without a tag name after it refers to the tag with the empty name, which "
            "no tag line declares; it disappears from the maxims");
        continue;
      }
      std::string msg = "reference to " + RefText(m, ref.name) + ", which no tag line declares";
      auto similar = folded.find(Lower(name));
      auto meant = refused.find(std::string(name));
      if (meant != refused.end()) {
        msg += " (the tag line on line " + std::to_string(meant->second) +
               " that would declare it is invalid)";
      } else if (similar != folded.end()) {
        msg += " (did you mean " + RefText(m, similar->second) + "? names are case-sensitive)";
      } else if (name.size() <= 64) {
        for (size_t n = name.size() - 1; n > 0; --n) {
          uint32_t id = FindName(m.scan.names, name.substr(0, n));
          if (id == kNone || Target(m, id) == kNone) continue;
          msg += " (to follow " + RefText(m, id) + " with name characters, write " +
                 RefText(m, id) + "\\@" + std::string(name.substr(n)) + ")";
          break;
        }
      }
      Add(c, ref.line, Severity::kWarning, std::move(msg));
    }
  }
}

void CheckTags(Checker& c, const std::vector<uint8_t>* reached) {
  const Model& m = c.m;
  std::vector<uint32_t> last_line(NameCount(m.scan.names), 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) {
    const Tag& tag = m.scan.tags[t];
    if (!tag.valid) continue;
    std::string name = TagName(m, t);
    if (last_line[tag.name] != 0) {
      Add(c, tag.line, Severity::kWarning,
          "the tag " + name + " is declared again (before on line " +
              std::to_string(last_line[tag.name]) + "); lookups find only the later one");
    }
    last_line[tag.name] = tag.line;
    if (tag.word_end == tag.word_begin) {
      Add(c, tag.line, Severity::kWarning,
          name.empty() ? std::string("the tag with the empty name (a kind character as the last "
                                     "byte of the file) has no words")
                       : "the tag " + name + " has no words");
    }
    if (reached && m.effective[t] && !(*reached)[t]) {
      Add(c, tag.line, Severity::kWarning,
          "the tag " + name + " is not reached from Main by any chain of references");
    }
  }
}

// Maxims: a chain of more than 16 replacing passes, or a cycle of them, from Main.
void CheckPasses(Checker& c, const Graph& g, const Paths& p) {
  const Model& m = c.m;
  if (m.main == kNone || !m.live[m.main]) return;
  const uint32_t start = m.main;
  Tracer tracer(g, p);
  int64_t need = p.value[start];
  if (need != kUnbounded) {
    if (need <= kPassLimit) return;
    // The line of the reference that needs the pass past the limit.
    Walk walk = Follow(tracer, start, 64 * (kPassLimit + 1));
    uint32_t line = m.scan.tags[start].line;
    int64_t passes = 0;
    for (const Step& s : walk.steps) {
      if (s.node < m.tag_count && ++passes == kPassLimit + 1) {
        line = s.line;
        break;
      }
    }
    Add(c, line, Severity::kWarning,
        "maxims can need " + std::to_string(need) +
            " replacing passes, past the pass limit of 16: " + ChainText(m, {}, walk) +
            "; such a maxim is not made");
    return;
  }
  // One warning for each cycle that Main can reach, with the shortest way there.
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
      Walk round = Follow(tracer, v, SIZE_MAX);  // the cycle's length is the component's at most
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
      Add(c, round.steps.back().line, Severity::kWarning,
          "maxims can run past the pass limit of 16 passes: references can go round the cycle " +
              text + "; such a maxim is not made");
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

// The longest text a maxim can reach within the pass limit, over the maxim graph. After
// d passes a reference to a tag that is not fixed has become at most the longest of its
// words with each reference grown for d - 1 passes; a reference to a fixed tag has become
// its prepared text with each reference left in it grown for d - 1 passes. Every pass is
// built in full, the 17th included, before the limit is noticed. When Main reaches no
// cycle, one sweep in dependency order gives the bound without counting passes.
uint64_t MaximSize(const Checker& c, const Paths& maxim) {
  const Model& m = c.m;
  const uint32_t T = m.tag_count;
  const Paths& prep = c.prep_paths;
  // References to fixed tags that the prepared text of each tag can hold, and the length
  // of each fixed tag's prepared text.
  std::vector<uint64_t> left(T, 0), prepared(T, 0);
  auto measure = [&](uint32_t x) {
    const Tag& tag = m.scan.tags[x];
    for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
      uint64_t n = 0, length = m.scan.words[w].length;
      for (uint32_t r = RefBegin(m.scan, w); r < m.scan.words[w].ref_end; ++r) {
        const Ref& ref = m.scan.refs[r];
        uint32_t t = LiveTarget(m, ref.name);
        if (IsFixedName(m, ref.name)) {
          n = AddSaturating(n, 1);
          length = AddSaturating(length, kDeferredGrowth);
        } else if (t != kNone) {
          n = AddSaturating(n, left[t]);
          length = AddSaturating(length, c.prep_size[t]);
        }
      }
      left[x] = std::max(left[x], n);
      prepared[x] = std::max(prepared[x], length);
    }
  };
  for (uint32_t x : prep.order) {
    if (!m.live[x] || m.fixed[x]) continue;
    if (prep.cyclic[prep.comp[x]]) {
      left[x] = kSaturated;
    } else {
      measure(x);
    }
  }
  for (uint32_t x = 0; x < T; ++x) {
    if (m.live[x] && m.fixed[x]) measure(x);
  }

  // Node x of the maxim graph is a reference to tag x; node T + y the words of y expanded
  // while a fixed tag is prepared, whose value is the largest growth of a reference that
  // the preparation leaves.
  auto largest_left = [&](uint32_t y, const std::vector<uint64_t>& at, const std::vector<uint64_t>& in_prep) {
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
  };
  auto grown = [&](uint32_t x, const std::vector<uint64_t>& at, const std::vector<uint64_t>& in_prep) {
    if (m.fixed[x]) {
      return AddSaturating(prepared[x], MulSaturating(left[x], largest_left(x, at, in_prep)));
    }
    const Tag& tag = m.scan.tags[x];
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
  };

  std::vector<uint64_t> at(T, 0), in_prep(T, 0);
  if (maxim.value[m.main] != kUnbounded) {
    for (uint32_t v : maxim.order) {
      uint32_t x = v % T;
      if (!m.live[x]) continue;
      if (maxim.cyclic[maxim.comp[v]]) {
        (v < T ? at : in_prep)[x] = kSaturated;
      } else if (v < T) {
        at[x] = grown(x, at, in_prep);
      } else {
        in_prep[x] = largest_left(x, at, in_prep);
      }
    }
    return at[m.main];
  }
  std::vector<uint64_t> next(T, 0);
  for (int64_t level = 0; level <= kPassLimit; ++level) {
    for (uint32_t y : prep.order) {
      if (m.live[y] && !m.fixed[y]) in_prep[y] = largest_left(y, at, in_prep);
    }
    bool changed = false;
    for (uint32_t x = 0; x < T; ++x) {
      if (!m.live[x]) continue;
      next[x] = grown(x, at, in_prep);
      changed |= next[x] != at[x];
    }
    std::swap(at, next);
    if (!changed) break;
  }
  return at[m.main];
}

void CheckMaximSize(Checker& c, const Paths& maxim) {
  const Model& m = c.m;
  if (m.main == kNone || !m.live[m.main] || c.preparation_fails) return;
  if (MaximSize(c, maxim) <= kTextLimit) return;
  Add(c, m.scan.tags[m.main].line, Severity::kWarning,
      "maxims can grow longer than 256 MiB within the pass limit; the library would then end "
      "the process");
}

// References to fixed tags that a preparation leaves in a prepared text, whose names can
// run together with the text after them once the text is finished.
void CheckRunTogether(Checker& c) {
  const Model& m = c.m;
  const uint32_t T = m.tag_count;
  // Tags whose words are expanded while some fixed tag is prepared, with one such fixed tag.
  std::vector<uint32_t> source(T, kNone);
  std::vector<uint32_t> queue;
  for (uint32_t t = 0; t < T; ++t) {
    const Tag& tag = m.scan.tags[t];
    if (!tag.valid || tag.kind != '+') continue;
    uint32_t newest = m.resolved[tag.name];
    if (!m.live[newest] || (newest != t && m.fixed[newest])) continue;
    if (source[newest] == kNone) {
      source[newest] = t;
      queue.push_back(newest);
    }
  }
  for (size_t i = 0; i < queue.size(); ++i) {
    uint32_t x = queue[i];
    ForEachRef(m, x, [&](uint32_t, uint32_t r) {
      uint32_t t = LiveTarget(m, m.scan.refs[r].name);
      if (t != kNone && !m.fixed[t] && source[t] == kNone) {
        source[t] = source[x];
        queue.push_back(t);
      }
    });
  }
  auto prepared = [&](uint32_t x) { return TagName(m, source[x]); };
  std::vector<int8_t> begins(T, -1);  // CanBeginWithNameChar, asked once per tag
  auto can_begin = [&](uint32_t t) {
    if (begins[t] < 0) begins[t] = CanBeginWithNameChar(m, t) ? 1 : 0;
    return begins[t] == 1;
  };
  auto merged_text = [&](const Ref& ref) {
    std::string name(NameOf(m.scan.names, ref.merged));
    std::string msg = "$" + name;
    if (ref.tail != Tail::kClosed) msg += " or a longer name";
    if (Target(m, ref.merged) == kNone) msg += ", which no tag line declares";
    return msg;
  };
  auto suffix = [&](const Ref& ref) {
    return Quote(NameOf(m.scan.names, ref.merged).substr(NameOf(m.scan.names, ref.name).size()));
  };
  // The tag whose word can end in an open reference to a fixed tag, with that reference.
  std::vector<uint32_t> ends_open(T, kNone);
  std::vector<uint32_t> work;
  struct Use {
    uint32_t target;  // the tag referred to
    uint32_t ref;
    uint32_t holder;  // the tag whose word holds the reference
    bool operator<(const Use& o) const { return target != o.target ? target < o.target : ref < o.ref; }
  };
  std::vector<Use> users;
  for (uint32_t x : queue) {
    ForEachRef(m, x, [&](uint32_t, uint32_t r) {
      const Ref& ref = m.scan.refs[r];
      if (!IsFixedName(m, ref.name)) {
        uint32_t t = LiveTarget(m, ref.name);
        if (t != kNone) users.push_back(Use{t, r, x});
        return;
      }
      std::string what = "the reference " + RefText(m, ref.name) + " (a fixed tag)";
      if (ref.merged != kNone) {
        Add(c, ref.line, Severity::kWarning,
            what + " runs together with " + suffix(ref) + " in the prepared text of the fixed tag " +
                prepared(x) + ", where the \\@ after the name is removed: maxims then refer to " +
                merged_text(ref));
      }
      if (ref.tail == Tail::kOpen && ends_open[x] == kNone) {
        ends_open[x] = DeferredName(ref);
        work.push_back(x);
      }
      if (ref.tail == Tail::kRef && ref.merged == kNone && r + 1 < m.scan.refs.size()) {
        const Ref& next = m.scan.refs[r + 1];
        uint32_t t = LiveTarget(m, next.name);
        if (t != kNone && !m.fixed[t] && can_begin(t)) {
          Add(c, ref.line, Severity::kWarning,
              what + " is followed directly by " + RefText(m, next.name) +
                  ": in the prepared text of the fixed tag " + prepared(x) + ", a word of " +
                  TagName(m, t) + " that begins with a letter, digit or underscore runs into the name");
        }
      }
    });
  }
  // Where a word that ends in such a reference is inserted, what follows decides.
  std::sort(users.begin(), users.end());
  for (size_t i = 0; i < work.size(); ++i) {
    uint32_t x = work[i];
    auto it = std::lower_bound(users.begin(), users.end(), Use{x, 0, 0});
    for (; it != users.end() && it->target == x; ++it) {
      uint32_t r = it->ref;
      uint32_t holder = it->holder;
      const Ref& ref = m.scan.refs[r];
      std::string what = "a word of " + TagName(m, x) + " can end in the reference " +
                         RefText(m, ends_open[x]) + " (a fixed tag), which";
      if (ref.merged != kNone) {
        Add(c, ref.line, Severity::kWarning,
            what + " runs together with " + suffix(ref) + " after " + RefText(m, ref.name) +
                " here in the prepared text of the fixed tag " + prepared(holder));
      } else if (ref.tail == Tail::kRef && r + 1 < m.scan.refs.size()) {
        const Ref& next = m.scan.refs[r + 1];
        uint32_t t = LiveTarget(m, next.name);
        if (t != kNone && !m.fixed[t] && can_begin(t)) {
          Add(c, ref.line, Severity::kWarning,
              what + " runs into a word of " + TagName(m, t) + " after " + RefText(m, ref.name) +
                  " here in the prepared text of the fixed tag " + prepared(holder));
        }
      }
      if (ref.tail == Tail::kOpen && ends_open[holder] == kNone) {
        ends_open[holder] = ends_open[x];
        work.push_back(holder);
      }
    }
  }
  // A prepared text that ends in a reference runs together with what a maxim puts right
  // after the reference to its fixed tag.
  for (uint32_t x = 0; x < T; ++x) {
    if (!m.effective[x] || m.fixed[x]) continue;
    ForEachRef(m, x, [&](uint32_t, uint32_t r) {
      const Ref& ref = m.scan.refs[r];
      uint32_t f = LiveTarget(m, ref.name);
      if (f == kNone || !m.fixed[f] || ends_open[f] == kNone) return;
      if (ref.tail != Tail::kRef || ref.merged != kNone || r + 1 >= m.scan.refs.size()) return;
      const Ref& next = m.scan.refs[r + 1];
      uint32_t t = LiveTarget(m, next.name);
      if (t == kNone || !can_begin(t)) return;
      Add(c, ref.line, Severity::kWarning,
          "the prepared text of the fixed tag " + TagName(m, f) + " can end in the reference " +
              RefText(m, ends_open[f]) + ", which runs together here with a word of " +
              TagName(m, t) + " that begins with a letter, digit or underscore");
    });
  }
}

}  // namespace

void CheckDictionary(const DicScan& scan, std::vector<Problem>& problems) {
  const size_t first_added = problems.size();
  Model m = BuildModel(scan);
  Checker c{m, problems, PreparationGraph(m)};
  std::vector<uint8_t> weight(m.tag_count, 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) weight[t] = m.live[t] && !m.fixed[t];
  c.prep_paths = LongestPaths(c.prep, weight);
  c.prep_size = PreparedSizes(m, c.prep_paths);

  CheckMain(c);
  CheckFixedTags(c);
  CheckUndeclared(c);
  std::vector<uint8_t> reached;
  if (m.main != kNone) reached = Reach(ReferenceGraph(m), m.main);
  CheckTags(c, m.main != kNone ? &reached : nullptr);
  CheckRunTogether(c);

  Graph maxim = MaximGraph(m);
  std::vector<uint8_t> maxim_weight(maxim.nodes, 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) maxim_weight[t] = m.live[t];
  Paths maxim_paths = LongestPaths(maxim, maxim_weight);
  CheckPasses(c, maxim, maxim_paths);
  CheckMaximSize(c, maxim_paths);

  // A file that the library refuses never gets as far as these errors: they become
  // warnings about what happens once it loads.
  if (scan.load_result != 0) {
    for (size_t i = first_added; i < problems.size(); ++i) {
      if (problems[i].severity != Severity::kError) continue;
      problems[i].severity = Severity::kWarning;
      problems[i].text += " (once the file loads)";
    }
  }
}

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
  std::vector<uint8_t> weight(m.tag_count, 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) weight[t] = m.live[t];
  Paths chains = LongestPaths(refs, weight);
  s.deepest = chains.value[m.main];
  s.deepest_unbounded = s.deepest == kUnbounded;
  Tracer tracer(refs, chains);
  bool cycle = false;
  s.deepest_chain = DescribePath(tracer, m, {}, m.main, cycle);

  Graph maxim = MaximGraph(m);
  std::vector<uint8_t> maxim_weight(maxim.nodes, 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) maxim_weight[t] = m.live[t];
  Paths passes = LongestPaths(maxim, maxim_weight);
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

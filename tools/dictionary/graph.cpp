// graph.cpp -- compressed-row graphs, Tarjan's components and the heaviest paths over them.
// Every walk runs on explicit stacks and queues, with no recursion and no search over
// choices: a path through a cycle of weight is simply unbounded.
#include "dictionary/graph.h"

#include <algorithm>
#include <utility>

namespace zopdic {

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

namespace {

// The heaviest edge out of a component, from its first node to complete.
struct Exit {
  int64_t value = 0;
  uint32_t node = kNone;
  uint32_t edge = kNone;  // kNone when no edge leaves the component
};

// Moves the component whose root is root from the stack to the end of p.order as the
// next component, and returns where it begins there.
size_t PopComponent(uint32_t root, std::vector<uint32_t>& stack, std::vector<uint8_t>& on_stack,
                    Paths& p) {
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
  return begin;
}

// Every edge out of component c, whose nodes are p.order from begin on, leads to one
// that is complete.
Exit HeaviestExit(const Graph& g, const Paths& p, uint32_t c, size_t begin) {
  Exit best;
  for (size_t i = begin; i < p.order.size(); ++i) {
    uint32_t m = p.order[i];
    for (uint32_t e = g.first[m]; e < g.first[m + 1]; ++e) {
      uint32_t t = g.to[e];
      if (p.comp[t] == c) continue;
      if (best.edge == kNone || p.value[t] > best.value) {
        best.value = p.value[t];
        best.node = m;
        best.edge = e;
      }
    }
  }
  return best;
}

// Records the kind of the component just popped (the nodes of p.order from begin on,
// with root its root) and the values of its nodes.
void SettleComponent(const Graph& g, const std::vector<uint8_t>& weight, uint32_t root,
                     size_t begin, Paths& p) {
  uint32_t c = static_cast<uint32_t>(p.cyclic.size());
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
  Exit best = HeaviestExit(g, p, c, begin);
  if (!cycle) {
    p.value[root] = best.value == kUnbounded ? kUnbounded : best.value + weight[root];
    p.next[root] = best.edge;
    return;
  }
  p.exit_node[c] = best.node;
  p.exit_edge[c] = best.edge;
  for (size_t i = begin; i < p.order.size(); ++i) p.value[p.order[i]] = best.value;
}

}  // namespace

// Tarjan's components, with an explicit stack of calls in place of recursion; each
// component's paths are settled as soon as it is complete.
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
      if (low[done] == index[done]) {
        SettleComponent(g, weight, done, PopComponent(done, stack, on_stack, p), p);
      }
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
    }
  }
  return p;
}

namespace {

// Where the heaviest path through component c heads for: its member of weight for a cycle
// of weight, its exit node for a cycle of weight 0, kNone for a component without one.
uint32_t Goal(const Paths& p, uint32_t c) {
  return p.cyclic[c] == 2 ? p.rep[c] : p.cyclic[c] == 1 ? p.exit_node[c] : kNone;
}

// Builds the tree of edges toward the goal of component c, once; the edges into each node
// are gathered on the first call.
void BuildToward(PathFollower& t, uint32_t c) {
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

}  // namespace

uint32_t CycleOf(PathFollower& t, uint32_t v) {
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

Walk Follow(PathFollower& t, uint32_t start, size_t limit) {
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
      BuildToward(t, c);
      uint32_t goal = p.rep[c];
      if (!walk_to_goal(goal) || !take(t.cycle_edge[c]) || !walk_to_goal(goal)) return w;
      w.cycle = true;
      return w;
    }
    if (p.cyclic[c] == 1) {
      if (p.exit_node[c] == kNone) return w;
      BuildToward(t, c);
      if (!walk_to_goal(p.exit_node[c])) return w;
      e = p.exit_edge[c];
    } else {
      e = p.next[v];
    }
    if (e == kNone || !take(e)) return w;
  }
}

}  // namespace zopdic

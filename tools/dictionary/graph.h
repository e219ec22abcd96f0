// graph.h -- directed graphs in compressed rows: what a node reaches, heaviest paths, walks.
// Every walk runs on explicit stacks and queues in time linear in the graph, never by
// recursion, so that no graph is too deep for the stack.
#ifndef ZOPDIC_GRAPH_H
#define ZOPDIC_GRAPH_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zopdic {

// No index or offset: no node, edge or component here, and no tag, name or reference of a
// scan, nor an offset of one past 4 GiB.
constexpr uint32_t kNone = UINT32_MAX;
constexpr int64_t kUnbounded = INT64_MAX;  // the weight of a path that can go round a cycle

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

// Starts an empty graph of the given number of nodes.
void BeginGraph(GraphBuilder& b, uint32_t nodes);

// Makes v, which must not be lower than the node before, the node that AddEdge adds to.
void StartNode(GraphBuilder& b, uint32_t v);

// Adds an edge from the current node to target unless the node has one already; line is
// kept for the first.
void AddEdge(GraphBuilder& b, uint32_t target, uint32_t line);

// Closes the rows of the nodes not started and hands the graph over; b is spent. Never
// fails.
Graph FinishGraph(GraphBuilder& b);

// The nodes that start reaches, start included, as one flag per node.
std::vector<uint8_t> Reach(const Graph& g, uint32_t start);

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

// The heaviest paths of g under weight (0 or 1 per node), with its strongly connected
// components.
Paths LongestPaths(const Graph& g, const std::vector<uint8_t>& weight);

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
// more than a few passes over the graph. The graph and the paths must outlive it.
struct PathFollower {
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

  PathFollower(const Graph& graph, const Paths& paths) : g(graph), p(paths) {}
};

// The cycle of weight (a component) that the heaviest path from v runs into, or kNone.
uint32_t CycleOf(PathFollower& t, uint32_t v);

// The heaviest path from start, at most limit steps of it.
Walk Follow(PathFollower& t, uint32_t start, size_t limit);

}  // namespace zopdic

#endif  // ZOPDIC_GRAPH_H

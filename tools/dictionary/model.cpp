// model.cpp -- which tag each name finds, and the graphs of passes and references.
// Each graph is built node by node in increasing order: one pass over the references.
#include "dictionary/model.h"

namespace zopdic {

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
    const TagLine& tag = scan.tags[t];
    m.fixed[t] = tag.kind == '+';
    m.effective[t] = tag.valid && m.resolved[tag.name] == t;
    m.live[t] = m.effective[t] && tag.word_end > tag.word_begin;
  }
  uint32_t main_name = FindName(scan.names, "Main");
  if (main_name != kNone) m.main = m.resolved[main_name];
  return m;
}

std::string TagName(const Model& m, uint32_t tag) {
  return std::string(NameOf(m.scan.names, m.scan.tags[tag].name));
}

std::string RefText(const Model& m, uint32_t name) {
  std::string text = "$";
  text += NameOf(m.scan.names, name);
  return text;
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

Paths LivePaths(const Model& m, const Graph& g) {
  std::vector<uint8_t> weight(g.nodes, 0);
  for (uint32_t t = 0; t < m.tag_count; ++t) weight[t] = m.live[t];
  return LongestPaths(g, weight);
}

}  // namespace zopdic

// model.h -- the dictionary as the library's lookups see it, and the graphs its references make.
// A name stands for the newest valid tag of that name, as a lookup in the library finds it;
// tags are numbered in file order, and each graph's nodes are these numbers.
#ifndef ZOPDIC_MODEL_H
#define ZOPDIC_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "expand.h"
#include "dictionary/graph.h"
#include "dictionary/scan.h"

namespace zopdic {

// The pass limit of an expansion: a 17th pass that still replaces a reference fails.
constexpr int64_t kPassLimit = zop::kMaxReplacingPasses;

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

// The model of scan, which must outlive it.
Model BuildModel(const DicScan& scan);

// The tag that lookups find for a name, or kNone.
inline uint32_t Target(const Model& m, uint32_t name) { return m.resolved[name]; }

// The tag a reference gets words from, or kNone when it gives nothing.
inline uint32_t LiveTarget(const Model& m, uint32_t name) {
  uint32_t t = m.resolved[name];
  return t != kNone && m.live[t] ? t : kNone;
}

// Whether lookups find a fixed tag for a name.
inline bool IsFixedName(const Model& m, uint32_t name) {
  uint32_t t = m.resolved[name];
  return t != kNone && m.fixed[t];
}

// The index of the first reference of a word in scan.refs.
inline uint32_t RefBegin(const DicScan& scan, uint32_t word) {
  return word == 0 ? 0 : scan.words[word - 1].ref_end;
}

// The name a reference to a fixed tag carries in a prepared text.
inline uint32_t DeferredName(const Ref& r) { return r.merged != kNone ? r.merged : r.name; }

// The name of a tag, and a reference to a name as it is written. Never fail
std::string TagName(const Model& m, uint32_t tag);
std::string RefText(const Model& m, uint32_t name);

// Calls f(word, ref) with the indexes of every reference in the words of tag t. Never
// fails by itself.
template <typename F>
void ForEachRef(const Model& m, uint32_t t, F f) {
  const TagLine& tag = m.scan.tags[t];
  for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
    for (uint32_t r = RefBegin(m.scan, w); r < m.scan.words[w].ref_end; ++r) f(w, r);
  }
}

// The non-final passes of preparing fixed tags: an edge for each reference to a tag, not
// fixed and with words, from the words of another such tag.
Graph PreparationGraph(const Model& m);

// The passes of a maxim, in 2 * tag_count nodes: node x for a reference to tag x replaced
// in a final pass, node tag_count + y for the words of y replaced while a fixed tag is
// prepared.
Graph MaximGraph(const Model& m);


// Which tags refer to which, as written and as names run together in prepared texts.
Graph ReferenceGraph(const Model& m);

// The heaviest paths of g counted in tags with words: node t below tag_count weighs 1
// when tag t is live, every other node 0. Over the maxim graph they count final passes,
// over the reference graph the tags of a chain.
Paths LivePaths(const Model& m, const Graph& g);

}  // namespace zopdic

#endif  // ZOPDIC_MODEL_H

// calls.cpp -- who reaches a tag and what it reaches, from the analysis's model.
#include "lsp/features/calls.h"

#include <unordered_map>

#include "dictionary/model.h"
#include "lsp/features/places.h"
#include "lsp/features/rename.h"

namespace zopdic {

// Answers call-hierarchy questions from the analysis's model. An offset is first turned into a tag
// index; the callers are then found by scanning the references of every tag in the text, the
// callees by following the references of that one tag. Tags and references whose offset is kNone
// are passed over.
uint32_t CallTagAt(const Analysis& a, uint64_t offset) {
  uint32_t t = TagOfSpot(a.model, SpotAt(a, offset));
  return t != kNone && a.check->scan.tags[t].offset != kNone ? t : kNone;
}

std::vector<TagCall> Callers(const Analysis& a, uint32_t t) {
  const Model& m = a.model;
  const DicScan& scan = m.scan;
  std::vector<TagCall> out;
  for (uint32_t u = 0; u < scan.tags.size(); ++u) {
    if (scan.tags[u].offset == kNone) continue;
    TagCall call{u, {}};
    ForEachRef(m, u, [&](uint32_t, uint32_t r) {
      if (scan.refs[r].offset == kNone) return;
      RefReach reach = ReachOf(m, r);
      // A reference that reaches t both ways still adds its range once.
      if (reach.tag == t || reach.joined == t) call.references.push_back(RefRange(a, r, true));
    });
    if (!call.references.empty()) out.push_back(std::move(call));
  }
  return out;
}

std::vector<TagCall> Callees(const Analysis& a, uint32_t t) {
  const Model& m = a.model;
  const DicScan& scan = m.scan;
  std::vector<TagCall> out;
  std::unordered_map<uint32_t, size_t> index;  // tag -> its call in out
  auto add = [&](uint32_t to, TextRange range) {
    if (to == kNone || scan.tags[to].offset == kNone) return;
    // An existing entry is left alone, so references reaching tags 5, 2, 5 give call 5 with two
    // ranges, then call 2 with one.
    auto [it, made] = index.emplace(to, out.size());
    if (made) out.push_back(TagCall{to, {}});
    out[it->second].references.push_back(range);
  };
  ForEachRef(m, t, [&](uint32_t, uint32_t r) {
    if (scan.refs[r].offset == kNone) return;
    RefReach reach = ReachOf(m, r);
    TextRange range = RefRange(a, r, true);
    add(reach.tag, range);
    // Without this test, a reference whose two tags are the same would be listed twice.
    if (reach.joined != reach.tag) add(reach.joined, range);
  });
  return out;
}

}  // namespace zopdic

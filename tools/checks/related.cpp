// related.cpp -- RelatedPlace.
#include "checks/related.h"

#include <algorithm>

#include "text.h"

namespace zopdic {

void RelatedPlace(const DicScan& scan, std::string_view bytes, const Problem& problem,
                  uint64_t& offset, uint32_t& length) {
  offset = 0;
  length = 0;
  if (problem.offset == kNoOffset) return;
  if (problem.kind == ProblemKind::kRedeclaredTag) {
    // The problem stands on the later tag's name, just after its kind character.
    auto later = std::lower_bound(scan.tags.begin(), scan.tags.end(), problem.offset - 1,
                                  [](const TagLine& t, uint64_t at) { return t.offset < at; });
    if (later == scan.tags.end() || later->offset != problem.offset - 1) return;
    for (auto t = later; t != scan.tags.begin();) {
      --t;
      if (t->valid && t->name == later->name && t->offset != kNone) {
        offset = t->offset + 1ull;
        length = static_cast<uint32_t>(NameOf(scan.names, t->name).size());
        return;
      }
    }
    return;
  }
  if (problem.kind != ProblemKind::kRunsTogether && problem.kind != ProblemKind::kEndRunsTogether) {
    return;
  }
  // The problem stands on a reference, '$' and name: what runs together with the name is
  // the join "\@" right after it, where there is one, and the name characters after that.
  uint64_t at = problem.offset + problem.length;
  if (at > bytes.size()) return;
  uint64_t end = at;
  if (bytes.substr(end, 2) == "\\@") end += 2;
  while (end < bytes.size() && zop::IsTagNameChar(bytes[end])) ++end;
  if (end == at || bytes.substr(at, end - at) == "\\@") return;
  offset = at;
  length = static_cast<uint32_t>(end - at);
}

}  // namespace zopdic

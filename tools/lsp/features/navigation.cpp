// navigation.cpp -- from a name to its tag and back.
#include "lsp/features/navigation.h"

#include "dictionary/model.h"
#include "lsp/features/places.h"
#include "lsp/features/rename.h"

namespace zopdic {

// A spot on an undeclared reference yields no tag, and so no range. The offset test must come
// before TagNameRange, which would build a range out of the kNone marker.
std::optional<TextRange> DefinitionAt(const Analysis& a, uint64_t offset) {
  Spot spot = SpotAt(a, offset);
  uint32_t t = TagOfSpot(a.model, spot);
  if (t == kNone || a.check->scan.tags[t].offset == kNone) return std::nullopt;
  return TagNameRange(a, t);
}

TagUses TagUsesAt(const Analysis& a, uint64_t offset) {
  Spot spot = SpotAt(a, offset);
  uint32_t t = TagOfSpot(a.model, spot);
  TagUses uses;
  if (t == kNone) return uses;
  uses.found = true;
  if (a.check->scan.tags[t].offset != kNone) uses.declaration = TagNameRange(a, t);
  // A reference that gets here by running together is listed too, so the text at a range may spell
  // another tag's name.
  for (const ReachingRef& r : RefsReaching(a.model, t))
    uses.references.push_back(RefRange(a, r.ref, true));
  return uses;
}

}  // namespace zopdic

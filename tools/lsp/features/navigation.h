// navigation.h -- from a name to its tag and back: where a reference's lookup goes, and
// the tag line and references of the tag at a place.
#ifndef ZOPDIC_LSP_NAVIGATION_H
#define ZOPDIC_LSP_NAVIGATION_H

#include <cstdint>
#include <optional>
#include <vector>

#include "lsp/analysis.h"

namespace zopdic {

// The name of the tag line that the reference or tag line at offset stands for; none
// where no tag does, or the tag has no line.
std::optional<TextRange> DefinitionAt(const Analysis& a, uint64_t offset);

// The tag at offset (a reference or its tag line): whether there is one, its tag line's
// name, and each reference that reaches it, with its '$', in file order.
struct TagUses {
  bool found = false;
  std::optional<TextRange> declaration;  // none for a tag without a line
  std::vector<TextRange> references;
};

// The uses of the tag at offset.
TagUses TagUsesAt(const Analysis& a, uint64_t offset);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_NAVIGATION_H

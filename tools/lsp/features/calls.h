// calls.h -- the call hierarchy of tags: the tags whose words reach a tag, and the tags
// that its words reach, with the references that do, so that an author can walk from an
// unused tag up towards Main.
#ifndef ZOPDIC_LSP_CALLS_H
#define ZOPDIC_LSP_CALLS_H

#include <cstdint>
#include <vector>

#include "lsp/analysis.h"

namespace zopdic {

// The tag at offset (a reference or a tag line's name) that has a tag line in the text,
// or kNone.
uint32_t CallTagAt(const Analysis& a, uint64_t offset);

// Another tag of a call, and the references that make it, with their '$', in file order;
// they are always in the words of the calling tag.
struct TagCall {
  uint32_t tag = 0;
  std::vector<TextRange> references;
};

// The tags whose words hold references that reach tag t (by its lookup, or by a name run
// together), in file order. Tags without a line in the text are left out.
std::vector<TagCall> Callers(const Analysis& a, uint32_t t);

// The tags that the references in the words of tag t reach, in the order of their first
// references. References that find no tag are left out.
std::vector<TagCall> Callees(const Analysis& a, uint32_t t);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_CALLS_H

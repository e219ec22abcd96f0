// tokens.h -- the names of a document as the editor colours them: each reference by the kind
// of the tag its lookup finds, undeclared ones apart, and names that run together marked.
#ifndef ZOPDIC_LSP_TOKENS_H
#define ZOPDIC_LSP_TOKENS_H

#include <cstdint>
#include <vector>

#include "lsp/analysis.h"

namespace zopdic {

// What a name is, as the legend's token types number it.
enum class NameToken : uint8_t {
  kPlain,       // a plain tag's name or a reference that finds one
  kFixed,       // a fixed tag's
  kRepeatable,  // a repeatable tag's
  kUndeclared,  // a reference that no tag line declares
};

// The legend's modifiers, as bits.
inline constexpr uint32_t kTokenDeclaration = 1u << 0;   // a tag line's name
inline constexpr uint32_t kTokenRunsTogether = 1u << 1;  // a name that runs into what follows

struct NameTokenAt {
  TextRange range;  // a reference with its '$', or a tag line's name
  NameToken type = NameToken::kPlain;
  uint32_t modifiers = 0;
};

// The names in the text that meet within (every name when within is the whole text), in
// file order. Never fails (std::bad_alloc aside).
std::vector<NameTokenAt> NameTokens(const Analysis& a, TextRange within);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_TOKENS_H

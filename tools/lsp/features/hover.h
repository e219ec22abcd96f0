// hover.h -- what the editor shows over a name: a tag's kind, words and reach, or why a
// reference finds nothing.
#ifndef ZOPDIC_LSP_HOVER_H
#define ZOPDIC_LSP_HOVER_H

#include <cstdint>
#include <string>

#include "lsp/analysis.h"

namespace zopdic {

struct HoverInfo {
  bool found = false;    // false: no reference or tag line at the place
  TextRange range;       // the reference with its '$', or the tag line's name
  std::string markdown;  // what to show
};

// What to show over offset, in language.
HoverInfo HoverAt(const Analysis& a, uint64_t offset, Language language = Language::kEnglish);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_HOVER_H

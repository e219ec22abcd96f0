// hints.h -- what the editor writes into the lines without changing them: the number of
// words at each tag line, and "fixed" after each reference that finds a fixed tag, whose
// kind only its tag line shows.
#ifndef ZOPDIC_LSP_HINTS_H
#define ZOPDIC_LSP_HINTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/analysis.h"

namespace zopdic {

struct InlayHintAt {
  uint64_t at = 0;     // the offset in the text where the hint is shown
  std::string label;   // "3 words", "fixed"
  bool kind = false;   // a reference's tag kind, not a tag line's words
};

// The hints at the offsets within (ends included), in file order. Never fails
// (std::bad_alloc aside).
std::vector<InlayHintAt> InlayHints(const Analysis& a, TextRange within,
                                    Language language = Language::kEnglish);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_HINTS_H

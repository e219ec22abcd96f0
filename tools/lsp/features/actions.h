// actions.h -- the fixes offered for a range of a document, and the lens that samples it.
#ifndef ZOPDIC_LSP_ACTIONS_H
#define ZOPDIC_LSP_ACTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "lsp/analysis.h"

namespace zopdic {

struct QuickFix {
  std::string title;
  bool preferred = false;  // the fix to take when there is one to take
  TextRange range;         // what it replaces
  std::string text;        // by what
};

// The fixes for the problems that meet range (ends included): a reference to an
// undeclared name becomes the nearest name, or gets a new tag at the end; an invalid tag
// line under a tag is escaped as a word.
std::vector<QuickFix> QuickFixes(const Analysis& a, TextRange range);

// Where the lens that samples the document stands: the name of the tag line Main; none
// without one.
std::optional<TextRange> SampleLensAt(const Analysis& a);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_ACTIONS_H

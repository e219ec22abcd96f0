// outline.h -- a document's outline: a symbol for each tag line, and the lines that fold.
#ifndef ZOPDIC_LSP_OUTLINE_H
#define ZOPDIC_LSP_OUTLINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/analysis.h"

namespace zopdic {

struct TagSymbol {
  std::string name;     // the tag's name, or its kind character when it has none
  std::string detail;   // its kind and words: "plain, 3 words"
  char kind = 0;        // '+' fixed, '-' repeatable, else plain
  TextRange range;      // its lines
  TextRange selection;  // its tag line's name
};

// The symbol of tag line t, which has an offset.
TagSymbol SymbolOf(const Analysis& a, uint32_t t, Language language = Language::kEnglish);

// A symbol for each tag line, in file order.
std::vector<TagSymbol> TagSymbols(const Analysis& a, Language language = Language::kEnglish);

// A tag's lines that fold, from its tag line to its last word (lines from 0).
struct Fold {
  uint32_t first = 0;
  uint32_t last = 0;
};

// The folds of the tags that have more than one line.
std::vector<Fold> TagFolds(const Analysis& a);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_OUTLINE_H

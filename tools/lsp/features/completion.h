// completion.h -- the tag names that may follow a '$': every tag that lookups find.
#ifndef ZOPDIC_LSP_COMPLETION_H
#define ZOPDIC_LSP_COMPLETION_H

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/analysis.h"

namespace zopdic {

struct CompletionItem {
  std::string name;
  std::string detail;  // its kind and words: "plain, 3 words"
};

struct Completions {
  bool after_dollar = false;  // false: the place is not in a reference's name; no items
  TextRange name;             // the whole name after the '$', also what stands after the place
  std::vector<CompletionItem> items;
};

// The names that may stand at offset.
Completions CompletionsAt(const Analysis& a, uint64_t offset,
                          Language language = Language::kEnglish);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_COMPLETION_H

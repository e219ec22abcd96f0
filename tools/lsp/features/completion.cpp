// completion.cpp -- the tag names that may follow a '$'.
#include "lsp/features/completion.h"

#include "dictionary/model.h"
#include "lsp/features/places.h"
#include "text/display.h"
#include "text.h"

namespace zopdic {

// Widens offset both ways over tag-name characters, requires a '$' just before them, and lists the
// effective tags without filtering by what is already typed.
Completions CompletionsAt(const Analysis& a, uint64_t offset, Language language) {
  std::string_view text = *a.text;
  Completions out;
  uint64_t begin = offset;
  while (begin > 0 && zop::IsTagNameChar(text[begin - 1])) --begin;
  // The test for 0 must come first, as it keeps the read from going before the text.
  if (begin == 0 || text[begin - 1] != '$') return out;
  uint64_t end = offset;
  while (end < text.size() && zop::IsTagNameChar(text[end])) ++end;
  out.after_dollar = true;
  out.name = TextRange{begin, end};
  const Model& m = a.model;
  for (uint32_t i = 0; i < m.tag_count; ++i) {
    if (!m.effective[i]) continue;
    const TagLine& tag = m.scan.tags[i];
    std::string name(NameOf(m.scan.names, tag.name));
    if (name.empty()) continue;
    out.items.push_back(CompletionItem{name, TagDetail(tag, language)});
  }
  return out;
}

}  // namespace zopdic

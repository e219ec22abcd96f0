// outline.cpp -- a document's outline and folds.
#include "lsp/features/outline.h"

#include "lsp/features/places.h"
#include "text/display.h"

namespace zopdic {

// An unnamed tag takes its kind character as its name, so the symbol's name is not empty.
TagSymbol SymbolOf(const Analysis& a, uint32_t t, Language language) {
  const DicScan& scan = a.check->scan;
  const TagLine& tag = scan.tags[t];
  std::string name(NameOf(scan.names, tag.name));
  return TagSymbol{name.empty() ? std::string(1, tag.kind) : name,
                   TagDetail(tag, language),
                   tag.kind, TagSpan(a, t), TagNameRange(a, t)};
}

std::vector<TagSymbol> TagSymbols(const Analysis& a, Language language) {
  const DicScan& scan = a.check->scan;
  std::vector<TagSymbol> out;
  for (uint32_t t = 0; t < scan.tags.size(); ++t) {
    // SymbolOf derives its selection from the offset, so tags without one are passed over here.
    if (scan.tags[t].offset != kNone) out.push_back(SymbolOf(a, t, language));
  }
  return out;
}

std::vector<Fold> TagFolds(const Analysis& a) {
  std::vector<Fold> out;
  for (uint32_t t = 0; t < a.check->scan.tags.size(); ++t) {
    TextRange span = TagSpan(a, t);
    // Lines are the same in every position encoding.
    uint32_t first = PositionOf(*a.text, a.lines, span.begin, PositionEncoding::kUtf8).line;
    uint32_t last = PositionOf(*a.text, a.lines, span.end, PositionEncoding::kUtf8).line;
    if (last > first) out.push_back(Fold{first, last});
  }
  return out;
}

}  // namespace zopdic

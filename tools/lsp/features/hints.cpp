// hints.cpp -- the words of each tag line and the kind of a fixed tag at its references.
#include "lsp/features/hints.h"

#include <algorithm>

#include "dictionary/model.h"
#include "lsp/features/places.h"
#include "text/display.h"

namespace zopdic {

std::vector<InlayHintAt> InlayHints(const Analysis& a, TextRange within, Language language) {
  const Model& m = a.model;
  const DicScan& scan = m.scan;
  std::vector<InlayHintAt> out;
  auto add = [&](uint64_t at, std::string label, bool kind) {
    if (at >= within.begin && at <= within.end) out.push_back(InlayHintAt{at, std::move(label), kind});
  };
  for (uint32_t t = 0; t < scan.tags.size(); ++t) {
    const TagLine& tag = scan.tags[t];
    if (tag.offset == kNone) continue;
    add(TagNameRange(a, t).end, WordCount(tag.word_end - tag.word_begin, language), false);
  }
  for (uint32_t r = 0; r < scan.refs.size(); ++r) {
    if (scan.refs[r].offset == kNone || !IsFixedName(m, scan.refs[r].name)) continue;
    add(RefRange(a, r, true).end, Translate(language, N_("fixed")), true);
  }
  // Tag lines and references are each in file order, and never at the same offset.
  std::stable_sort(out.begin(), out.end(),
                   [](const InlayHintAt& x, const InlayHintAt& y) { return x.at < y.at; });
  return out;
}

}  // namespace zopdic

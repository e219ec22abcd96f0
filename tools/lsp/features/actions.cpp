// actions.cpp -- the fixes offered for a range, and the lens that samples.
#include "lsp/features/actions.h"

#include <unordered_set>

#include "checks/suggest.h"
#include "dictionary/model.h"
#include "lsp/features/places.h"

namespace zopdic {

namespace {

// Whether two ranges meet, their ends included.
bool Meets(TextRange x, TextRange y) { return !(y.end < x.begin || x.end < y.begin); }

// References to undeclared names: the near name, and a new tag at the end.
void UndeclaredFixes(const Analysis& a, TextRange asked, std::vector<QuickFix>& out) {
  const Model& m = a.model;
  const DicScan& scan = a.check->scan;
  NameSuggester sug;
  std::unordered_set<uint32_t> added;
  for (uint32_t r = 0; r < scan.refs.size(); ++r) {
    const Ref& ref = scan.refs[r];
    if (ref.offset == kNone || Target(m, ref.name) != kNone) continue;
    TextRange range = RefRange(a, r, true);
    if (!Meets(range, asked)) continue;
    std::string name(NameOf(scan.names, ref.name));
    if (name.empty()) continue;
    if (!sug.model) sug = MakeSuggester(m);
    uint32_t near = NearestName(sug, name);
    if (near != kNone) {
      std::string to = RefText(m, near);
      out.push_back(QuickFix{"Change $" + name + " to " + to, true, range, to});
    }
    if (added.insert(ref.name).second) {
      std::string_view text = *a.text;
      std::string add = text.empty() || text.back() == '\n' ? "*" : "\n*";
      add += name;
      add += '\n';
      out.push_back(QuickFix{"Add the tag " + name + " at the end", false,
                             TextRange{text.size(), text.size()}, add});
    }
  }
}

// An invalid tag line under a tag: meant as a word, it reads as a word once escaped.
void EscapeFixes(const Analysis& a, TextRange asked, std::vector<QuickFix>& out) {
  const DicScan& scan = a.check->scan;
  for (uint32_t t = 0; t < scan.tags.size(); ++t) {
    const TagLine& tag = scan.tags[t];
    if (tag.valid || tag.offset == kNone || t == 0) continue;
    uint64_t b = TextOffsetOf(a.check->map, tag.offset);
    if (!Meets(TextRange{b, TagNameRange(a, t).end}, asked)) continue;
    out.push_back(
        QuickFix{"Escape the line as a word of the tag above (\\" + std::string(1, tag.kind) + ")",
                 false, TextRange{b, b}, "\\"});
  }
}

}  // namespace

std::vector<QuickFix> QuickFixes(const Analysis& a, TextRange range) {
  std::vector<QuickFix> out;
  UndeclaredFixes(a, range, out);
  EscapeFixes(a, range, out);
  return out;
}

std::optional<TextRange> SampleLensAt(const Analysis& a) {
  const uint32_t main = a.model.main;
  if (main == kNone || a.check->scan.tags[main].offset == kNone) return std::nullopt;
  return TagNameRange(a, main);
}

}  // namespace zopdic

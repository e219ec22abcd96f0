// tokens.cpp -- the names of a document, with what they are, for the editor's colours.
#include "lsp/features/tokens.h"

#include "dictionary/model.h"
#include "lsp/features/places.h"

namespace zopdic {

namespace {

NameToken KindToken(char kind) {
  return kind == '+' ? NameToken::kFixed : kind == '-' ? NameToken::kRepeatable : NameToken::kPlain;
}

bool Meets(TextRange r, TextRange within) { return r.end >= within.begin && r.begin <= within.end; }

}  // namespace

std::vector<NameTokenAt> NameTokens(const Analysis& a, TextRange within) {
  const Model& m = a.model;
  const DicScan& scan = m.scan;
  std::vector<NameTokenAt> out;
  // Tag lines and references are each in file order: merged by their offsets.
  size_t t = 0, r = 0;
  while (t < scan.tags.size() || r < scan.refs.size()) {
    bool tag_first = r == scan.refs.size() ||
                     (t < scan.tags.size() && scan.tags[t].offset < scan.refs[r].offset);
    NameTokenAt token;
    if (tag_first) {
      const TagLine& tag = scan.tags[t];
      if (tag.offset == kNone) {
        ++t;
        continue;
      }
      token.range = TagNameRange(a, static_cast<uint32_t>(t));
      token.type = KindToken(tag.kind);
      token.modifiers = kTokenDeclaration;
      ++t;
    } else {
      if (scan.refs[r].offset == kNone) {
        ++r;
        continue;
      }
      const Ref& ref = scan.refs[r];
      uint32_t found = Target(m, ref.name);
      token.range = RefRange(a, static_cast<uint32_t>(r), true);
      token.type = found == kNone ? NameToken::kUndeclared : KindToken(scan.tags[found].kind);
      // A fixed tag's reference is left in its prepared text, where the name characters
      // after it lengthen its name, whatever tag that name then finds.
      if (found != kNone && m.fixed[found] && ref.merged != kNone) {
        token.modifiers = kTokenRunsTogether;
      }
      ++r;
    }
    if (token.range.end > token.range.begin && Meets(token.range, within)) out.push_back(token);
  }
  return out;
}

}  // namespace zopdic

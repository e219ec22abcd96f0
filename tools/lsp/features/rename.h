// rename.h -- renaming a tag without changing a maxim: the references that reach a tag,
// written or by names running together, a rename checked on the renamed bytes, and the
// rename an editor asks for at a place of a document.
#ifndef ZOPDIC_RENAME_H
#define ZOPDIC_RENAME_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/model.h"
#include "dictionary/scan.h"
#include "lsp/analysis.h"

namespace zopdic {

// What a reference reaches: the tag its lookup finds, and the tag that its name run
// together with the text after it finds, as the reference graph has them (kNone for none).
struct RefReach {
  uint32_t tag = kNone;
  uint32_t joined = kNone;
  bool operator==(const RefReach&) const = default;
};

// What reference r reaches.
RefReach ReachOf(const Model& m, uint32_t r);

// The references that reach tag t, in file order: those whose lookups find it, and those
// that reach it by running together (joined set).
struct ReachingRef {
  uint32_t ref = 0;
  bool joined = false;
};
std::vector<ReachingRef> RefsReaching(const Model& m, uint32_t t);

// A rename of tag t to name: the bytes to replace by the new name (the tag line's name,
// then each reference that names t, in file order), or why it would change what some
// reference reaches.
struct NameEdit {
  uint64_t offset = 0;  // in the bytes read
  uint32_t length = 0;
};
struct RenamePlan {
  std::vector<NameEdit> edits;
  std::string refusal;  // empty when the rename keeps every reference's reach; a Phrase,
                        // text by FormatMessage("%1$s", {refusal}, language)
};

// Plans the rename of tag t (valid, with an offset) in bytes, whose scan m models, to name
// (a tag name that no tag has); problems are check's. The renamed bytes are read again
// and every reference must reach the tags it reached before, and no other. Where check
// finds names that run together beyond one reference and its own text (a word that ends
// in a reference to a fixed tag, a word that runs into one), the names they make are not
// known: a rename of a fixed tag, or to or from a longer name that begins with a fixed
// tag's, is refused there.
RenamePlan PlanRename(std::string_view bytes, const Model& m, const std::vector<Problem>& problems,
                      uint32_t t, std::string_view name);

// The bytes with the plan's edits applied.
std::string ApplyRename(std::string_view bytes, const RenamePlan& plan, std::string_view name);

// The tag that a rename at offset of a document renames, the range the editor shows for
// it (the name of the reference or tag line there) and its name now; or why none is, in
// language (as RenameTag's refusal).
struct RenameTarget {
  uint32_t tag = kNone;
  TextRange range;
  std::string placeholder;
  std::string refusal;  // empty when there is a tag to rename
};
RenameTarget RenameTargetAt(const Analysis& a, uint64_t offset,
                            Language language = Language::kEnglish);

// The ranges of the document's text to replace by name to rename tag t (a target above),
// or why that would change a maxim.
struct TagRename {
  std::vector<TextRange> ranges;
  std::string refusal;  // empty when the rename can be made
};
TagRename RenameTag(const Analysis& a, uint32_t t, const std::string& name,
                    Language language = Language::kEnglish);

}  // namespace zopdic

#endif  // ZOPDIC_RENAME_H

// suggest.h -- the declared name that a misspelt reference most likely meant.
#ifndef ZOPDIC_SUGGEST_H
#define ZOPDIC_SUGGEST_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "dictionary/model.h"

namespace zopdic {

// Name ids filed under 32-bit keys: each entry is (key << 32) | name id, grouped by the
// key's top bits, so that the entries of group g are entries[starts[g], starts[g + 1]).
struct NameKeys {
  std::vector<uint64_t> entries;
  std::vector<uint32_t> starts;
  uint32_t shift = 32;  // a key's group is key >> shift
};

// The keys of names within two edits, made by the first question that needs them.
struct FarNameKeys {
  std::once_flag made;
  NameKeys keys;
};

// The names that lookups find, indexed by what is left of them after a few deletions, for
// asking many times: a name within two edits of another shares such a key with it, so a
// question compares only the few names that share one of its keys. Most misspellings are
// one edit, which the few keys of one deletion settle; the many keys of two deletions are
// made only when a question is not settled by them. Questions may be asked from several
// threads at once.
struct NameSuggester {
  const Model* model = nullptr;
  NameKeys near;  // every name under its remains after at most one deletion
  std::unique_ptr<FarNameKeys> far;
};

// The longest name compared: a longer reference is no typing slip.
constexpr size_t kLongestCompared = 64;

// The edit distance of a and b (a letter added, removed, changed, or two neighbours
// swapped), or limit + 1 when it is more than limit. Both are at most kLongestCompared
// long.
uint32_t NameDistance(std::string_view a, std::string_view b, uint32_t limit);

// Gathers the names of m, which must outlive the suggester. Never fails (std::bad_alloc
// aside).
NameSuggester MakeSuggester(const Model& m);

// The id of the name of an effective tag nearest to name in edits (a letter added, removed,
// changed, or two neighbours swapped), when it is clearly the one meant: at most one edit
// for a name of up to four characters and two for a longer one, and no other name as near.
// kNone otherwise, and for a name that a tag has already.
uint32_t NearestName(const NameSuggester& s, std::string_view name);

}  // namespace zopdic

#endif  // ZOPDIC_SUGGEST_H

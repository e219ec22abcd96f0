// suggest.h -- the declared name that a misspelt reference most likely meant.
#ifndef ZOPDIC_SUGGEST_H
#define ZOPDIC_SUGGEST_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "dictionary/model.h"

namespace zopdic {

// The names that lookups find, by length, for asking many times.
struct NameSuggester {
  const Model* model = nullptr;
  std::vector<std::vector<uint32_t>> by_length;  // name ids of effective tags, per length
};

// Gathers the names of m, which must outlive the suggester.
NameSuggester MakeSuggester(const Model& m);

// The id of the name of an effective tag nearest to name in edits (a letter added, removed,
// changed, or two neighbours swapped), when it is clearly the one meant: at most one edit
// for a name of up to four characters and two for a longer one, and no other name as near.
// kNone otherwise, and for a name that a tag has already.
uint32_t NearestName(const NameSuggester& s, std::string_view name);

}  // namespace zopdic

#endif  // ZOPDIC_SUGGEST_H

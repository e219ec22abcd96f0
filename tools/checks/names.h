// names.h -- the checks of names and references, over the model of a dictionary.
// Each adds its problems in the order it finds them; the pipeline runs them in its order.
#ifndef ZOPDIC_NAMES_H
#define ZOPDIC_NAMES_H

#include <cstdint>
#include <vector>

#include "dictionary/model.h"
#include "problem.h"

namespace zopdic {

// A dictionary without the tag Main (with the line of a Main of other case, if any).
void CheckMain(const Model& m, std::vector<Problem>& out);

// Each '$' without a name after it, and each reference to a name that no tag line
// declares, with a hint at the name meant where one is likely.
void CheckUndeclared(const Model& m, std::vector<Problem>& out);

// Tags declared again, tags without words, and, with reached (a flag for each tag, from
// Main; null where there is no Main), the tags that Main does not reach.
void CheckTags(const Model& m, const std::vector<uint8_t>* reached, std::vector<Problem>& out);

// References to fixed tags that a preparation leaves in a prepared text, whose names can
// run together with the text after them once the text is finished.
void CheckRunTogether(const Model& m, std::vector<Problem>& out);

}  // namespace zopdic

#endif  // ZOPDIC_NAMES_H

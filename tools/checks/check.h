// check.h -- every problem that only the whole dictionary shows, as zopdic check reports it.
// Problems are added in the order the checks find them; the caller sorts them by line.
#ifndef ZOPDIC_CHECK_H
#define ZOPDIC_CHECK_H

#include <vector>

#include "dictionary/scan.h"

namespace zopdic {

// Adds to problems what only the whole dictionary shows: a missing Main, fixed tags whose
// preparation can fail, references to undeclared tags, tags without words, tags that
// Main does not reach, names declared twice, references that run together in prepared
// texts, maxims that can need more than 16 passes, and maxims that fail whatever words are
// chosen. In a file that the library refuses (load_result 2 or 4) the errors found here
// are reported as warnings, since the library stops before it meets them.
void CheckDictionary(const DicScan& scan, std::vector<Problem>& problems);

}  // namespace zopdic

#endif  // ZOPDIC_CHECK_H

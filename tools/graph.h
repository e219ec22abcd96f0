// graph.h -- the references between tags as the engine follows them, and what they allow.
// Names resolve to the newest tag of the name, as lookups in the library do.
#ifndef ZOPDIC_GRAPH_H
#define ZOPDIC_GRAPH_H

#include <cstdint>
#include <string>
#include <vector>

#include "scan.h"

namespace zopdic {

// The pass limit of an expansion: a 17th pass that still replaces a reference fails.
constexpr int64_t kPassLimit = 16;

// Adds to problems what only the whole dictionary shows: a missing Main, fixed tags whose
// preparation can fail, references to undeclared tags, tags without words, tags that
// Main does not reach, names declared twice, references that run together in prepared
// texts, and maxims that can need more than 16 passes. In a file that the library
// refuses (load_result 2 or 4) the errors found here are reported as warnings, since the
// library stops before it meets them. Never fails.
void CheckDictionary(const DicScan& scan, std::vector<Problem>& problems);

// A number of different maxims, kept exactly while it fits in 64 bits and as a power of
// ten beyond.
struct Estimate {
  uint64_t exact = 0;
  bool saturated = false;  // exact overflowed; use log10
  double log10 = 0;        // meaningful when saturated
};

struct Stats {
  uint32_t plain = 0;        // valid tag lines of each kind
  uint32_t fixed = 0;
  uint32_t repeatable = 0;
  uint32_t invalid = 0;      // tag lines that the library refuses
  uint32_t redeclared = 0;   // valid tag lines whose name an earlier one already had
  uint64_t words = 0;
  uint64_t refs = 0;
  uint32_t names_referred = 0;   // different names in references
  uint64_t refs_undeclared = 0;  // references to names that no valid tag line declares
  bool has_main = false;
  int64_t deepest = 0;           // tags with words on the longest chain from Main
  bool deepest_unbounded = false;
  std::string deepest_chain;     // the chain, UTF-8
  uint32_t reached = 0;          // tags that Main reaches, Main included
  uint32_t in_use = 0;           // tags that lookups can find (the newest of each name)
  int64_t passes = 0;            // passes that a maxim can need at most
  bool passes_unbounded = false;
  Estimate maxims;
};

// Counts and measures the dictionary. Never fails.
Stats ComputeStats(const DicScan& scan);

}  // namespace zopdic

#endif  // ZOPDIC_GRAPH_H

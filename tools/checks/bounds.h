// bounds.h -- the checks of what the pass limit of 16 and the 256 MiB text ceiling allow.
// Each bound takes the worst choice at every step at once, with no search over choices:
// a path through a cycle is unbounded.
#ifndef ZOPDIC_BOUNDS_H
#define ZOPDIC_BOUNDS_H

#include <cstdint>
#include <vector>

#include "dictionary/graph.h"
#include "dictionary/model.h"
#include "dictionary/scan.h"

namespace zopdic {

// How the fixed tags are prepared: the non-final passes over the tags that are not fixed.
struct Preparations {
  Graph graph;                // PreparationGraph of the model
  Paths paths;                // its heaviest paths, one pass for each tag not fixed
  std::vector<uint64_t> size;  // per tag not fixed: the longest text its words can expand
                               // to (kSaturated when unbounded)
};

// The preparations of the fixed tags of m.
Preparations AnalysePreparations(const Model& m);

// Adds an error for every fixed tag whose preparation can run past the pass limit or make
// a text longer than 256 MiB, either of which ends the process in the library. Returns
// true when it added one.
bool CheckFixedTags(const Model& m, const Preparations& prep, std::vector<Problem>& out);

// Adds a warning when a maxim from Main can need more than 16 replacing passes: one for
// the deepest chain, or one for each cycle that Main reaches. passes are the LivePaths
// of maxim.
void CheckPasses(const Model& m, const Graph& maxim, const Paths& passes,
                 std::vector<Problem>& out);

// Adds a warning when a maxim can grow longer than 256 MiB within the pass limit.
void CheckMaximSize(const Model& m, const Preparations& prep, const Paths& passes,
                    std::vector<Problem>& out);

}  // namespace zopdic

#endif  // ZOPDIC_BOUNDS_H

// fewest.h -- the other side of the bounds: the fewest passes and the shortest text that
// any choice of words gives a maxim. When even these run past the pass limit or the
// 256 MiB ceiling, no maxim is ever made.
#ifndef ZOPDIC_FEWEST_H
#define ZOPDIC_FEWEST_H

#include <cstdint>
#include <vector>

#include "dictionary/model.h"
#include "dictionary/scan.h"
#include "text.h"

namespace zopdic {

// A text of this length no longer fits in a TextBuffer, whose capacity holds its NUL too.
constexpr uint64_t kCeiling = zop::kTextCeiling;

// What every maxim of a dictionary does, whatever words are chosen.
enum class EveryMaxim : uint8_t {
  kMayWork,       // some choice of words may give a maxim
  kPassesFail,    // every choice runs past the pass limit
  kTooLong,       // every choice makes a text of 256 MiB or more
};

// What every maxim does, with the fewest replacing passes a maxim from Main can take
// (kUnbounded when every choice goes round a cycle; 0 without a Main that has words).
// A text of ceiling bytes or more fails.
EveryMaxim EveryMaximFails(const Model& m, int64_t& fewest_passes, uint64_t ceiling = kCeiling);

// The words (indexes into scan.words) that a choice of the fewest passes (or with
// shortest_text, of the shortest text) takes, each once; none when no choice ends.
std::vector<uint32_t> FewestWords(const Model& m, bool shortest_text);

// Adds an error when every maxim from Main runs past the pass limit or the ceiling, with
// the chain that even the fewest passes or the shortest text take, unless a fixed tag's
// preparation can fail (preparation_fails), which is reported already. Returns what it
// found.
EveryMaxim CheckEveryMaxim(const Model& m, bool preparation_fails, std::vector<Problem>& out);

}  // namespace zopdic

#endif  // ZOPDIC_FEWEST_H

// stats.h -- counts and measures of a dictionary, as zopdic stats shows them.
// Counts that outgrow 64 bits are kept as powers of ten; a cycle makes a chain unbounded.
#ifndef ZOPDIC_STATS_H
#define ZOPDIC_STATS_H

#include <cstdint>
#include <string>
#include <vector>

#include "checks/fewest.h"
#include "dictionary/scan.h"

namespace zopdic {

// A number of different maxims, kept exactly while it fits in 64 bits and as a power of
// ten beyond.
struct Estimate {
  uint64_t exact = 0;
  bool saturated = false;  // exact overflowed; use log10
  double log10 = 0;        // meaningful when saturated
};

// What zopdic stats shows of a dictionary.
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
  int64_t fewest_passes = 0;     // passes that a maxim needs at least, or kUnbounded
  EveryMaxim every = EveryMaxim::kMayWork;
  Estimate maxims;
};

// Counts and measures the dictionary.
Stats ComputeStats(const DicScan& scan);

// The tags of valid tag lines, of every kind.
uint64_t TagCount(const Stats& stats);

// A line of zopdic stats: "LABEL: VALUE".
struct StatsLine {
  std::string label;
  std::string value;
};

// The lines of zopdic stats, in order, in language. (The figures of --json, for programs,
// are English in every language.)
std::vector<StatsLine> DescribeStats(const Stats& stats, Language language = Language::kEnglish);

// A figure of stats as programs read it: its key, as the npm module and zopdic stats
// --json name it, and a number or, where there is none (no Main, a cycle, an estimate),
// the text that zopdic stats shows.
struct StatsFigure {
  const char* key;
  bool is_number = false;
  uint64_t number = 0;
  std::string text;  // when !is_number
};

// The figures of stats, in the order of zopdic stats' lines; tagsInUse only with a tag
// Main.
std::vector<StatsFigure> StatsFigures(const Stats& stats);

// Appends the figures to out as the members of a JSON object ("tags":3,...), without
// its braces.
void AppendStatsJson(std::string& out, const Stats& stats);

}  // namespace zopdic

#endif  // ZOPDIC_STATS_H

// usage.h -- how often the maxims of a sample used each word and each tag: the words that
// the engine gave into the maxims it made, a fixed tag's own word and those of its
// preparation as often as its prepared text was given.
#ifndef ZOPDIC_USAGE_H
#define ZOPDIC_USAGE_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dictionary/scan.h"
#include "engine.h"
#include "sample/sample.h"

namespace zopdic {

// The counts of a sample, and the tallies of the maxim being made.
struct SampleUsage {
  std::vector<uint64_t> words;  // for each word of the tag list (the scan's words, in order)
  uint64_t made = 0;            // maxims made and counted; those past the pass limit are not

  // While the sample runs: the observer put in front of the state's own, which it calls on.
  zop::ExpansionObserver observer;
  const zop::ExpansionObserver* next = nullptr;
  const zop::EngineState* state = nullptr;
  const zop::Tag* preparing = nullptr;  // the fixed tag whose preparation's words come
  std::vector<uint32_t> given;          // words given in the maxim's own passes
  std::vector<const zop::Tag*> fixed;   // fixed tags whose prepared text the maxim was given
  std::unordered_map<const zop::Tag*, std::vector<uint32_t>> prepared;  // each one's words
  MaximTaker take = nullptr;  // the caller's taker, after the counting
  void* context = nullptr;

  SampleUsage() = default;
  SampleUsage(const SampleUsage&) = delete;  // the observer points to it
  SampleUsage& operator=(const SampleUsage&) = delete;
};

// SampleMaxims (with loop's taker and trace, which still see every maxim), counting into
// usage how often each word came into the maxims made. Ends the process where the engine
// does.
SampleEnd CountUsage(zop::EngineState& state, const char* path, const SampleOptions& options,
                     SampleLoop& loop, SampleUsage& usage);

// A tag line's figures: how often its words came into the maxims, and how many of them did.
struct TagUsage {
  uint64_t count = 0;
  uint32_t used = 0;
};

// The figures of tag line t of scan, which the sample was made from.
TagUsage UsageOfTag(const DicScan& scan, const SampleUsage& usage, uint32_t t);

// Appends the event {"kind":"usage","maxims":N,"made":M,"words":[{"line":L,"count":C},..],
// "tags":[{"tag":T,"line":L,"count":C,"used":U,"words":W},..]}: N maxims asked for, M
// made; each word line used at least once, and each valid tag line of scan.
void AppendUsageEvent(std::string& out, const DicScan& scan, const SampleUsage& usage,
                      uint64_t maxims);

}  // namespace zopdic

#endif  // ZOPDIC_USAGE_H

// sample.h -- maxims made by the engine itself, on an engine state of the tool's own.
// An engine step that would end the process ends it with the sample's own message.
#ifndef ZOPDIC_SAMPLE_H
#define ZOPDIC_SAMPLE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine.h"
#include "sample/trace.h"

namespace zopdic {

struct SampleOptions {
  uint64_t count = 10;
  bool has_seed = false;
  uint32_t seed = 0;
  std::string start;  // the tag to expand in place of Main; empty for Main
  bool raw = false;   // Shift_JIS bytes instead of UTF-8
  bool in_memory = false;       // read dictionary in place of the file, which path names
  std::string_view dictionary;  // the dictionary's bytes when in_memory
  bool trace = false;  // how each maxim was made, on err before the maxim (see trace.h)
  // JSON Lines on out in place of text (see events.h): each maxim, the library's messages
  // and how the sample ended, and with trace the trace's events; nothing on err but
  // what the library writes there itself. Not with raw.
  bool events = false;
  // With events: one "usage" event (see usage.h) in place of the maxims' "output" events:
  // how often the maxims used each word line and each tag.
  bool usage = false;
};

// Loads the dictionary at path (or options.dictionary, when options.in_memory) into
// state as a sample loads it: with a seed, as if at 00:00:00.000 UTC, and the seed then
// replaces the engine's seed; without one, the load stirs the clock into the seed as the
// library does. Returns the load result. Ends the process as LoadDic does.
int32_t LoadForSample(zop::EngineState& state, const char* path, const SampleOptions& options);

// The next maxim of a sample: zop::MakeFrom options.start, or MakeKakugen when it is empty.
const char* NextMaxim(zop::EngineState& state, const SampleOptions& options);

// How the steps of a sample ended.
enum class SampleEnd : uint8_t {
  kMade,        // every maxim was made (some may have run past the pass limit)
  kNotLoaded,   // the dictionary did not load
  kNoStartTag,  // options.start names no tag
  kStopped,     // the taker asked to stop
};

// Takes each maxim of a sample: its number from 1, and its text and length (null where
// it ran past the pass limit). Returns false to end the sample there.
using MaximTaker = bool (*)(void* context, uint64_t number, const char* text, size_t length);

// One sample's loop, and where it stands.
struct SampleLoop {
  Trace* trace = nullptr;  // flushed after the load, and told of each maxim; or null
  MaximTaker take = nullptr;
  void* context = nullptr;
  uint64_t maxim = 0;      // the maxim being made, from 1; 0 while loading
  int32_t load_result = 0;
  int load_errno = 0;      // errno after the load
  uint64_t failed = 0;     // maxims that ran past the pass limit
};

// The steps of every sample, on state: loads the dictionary at path (or
// options.dictionary) by LoadForSample, looks up options.start, then makes options.count
// maxims by NextMaxim and hands each to loop.take. The caller starts the trace before and
// says what went wrong after. Ends the process where the engine does.
SampleEnd SampleMaxims(zop::EngineState& state, const char* path, const SampleOptions& options,
                       SampleLoop& loop);

// Loads the dictionary at path and writes options.count maxims to out, each followed by
// a line break unless it ends in one. With a seed, the dictionary is loaded as if at
// 00:00:00.000 UTC and the seed then replaces the engine's seed; without one, the load
// stirs the clock into the seed as the library does. Returns 0 when every maxim was
// made; 1, after writing a message to err, when the file does not load, some maxim ran
// past the pass limit or a write to out failed (which ends the sample there). Where
// the engine would end the process, writes the maxims made so far and a message saying
// so, and ends the process with status 1 itself. With options.in_memory,
// options.dictionary is loaded in place of the file. With a trace, out holds the same
// bytes, and each maxim is written as soon as its trace is. With options.events, out
// holds one event a line in place of the maxims, and every message above (but for a
// write that failed) is an event on out in place of a line on err; with options.usage
// too, the usage event of the maxims made comes before the event of how the sample fell
// short.
int RunSample(const char* path, const SampleOptions& options, std::FILE* out, std::FILE* err);

}  // namespace zopdic

#endif  // ZOPDIC_SAMPLE_H

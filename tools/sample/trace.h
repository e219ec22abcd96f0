// trace.h -- how the maxims of a sample came about, told as the engine makes them: the
// preparation of each fixed tag, then pass after pass every reference replaced, with the
// word chosen and the line of the file where that word is written, and every message at
// the point where the engine reports it.
//
// Lines are written as the events come, through one buffer, and each shows at most a
// few dozen bytes of any text; a run of the same event within a pass (the same word
// given to references of one name, one after another) is one line with its count. A
// trace thus grows with the events that differ, never with the length of the texts,
// and holds no more than one buffer of lines.
#ifndef ZOPDIC_TRACE_H
#define ZOPDIC_TRACE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine.h"
#include "dictionary/scan.h"

namespace zopdic {

// One line of a trace as its parts, for a program that takes the events themselves in
// place of the lines (Trace::sink).
struct TraceRecord {
  enum Kind : uint8_t {
    kLoad,     // the load's section begins
    kMaxim,    // the section of maxim `count` begins
    kPrepare,  // the fixed tag `name` is prepared from its word at `line`, giving `text`
    kPass,     // pass `pass` begins: of the preparation of `name`, or of the maxim
    kWord,     // $name gave `text`: the word at `line`, or with `prepared` the tag's
               // prepared text (from the word at `line`)
    kKept,     // $name was carried over to a later pass
    kMessage,  // the library reported `text`
    kMade,     // the maxim `text` was made
    kLimit,    // no maxim: the expansion ran past the pass limit
  };
  Kind kind = kLoad;
  std::string name;       // a tag name, Shift_JIS
  std::string text;       // Shift_JIS, cut as the line shows it
  bool cut = false;       // text was cut
  bool prepared = false;
  uint32_t line = 0;      // 0 when there is none
  int32_t pass = 0;
  uint64_t count = 1;     // times in a row within the pass; the maxim's number for kMaxim
  // With placed (a kWord or kPrepare record of a maxim whose places the trace knows), the
  // ranges [begin, end) of the finished maxim's bytes that this word's own text became,
  // in order; a prepared text's bytes belong to the records of its preparation.
  bool placed = false;
  std::vector<std::pair<uint32_t, uint32_t>> out;
};

// The text of the pass being made, again, with for each byte the record (an index into
// the section's records) whose word wrote it, or -1: the trace's own copy of the
// expansion, from which it tells where each word ends up in the maxim.
struct TraceReplay {
  bool broken = false;      // the events did not fit the text, or it grew past the limit
  bool expanding = false;   // an expansion is under way
  bool in_pass = false;
  const zop::Tag* tag = nullptr;  // the fixed tag being prepared, or null: the maxim
  std::string source;
  std::vector<int32_t> source_ids;
  size_t at = 0;            // how far the pass has read source
  std::string target;
  std::vector<int32_t> target_ids;
  std::string made;         // the maxim's finished text, as the replay makes it
  std::vector<int32_t> made_ids;
  bool has_made = false;
  struct Prepared {
    std::string text;
    std::vector<int32_t> ids;
  };
  std::unordered_map<const zop::Tag*, Prepared> prepared;
  bool holding = false;     // the records of a maxim wait for its places
  std::vector<TraceRecord> records;
};

// An event line held back until the next event shows whether it repeats.
struct TraceEvent {
  enum Kind : uint8_t { kEmpty, kPrepare, kGiven, kDeferred, kMessage };
  Kind kind = kEmpty;
  std::string key;             // the reference's name, or the message
  const void* what = nullptr;  // the word given, or the tag whose prepared text was given
  std::string line;            // as shown, without its count and line break
  TraceRecord record;          // the same line as its parts, when the trace has a sink
  uint64_t count = 0;
};

struct Trace {
  std::FILE* file = nullptr;
  bool raw = false;                  // dictionary text as Shift_JIS bytes, not UTF-8
  std::string source;                // the FILE of FILE:LINE
  std::vector<uint32_t> word_lines;  // for each word of the tag list, in read order
  const zop::EngineState* state = nullptr;
  zop::ExpansionObserver observer;
  size_t location_column = 0;  // where an event line shows the word's place
  size_t text_column = 0;      // and where the text given
  std::string buffer;          // lines not yet written
  uint64_t unwritten = 0;      // events seen since the buffer was last written
  // With a sink, each line goes to it as a record (with the context) in place of file.
  void (*sink)(void* context, const TraceRecord& record) = nullptr;
  void* sink_context = nullptr;
  std::string header;          // written before the next line: the section's title
  TraceRecord header_record;
  size_t indent = 0;           // of the event lines in the current pass
  const zop::Tag* preparing = nullptr;  // the fixed tag whose own word comes next
  std::string preparing_name;
  // For each fixed tag prepared, the word its preparation began from (an index into the
  // tag list's words), or -1.
  std::unordered_map<const zop::Tag*, int32_t> prepared_from;
  TraceEvent held;
  int32_t held_id = -1;        // the index the held record has among the section's records
  int32_t section_records = 0; // records of the section emitted so far, its title included
  // With places (a trace with a sink), the records of a maxim are given when it is made,
  // each word's with the ranges of the maxim that its text became.
  bool places = false;
  std::string start = "Main";  // the tag each maxim is expanded from
  TraceReplay replay;

  Trace() = default;
  Trace(const Trace&) = delete;  // the observer points to it
  Trace& operator=(const Trace&) = delete;
};

// Makes trace the observer of state, so that what the state's loads and maxims do from
// now on is written to file. source names the dictionary in FILE:LINE; scan is a reading
// of the file that state loads (its words are the tag list's words, in the same order).
// With raw, dictionary text is shown as its Shift_JIS bytes, otherwise in UTF-8; control
// bytes are escaped either way, so that each event stays on one line.
void StartTrace(Trace& trace, zop::EngineState& state, std::string_view source,
                const DicScan& scan, bool raw, std::FILE* file);

// StartTrace with each line given to sink as a record, in place of a file.
void StartTraceRecords(Trace& trace, zop::EngineState& state, const DicScan& scan,
                       void (*sink)(void* context, const TraceRecord& record), void* context);

// StartTraceRecords with places: the records of each maxim are given when it is made,
// its words' with the ranges that their text became (TraceRecord::out). Where the trace's
// own copy of the expansion does not end in the maxim the engine made, or grows past
// 4 MiB, the records go without ranges.
void StartTracePlaces(Trace& trace, zop::EngineState& state, const DicScan& scan,
                      void (*sink)(void* context, const TraceRecord& record), void* context);

// These do nothing when trace is null.

// The events that follow are the making of the maxim with this number (from 1).
void TraceMaxim(Trace* trace, uint64_t number);

// The maxim was made (the length bytes at text) or not (text null, the pass limit):
// writes the trace's last line for it and everything held, and flushes the file.
void TraceMade(Trace* trace, const char* text, size_t length);

// Writes everything held and flushes the file, as when the process is about to end.
void FlushTrace(Trace* trace);

}  // namespace zopdic

#endif  // ZOPDIC_TRACE_H

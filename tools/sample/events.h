// events.h -- a sample as events for programs: each a JSON object, its text in UTF-8.
#ifndef ZOPDIC_EVENTS_H
#define ZOPDIC_EVENTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sample/trace.h"

namespace zopdic {

// Appends sjis as a JSON string of the UTF-8 that zopdic shows for it (bytes that do not
// convert as \xHH).
void AppendSjisJson(std::string& out, std::string_view sjis);

// Appends a trace record as one JSON object: its kind and the members that the kind has.
// kLoad and kMaxim, which begin the events of the load and of a maxim, are
// {"kind":"load"} and {"kind":"maxim","maxim":N}.
void AppendTraceEvent(std::string& e, const TraceRecord& r);

// The events of a sample's own, which zopdic sample --events writes beside the trace's.
// Each is one JSON object; where it has a "message", that says the same for people as the
// command's line without --events does, without the file's name.

// {"kind":"output","maxim":N,"text":T}: maxim N as made, the length bytes at text; text
// null where the maxim ran past the pass limit and none was made.
void AppendOutputEvent(std::string& out, uint64_t maxim, const char* text, size_t length);

// {"kind":"not-loaded","result":R,"line":L,"message":M}: the file did not load, with the
// load result (1 to 4) and, for 2 and 4, the line where the loader stopped.
void AppendNotLoadedEvent(std::string& out, int32_t result, uint32_t line,
                          std::string_view message);

// {"kind":"no-tag","tag":T,"message":M}: --start names no tag of the file.
void AppendNoTagEvent(std::string& out, std::string_view tag, std::string_view message);

// {"kind":"past-limit","failed":F,"count":C,"message":M}: F of the C maxims ran past the
// pass limit.
void AppendPastLimitEvent(std::string& out, uint64_t failed, uint64_t count,
                          std::string_view message);

// {"kind":"ended","maxim":N,"message":M}: the library would have ended the process while
// making maxim N (0: while loading), and the sample ended there.
void AppendEndedEvent(std::string& out, uint64_t maxim, std::string_view message);

}  // namespace zopdic

#endif  // ZOPDIC_EVENTS_H

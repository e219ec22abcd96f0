// events.h -- a sample as events for programs: each a JSON object, its text in UTF-8.
#ifndef ZOPDIC_EVENTS_H
#define ZOPDIC_EVENTS_H

#include <string>
#include <string_view>

#include "sample/trace.h"

namespace zopdic {

// Appends sjis as a JSON string of the UTF-8 that zopdic shows for it (bytes that do not
// convert as \xHH).
void AppendSjisJson(std::string& out, std::string_view sjis);

// Appends a trace record of the events of a maxim or of the load (not kLoad or kMaxim,
// which begin them) as one JSON object: its kind and the members that the kind has.
void AppendTraceEvent(std::string& e, const TraceRecord& r);

}  // namespace zopdic

#endif  // ZOPDIC_EVENTS_H

// events.cpp -- a sample's events as JSON objects.
#include "sample/events.h"

#include "system/json.h"
#include "text/display.h"

namespace zopdic {

// Shift_JIS text as a JSON string of the UTF-8 that zopdic shows for it (bytes that do
// not convert as \xHH).
void AppendSjisJson(std::string& out, std::string_view sjis) {
  std::string utf8;
  AppendUtf8(utf8, sjis, false);
  AppendJsonString(out, utf8);
}

// Appends a trace record of the events of a maxim or of the load (not kLoad or kMaxim,
// which begin them) as one JSON object: its kind and the members that the kind has.
void AppendTraceEvent(std::string& e, const TraceRecord& r) {
  using R = zopdic::TraceRecord;
  static const char* const kKinds[] = {"load", "maxim", "prepare", "pass", "word",
                                       "kept", "message", "made", "limit"};
  e += "{\"kind\":\"";
  e += kKinds[r.kind];
  e += '"';
  if (!r.name.empty()) {
    e += ",\"tag\":";
    AppendSjisJson(e, r.name);
  }
  if (r.kind == R::kPrepare || r.kind == R::kWord) {
    e += ",\"word\":";
    AppendSjisJson(e, r.cut ? r.text + "..." : r.text);
    if (r.line > 0) e += ",\"line\":" + std::to_string(r.line);
    if (r.prepared) e += ",\"prepared\":true";
  }
  if (r.kind == R::kPass) e += ",\"pass\":" + std::to_string(r.pass);
  if (r.kind == R::kMessage || r.kind == R::kMade) {
    e += ",\"text\":";
    AppendSjisJson(e, r.cut ? r.text + "..." : r.text);
  }
  if (r.count > 1) e += ",\"count\":" + std::to_string(r.count);
  e += '}';
}

}  // namespace zopdic

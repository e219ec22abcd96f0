// events.cpp -- a sample's events as JSON objects, each member written in one place.
#include "sample/events.h"

#include "system/json.h"
#include "text/display.h"

namespace zopdic {

// Appends a sample's events to a string, each call adding one whole JSON object with its kind
// first. Names and texts of the sample are Shift_JIS and pass through AppendSjisJson, which makes
// them UTF-8 before they are escaped, while the messages are escaped as they come and so must be
// UTF-8 already. Nothing is put between objects, so separating them is left to the caller.
void AppendSjisJson(std::string& out, std::string_view sjis) {
  std::string utf8;
  AppendUtf8(utf8, sjis, false);
  AppendJsonString(out, utf8);
}

void AppendTraceEvent(std::string& e, const TraceRecord& r) {
  using R = zopdic::TraceRecord;
  // Indexed by the record's kind, so the order must follow the values of TraceRecord's kinds.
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
    // The dots are added before the conversion, so a reader of the JSON sees a cut text as one
    // string ending in "...".
    AppendSjisJson(e, r.cut ? r.text + "..." : r.text);
    if (r.line > 0) e += ",\"line\":" + std::to_string(r.line);
    if (r.prepared) e += ",\"prepared\":true";
    // A placed word with no ranges still gets an empty array, which differs from having no "out"
    // at all.
    if (r.placed) {
      e += ",\"out\":[";
      for (size_t i = 0; i < r.out.size(); ++i) {
        if (i > 0) e += ',';
        e += '[' + std::to_string(r.out[i].first) + ',' + std::to_string(r.out[i].second) + ']';
      }
      e += ']';
    }
  }
  if (r.kind == R::kPass) e += ",\"pass\":" + std::to_string(r.pass);
  if (r.kind == R::kMessage || r.kind == R::kMade) {
    e += ",\"text\":";
    AppendSjisJson(e, r.cut ? r.text + "..." : r.text);
  }
  // A maxim record writes its count as "maxim", whatever the value. Other kinds write "count" only
  // above 1, so a reader must not take its absence for an error.
  if (r.kind == R::kMaxim) {
    e += ",\"maxim\":" + std::to_string(r.count);
  } else if (r.count > 1) {
    e += ",\"count\":" + std::to_string(r.count);
  }
  e += '}';
}

namespace {

// Closes the object as well, so it must be the last call for an event.
void AppendMessage(std::string& out, std::string_view message) {
  out += ",\"message\":";
  AppendJsonString(out, message);
  out += '}';
}

}  // namespace

void AppendOutputEvent(std::string& out, uint64_t maxim, const char* text, size_t length) {
  out += "{\"kind\":\"output\",\"maxim\":" + std::to_string(maxim) + ",\"text\":";
  // A null text becomes JSON null, apart from an empty text, which becomes "".
  if (text) {
    AppendSjisJson(out, std::string_view(text, length));
  } else {
    out += "null";
  }
  out += '}';
}

void AppendNotLoadedEvent(std::string& out, int32_t result, uint32_t line,
                          std::string_view message) {
  out += "{\"kind\":\"not-loaded\",\"result\":" + std::to_string(result);
  // Results 1 and 3 go out without a line, so line is ignored for them.
  if (result != 1 && result != 3) out += ",\"line\":" + std::to_string(line);
  AppendMessage(out, message);
}

void AppendNoTagEvent(std::string& out, std::string_view tag, std::string_view message) {
  out += "{\"kind\":\"no-tag\",\"tag\":";
  AppendSjisJson(out, tag);
  AppendMessage(out, message);
}

void AppendPastLimitEvent(std::string& out, uint64_t failed, uint64_t count,
                          std::string_view message) {
  out += "{\"kind\":\"past-limit\",\"failed\":" + std::to_string(failed) +
         ",\"count\":" + std::to_string(count);
  AppendMessage(out, message);
}

void AppendEndedEvent(std::string& out, uint64_t maxim, std::string_view message) {
  out += "{\"kind\":\"ended\",\"maxim\":" + std::to_string(maxim);
  AppendMessage(out, message);
}

}  // namespace zopdic

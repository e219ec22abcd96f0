// trace.cpp -- the engine's expansion events as lines for a person to read.
//
//   maxim 2
//     prepare +Who   worked.dic:7   "Bob"
//       pass 1
//     pass 1
//       $Main        worked.dic:4   "$Who $Verb.\n\@"
//     pass 2
//       $Who         prepared       "Bob" (from worked.dic:7)
//       $Verb        worked.dic:10  "sings a \@long song"
//     pass 3
//     made "Bob sings a long song.\n"
//
// A section ("load", "maxim N") holds the preparations of the fixed tags, each with its
// passes, and then the passes of the maxim; the events of a pass are indented under it.
#include "sample/trace.h"

#include <algorithm>

#include "system/output.h"
#include "text/display.h"
#include "text.h"

namespace zopdic {
namespace {

constexpr size_t kShownText = 60;   // bytes of a text shown before it is cut
constexpr size_t kShownName = 32;   // bytes of a name
constexpr size_t kNameWidth = 24;   // names up to this long keep the columns aligned
constexpr size_t kFlushAt = 1 << 16;
constexpr uint64_t kWriteAfterEvents = 10000;
constexpr size_t kReplayLimit = size_t{4} << 20;  // bytes of a text that the replay follows

const char kPrepareLabel[] = "  prepare +";

// The length of the longest start of text within limit bytes that ends between two
// characters (a lead byte and its trail byte stay together).
size_t CutAt(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t i = 0;
  while (i < limit) {
    size_t n = 1;
    if (zop::IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
        zop::IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]))) {
      n = 2;
    }
    if (i + n > limit) break;
    i += n;
  }
  return i;
}

// Appends text, cut at limit bytes, followed by "..." when it was cut.
void AppendCut(const Trace& t, std::string& out, std::string_view text, size_t limit) {
  size_t shown = CutAt(text, limit);
  AppendOnOneLine(out, text.substr(0, shown), t.raw);
  if (shown < text.size()) out += "...";
}

// The record's text: text cut as AppendQuoted cuts it.
void SetText(TraceRecord& record, std::string_view text, size_t limit) {
  size_t shown = CutAt(text, limit);
  record.text.assign(text.substr(0, shown));
  record.cut = shown < text.size();
}

// Appends text in double quotes, cut with "..." and its length when it is long.
void AppendQuoted(const Trace& t, std::string& out, std::string_view text) {
  size_t shown = CutAt(text, kShownText);
  out += '"';
  AppendOnOneLine(out, text.substr(0, shown), t.raw);
  out += '"';
  if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
}

void PadTo(std::string& line, size_t column) {
  line.append(line.size() < column ? column - line.size() : 1, ' ');
}

// FILE:LINE of the word at index in the tag list's words.
std::string Place(const Trace& t, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= t.word_lines.size()) return t.source + ":?";
  return t.source + ":" + std::to_string(t.word_lines[static_cast<size_t>(index)]);
}

int32_t IndexOf(const Trace& t, const zop::Word* word) {
  return static_cast<int32_t>(word - t.state->tag_list.words.get());
}

void WriteOut(Trace& t) {
  if (!t.buffer.empty() && t.file) WriteText(t.file, t.buffer);
  t.buffer.clear();
  t.unwritten = 0;
}

// Gives a record to the sink, or holds it back while a maxim's places are not yet known.
void Give(Trace& t, const TraceRecord& record) {
  ++t.section_records;
  if (t.replay.holding) return t.replay.records.push_back(record);
  t.sink(t.sink_context, record);
}

// Adds one line, after the section's title when it is the section's first; with a sink,
// gives it the line's record instead.
void Emit(Trace& t, std::string_view line, const TraceRecord& record) {
  if (!t.header.empty()) {
    if (t.sink) {
      Give(t, t.header_record);
    } else {
      t.buffer += t.header;
      t.buffer += '\n';
    }
    t.header.clear();
  }
  if (t.sink) return Give(t, record);
  t.buffer += line;
  t.buffer += '\n';
  if (t.buffer.size() >= kFlushAt) WriteOut(t);
}

void EmitHeld(Trace& t) {
  TraceEvent& e = t.held;
  if (e.kind == TraceEvent::kEmpty) return;
  if (e.count > 1) e.line += " (" + std::to_string(e.count) + " times)";
  e.record.count = e.count;
  Emit(t, e.line, e.record);
  e.kind = TraceEvent::kEmpty;
}

// Counts the event when it repeats the one held back; tells whether it did.
bool Repeats(Trace& t, TraceEvent::Kind kind, std::string_view key, const void* what) {
  ++t.unwritten;
  TraceEvent& e = t.held;
  if (e.kind != kind || e.what != what || e.key != key) return false;
  ++e.count;
  return true;
}

void Hold(Trace& t, TraceEvent::Kind kind, std::string_view key, const void* what,
          std::string line, TraceRecord record) {
  EmitHeld(t);
  t.held_id = t.section_records + (t.header.empty() ? 0 : 1);
  t.held.kind = kind;
  t.held.key.assign(key);
  t.held.what = what;
  t.held.line = std::move(line);
  t.held.record = std::move(record);
  t.held.count = 1;
}

// A preparation whose tag gave no word of its own (it has none) shows its title alone.
void ClosePreparing(Trace& t) {
  if (!t.preparing) return;
  EmitHeld(t);
  TraceRecord record;
  record.kind = TraceRecord::kPrepare;
  record.name = t.preparing_name;
  Emit(t, kPrepareLabel + t.preparing_name, record);
  t.prepared_from[t.preparing] = -1;
  t.preparing = nullptr;
}

// The start of an event line: label and name at indent, then the place, then the text.
std::string EventLine(const Trace& t, size_t indent, std::string_view label,
                      std::string_view name, std::string_view place) {
  std::string line(indent, ' ');
  line += label;
  AppendCut(t, line, name, kShownName);
  PadTo(line, t.location_column);
  line += place;
  PadTo(line, t.text_column);
  return line;
}

// The replay: each pass of the expansion copied again from the events, in the order the
// engine makes them.

// Gives the records held back for places, as they are.
void ReleaseRecords(Trace& t) {
  TraceReplay& r = t.replay;
  if (!r.holding) return;
  r.holding = false;
  for (const TraceRecord& record : r.records) t.sink(t.sink_context, record);
  r.records.clear();
}

void BreakReplay(Trace& t) {
  TraceReplay& r = t.replay;
  r.broken = true;
  r.expanding = false;
  r.source.clear();
  r.source_ids.clear();
  r.target.clear();
  r.target_ids.clear();
  ReleaseRecords(t);  // without places, they need not wait
}

void AppendPlaced(Trace& t, std::string_view text, const int32_t* ids, int32_t id) {
  TraceReplay& r = t.replay;
  if (r.target.size() + text.size() > kReplayLimit) return BreakReplay(t);
  r.target.append(text);
  if (ids) {
    r.target_ids.insert(r.target_ids.end(), ids, ids + text.size());
  } else {
    r.target_ids.insert(r.target_ids.end(), text.size(), id);
  }
}

// Copies source up to the reference of name that the event is about: a reference before
// it with another name gave nothing. Tells whether there was one.
// With to_end, copies the rest of the pass's source, where every reference gave nothing.
bool ReachReference(Trace& t, std::string_view name, bool to_end = false) {
  TraceReplay& r = t.replay;
  for (;;) {
    size_t dollar = r.source.find('$', r.at);
    if (dollar == std::string::npos) {
      if (!to_end) return false;
      AppendPlaced(t, std::string_view(r.source).substr(r.at), r.source_ids.data() + r.at, -1);
      r.at = r.source.size();
      return true;
    }
    AppendPlaced(t, std::string_view(r.source).substr(r.at, dollar - r.at),
                 r.source_ids.data() + r.at, -1);
    if (r.broken) return false;
    size_t end = dollar + 1;
    while (end < r.source.size() && zop::IsTagNameChar(r.source[end])) ++end;
    r.at = end;
    if (!to_end && std::string_view(r.source).substr(dollar + 1, end - dollar - 1) == name) {
      return true;
    }
  }
}

// The rest of the pass's source, less its references (which gave nothing); the target
// becomes the next pass's source.
void EndReplayPass(Trace& t) {
  TraceReplay& r = t.replay;
  if (!r.in_pass) return;
  r.in_pass = false;
  ReachReference(t, "", true);
  if (r.broken) return;
  r.source.swap(r.target);
  r.source_ids.swap(r.target_ids);
  r.target.clear();
  r.target_ids.clear();
  r.at = 0;
}

// The escapes of the finished text decoded as the engine decodes them, each byte keeping
// the record of the byte it comes from.
void FinishReplay(const std::string& s, const std::vector<int32_t>& ids, std::string& out,
                  std::vector<int32_t>& out_ids) {
  out.clear();
  out_ids.clear();
  const size_t length = s.size();
  auto put = [&](char c, int32_t id) {
    out += c;
    out_ids.push_back(id);
  };
  for (size_t i = 0; i < length;) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (zop::IsSjisLeadByte(b)) {
      put(s[i], ids[i]);
      if (i + 1 < length && zop::IsSjisTrailByte(static_cast<unsigned char>(s[i + 1]))) {
        ++i;
        put(s[i], ids[i]);
      }
      ++i;
    } else if (b == '\\') {
      if (i + 1 >= length) break;
      char e = s[i + 1];
      int32_t id = ids[i + 1];
      i += 2;
      if (e == 'n') {
        put('\n', id);
      } else if (e == 't') {
        put('\t', id);
      } else if (e != '@') {
        put(e, id);
      }
    } else {
      put(s[i], ids[i]);
      ++i;
    }
  }
}

// The expansion under way ends: a fixed tag's prepared text is kept for the maxim's
// references to it, the maxim's is compared with what the engine made.
void EndExpansion(Trace& t) {
  TraceReplay& r = t.replay;
  if (!r.expanding) return;
  EndReplayPass(t);
  r.expanding = false;
  if (r.broken) return;
  if (r.tag) {
    TraceReplay::Prepared& p = r.prepared[r.tag];
    FinishReplay(r.source, r.source_ids, p.text, p.ids);
  } else {
    FinishReplay(r.source, r.source_ids, r.made, r.made_ids);
    r.has_made = true;
  }
}

void BeginExpansion(Trace& t, const zop::Tag* tag, std::string text, int32_t id) {
  TraceReplay& r = t.replay;
  EndExpansion(t);
  if (r.broken) return;
  if (text.size() > kReplayLimit) return BreakReplay(t);
  r.expanding = true;
  r.in_pass = false;
  r.tag = tag;
  r.source_ids.assign(text.size(), id);
  r.source = std::move(text);
  r.at = 0;
  r.target.clear();
  r.target_ids.clear();
}

void ReplayPass(Trace& t, int32_t pass, bool final) {
  TraceReplay& r = t.replay;
  if (!t.places || r.broken) return;
  if (pass == 1 && final) BeginExpansion(t, nullptr, "$" + t.start, -1);
  if (!r.expanding) return;  // (a preparation begins with its word)
  EndReplayPass(t);
  r.in_pass = true;
}

void ReplayGiven(Trace& t, std::string_view name, const zop::Tag& tag, const zop::Word* word,
                 std::string_view text, bool own_word) {
  TraceReplay& r = t.replay;
  if (!t.places || r.broken) return;
  if (own_word) return BeginExpansion(t, &tag, std::string(text), t.held_id);
  if (!r.in_pass || !ReachReference(t, name)) return BreakReplay(t);
  if (word) return AppendPlaced(t, text, nullptr, t.held_id);
  auto it = r.prepared.find(&tag);
  if (it == r.prepared.end() || it->second.text != text) return BreakReplay(t);
  AppendPlaced(t, text, it->second.ids.data(), -1);
}

void ReplayDeferred(Trace& t, std::string_view name) {
  TraceReplay& r = t.replay;
  if (!t.places || r.broken) return;
  if (!r.in_pass || !ReachReference(t, name)) return BreakReplay(t);
  std::string kept = "$" + std::string(name) + "\\@";
  AppendPlaced(t, kept, nullptr, -1);
}

// The maxim was made: its records get their places where the replay made the same text,
// and go to the sink.
void PlaceRecords(Trace& t, const char* text, size_t length) {
  TraceReplay& r = t.replay;
  if (!t.places) return;
  EndExpansion(t);
  if (r.holding && !r.broken && text && r.has_made &&
      std::string_view(r.made) == std::string_view(text, length)) {
    for (TraceRecord& record : r.records) {
      record.placed = record.kind == TraceRecord::kWord || record.kind == TraceRecord::kPrepare;
    }
    for (size_t i = 0; i < r.made_ids.size(); ++i) {
      const int32_t id = r.made_ids[i];
      if (id < 0 || static_cast<size_t>(id) >= r.records.size()) continue;
      auto& out = r.records[static_cast<size_t>(id)].out;
      const auto at = static_cast<uint32_t>(i);
      if (!out.empty() && out.back().second == at) {
        ++out.back().second;
      } else {
        out.emplace_back(at, at + 1);
      }
    }
  }
  ReleaseRecords(t);
  r.made.clear();
  r.made_ids.clear();
  r.has_made = false;
}

void OnFixedTag(void* context, const zop::Tag& tag) {
  Trace& t = *static_cast<Trace*>(context);
  ClosePreparing(t);
  EmitHeld(t);
  if (t.places) {
    EndExpansion(t);
    t.replay.prepared.erase(&tag);
  }
  t.preparing = &tag;
  t.preparing_name.assign(tag.name);
  t.indent = 4;  // a message about its own word comes under the preparation
}

void OnPass(void* context, int32_t pass, bool final) {
  Trace& t = *static_cast<Trace*>(context);
  ClosePreparing(t);
  EmitHeld(t);
  TraceRecord record;
  record.kind = TraceRecord::kPass;
  record.pass = pass;
  if (!final) record.name = t.preparing_name;
  Emit(t, std::string(final ? 2 : 4, ' ') + "pass " + std::to_string(pass), record);
  t.indent = final ? 4 : 6;
  ReplayPass(t, pass, final);
  // After a pass of many events, what comes may be long in coming, or be cut short by
  // the engine's own line about memory: the lines so far go out first.
  if (t.unwritten >= kWriteAfterEvents) WriteOut(t);
}

void OnGiven(void* context, std::string_view name, const zop::Tag& tag, const zop::Word* word,
             std::string_view text) {
  Trace& t = *static_cast<Trace*>(context);
  const void* what = word ? static_cast<const void*>(word) : &tag;
  const bool own_word = t.preparing != nullptr;  // a fixed tag's own word, to prepare
  if (!own_word && Repeats(t, TraceEvent::kGiven, name, what)) {
    return ReplayGiven(t, name, tag, word, text, false);
  }
  int32_t from = -1;  // the word the text comes from
  if (word) {
    from = IndexOf(t, word);
  } else if (auto it = t.prepared_from.find(&tag); it != t.prepared_from.end()) {
    from = it->second;
  }
  if (own_word) {
    t.prepared_from[t.preparing] = from;
    t.preparing = nullptr;
  }
  std::string place = word ? Place(t, from) : "prepared";
  std::string line = own_word ? EventLine(t, 0, kPrepareLabel, t.preparing_name, place)
                              : EventLine(t, t.indent, "$", name, place);
  AppendQuoted(t, line, text);
  if (!word && from >= 0) line += " (from " + Place(t, from) + ")";
  TraceRecord record;
  record.kind = own_word ? TraceRecord::kPrepare : TraceRecord::kWord;
  record.name = own_word ? t.preparing_name : std::string(name);
  SetText(record, text, kShownText);
  record.prepared = !word;
  if (from >= 0 && static_cast<size_t>(from) < t.word_lines.size()) {
    record.line = t.word_lines[static_cast<size_t>(from)];
  }
  Hold(t, own_word ? TraceEvent::kPrepare : TraceEvent::kGiven, name, what, std::move(line),
       std::move(record));
  ReplayGiven(t, name, tag, word, text, own_word);
}

void OnDeferred(void* context, std::string_view name) {
  Trace& t = *static_cast<Trace*>(context);
  ClosePreparing(t);
  if (Repeats(t, TraceEvent::kDeferred, name, nullptr)) return ReplayDeferred(t, name);
  std::string line = EventLine(t, t.indent, "$", name, "kept");
  line += "\"$";
  AppendCut(t, line, name, kShownName);
  line += "\\@\" (a fixed tag: replaced in the maxim)";
  TraceRecord record;
  record.kind = TraceRecord::kKept;
  record.name.assign(name);
  Hold(t, TraceEvent::kDeferred, name, nullptr, std::move(line), std::move(record));
  ReplayDeferred(t, name);
}

void OnReported(void* context, const char* message) {
  Trace& t = *static_cast<Trace*>(context);
  ClosePreparing(t);
  std::string_view text(message);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (Repeats(t, TraceEvent::kMessage, text, nullptr)) return;
  std::string line(t.indent, ' ');
  line += "message: ";
  AppendOnOneLine(line, text, t.raw);
  TraceRecord record;
  record.kind = TraceRecord::kMessage;
  record.text.assign(text);
  Hold(t, TraceEvent::kMessage, text, nullptr, std::move(line), std::move(record));
}

}  // namespace

void StartTrace(Trace& trace, zop::EngineState& state, std::string_view source,
                const DicScan& scan, bool raw, std::FILE* file) {
  Trace& t = trace;
  t.file = file;
  t.raw = raw;
  t.source.assign(source);
  t.word_lines.clear();
  t.word_lines.reserve(scan.words.size());
  for (const WordLine& w : scan.words) t.word_lines.push_back(w.line);
  size_t longest = 0;
  for (const TagLine& tag : scan.tags) {
    longest = std::max(longest, NameOf(scan.names, tag.name).size());
  }
  longest = std::min(longest, kNameWidth);
  // The widest label is a preparation's, or a reference in a preparation's pass.
  t.location_column = std::max(sizeof kPrepareLabel - 1, size_t{7}) + longest + 2;
  size_t place = t.source.size() + 1 + std::to_string(std::max(scan.lines, 1u)).size();
  t.text_column = t.location_column + std::max(place, sizeof "prepared" - 1) + 2;
  t.header = "load";
  t.header_record = TraceRecord{};
  t.state = &state;
  t.observer = zop::ExpansionObserver{};
  t.observer.context = &t;
  t.observer.fixed_tag = OnFixedTag;
  t.observer.pass = OnPass;
  t.observer.given = OnGiven;
  t.observer.deferred = OnDeferred;
  t.observer.reported = OnReported;
  state.observer = &t.observer;
}

void TraceMaxim(Trace* trace, uint64_t number) {
  if (!trace) return;
  ClosePreparing(*trace);
  EmitHeld(*trace);
  trace->header = "maxim " + std::to_string(number);
  trace->header_record = TraceRecord{};
  trace->header_record.kind = TraceRecord::kMaxim;
  trace->header_record.count = number;
  trace->section_records = 0;
  if (trace->places) {
    trace->replay.broken = false;
    trace->replay.holding = true;
    trace->replay.records.clear();
  }
}

void TraceMade(Trace* trace, const char* text, size_t length) {
  if (!trace) return;
  Trace& t = *trace;
  ClosePreparing(t);
  EmitHeld(t);
  PlaceRecords(t, text, length);
  TraceRecord record;
  if (text) {
    std::string line = "  made ";
    AppendQuoted(t, line, std::string_view(text, length));
    record.kind = TraceRecord::kMade;
    SetText(record, std::string_view(text, length), kShownText);
    Emit(t, line, record);
  } else {
    record.kind = TraceRecord::kLimit;
    Emit(t, "  no maxim: a 17th pass still replaced references, past the limit of 16", record);
  }
  FlushTrace(trace);
}

void FlushTrace(Trace* trace) {
  if (!trace) return;
  ClosePreparing(*trace);
  EmitHeld(*trace);
  ReleaseRecords(*trace);
  WriteOut(*trace);
  if (trace->file) std::fflush(trace->file);
}

void StartTraceRecords(Trace& trace, zop::EngineState& state, const DicScan& scan,
                       void (*sink)(void* context, const TraceRecord& record), void* context) {
  StartTrace(trace, state, "", scan, true, nullptr);
  trace.sink = sink;
  trace.sink_context = context;
}

}  // namespace zopdic

namespace zopdic {

void StartTracePlaces(Trace& trace, zop::EngineState& state, const DicScan& scan,
                      void (*sink)(void* context, const TraceRecord& record), void* context) {
  StartTraceRecords(trace, state, scan, sink, context);
  trace.places = true;
}

}  // namespace zopdic

// workbench.cpp -- the workbench's C interface: the WebAssembly module's exports, over the
// engine state and the workbench's analyses.
#include "capi/workbench.h"
#include "capi/workbench_internal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "checks/encoding.h"
#include "checks/pipeline.h"
#include "text/convert.h"
#include "text/display.h"
#include "checks/open.h"
#include "engine.h"
#include "text/positions.h"
#include "sample/sample.h"
#include "dictionary/scan.h"
#include "checks/stats.h"
#include "terminal.h"
#include "sample/trace.h"
#include "system/json.h"
#include "text/utf8.h"
#include "sample/events.h"
#include "sample/usage.h"
#include "testing.h"
#include "zop.h"

namespace zopdic_capi {

zop::EngineState g_state;  // the dictionary of load() and make()
std::string g_json;        // the last call's JSON
std::string g_bytes;       // the last call's bytes
zopdic::Language g_language = zopdic::Language::kEnglish;  // of the next call's messages
std::u16string g_units;    // a sample's maxims, as UTF-16
std::vector<uint32_t> g_lengths;  // the length of each of them in the units
std::string g_utf8;        // a maxim in UTF-8, on its way to the units
constexpr uint32_t kNoMaxim = 0xFFFFFFFF;
bool g_take = false;       // messages go to g_messages, not to standard error
std::string g_messages;    // the messages of the last call that takes them

void TakeMessage(void*, const char* message) {
  g_messages += message;
  g_messages += '\n';
}

// The error mode of the states the interface loads: the messages on standard error,
// unless they are taken; and the messages of the call about to run, none so far.
int32_t CallMode() {
  g_messages.clear();
  return g_take ? ZOP_ERRMODE_SILENT : ZOP_ERRMODE_STDERR;
}

// Shift_JIS text as zopdic shows it in UTF-8 (bytes that do not convert as \xHH).
void JsonSjis(std::string& out, std::string_view sjis) {
  std::string utf8;
  zopdic::AppendUtf8(utf8, sjis, false);
  zopdic::AppendJsonString(out, utf8);
}


void JsonPosition(std::string& out, const TextRange& r, uint64_t offset) {
  zopdic::TextPosition at =
      zopdic::PositionOf(r.text, *r.lines, offset, zopdic::PositionEncoding::kUtf16);
  out += "{\"line\":" + std::to_string(at.line) + ",\"character\":" + std::to_string(at.character) + '}';
}

// The problems as JSON, each at its place in the bytes given; ranges, when given, hold
// one for each.
void JsonProblems(std::string& out, const std::vector<zopdic::Problem>& problems,
                  const std::vector<zopdic::Place>& places,
                  const std::vector<TextRange>* ranges) {
  out += '[';
  for (size_t i = 0; i < problems.size(); ++i) {
    if (i > 0) out += ',';
    std::string range;
    if (ranges) {
      range = ",\"range\":{\"start\":";
      JsonPosition(range, (*ranges)[i], (*ranges)[i].begin);
      range += ",\"end\":";
      JsonPosition(range, (*ranges)[i], (*ranges)[i].end);
      range += '}';
    }
    zopdic::AppendProblemJson(out, problems[i], places[i],
                              zopdic::ProblemText(problems[i], g_language), range);
  }
  out += ']';
}

// The problems of a file as an editor opens it, which are placed in its bytes already.
std::vector<zopdic::Place> OwnPlaces(const std::vector<zopdic::Problem>& problems) {
  std::vector<zopdic::Place> places(problems.size());
  for (size_t i = 0; i < problems.size(); ++i) {
    const zopdic::Problem& p = problems[i];
    if (p.offset != zopdic::kNoOffset) places[i] = zopdic::Place{true, p.offset, p.length, p.column};
  }
  return places;
}


// Reads the given bytes; returns false, with convert's problems in g_json, when they are
// UTF-8 text that does not convert.
bool ReadInput(const char* data, size_t size, int from_utf8, Input& in) {
  in.source = std::string_view(data, size);
  in.from_utf8 = from_utf8 != 0;
  in.bytes = in.source;
  if (!in.from_utf8) return true;
  in.conversion = zopdic::Convert(in.source, zopdic::Direction::kToSjis);
  if (in.conversion.errors > 0) {
    std::vector<zopdic::Problem> problems;
    zopdic::AddSnagProblems(in.source, zopdic::Direction::kToSjis, in.conversion.snags, problems);
    g_json.clear();
    JsonProblems(g_json, problems, zopdic::SnagPlaces(in.conversion.snags, problems));
    return false;
  }
  in.bytes = in.conversion.bytes;
  return true;
}

// The runs of a sample as JSON, with each run's trace when there is one.
struct SampleJson {
  std::string events;   // the trace events of the current run, or of the load
  std::string load;     // the load's events, which go in front of the first run's
  uint64_t load_events = 0;
  uint64_t events_count = 0;
  bool in_load = true;
  std::vector<zopdic::TraceRecord> placed;  // the events of words with ranges
  std::vector<size_t> placed_at;            // where each goes in events
};

void AddEvent(SampleJson& j, const std::string& event) {
  if (j.events_count > 0) j.events += ',';  // (an event may be put in later, in its place)
  j.events += event;
  ++j.events_count;
}

void OnRecord(void* context, const zopdic::TraceRecord& r) {
  SampleJson& j = *static_cast<SampleJson*>(context);
  using R = zopdic::TraceRecord;
  if (r.kind == R::kLoad) return;  // the load's events are counted into its own event
  if (r.kind == R::kMaxim) {
    if (j.in_load) {
      j.load = j.events;
      j.load_events = j.events_count;
      j.events.clear();
      j.events_count = 0;
      j.in_load = false;
    }
    return;
  }
  if (r.placed) {  // its ranges wait for the maxim, to be told in UTF-16
    j.placed.push_back(r);
    AddEvent(j, "");
    j.placed_at.push_back(j.events.size());
    return;
  }
  std::string e;
  zopdic::AppendTraceEvent(e, r);
  AddEvent(j, e);
}

// The events of the maxim's words with their ranges in UTF-16 code units of the maxim's
// string, in their places among the events.
void PlaceEvents(SampleJson& j, std::string_view maxim) {
  if (j.placed.empty()) return;
  const std::vector<uint32_t> units = zopdic::Utf16Offsets(maxim);
  std::string events;
  size_t from = 0;
  for (size_t k = 0; k < j.placed.size(); ++k) {
    zopdic::TraceRecord& r = j.placed[k];
    for (auto& range : r.out) {
      range.first = units[std::min<size_t>(range.first, maxim.size())];
      range.second = units[std::min<size_t>(range.second, maxim.size())];
    }
    events.append(j.events, from, j.placed_at[k] - from);
    zopdic::AppendTraceEvent(events, r);
    from = j.placed_at[k];
  }
  events.append(j.events, from);
  j.events = std::move(events);
  j.placed.clear();
  j.placed_at.clear();
}

// A sample's options over the bytes in as the calls give them (a count of 0 or less is
// the default).
zopdic::SampleOptions OptionsOf(const Input& in, double count, int has_seed, uint32_t seed,
                                const char* start) {
  zopdic::SampleOptions options;
  options.count = count > 0 ? static_cast<uint64_t>(count) : 0;
  options.has_seed = has_seed != 0;
  options.seed = seed;
  options.start = start;
  options.in_memory = true;
  options.dictionary = in.bytes;
  return options;
}

// Checks the given bytes as zw_check does; text is what the problems' ranges are in: the
// UTF-8 text given, or decoded, the text that the Shift_JIS bytes decode to. Returns
// whether the problems are placed in it (every byte a character).
bool CheckGiven(const char* data, size_t size, int from_utf8, const char* name,
                std::string& decoded, zopdic::TextCheck& check, std::string_view& text) {
  std::string_view source(data, size);
  const bool placed = from_utf8 ? zopdic::CheckText(name, source, check, [] { return false; })
                                : zopdic::CheckShiftJis(name, source, decoded, check);
  text = from_utf8 ? source : std::string_view(decoded);
  return placed;
}

}  // namespace zopdic_capi

using namespace zopdic_capi;

extern "C" {

ZW_EXPORT const char* zw_json() { return g_json.data(); }
ZW_EXPORT size_t zw_json_size() { return g_json.size(); }
ZW_EXPORT const char* zw_bytes() { return g_bytes.data(); }
ZW_EXPORT size_t zw_bytes_size() { return g_bytes.size(); }

// Shift_JIS text in UTF-8 as a UTF-8 terminal is shown it (U+FFFD where it does not
// convert), into the bytes.
ZW_EXPORT void zw_decode(const char* data, size_t size) {
  char* text = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  if (!out) return g_bytes.clear();
  zop::WriteText(out, std::string_view(data, size), true);
  std::fclose(out);
  g_bytes.assign(text, length);
  std::free(text);
}

// Returns the load result, or -1 when the text does not convert.
ZW_EXPORT int zw_load(const char* data, size_t size, int from_utf8) {
  Input in;
  if (!ReadInput(data, size, from_utf8, in)) return -1;
  zop::SetErrorMode(g_state, CallMode());
  return zop::LoadDic(g_state, in.bytes.data(), in.bytes.size());
}

// The next maxim (its length by zw_make_size), or null.
ZW_EXPORT const char* zw_make() {
  g_messages.clear();
  const char* text = zop::MakeKakugen(g_state);
  return text;
}

ZW_EXPORT int zw_make_size() {
  return g_state.result ? g_state.result->length : 0;
}

// Appends UTF-8 text to out as UTF-16 code units, as a JavaScript string holds it. A
// sequence cut off at the end becomes U+FFFD.
void AppendUtf16(std::u16string& out, std::string_view utf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t at = out.size();
  out.resize(at + n);  // never more units than bytes
  char16_t* units = out.data();
  for (size_t i = 0; i < n;) {
    unsigned b = s[i];
    size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + length > n) {
      units[at++] = 0xFFFD;
      break;
    }
    uint32_t cp = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; k < length; ++k) cp = cp << 6 | (s[i + k] & 0x3F);
    i += length;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units[at++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      units[at++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      units[at++] = static_cast<char16_t>(cp);
    }
  }
  out.resize(at);
}

// A maxim of a sample without a trace: into the units, as zopdic sample shows it.
bool TakeMaxim(void*, uint64_t, const char* text, size_t length) {
  if (!text) {
    g_lengths.push_back(kNoMaxim);
    return true;
  }
  g_utf8.clear();
  zopdic::AppendUtf8(g_utf8, std::string_view(text, length), false);
  size_t at = g_units.size();
  AppendUtf16(g_units, g_utf8);
  g_lengths.push_back(static_cast<uint32_t>(g_units.size() - at));
  return true;
}

// A maxim of a sample with its trace: a run in the JSON.
bool TakeTraced(void* context, uint64_t number, const char* text, size_t length) {
  SampleJson& j = *static_cast<SampleJson*>(context);
  PlaceEvents(j, text ? std::string_view(text, length) : std::string_view());
  if (number > 1) g_json += ',';
  g_json += "{\"maxim\":";
  if (text) {
    JsonSjis(g_json, std::string_view(text, length));
  } else {
    g_json += "null";
  }
  g_json += ",\"trace\":[";
  if (number == 1 && !j.in_load) {
    g_json += "{\"kind\":\"load\",\"count\":" + std::to_string(j.load_events) + "}";
    if (!j.load.empty()) g_json += ',' + j.load;
    if (!j.events.empty()) g_json += ',';
  }
  g_json += j.events;
  g_json += "]}";
  j.events.clear();
  j.events_count = 0;
  return true;
}

// A sample. Returns the load result, -1 when the text does not convert, or -2 when
// start names no tag. With trace, the runs go in the JSON
// {"result":R,"runs":[{"maxim":...,"trace":[...]},...]}; without, the maxims as zopdic
// sample shows them go one after another into the units, as UTF-16, and the length of
// each (kNoMaxim for a run without one) into the lengths.
ZW_EXPORT int zw_sample(const char* data, size_t size, int from_utf8, double count,
                                   int has_seed, uint32_t seed, const char* start, int trace) {
  Input in;
  if (!ReadInput(data, size, from_utf8, in)) return -1;
  zopdic::SampleOptions options = OptionsOf(in, count, has_seed, seed, start);
  zop::EngineState state;
  zop::SetErrorMode(state, CallMode());
  SampleJson j;
  zopdic::Trace tracer;
  zopdic::Trace* t = nullptr;
  if (trace) {
    zopdic::DicScan scan = zopdic::ScanDictionary(in.bytes.data(), in.bytes.size(), false);
    zopdic::StartTracePlaces(tracer, state, scan, OnRecord, &j);
    t = &tracer;
  }
  g_json = "{\"result\":0,\"runs\":[";
  g_units.clear();
  g_lengths.clear();
  zopdic::SampleLoop loop;
  loop.trace = t;
  loop.take = t ? TakeTraced : TakeMaxim;
  loop.context = &j;
  zopdic::SampleEnd end = zopdic::SampleMaxims(state, "", options, loop);
  if (end == zopdic::SampleEnd::kNotLoaded) {
    g_json = "{\"result\":" + std::to_string(loop.load_result) + ",\"runs\":[";
  }
  g_json += "]}";
  return end == zopdic::SampleEnd::kNoStartTag ? -2 : loop.load_result;
}

ZW_EXPORT const char16_t* zw_units() { return g_units.data(); }
ZW_EXPORT size_t zw_units_size() { return g_units.size(); }
ZW_EXPORT const uint32_t* zw_lengths() { return g_lengths.data(); }
ZW_EXPORT size_t zw_lengths_count() { return g_lengths.size(); }

// check's problems as JSON; name stands for the file in their texts. UTF-8 text that does
// not convert is checked with a substitute in each place that does not, as check does.
ZW_EXPORT int zw_check(const char* data, size_t size, int from_utf8, const char* name) {
  std::string decoded;
  zopdic::TextCheck check;
  std::string_view text;
  const bool placed = CheckGiven(data, size, from_utf8, name, decoded, check, text);
  g_json.clear();
  if (!placed) {
    JsonProblems(g_json, check.problems, check.places);
    return 0;
  }
  zopdic::LineIndex lines = zopdic::IndexLines(text);
  std::vector<TextRange> ranges(check.problems.size(), TextRange{text, &lines});
  for (size_t i = 0; i < check.problems.size(); ++i) {
    zopdic::ProblemRange(check, i, ranges[i].begin, ranges[i].end);
  }
  JsonProblems(g_json, check.problems, check.places, &ranges);
  return 0;
}

// The figures of stats as JSON: {"loadResult":N, then each figure by its key}.
ZW_EXPORT int zw_stats(const char* data, size_t size, int from_utf8) {
  Input in;
  if (!ReadInput(data, size, from_utf8, in)) return -1;
  zopdic::DicScan scan = zopdic::ScanDictionary(in.bytes.data(), in.bytes.size(), false);
  g_json = "{\"loadResult\":" + std::to_string(scan.load_result) + ",";
  zopdic::AppendStatsJson(g_json, zopdic::ComputeStats(scan));
  g_json += '}';
  return 0;
}

// Whether the size bytes at data are a tag name that the library can look up: 1 or 0.
ZW_EXPORT int zw_is_tag_name(const char* data, size_t size) {
  return zopdic::IsTagName(std::string_view(data, size)) ? 1 : 0;
}

// convert: the converted text into the bytes and the warnings as JSON; returns 0, or -1
// with every problem as JSON when something does not convert.
ZW_EXPORT int zw_convert(const char* data, size_t size, int to_utf8) {
  std::string_view source(data, size);
  auto direction = to_utf8 ? zopdic::Direction::kToUtf8 : zopdic::Direction::kToSjis;
  zopdic::Conversion c = zopdic::Convert(source, direction);
  std::vector<zopdic::Problem> problems;
  zopdic::AddSnagProblems(source, direction, c.snags, problems);
  g_json.clear();
  JsonProblems(g_json, problems, zopdic::SnagPlaces(c.snags, problems));
  g_bytes = c.errors > 0 ? std::string() : std::move(c.bytes);
  return c.errors > 0 ? -1 : 0;
}

// A file as an editor opens it, as JSON {"encoding":..,"exact":..,"lineEnd":..,
// "problems":[..]}, and its text in UTF-8 into the bytes.
ZW_EXPORT int zw_open(const char* data, size_t size) {
  zopdic::OpenedFile opened = zopdic::OpenAsEditor(std::string_view(data, size));
  g_bytes = std::move(opened.text);
  g_json = std::string("{\"encoding\":") + (opened.utf8 ? "\"utf-8\"" : "\"shift_jis\"") +
           ",\"exact\":" + (opened.exact ? "true" : "false") + ",\"lineEnd\":" +
           (opened.line_end == zopdic::LineEnd::kCrLf ? "\"\\r\\n\"" : "\"\\n\"") +
           ",\"problems\":";
  JsonProblems(g_json, opened.problems, OwnPlaces(opened.problems));
  g_json += '}';
  return 0;
}

ZW_EXPORT int zw_take_messages(int take) {
  const bool was = g_take;
  g_take = take != 0;
  zop::SetReportSink(g_take ? TakeMessage : nullptr, nullptr);
  zop::SetErrorMode(g_state, g_take ? ZOP_ERRMODE_SILENT : ZOP_ERRMODE_STDERR);
  return was ? 1 : 0;
}

ZW_EXPORT const char* zw_messages() { return g_messages.data(); }
ZW_EXPORT size_t zw_messages_size() { return g_messages.size(); }

ZW_EXPORT int zw_load_seeded(const char* data, size_t size, uint32_t seed) {
  zop::SetErrorMode(g_state, CallMode());
  zopdic::SampleOptions options;
  options.has_seed = true;
  options.seed = seed;
  options.in_memory = true;
  options.dictionary = std::string_view(data, size);
  return zopdic::LoadForSample(g_state, "", options);
}

ZW_EXPORT void zw_reseed(uint32_t seed) { g_state.seed = seed; }

// Closes the usage event in out with "unused":[L,..]: the line of each word that no maxim
// of the sample used (none where nothing was counted), so that an editor can mark the dead
// words without knowing which of the text's lines are words.
static void AppendUnusedWords(std::string& out, const zopdic::DicScan& scan,
                              const zopdic::SampleUsage& usage) {
  out.pop_back();  // the event's closing brace
  out += ",\"unused\":[";
  bool first = true;
  for (size_t w = 0; w < usage.words.size() && w < scan.words.size(); ++w) {
    if (usage.words[w] != 0) continue;
    if (!first) out += ',';
    first = false;
    out += std::to_string(scan.words[w].line);
  }
  out += "]}";
}

// How often a sample's maxims used each word line and each tag, as zopdic sample --usage
// counts them: the usage event as JSON (see sample/usage.h) with the lines of the words
// never used, or {} where the dictionary does not load or start names no tag. Returns the load result, -1 when the text does not
// convert, or -2 when start names no tag.
ZW_EXPORT int zw_usage(const char* data, size_t size, int from_utf8, double count,
                                  int has_seed, uint32_t seed, const char* start) {
  Input in;
  if (!ReadInput(data, size, from_utf8, in)) return -1;
  zopdic::SampleOptions options = OptionsOf(in, count, has_seed, seed, start);
  zop::EngineState state;
  zop::SetErrorMode(state, CallMode());
  zopdic::SampleLoop loop;
  zopdic::SampleUsage usage;
  zopdic::SampleEnd end = zopdic::CountUsage(state, "", options, loop, usage);
  g_json = "{}";
  if (end == zopdic::SampleEnd::kMade) {
    zopdic::DicScan scan = zopdic::ScanDictionary(in.bytes.data(), in.bytes.size(), false);
    g_json.clear();
    zopdic::AppendUsageEvent(g_json, scan, usage, options.count);
    AppendUnusedWords(g_json, scan, usage);
  }
  return end == zopdic::SampleEnd::kNoStartTag ? -2 : loop.load_result;
}

// check's problems as zw_check gives them, with at most shown of each kind and severity
// (ListProblems, as the language server lists them; 0 stands for kShownInEditor), as JSON
// {"problems":[..],"unlisted":[{"hidden":N,"problem":{..}},..]}: each kind with problems
// left out, by how many and the first of them left out, which stands for them all.
ZW_EXPORT int zw_check_listed(const char* data, size_t size, int from_utf8,
                                         const char* name, double shown) {
  std::string decoded;
  zopdic::TextCheck check;
  std::string_view text;
  const bool placed = CheckGiven(data, size, from_utf8, name, decoded, check, text);
  const uint64_t most = shown >= 1 ? (shown >= 1e18 ? UINT64_MAX : static_cast<uint64_t>(shown))
                                   : zopdic::kShownInEditor;
  zopdic::Listing listing = zopdic::ListProblems(check.problems, most);
  zopdic::LineIndex lines = zopdic::IndexLines(placed ? text : std::string_view());
  // Appends the problem i as its JSON object, with its range where the problems are
  // placed (JsonProblems writes a list, here of one).
  std::string one;
  auto append = [&](size_t i) {
    std::vector<zopdic::Problem> problem{check.problems[i]};
    std::vector<zopdic::Place> place{check.places[i]};
    one.clear();
    if (placed) {
      std::vector<TextRange> range{TextRange{text, &lines}};
      zopdic::ProblemRange(check, i, range[0].begin, range[0].end);
      JsonProblems(one, problem, place, &range);
    } else {
      JsonProblems(one, problem, place);
    }
    g_json.append(one, 1, one.size() - 2);
  };
  g_json = "{\"problems\":[";
  bool first = true;
  for (size_t i = 0; i < check.problems.size(); ++i) {
    if (!listing.listed[i]) continue;
    if (!first) g_json += ',';
    first = false;
    append(i);
  }
  g_json += "],\"unlisted\":[";
  for (size_t k = 0; k < listing.unlisted.size(); ++k) {
    if (k > 0) g_json += ',';
    g_json += "{\"hidden\":" + std::to_string(listing.unlisted[k].hidden) + ",\"problem\":";
    append(listing.unlisted[k].first_hidden);
    g_json += '}';
  }
  g_json += "]}";
  return 0;
}

// The language of the messages of the calls from here on, as the caller gives it for
// each: 1 Japanese, anything else English.
ZW_EXPORT void zw_language(int language) {
  g_language = language == 1 ? zopdic::Language::kJapanese : zopdic::Language::kEnglish;
}

// The caller's own message (UTF-8) in that language, numbered arguments and all: the
// catalogue's text, or the message itself.
ZW_EXPORT const char* zw_translate(const char* message) {
  return zopdic::Translate(g_language, message);
}

}  // extern "C"

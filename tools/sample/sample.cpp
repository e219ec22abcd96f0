// sample.cpp -- the sample command: one load, then maxims written through one buffer.
// Where the engine would end the process, the exit handler ends it with the sample's
// own message instead: the engine holds nothing that needs unwinding.
#include "sample/sample.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/display.h"
#include "sample/events.h"
#include "expand.h"
#include "system/files.h"
#include "system/program.h"
#include "system/output.h"
#include "platform.h"
#include "testing.h"
#include "sample/trace.h"
#include "sample/usage.h"
#include "zop.h"

namespace zopdic {
namespace {

struct Output {
  std::FILE* file = nullptr;
  std::string buffer;
  int error = 0;  // the errno of a write that failed: nothing more is made
};

bool Flush(Output& o);

// What the exit handler needs to end a sample: where it stands.
struct SampleRun {
  const char* path = nullptr;
  Output* out = nullptr;
  std::FILE* err = nullptr;
  const SampleLoop* loop = nullptr;  // where the sample stands
  Trace* trace = nullptr;
  bool events = false;  // the end is an event on out
};
SampleRun* g_run = nullptr;

constexpr const char* kEngineEnded =
    N_("the library would end the process here: a fixed tag could not be prepared (its "
       "expansion ran past the pass limit) or a text grew past 256 MiB (run 'zopdic check' "
       "for details)");

// Writes what was made, then why the sample ends, and ends it with status 1.
[[noreturn]] void EndSample(int) {
  SampleRun& run = *g_run;
  const uint64_t maxim = run.loop ? run.loop->maxim : 0;
  if (run.events) {
    FlushTrace(run.trace);  // the records held, into the output
    AppendEndedEvent(run.out->buffer, maxim, kEngineEnded);
    run.out->buffer += '\n';
    Flush(*run.out);
  } else if (maxim == 0) {
    FlushTrace(run.trace);
    const Language l = ProcessLanguage();
    WriteText(run.err, std::string("zopdic: sample: ") + run.path + ": " +
                           FormatMessage(Translate(l, N_("while loading, %1$s")),
                                         {Translate(l, kEngineEnded)}) +
                           "\n");
  } else {
    Flush(*run.out);
    FlushTrace(run.trace);
    const Language l = ProcessLanguage();
    WriteText(run.err, std::string("zopdic: sample: ") + run.path + ": " +
                           FormatMessage(Translate(l, N_("at maxim %1$s, %2$s")),
                                         {std::to_string(maxim), Translate(l, kEngineEnded)}) +
                           "\n");
  }
  std::fflush(nullptr);
  std::exit(1);
}

// Installs the exit handler for a scope.
struct EngineGuard {
  explicit EngineGuard(SampleRun& run) {
    g_run = &run;
    zop::SetExitHandler(EndSample);
  }
  ~EngineGuard() {
    zop::SetExitHandler(nullptr);
    g_run = nullptr;
  }
  EngineGuard(const EngineGuard&) = delete;
  EngineGuard& operator=(const EngineGuard&) = delete;
};

// Sets the clock to midnight for a scope, when asked.
struct MidnightGuard {
  explicit MidnightGuard(bool midnight) {
    static const zop::ClockReading kMidnight{};
    if (midnight) zop::SetClockOverride(&kMidnight);
  }
  ~MidnightGuard() { zop::SetClockOverride(nullptr); }
  MidnightGuard(const MidnightGuard&) = delete;
  MidnightGuard& operator=(const MidnightGuard&) = delete;
};

// Writes the buffer to the file and flushes it. Returns false when the write failed.
bool Flush(Output& o) {
  if (o.error == 0) o.error = WriteOut(o.file, o.buffer);
  o.buffer.clear();
  return o.error == 0;
}

// What the sample command does with a maxim: appends it to the output, in UTF-8 unless
// raw, with a line break unless it ends in one, or as its event; with a trace, writes it
// out at once.
struct Writer {
  Output* out;
  const SampleOptions* options;
  bool traced;
};

// Ends an event's line, and writes the output out when it has grown.
bool EndEvent(Output& o) {
  o.buffer += '\n';
  return o.buffer.size() < (1 << 16) || Flush(o);
}

bool WriteMaxim(void* context, uint64_t number, const char* text, size_t length) {
  Writer& w = *static_cast<Writer*>(context);
  Output& o = *w.out;
  if (w.options->events) {
    if (w.options->usage) return true;  // counted, not shown
    AppendOutputEvent(o.buffer, number, text, length);
    return EndEvent(o) && (!w.traced || Flush(o));
  }
  if (!text) return true;
  std::string_view maxim(text, length);
  if (w.options->raw) {
    o.buffer += maxim;
  } else {
    AppendUtf8(o.buffer, maxim, false);
  }
  if (maxim.empty() || maxim.back() != '\n') o.buffer += '\n';
  // With a trace, each maxim right after its trace.
  return !(w.traced || o.buffer.size() >= (1 << 16)) || Flush(o);
}

// The trace's records as events on the output: with a trace all of them, without one the
// library's messages alone.
struct EventSink {
  Output* out;
  bool all;
};

void WriteRecord(void* context, const TraceRecord& record) {
  EventSink& sink = *static_cast<EventSink*>(context);
  if (!sink.all && record.kind != TraceRecord::kMessage) return;
  AppendTraceEvent(sink.out->buffer, record);
  EndEvent(*sink.out);
}

// The texts of a sample that falls short, in language (the events' are English).
std::string NoTagText(const std::string& tag, Language language = Language::kEnglish) {
  return FormatMessage(Translate(language, N_("there is no tag %1$s")), {tag});
}

std::string PastLimitText(uint64_t failed, uint64_t count, Language language = Language::kEnglish) {
  return FormatMessage(Translate(language, N_("%1$s of %2$s maxims ran past the pass limit of "
                                              "16 passes and were not made")),
                       {std::to_string(failed), std::to_string(count)});
}

}  // namespace

int32_t LoadForSample(zop::EngineState& state, const char* path, const SampleOptions& options) {
  int32_t result;
  {
    MidnightGuard midnight(options.has_seed);
    result = options.in_memory
                 ? zop::LoadDic(state, options.dictionary.data(), options.dictionary.size())
                 : LoadDicFile(state, path);
  }
  if (result == ZOP_DIC_OK && options.has_seed) state.seed = options.seed;
  return result;
}

const char* NextMaxim(zop::EngineState& state, const SampleOptions& options) {
  return options.start.empty() ? zop::MakeKakugen(state) : zop::MakeFrom(state, options.start);
}

SampleEnd SampleMaxims(zop::EngineState& state, const char* path, const SampleOptions& options,
                       SampleLoop& loop) {
  errno = 0;
  loop.load_result = LoadForSample(state, path, options);
  loop.load_errno = errno;
  FlushTrace(loop.trace);
  if (loop.load_result != ZOP_DIC_OK) return SampleEnd::kNotLoaded;
  if (!options.start.empty() && !zop::LookupTag(state.tag_list, options.start)) {
    return SampleEnd::kNoStartTag;
  }
  if (loop.trace) loop.trace->start = options.start.empty() ? "Main" : options.start;
  for (uint64_t i = 0; i < options.count; ++i) {
    loop.maxim = i + 1;
    TraceMaxim(loop.trace, loop.maxim);
    const char* text = NextMaxim(state, options);
    const size_t length = text ? static_cast<size_t>(state.result->length) : 0;
    TraceMade(loop.trace, text, length);
    if (!text) ++loop.failed;
    if (!loop.take(loop.context, loop.maxim, text, length)) return SampleEnd::kStopped;
  }
  return SampleEnd::kMade;
}

int RunSample(const char* path, const SampleOptions& options, std::FILE* out, std::FILE* err) {
  zop::EngineState state;
  zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
  Output o{out, {}};
  SampleLoop loop;
  SampleRun run{path, &o, err, &loop};
  run.events = options.events;
  EngineGuard guard(run);
  Trace trace;
  EventSink sink{&o, options.trace};
  DicScan usage_scan;  // the word lines of the usage event
  if (options.events && options.usage) {
    usage_scan = options.in_memory ? ScanDictionary(options.dictionary.data(),
                                                    options.dictionary.size(), false)
                                   : ScanDictionary(path, false);
  }
  if (options.events) {  // the library's messages come through the trace's records
    DicScan scan;
    if (options.trace) {
      scan = options.in_memory ? ScanDictionary(options.dictionary.data(),
                                                options.dictionary.size(), false)
                               : ScanDictionary(path, false);
    }
    if (options.trace) {
      StartTracePlaces(trace, state, scan, WriteRecord, &sink);
    } else {
      StartTraceRecords(trace, state, scan, WriteRecord, &sink);
    }
    run.trace = &trace;
  } else if (options.trace) {  // the words' lines from the bytes that the engine loads
    DicScan scan = options.in_memory ? ScanDictionary(options.dictionary.data(),
                                                      options.dictionary.size(), false)
                                     : ScanDictionary(path, false);
    StartTrace(trace, state, path, scan, options.raw, err);
    run.trace = &trace;
  }
  o.buffer.reserve(1 << 17);
  Writer writer{&o, &options, options.trace};
  loop.trace = run.trace;
  loop.take = WriteMaxim;
  loop.context = &writer;
  SampleUsage usage;
  const bool counted = options.events && options.usage;
  SampleEnd end = counted ? CountUsage(state, path, options, loop, usage)
                          : SampleMaxims(state, path, options, loop);
  if (end == SampleEnd::kNotLoaded) {
    const int32_t result = loop.load_result;
    int open_errno = loop.load_errno;
    if (result == ZOP_DIC_OPEN_FAILED) {  // the loader also refuses a directory
      std::FILE* f = OpenNamedFile(path, "rb");
      open_errno = f ? EISDIR : errno;
      if (f) std::fclose(f);
    }
    uint32_t line = 0;
    if (result == ZOP_DIC_BAD_HEADER || result == ZOP_DIC_BAD_TAG) {
      line = (options.in_memory ? ScanDictionary(options.dictionary.data(),
                                                 options.dictionary.size(), false)
                                : ScanDictionary(path, false))
                 .stop_line;
    }
    if (options.events) {
      AppendNotLoadedEvent(o.buffer, result, line,
                           LoadFailureText(result, ErrorText(open_errno)));
      EndEvent(o);
      return Flush(o) ? 1 : OutputLost(err, "sample", o.error);
    }
    WriteText(err, LoadFailureLine("sample", path, result, line, ErrorText(open_errno),
                                   ProcessLanguage()));
    return 1;
  }
  if (end == SampleEnd::kNoStartTag) {
    if (options.events) {
      AppendNoTagEvent(o.buffer, options.start, NoTagText(options.start));
      EndEvent(o);
      return Flush(o) ? 1 : OutputLost(err, "sample", o.error);
    }
    WriteText(err, "zopdic: sample: " + std::string(path) + ": " +
                       NoTagText(options.start, ProcessLanguage()) + "\n");
    return 1;
  }
  if (counted) {
    AppendUsageEvent(o.buffer, usage_scan, usage, options.count);
    EndEvent(o);
  }
  if (options.events && loop.failed > 0) {
    AppendPastLimitEvent(o.buffer, loop.failed, options.count,
                         PastLimitText(loop.failed, options.count));
    EndEvent(o);
  }
  if (!Flush(o)) return OutputLost(err, "sample", o.error);
  if (loop.failed > 0) {
    if (!options.events) {
      WriteText(err, "zopdic: sample: " + std::string(path) + ": " +
                         PastLimitText(loop.failed, options.count, ProcessLanguage()) + "\n");
    }
    return 1;
  }
  return 0;
}

}  // namespace zopdic

// sample.cpp -- the sample command: one load, then maxims written through one buffer.
// Where the engine would end the process, the exit handler ends it with the sample's
// own message instead: the engine holds nothing that needs unwinding.
#include "sample/sample.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/display.h"
#include "expand.h"
#include "system/output.h"
#include "platform.h"
#include "testing.h"
#include "sample/trace.h"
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
  uint64_t maxim = 0;  // the maxim being made, from 1; 0 while loading
  Trace* trace = nullptr;
};
SampleRun* g_run = nullptr;

const char kEngineEnded[] =
    "the library would end the process here: a fixed tag could not be prepared (its "
    "expansion ran past the pass limit) or a text grew past 256 MiB (run 'zopdic check' "
    "for details)\n";

// Writes what was made, then why the sample ends, and ends it with status 1.
[[noreturn]] void EndSample(int) {
  SampleRun& run = *g_run;
  if (run.maxim == 0) {
    FlushTrace(run.trace);
    std::fprintf(run.err, "zopdic: sample: %s: while loading, %s", run.path, kEngineEnded);
  } else {
    Flush(*run.out);
    FlushTrace(run.trace);
    std::fprintf(run.err, "zopdic: sample: %s: at maxim %llu, %s", run.path,
                 static_cast<unsigned long long>(run.maxim), kEngineEnded);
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

}  // namespace

int32_t LoadForSample(zop::EngineState& state, const char* path, const SampleOptions& options) {
  int32_t result;
  {
    MidnightGuard midnight(options.has_seed);
    result = options.in_memory
                 ? zop::LoadDic(state, options.dictionary.data(), options.dictionary.size())
                 : zop::LoadDic(state, path);
  }
  if (result == ZOP_DIC_OK && options.has_seed) state.seed = options.seed;
  return result;
}

const char* NextMaxim(zop::EngineState& state, const SampleOptions& options) {
  return options.start.empty() ? zop::MakeKakugen(state) : zop::MakeFrom(state, options.start);
}

int RunSample(const char* path, const SampleOptions& options, std::FILE* out, std::FILE* err) {
  zop::EngineState state;
  zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
  Output o{out, {}};
  SampleRun run{path, &o, err, 0};
  EngineGuard guard(run);
  Trace trace;
  if (options.trace) {  // the words' lines from the bytes that the engine loads
    DicScan scan = options.in_memory ? ScanDictionary(options.dictionary.data(),
                                                      options.dictionary.size(), false)
                                     : ScanDictionary(path, false);
    StartTrace(trace, state, path, scan, options.raw, err);
    run.trace = &trace;
  }
  errno = 0;
  int32_t result = LoadForSample(state, path, options);
  FlushTrace(run.trace);
  if (result != ZOP_DIC_OK) {
    int open_errno = errno;
    if (result == ZOP_DIC_OPEN_FAILED) {  // the loader also refuses a directory
      std::FILE* f = std::fopen(path, "rb");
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
    std::fputs(LoadFailureLine("sample", path, result, line, std::strerror(open_errno)).c_str(),
               err);
    return 1;
  }
  if (!options.start.empty() && !zop::LookupTag(state.tag_list, options.start)) {
    std::fprintf(err, "zopdic: sample: %s: there is no tag %s\n", path, options.start.c_str());
    return 1;
  }

  o.buffer.reserve(1 << 17);
  uint64_t failed = 0;
  for (uint64_t i = 0; i < options.count; ++i) {
    run.maxim = i + 1;
    TraceMaxim(run.trace, run.maxim);
    const char* text = NextMaxim(state, options);
    TraceMade(run.trace, text, text ? static_cast<size_t>(state.result->length) : 0);
    if (!text) {
      ++failed;
      continue;
    }
    std::string_view maxim(text, static_cast<size_t>(state.result->length));
    if (options.raw) {
      o.buffer += maxim;
    } else {
      AppendUtf8(o.buffer, maxim, false);
    }
    if (maxim.empty() || maxim.back() != '\n') o.buffer += '\n';
    // With a trace, each maxim right after its trace.
    if ((run.trace || o.buffer.size() >= (1 << 16)) && !Flush(o)) break;
  }
  if (!Flush(o)) return OutputLost(err, "sample", o.error);
  if (failed > 0) {
    std::fprintf(err,
                 "zopdic: sample: %s: %llu of %llu maxims ran past the pass limit of 16 passes "
                 "and were not made\n",
                 path, static_cast<unsigned long long>(failed),
                 static_cast<unsigned long long>(options.count));
    return 1;
  }
  return 0;
}

}  // namespace zopdic

// sample.cpp -- the sample command: one load, then maxims written through one buffer.
// The exit handler turns the engine's process end into an exception caught here.
#include "sample.h"

#include <cerrno>
#include <cstring>

#include "display.h"
#include "expand.h"
#include "platform.h"
#include "testing.h"
#include "zop.h"

namespace zopdic {
namespace {

// Loads a dictionary, makes the requested number of maxims and writes them as UTF-8 or raw bytes.
// RunSample holds one engine state throughout, and an EngineGuard keeps the exit handler in place
// while the engine runs. When the engine would end the process, the handler throws through the
// engine's frames to the try block around the load or around one maxim. Each maxim is copied from
// the state's result into the Output buffer before the next is made.
struct EngineEnded {
  int status = 0;
};

[[noreturn]] void ThrowEngineEnded(int status) { throw EngineEnded{status}; }

// Installs the throwing exit handler (and the midnight clock, when asked) for a scope.
struct EngineGuard {
  explicit EngineGuard(bool midnight) {
    zop::SetExitHandler(ThrowEngineEnded);
    // Static, because the engine is handed its address and may read it after this constructor
    // returns.
    static const zop::ClockReading kMidnight{};
    if (midnight) zop::SetClockOverride(&kMidnight);
  }
  ~EngineGuard() {
    zop::SetClockOverride(nullptr);
    zop::SetExitHandler(nullptr);
  }
  // A copy's destructor would remove the handler while the first guard's scope still ran.
  EngineGuard(const EngineGuard&) = delete;
  EngineGuard& operator=(const EngineGuard&) = delete;
};

struct Output {
  std::FILE* file = nullptr;
  std::string buffer;
};

void Flush(Output& o) {
  if (!o.buffer.empty()) std::fwrite(o.buffer.data(), 1, o.buffer.size(), o.file);
  o.buffer.clear();
}

std::string LoadFailure(const char* path, int32_t result, int open_errno) {
  std::string msg = std::string("zopdic: sample: ") + path + ": ";
  switch (result) {
    case ZOP_DIC_OPEN_FAILED:
      return msg + "cannot open the file (" + std::strerror(open_errno) + ")\n";
    case ZOP_DIC_BAD_HEADER:
      return msg + "the library refuses the file: its first line does not begin with "
                   "\"#ZopDic 1.00\" (run 'zopdic check' for details)\n";
    case ZOP_DIC_NO_MEMORY:
      return msg + "the library ran out of memory for its records\n";
    default:
      return msg + "the library stops loading at a tag line without a name or with an "
                   "invalid name (run 'zopdic check' for details)\n";
  }
}

const char kEngineEnded[] =
    "the library would end the process here: a fixed tag could not be prepared (its "
    "expansion ran past the pass limit) or a text grew past 256 MiB (run 'zopdic check' "
    "for details)\n";

}  // namespace

// Expands the text "$" plus tag, so "Who" becomes "$Who". The returned text belongs to
// state.result and is gone at the next call; null means that nothing is loaded or the expansion
// gave no result.
const char* MakeFrom(zop::EngineState& state, std::string_view tag) {
  if (!state.loaded) return nullptr;
  state.result.reset();
  zop::TextBuffer text = zop::NewTextBuffer();
  zop::PrepareFixedTags(state);
  zop::AppendChar(text, '$');
  zop::AppendBytes(text, tag);
  state.result = zop::ExpandAll(state, std::move(text), true);
  return state.result ? state.result->text.get() : nullptr;
}

int RunSample(const char* path, const SampleOptions& options, std::FILE* out, std::FILE* err) {
  zop::EngineState state;
  zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
  // Declared after state, so it is destroyed first and the handler is gone before the state is
  // torn down.
  EngineGuard guard(options.has_seed);
  int32_t result = 0;
  errno = 0;
  try {
    result = zop::LoadDic(state, path);
  } catch (const EngineEnded&) {
    std::fprintf(err, "zopdic: sample: %s: while loading, %s", path, kEngineEnded);
    return 1;
  }
  if (result != ZOP_DIC_OK) {
    int open_errno = errno;
    if (result == ZOP_DIC_OPEN_FAILED) {  // the loader also refuses a directory
      std::FILE* f = std::fopen(path, "rb");
      // If the file opens now, the loader refused a directory, so EISDIR is reported; otherwise
      // the errno of this second try is.
      open_errno = f ? EISDIR : errno;
      if (f) std::fclose(f);
    }
    std::fputs(LoadFailure(path, result, open_errno).c_str(), err);
    return 1;
  }
  // Set after the load, so that whatever the load does to the seed can't alter the sample.
  if (options.has_seed) state.seed = options.seed;
  if (!options.start.empty() && !zop::LookupTag(state.tag_list, options.start)) {
    std::fprintf(err, "zopdic: sample: %s: there is no tag %s\n", path, options.start.c_str());
    return 1;
  }

  Output o{out, {}};
  // Twice the flush threshold: at most 65535 bytes wait when a maxim is added, which leaves room
  // for 65537 more before the buffer must grow.
  o.buffer.reserve(1 << 17);
  uint64_t failed = 0;
  for (uint64_t i = 0; i < options.count; ++i) {
    const char* text = nullptr;
    try {
      text = options.start.empty() ? zop::MakeKakugen(state) : MakeFrom(state, options.start);
    } catch (const EngineEnded&) {
      Flush(o);
      std::fprintf(err, "zopdic: sample: %s: at maxim %llu, %s", path,
                   static_cast<unsigned long long>(i + 1), kEngineEnded);
      return 1;
    }
    if (!text) {
      // A failed maxim doesn't end the run: with a count of 10 and 2 failures, 8 are written and
      // the status is 1.
      ++failed;
      continue;
    }
    std::string_view maxim(text, static_cast<size_t>(state.result->length));
    if (options.raw) {
      o.buffer += maxim;
    } else {
      AppendUtf8(o.buffer, maxim, false);
    }
    // The empty test comes first because back() is undefined on an empty view; an empty maxim
    // becomes a blank line.
    if (maxim.empty() || maxim.back() != '\n') o.buffer += '\n';
    if (o.buffer.size() >= (1 << 16)) Flush(o);
  }
  Flush(o);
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

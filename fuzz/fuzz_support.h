// fuzz_support.h -- what the fuzz targets share: their start, the input as a file, the end
// of the process as an exception, standard error caught in memory and checked against
// every line the library can write there, and the same input run in both error modes.
#ifndef ZOP_FUZZ_SUPPORT_H
#define ZOP_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine.h"
#include "zop.h"

namespace zop_fuzz {

// Text buffers may not grow past this in the fuzz targets, so that a self-multiplying
// dictionary reaches the ceiling in microseconds instead of filling 256 MiB.
constexpr int32_t kFuzzTextCeiling = 20000;

// Thrown by the exit handler in place of ending the process.
struct ProcessEnded {
  int status;
};

// Writes the input to a file of this process (in /dev/shm when it exists) and returns
// its path, valid until the next call.
const char* WriteInput(const uint8_t* data, size_t size);

// A hash of the input, for seeds and choices that must be the same on every replay.
uint32_t HashInput(const uint8_t* data, size_t size);

// While it lives, whatever the library writes to stderr is kept in memory; the
// sanitizers and libFuzzer still write to the real file descriptor 2.
class CapturedStderr {
 public:
  CapturedStderr();
  ~CapturedStderr();
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;
  std::string Take();  // what was written so far

 private:
  std::FILE* saved_ = nullptr;
  std::FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  size_t size_ = 0;
};

// Checks what one run wrote to stderr in the given error mode. ended is the status the
// run ended with, or -1 when it returned. Aborts, with the text and the offset of the
// first byte it cannot account for, when the text holds anything the library does not
// write: in mode 1 only catalogue messages, each followed by a line break, and at most
// one allocation-failure line at the very end; in mode 2 nothing but that line. With
// ZOP_FUZZ_SHOW_STDERR set in the environment, prints the text first.
void CheckStderr(std::string_view text, int32_t mode, int ended);

// Aborts with a message when ok is false.
void Require(bool ok, const char* what);

// Runs run(mode) in the silent mode and in the stderr mode and aborts with what when the
// two outcomes differ, since messages never change what the library does. Returns the
// outcome of the silent run.
template <typename Run>
auto SameInBothModes(Run run, const char* what) {
  auto silent = run(ZOP_ERRMODE_SILENT);
  auto loud = run(ZOP_ERRMODE_STDERR);
  Require(silent == loud, what);
  return silent;
}

// The tag list as text (newest first: kind, name, words, fixed text), and a check of
// the invariants that every list keeps, complete or partial.
std::string DumpTagList(const zop::TagList& list);
void CheckTagList(const zop::TagList& list);

}  // namespace zop_fuzz

// The start of every target, which libFuzzer calls once before the first input: installs
// the throwing exit handler, the lowered text ceiling and a fixed clock, so that a run
// depends on its input alone. Never fails; returns 0.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

#endif  // ZOP_FUZZ_SUPPORT_H

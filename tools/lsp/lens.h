// lens.h -- the language server's sample lens: `zopdic sample` run in a child process on
// the bytes of a document, while the server goes on answering. At most one sample runs
// for each document: a newer one stops the older.
#ifndef ZOPDIC_LSP_LENS_H
#define ZOPDIC_LSP_LENS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lsp/child.h"
#include "problem.h"

namespace zopdic {

// What a sample gave, as the lens shows it.
struct SampleAnswer {
  bool made = false;                // every maxim was made
  std::vector<std::string> maxims;  // the maxims made, also those before the engine gave up
  std::string message;              // why not every maxim was made, or what the library said
  std::string seed;                 // the seed the sample ran with; empty when none ran
  std::string usage;                // with SampleSetup::usage, the line of its usage event
};

// Reads the output of `zopdic sample PATH -n 3 --events`: from its events the maxims, the
// library's messages and how the sample ended; from its standard error what the library
// wrote there itself. Lines that are no event are passed over. The message's own words are
// in language.
SampleAnswer ReadSample(const ChildEnd& end, const ChildLimits& limits,
                        Language language = Language::kEnglish);

struct SampleSetup {
  std::string program;  // the zopdic program
  ChildLimits limits;
  std::string seed;     // the seed of every sample; empty: a new random one each time
  uint64_t count = 3;   // maxims of each sample
  bool usage = false;   // `zopdic sample --usage`: the counts of the words, not the maxims
  size_t kept = 1 << 16;  // bytes kept of each of the child's streams
  Language language = Language::kEnglish;  // of the answers' and the cancels' messages
};

struct SampleRuns;
struct SampleRunsDeleter {
  void operator()(SampleRuns* runs) const noexcept;  // stops every sample and waits for it
};
using SampleRunsPtr = std::unique_ptr<SampleRuns, SampleRunsDeleter>;
SampleRunsPtr MakeSampleRuns();

using SampleDone = std::function<void(const SampleAnswer& answer)>;
using SampleCancelled = std::function<void(const std::string& why)>;

// Starts a sample of bytes (a dictionary as the library reads it) from the tag start for
// the document, asked for by request (any name that tells requests apart). An older sample of the same
// document is stopped and its cancelled called, here. done is called once with the
// answer: from the sample's own thread when it ends, or here when it cannot start; never
// for a sample that was cancelled or stopped with the runs.
void StartSample(SampleRuns& runs, const SampleSetup& setup, const std::string& document,
                 const std::string& request, const std::string& bytes,
                 const std::string& start, SampleDone done, SampleCancelled cancelled);

// Stops the sample asked for by request, if it still runs, and calls its cancelled here.
// Returns whether there was one.
bool CancelSample(SampleRuns& runs, const std::string& request);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_LENS_H

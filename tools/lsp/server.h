// server.h -- zopdic lsp: the language server, behind one entry for bytes and one for messages.
// JSON-RPC 2.0 with Content-Length framing; every analysis is zopdic check's own: the
// editor's text converted as convert converts it, read by the engine's reader, checked by
// CheckDictionary. Nothing here throws: a message that cannot be understood gets a JSON-RPC
// error, or a line in the log when it has no id to answer.
#ifndef ZOPDIC_LSP_H
#define ZOPDIC_LSP_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zopdic {

struct LspOptions {
  int pause_ms = 200;    // typing pause before a changed document is analysed
  bool threaded = true;  // analyse in a worker thread; false: at once, in the caller's
  bool deferred = false;  // unthreaded: analyses wait for StartLspWork and FinishLspWork
  std::string program;   // the zopdic program that makes samples in a child process
  size_t longest_message = size_t{256} << 20;  // bytes of a message's content
  size_t longest_header = size_t{64} << 10;    // bytes of a message's header
  unsigned sample_seconds = 5;                 // time a sample may take
  // Work that runs longer is reported to a client that shows progress; shorter work would
  // only flash a report by, and most analyses and samples end well within it.
  int progress_ms = 500;
#if defined(__SANITIZE_ADDRESS__)
  uint64_t sample_memory = 0;  // AddressSanitizer reserves terabytes: a bound stops every sample
#else
  uint64_t sample_memory = uint64_t{1} << 30;  // address space a sample may use (0: any)
#endif
  std::string sample_seed;  // the seed of every sample (for tests); empty: a random one each
  std::string version;      // the program's version, for initialize's serverInfo; empty: none
  // The sample whose counts a hover over a tag line or word line shows: so many maxims from
  // Main with a fixed seed, the same figures for the same text; made once for each text.
  uint64_t usage_maxims = 1000;
  uint32_t usage_seed = 1;
};

// Where the server's output goes: each message whole, header and content; and the log.
using LspSend = std::function<void(const std::string& framed)>;
using LspLog = std::function<void(const std::string& line)>;

struct LspServer;
struct LspServerDeleter {
  void operator()(LspServer* server) const noexcept;
};
using LspServerPtr = std::unique_ptr<LspServer, LspServerDeleter>;

// A server that sends through send and logs through log (both called from the caller's
// thread, when threaded from the worker's, and from the thread of each sample that the
// lens runs; never at once).
LspServerPtr MakeLspServer(const LspOptions& options, LspSend send, LspLog log);

// Takes bytes of the input stream, in pieces of any size, and handles each whole message.
void FeedLsp(LspServer& server, std::string_view bytes);

// Handles the content of one message.
void HandleLspMessage(LspServer& server, std::string_view content);

// The worker's two steps, for a server made unthreaded and deferred (the fuzz target),
// run in the caller's thread when the caller decides: StartLspWork takes the analysis due
// first, with its document's text as it is then; FinishLspWork makes the analysis taken
// and publishes it unless the document changed, closed or opened again meanwhile. One
// analysis is taken at a time, as the worker takes them. Each returns whether it had
// anything to do; both do nothing for a threaded server.
bool StartLspWork(LspServer& server);
bool FinishLspWork(LspServer& server);

// Waits until no analysis is pending or running (for tests and benchmarks).
void WaitForLspIdle(LspServer& server);

// Whether an exit notification came, and the status it asks for: 0 after a shutdown, 1
// without one.
bool LspExited(const LspServer& server, int& status);

// The command: reads messages from in_fd and writes to out_fd until exit or the end of
// the input; logs on standard error. Returns the exit status.
int RunLsp(int in_fd, int out_fd, const LspOptions& options);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_H

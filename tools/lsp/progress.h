// progress.h -- reports of work that takes longer than a moment, for a client that shows
// them: a token made by window/workDoneProgress/create, then $/progress begin and end on
// it. The server's own requests and the client's answers to them. Internal to lsp/.
#ifndef ZOPDIC_LSP_PROGRESS_H
#define ZOPDIC_LSP_PROGRESS_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace zopdic {

struct LspServer;

// One work that is reported, or waits for its moment to be.
struct ProgressWork {
  enum State { kWaiting, kAsked, kBegun, kRefused };
  State state = kWaiting;
  std::chrono::steady_clock::time_point due;  // when the token is asked for
  nlohmann::json token;
  std::string title;
  std::string request;  // the sample's request, cancelled with the token; empty: none
  bool ended = false;   // the work ended while its token was asked for
};

struct ProgressReports {
  bool enabled = false;  // the client declared capabilities.window.workDoneProgress
  std::mutex mutex;      // the works; taken before the output's lock, never after
  std::condition_variable wake;
  std::thread clock;  // asks for the tokens of works that reach their moment
  bool stopping = false;
  uint64_t made = 0;  // the number of the last work
  std::map<uint64_t, ProgressWork> works;
};

// Reports work titled title from its moment on (options.progress_ms from now) when the
// client declared it shows progress, and at once on token when the client gave one (a
// request's workDoneToken; null: none). request names a sample that the token's
// cancel stops; empty, the work cannot be cancelled. Returns the work's number for
// EndProgress, 0 when nothing will be reported. Never fails: without memory or a thread,
// the work goes unreported.
uint64_t StartProgress(LspServer& s, const std::string& title, const nlohmann::json& token,
                       const std::string& request);

// Ends the report of work (0: none): $/progress end when it began; a token asked for
// and not answered yet is ended once the client answers.
void EndProgress(LspServer& s, uint64_t work);

// Takes a response (a message with an id, a result or an error and no method): true when
// it answers a request of the server's, which is then done with; false for any other id,
// which the caller logs.
bool TakeResponse(LspServer& s, const nlohmann::json& message);

// window/workDoneProgress/cancel: the sample reported on the token is cancelled as
// $/cancelRequest cancels it. An analysis is needed for every answer, so it goes on.
void CancelProgress(LspServer& s, nlohmann::json& params);

// Stops asking for tokens; before the server is let go.
void StopProgress(LspServer& s);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_PROGRESS_H

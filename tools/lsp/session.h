// session.h -- the server's state between the files that keep it: the open documents and
// their analyses, the worker's tasks, and how messages go out. Internal to lsp/.
#ifndef ZOPDIC_LSP_SESSION_H
#define ZOPDIC_LSP_SESSION_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/features/hover.h"
#include "lsp/framing.h"
#include "lsp/lens.h"
#include "lsp/message.h"
#include "lsp/progress.h"
#include "lsp/protocol.h"
#include "lsp/server.h"
#include "text/positions.h"

namespace zopdic {

using Clock = std::chrono::steady_clock;

// The editor that the server serves, by the name in initialize's clientInfo: what it
// writes back of a Shift_JIS file's bytes that are no character (text/stray.h).
enum class Client : uint8_t {
  kUnknown,  // any other: such a byte may change on saving
  kVsCode,   // "Visual Studio Code", whose Shift_JIS is iconv-lite's
  kNeovim,   // "Neovim" with the plugin, which keeps each such byte as it is
};

struct Note {  // a diagnostic found at open, in the opening text's offsets
  uint64_t begin = 0, end = 0;
  int severity = 2;
  std::string message;
  const char* code = "saving-changes-file";
};

// The sample of a text's word counts for the hover, made once for its generation in a
// child process. Its mutex guards figures, which the sample's thread sets without the
// documents' lock.
struct UsageRun {
  uint64_t generation = 0;
  std::mutex mutex;
  std::shared_ptr<const UsageFigures> figures;  // null while the child runs
};

struct Document {
  std::string uri;
  int64_t version = 0;
  std::shared_ptr<std::string> text;
  LineIndex lines;
  uint64_t generation = 0;
  std::shared_ptr<const Analysis> analysis;
  uint64_t published = 0;   // the generation whose diagnostics were sent last
  std::vector<Note> notes;  // from the comparison with the file, until the first change
  // The U+FFFD of the text that stand for bytes, in order.
  std::vector<RepairedByte> repaired;
  // Those bytes are a Shift_JIS file's that are no character, as Neovim sends them.
  bool shift_jis_bytes = false;
  // Why a change could not be applied; empty while the text is the editor's.
  std::string out_of_step;
  std::shared_ptr<UsageRun> usage;  // the hover's sample, of the generation it names
};

struct Task {
  uint64_t generation = 0;
  Clock::time_point due;
};

// An analysis taken from the tasks: the document's text as it was when it was taken.
struct Job {
  std::string uri;
  uint64_t generation = 0;
  std::shared_ptr<const std::string> text;
  LineIndex lines;
  std::vector<RepairedByte> repaired;
  bool shift_jis_bytes = false;
};

struct LspServer {
  LspOptions options;
  LspSend send;
  LspLog log;
  std::mutex out_mutex;  // one message at a time on the output and the log

  FrameReader frames;  // the framing of the input

  bool initialized = false;
  bool shut_down = false;
  bool exited = false;
  PositionEncoding encoding = PositionEncoding::kUtf16;
  bool inlay_hints = true;      // off by the initializationOptions {"inlayHints": false}
  bool sample_message = true;  // a sample's maxims are shown with window/showMessage too
  Client client = Client::kUnknown;
  Language language = Language::kEnglish;  // of the texts for people: initialize's locale,
                                           // or the process's

  std::mutex mutex;  // the documents and the tasks
  std::map<std::string, Document> documents;
  // The last generation given to a text: each opening, change or loss of step takes the
  // next, so none repeats, across documents, closes and openings.
  uint64_t generations = 0;
  std::map<std::string, Task> tasks;
  std::unique_ptr<Job> job;  // unthreaded and deferred: the analysis taken, not yet made
  std::condition_variable wake;
  std::condition_variable idle;
  bool busy = false;
  bool stopping = false;
  std::thread worker;
  SampleRunsPtr samples = MakeSampleRuns();  // the lens's samples in child processes
  SampleRunsPtr usages = MakeSampleRuns();   // the hover's samples of word counts
  ProgressReports progress;  // of the samples and the worker's analyses
};

// What a request is answered: a result, or an error; or nothing yet (a sample, answered
// when it ends).
struct Answer {
  nlohmann::json result;
  int error = 0;  // 0: the result is the answer
  std::string message;
  bool later = false;
};
Answer Refuse(int code, std::string message);

// Messages out (server.cpp). Each takes the output's lock.
void Log(LspServer& s, const std::string& line);
void SendContent(LspServer& s, const std::string& content);
void Reply(LspServer& s, const nlohmann::json& id, nlohmann::json result);
void ReplyError(LspServer& s, const nlohmann::json& id, int code, const std::string& message);
void Notify(LspServer& s, const char* method, nlohmann::json params);

// Has d analysed after the pause (at once when asked), and its diagnostics published
// (server.cpp). The documents' lock is held.
void Schedule(LspServer& s, Document& d, bool now);

// The text of an analysis as the client's positions count it.
inline PositionedText Positioned(const LspServer& s, const Analysis& a) {
  return PositionedText{*a.text, a.lines, s.encoding};
}

// Sends the diagnostics of analysis a of d (publish.cpp).
void Publish(LspServer& s, Document& d, const Analysis& a);

// The documents (documents.cpp); the documents' lock is held.
// The document of uri, made empty when the server does not have it.
Document& DocumentEntry(LspServer& s, const std::string& uri, bool& made);
// The open document that params name, or null.
Document* FindDocument(LspServer& s, const nlohmann::json& params);
// The current analysis of d, made now when the last one is older than the text; null
// when the server no longer knows d's text.
std::shared_ptr<const Analysis> Current(Document& d);
// What the editor is told of a document whose text the server no longer knows.
std::string OutOfStepText(const Document& d, Language language = Language::kEnglish);
// Stops analysing d, whose text is no longer the editor's, and says so in its place.
void PutOutOfStep(LspServer& s, Document& d, const std::string& why);
void DidOpen(LspServer& s, nlohmann::json& params);
void DidChange(LspServer& s, nlohmann::json& params);
void DidClose(LspServer& s, nlohmann::json& params);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_SESSION_H

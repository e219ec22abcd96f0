// server.cpp -- the language server: messages in and out, the table of the methods it
// answers, and the worker that analyses changed documents. The caller's thread reads and
// answers; analyses of changed documents wait for a pause in typing in one worker thread,
// which drops an analysis as soon as a newer change comes.
#include "lsp/server.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "lsp/handlers.h"
#include "lsp/memory.h"
#include "lsp/session.h"
#include "system/output.h"
#include "system/program.h"

namespace zopdic {

using nlohmann::json;
using namespace rpc_error;

void Log(LspServer& s, const std::string& line) {
  std::lock_guard<std::mutex> lock(s.out_mutex);
  if (s.log) s.log(line);
}

void SendContent(LspServer& s, const std::string& content) {
  std::string framed = "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
  std::lock_guard<std::mutex> lock(s.out_mutex);
  if (s.send) s.send(framed);
}

namespace {

void Send(LspServer& s, const json& message) {
  SendContent(s, message.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace

void Reply(LspServer& s, const json& id, json result) {
  Send(s, json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void ReplyError(LspServer& s, const json& id, int code, const std::string& message) {
  Send(s, json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Notify(LspServer& s, const char* method, json params) {
  Send(s, json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

namespace {

// Takes the task next into job, with its document's text as it is now; the documents'
// lock is held. False, the task dropped, when the document has changed, closed or opened
// again since, or its diagnostics are sent already.
bool TakeJob(LspServer& s, std::map<std::string, Task>::iterator next, Job& job) {
  job.uri = next->first;
  job.generation = next->second.generation;
  s.tasks.erase(next);
  auto found = s.documents.find(job.uri);
  if (found == s.documents.end() || found->second.generation != job.generation) return false;
  Document& doc = found->second;
  if (doc.published == job.generation) return false;
  job.text = doc.text;
  job.lines = doc.lines;
  job.repaired = doc.repaired;
  job.shift_jis_bytes = doc.shift_jis_bytes;
  doc.analysis.reset();  // older than the text: not kept beside the new one
  return true;
}

// The task due first, or tasks.end().
std::map<std::string, Task>::iterator FirstDue(LspServer& s) {
  return std::min_element(s.tasks.begin(), s.tasks.end(), [](const auto& x, const auto& y) {
    return x.second.due < y.second.due;
  });
}

// Analyses the text of job without the documents' lock; null when its document changes,
// closes or opens again meanwhile.
std::shared_ptr<Analysis> MakeJob(LspServer& s, Job& job) {
  const std::string& uri = job.uri;
  const uint64_t generation = job.generation;
  auto stale = [&] {
    std::lock_guard<std::mutex> g(s.mutex);
    auto it = s.documents.find(uri);
    return it == s.documents.end() || it->second.generation != generation || s.stopping;
  };
  return Analyse(uri, std::move(job.text), std::move(job.lines), job.repaired,
                 job.shift_jis_bytes, generation, stale);
}

// Keeps and publishes analysis a of job when its document is still the text it was made
// of; the documents' lock is held. Generations never repeat, so a document closed and
// opened again under the same URI is never taken for the one the analysis was made of.
// The analysis of a document closed meanwhile is let go here, and its memory given back.
void EndJob(LspServer& s, const Job& job, std::shared_ptr<Analysis> a) {
  auto it = s.documents.find(job.uri);
  if (a && it != s.documents.end() && it->second.generation == job.generation) {
    it->second.analysis = a;
    Publish(s, it->second, *a);
  }
  if (it == s.documents.end()) {
    a.reset();
    GiveBackFreedMemory();
  }
}

// The worker: takes the document whose pause ended first, analyses it without the lock,
// and publishes the analysis unless a newer change came meanwhile.
void WorkerLoop(LspServer& s) {
  std::unique_lock<std::mutex> lock(s.mutex);
  while (!s.stopping) {
    if (s.tasks.empty()) {
      s.busy = false;
      s.idle.notify_all();
      s.wake.wait(lock);
      continue;
    }
    auto next = FirstDue(s);
    if (next->second.due > Clock::now()) {
      s.wake.wait_until(lock, next->second.due);
      continue;
    }
    Job job;
    if (!TakeJob(s, next, job)) continue;
    s.busy = true;
    lock.unlock();
    const uint64_t work = StartProgress(s, "checking", json(), "");  // needed: not cancelled
    std::shared_ptr<Analysis> a = MakeJob(s, job);
    lock.lock();
    EndJob(s, job, std::move(a));
    EndProgress(s, work);
  }
  s.busy = false;
  s.idle.notify_all();
}

}  // namespace

bool StartLspWork(LspServer& s) {
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.options.threaded || s.job) return false;
  while (!s.tasks.empty()) {
    Job job;
    if (TakeJob(s, FirstDue(s), job)) {
      s.job = std::make_unique<Job>(std::move(job));
      return true;
    }
  }
  return false;
}

bool FinishLspWork(LspServer& s) {
  std::unique_ptr<Job> job;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    job = std::move(s.job);
  }
  if (!job) return false;
  std::shared_ptr<Analysis> a = MakeJob(s, *job);
  std::lock_guard<std::mutex> lock(s.mutex);
  EndJob(s, *job, std::move(a));
  return true;
}

void Schedule(LspServer& s, Document& d, bool now) {
  if (!s.options.threaded && !s.options.deferred) {
    if (std::shared_ptr<const Analysis> a = Current(d)) Publish(s, d, *a);
    return;
  }
  Clock::time_point due = Clock::now();
  if (!now) due += std::chrono::milliseconds(std::max(0, s.options.pause_ms));
  s.tasks[d.uri] = Task{d.generation, due};
  if (!s.options.threaded) return;  // the caller runs the work
  s.busy = true;
  s.wake.notify_all();
}

namespace {

// ---------------------------------------------------------------------------------------
// The methods.

void CancelRequest(LspServer& s, json& params) {
  CancelSample(*s.samples, params.at("id").dump());  // the rest are answered at once
}

// A method the server takes: a request it answers, or a notification it acts on.
struct Method {
  std::string_view name;
  Answer (*request)(LspServer&, const json& id, const json& params);
  void (*notification)(LspServer&, json& params);
};

// Every method the server takes. Other notifications (didSave, initialized, the rest of
// $/) need nothing; other requests are answered that the method is not found.
constexpr Method kMethods[] = {
    {"initialize", Initialize, nullptr},
    {"shutdown", Shutdown, nullptr},
    {"textDocument/didOpen", nullptr, DidOpen},
    {"textDocument/didChange", nullptr, DidChange},
    {"textDocument/didClose", nullptr, DidClose},
    {"$/cancelRequest", nullptr, CancelRequest},
    {"window/workDoneProgress/cancel", nullptr, CancelProgress},
    {"textDocument/definition", Definition, nullptr},
    {"textDocument/references", References, nullptr},
    {"textDocument/documentHighlight", Highlight, nullptr},
    {"textDocument/hover", Hover, nullptr},
    {"textDocument/completion", Completion, nullptr},
    {"textDocument/documentSymbol", Symbols, nullptr},
    {"textDocument/foldingRange", Folding, nullptr},
    {"textDocument/prepareRename", PrepareRename, nullptr},
    {"textDocument/rename", Rename, nullptr},
    {"textDocument/codeAction", CodeActions, nullptr},
    {"textDocument/codeLens", CodeLens, nullptr},
    {"textDocument/semanticTokens/full", SemanticTokens, nullptr},
    {"textDocument/semanticTokens/range", SemanticTokensRange, nullptr},
    {"textDocument/prepareCallHierarchy", PrepareCallHierarchy, nullptr},
    {"callHierarchy/incomingCalls", IncomingCalls, nullptr},
    {"callHierarchy/outgoingCalls", OutgoingCalls, nullptr},
    {"textDocument/inlayHint", InlayHints, nullptr},
    {"workspace/executeCommand", ExecuteCommand, nullptr},
};

const Method* FindMethod(std::string_view name) {
  for (const Method& m : kMethods) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// An answer to a request, or to a notification a line in the log.
void Answered(LspServer& s, bool request, const json& id, const std::string& method, int code,
              const std::string& message) {
  if (request) {
    ReplyError(s, id, code, message);
  } else {
    Log(s, "zopdic lsp: " + method + ": " + message);
  }
}

// Whether a message may be handled: a response (to a request of the server's, taken here;
// to any other, a line in the log), an id that
// is neither string nor integer, a message that is not JSON-RPC 2.0 or has no method are
// answered (when they have an id) or logged here, and then dropped. An answer with the id
// null, which JSON-RPC asks for where the id cannot be read, is an invalid message to
// some clients (Neovim 0.7 shows it as an error, twice), so such a message gets a line in
// the log.
bool Admitted(LspServer& s, const json& message, bool request, const json& id,
              const std::string& method) {
  const std::string what = method.empty() ? "a message" : method;
  if (method.empty() && request && (message.contains("result") || message.contains("error"))) {
    if (!TakeResponse(s, message)) {
      Log(s, "zopdic lsp: a response to " + id.dump() + " was skipped: the server asked no such");
    }
    return false;
  }
  if (request && !(id.is_string() || id.is_number_integer())) {
    Log(s, "zopdic lsp: " + what + " was skipped: its id is neither a string nor an integer");
    return false;
  }
  if (!message.contains("jsonrpc") || message["jsonrpc"] != "2.0") {
    const std::string why = "a message of JSON-RPC 2.0 says \"jsonrpc\":\"2.0\"";
    if (request) {
      ReplyError(s, id, kInvalidRequest, why);
    } else {
      Log(s, "zopdic lsp: " + what + " was skipped: " + why);
    }
    return false;
  }
  if (method.empty()) {
    if (request) {
      ReplyError(s, id, kInvalidRequest, "a request needs a method");
    } else {
      Log(s, "zopdic lsp: a message without a method or an id was skipped");
    }
    return false;
  }
  return true;
}

// Hands a message to its method's entry in the table; answers only what has an id.
void Dispatch(LspServer& s, json& message) {
  const bool request = message.contains("id");
  const json id = request ? message["id"] : json();
  const std::string method = message.contains("method") && message["method"].is_string()
                                 ? message["method"].get<std::string>()
                                 : std::string();
  if (!Admitted(s, message, request, id, method)) return;
  json params = message.contains("params") ? std::move(message["params"]) : json::object();
  if (method == "exit") {
    s.exited = true;
    return;
  }
  if (!s.initialized && method != "initialize") {
    if (request) ReplyError(s, id, kServerNotInitialized, "the server is not initialized yet");
    return;
  }
  if (s.shut_down && request) {
    ReplyError(s, id, kInvalidRequest, Translate(s.language, N_("the server has been shut down")));
    return;
  }
  const Method* entry = FindMethod(method);
  try {
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!request) {
      if (entry && entry->notification) entry->notification(s, params);
      return;
    }
    if (!entry || !entry->request) {
      lock.unlock();
      ReplyError(s, id, kMethodNotFound,
                 FormatMessage(Translate(s.language, N_("zopdic lsp does not answer %1$s")),
                               {method}));
      return;
    }
    Answer answer = entry->request(s, id, params);
    lock.unlock();
    if (answer.later) return;  // answered when the sample ends
    if (answer.error != 0) {
      ReplyError(s, id, answer.error, answer.message);
    } else {
      Reply(s, id, std::move(answer.result));
    }
  } catch (const json::exception& e) {
    Answered(s, request, id, method, kInvalidParams,
             FormatMessage(Translate(s.language, N_("invalid params: %1$s")), {ParamsErrorText(e)}));
  } catch (const std::bad_alloc&) {
    Answered(s, request, id, method, kInternalError, Translate(s.language, N_("out of memory")));
  } catch (const std::exception&) {
    Answered(s, request, id, method, kInternalError,
             Translate(s.language, N_("the message could not be handled")));
  }
}

}  // namespace

void LspServerDeleter::operator()(LspServer* s) const noexcept {
  if (!s) return;
  s->samples.reset();  // their answers are sent through the server
  s->usages.reset();
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->stopping = true;
  }
  s->wake.notify_all();
  if (s->worker.joinable()) s->worker.join();
  StopProgress(*s);
  delete s;
}

LspServerPtr MakeLspServer(const LspOptions& options, LspSend send, LspLog log) {
  LspServerPtr s(new LspServer);
  s->options = options;
  s->send = std::move(send);
  s->log = std::move(log);
  s->frames.longest_header = options.longest_header;
  s->frames.longest_message = options.longest_message;
  if (options.threaded) s->worker = std::thread(WorkerLoop, std::ref(*s));
  return s;
}

namespace {

// Handles the content of a message: JSON after mending, or else a line in the log and,
// when its id can still be read, an answer to it (a parse error; an invalid request for
// JSON that the server cannot hold); a change or an opening that is lost so puts its
// document out of step. The content's bytes are freed once read when owner
// holds them.
void HandleContent(LspServer& s, std::string_view content, std::string* owner) {
  Unread unread;
  json message = ParseMessage(content, unread);
  if (owner && !message.is_discarded()) std::string().swap(*owner);
  if (message.is_discarded()) {
    json id = ReadMemberOfBrokenJson(content, {"id"});
    json method = ReadMemberOfBrokenJson(content, {"method"});
    std::string what = method.is_string() ? method.get<std::string>() : "a message";
    const std::string& why = unread.why;
    Log(s, "zopdic lsp: " + what + " was skipped: " + why);
    if (!id.is_discarded()) ReplyError(s, id, unread.syntax ? kParseError : kInvalidRequest, why);
    if (what == "exit") s.exited = true;  // the editor is leaving all the same
    if (what == "textDocument/didChange" || what == "textDocument/didOpen") {
      json uri = ReadMemberOfBrokenJson(content, {"params", "textDocument", "uri"});
      if (uri.is_string() && s.initialized) {
        std::lock_guard<std::mutex> lock(s.mutex);
        bool made = false;
        Document& d = DocumentEntry(s, uri.get<std::string>(), made);
        PutOutOfStep(s, d,
                     (what == "textDocument/didChange" ? "a change" : "the opening") +
                         std::string(" could not be read: ") + why);
      }
    }
    return;
  }
  if (!message.is_object()) {
    Log(s, std::string("zopdic lsp: a message was skipped: ") +
               (message.is_array() ? "batches of messages are not taken"
                                   : "a message is a JSON object"));
    return;
  }
  try {
    Dispatch(s, message);
  } catch (const std::bad_alloc&) {  // nothing may leave the handler
    Log(s, "zopdic lsp: a message was dropped: out of memory");
  } catch (const std::exception&) {
    Log(s, "zopdic lsp: a message was dropped: it could not be handled");
  }
}

}  // namespace

void HandleLspMessage(LspServer& s, std::string_view content) {
  HandleContent(s, content, nullptr);
}

void FeedLsp(LspServer& s, std::string_view bytes) {
  FeedFrames(
      s.frames, bytes, [&](std::string& content) { HandleContent(s, content, &content); },
      [&](const std::string& line) { Log(s, "zopdic lsp: " + line); });
}

void WaitForLspIdle(LspServer& s) {
  std::unique_lock<std::mutex> lock(s.mutex);
  s.idle.wait(lock, [&] { return !s.busy || s.stopping; });
}

bool LspExited(const LspServer& s, int& status) {
  status = s.shut_down ? 0 : 1;
  return s.exited;
}

int RunLsp(int in_fd, int out_fd, const LspOptions& options) {
  IgnoreBrokenPipes();
  KeepOneMallocArena();
  LspOptions o = options;
  if (o.program.empty()) o.program = ProgramPath();
  bool broken = false;
  LspSend send = [&](const std::string& framed) {
    for (size_t at = 0; at < framed.size() && !broken;) {
      ssize_t n = write(out_fd, framed.data() + at, framed.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        broken = true;
        break;
      }
      at += static_cast<size_t>(n);
    }
  };
  LspLog log = [](const std::string& line) { WriteText(stderr, line + "\n"); };
  LspServerPtr server = MakeLspServer(o, send, log);
  int status = 1;
  std::vector<char> buffer(1 << 16);
  while (!broken) {
    ssize_t n = read(in_fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    FeedLsp(*server, std::string_view(buffer.data(), static_cast<size_t>(n)));
    if (LspExited(*server, status)) return status;
  }
  if (broken) WriteText(stderr, "zopdic lsp: the client stopped reading\n");
  return 1;
}

}  // namespace zopdic

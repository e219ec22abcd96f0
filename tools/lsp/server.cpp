// server.cpp -- the language server: framing, the documents and their analyses, and the answers.
// The caller's thread reads and answers; analyses of changed documents wait for a pause
// in typing in one worker thread, which drops an analysis as soon as a newer change comes.
#include "lsp/server.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checks/check.h"
#include "checks/pipeline.h"
#include "text/convert.h"
#include "text/open.h"
#include "dictionary/graph.h"
#include "lsp/framing.h"
#include "lsp/lens.h"
#include "lsp/message.h"
#include "dictionary/model.h"
#include "text/positions.h"
#include "problem.h"
#include "checks/related.h"
#include "lsp/rename.h"
#include "dictionary/scan.h"
#include "checks/stats.h"
#include "checks/suggest.h"
#include "text.h"
#include "text/utf8.h"

namespace zopdic {

using nlohmann::json;

namespace {

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;
constexpr int kRequestCancelled = -32800;

constexpr char kReopenHint[] =
    "reopen it as Shift_JIS (code page 932): in Vim and Neovim with :e ++enc=cp932, in VS Code "
    "with \"Reopen with Encoding\" and Japanese (Shift JIS)";

using Clock = std::chrono::steady_clock;

// An error that a handler gives as its answer.
struct Refusal {
  int code;
  std::string message;
};

// What one reading of a document found, with everything the answers need to place it.
enum class Misread : uint8_t { kNo, kMaybe, kSure };

struct Analysis : TextCheck {  // the text's conversion, map, scan, problems and their snags
  uint64_t generation = 0;
  std::shared_ptr<const std::string> text;
  LineIndex lines;
  Misread misread = Misread::kNo;  // whether the editor read the file in another encoding
  uint64_t misread_at = 0;         // where the text shows it
};

struct Note {  // a diagnostic found at open, in the opening text's offsets
  uint64_t begin = 0, end = 0;
  int severity = 2;
  std::string message;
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
  // Why a change could not be applied; empty while the text is the editor's.
  std::string out_of_step;
};

struct Task {
  uint64_t generation = 0;
  Clock::time_point due;
};

}  // namespace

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
  bool insert_replace = false;  // the client takes completions with insert and replace ranges

  std::mutex mutex;  // the documents and the tasks
  std::map<std::string, Document> documents;
  std::map<std::string, Task> tasks;
  std::condition_variable wake;
  std::condition_variable idle;
  bool busy = false;
  bool stopping = false;
  std::thread worker;
  SampleRunsPtr samples = MakeSampleRuns();  // the lens's samples in child processes
};

namespace {

void Log(LspServer& s, const std::string& line) {
  std::lock_guard<std::mutex> lock(s.out_mutex);
  if (s.log) s.log(line);
}

void SendContent(LspServer& s, const std::string& content) {
  std::string framed = "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
  std::lock_guard<std::mutex> lock(s.out_mutex);
  if (s.send) s.send(framed);
}

void Send(LspServer& s, const json& message) {
  SendContent(s, message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Reply(LspServer& s, const json& id, json result) {
  Send(s, json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void ReplyError(LspServer& s, const json& id, int code, const std::string& message) {
  Send(s, json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Notify(LspServer& s, const char* method, json params) {
  Send(s, json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

// ---------------------------------------------------------------------------------------
// Texts and their edits.

// Replaces [begin, end) of the text by piece, and updates the line index. The text is
// edited in place unless an analysis still reads it.
void Splice(Document& d, uint64_t begin, uint64_t end, std::string_view piece) {
  if (d.text.use_count() == 1) {
    d.text->replace(begin, end - begin, piece);
  } else {
    const std::string& old = *d.text;
    auto text = std::make_shared<std::string>();
    text->reserve(old.size() - (end - begin) + piece.size());
    text->append(old, 0, begin);
    text->append(piece);
    text->append(old, end, std::string::npos);
    d.text = std::move(text);
  }
  // Lines that begin before the edit stay; the edit and the byte on each side of it are
  // read again, since a CR and an LF may have been joined or parted; the rest shift.
  std::vector<uint64_t>& starts = d.lines.starts;
  const int64_t delta = static_cast<int64_t>(piece.size()) - static_cast<int64_t>(end - begin);
  auto kept = std::lower_bound(starts.begin(), starts.end(), std::max<uint64_t>(begin, 1));
  auto after = std::upper_bound(kept, starts.end(), end + 1);
  for (auto i = after; i != starts.end(); ++i) {
    *i = static_cast<uint64_t>(static_cast<int64_t>(*i) + delta);
  }
  std::vector<uint64_t> fresh;
  const std::string& t = *d.text;
  uint64_t from = begin > 0 ? begin - 1 : 0;
  uint64_t to = std::min<uint64_t>(t.size(), begin + piece.size() + 1);
  for (uint64_t i = from; i < to; ++i) {
    if (t[i] == '\n' || (t[i] == '\r' && (i + 1 >= t.size() || t[i + 1] != '\n'))) {
      fresh.push_back(i + 1);
    }
  }
  auto at = starts.erase(kept, after);
  starts.insert(at, fresh.begin(), fresh.end());
}

TextPosition ReadPosition(const json& p) {
  TextPosition pos;
  pos.line = static_cast<uint32_t>(std::min<int64_t>(p.at("line").get<int64_t>(), UINT32_MAX));
  pos.character =
      static_cast<uint32_t>(std::min<int64_t>(p.at("character").get<int64_t>(), UINT32_MAX));
  return pos;
}

json PositionJson(TextPosition p) { return json{{"line", p.line}, {"character", p.character}}; }

json RangeJson(const Analysis& a, uint64_t begin, uint64_t end, PositionEncoding e) {
  std::string_view text = *a.text;
  return json{{"start", PositionJson(PositionOf(text, a.lines, begin, e))},
              {"end", PositionJson(PositionOf(text, a.lines, end, e))}};
}

// ---------------------------------------------------------------------------------------
// Analysis.

// Whether the editor read Shift_JIS bytes as something else. Sure: two replacement
// characters in a row (a double-byte character read as UTF-8 gives two), or characters
// from U+0080 to U+00FF in a run with a C1 control or of three. Maybe: one replacement
// character alone, which may also be a character of the text (typed, or from half a
// surrogate pair). A replacement character that stands for a byte the server repaired
// is that byte, and counts for neither. at is where the text shows it first.
Misread LooksMisdecoded(std::string_view text, const std::vector<RepairedByte>& repaired,
                        uint64_t& at) {
  Misread found = Misread::kNo;
  size_t run = 0;
  bool c1 = false;
  uint64_t run_start = 0;
  auto next_repaired = repaired.begin();
  uint64_t replacement_end = UINT64_MAX;  // just past the last replacement character seen
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 0xEF && text.substr(i, 3) == "\xEF\xBF\xBD") {
      while (next_repaired != repaired.end() && next_repaired->offset < i) ++next_repaired;
      const bool byte = next_repaired != repaired.end() && next_repaired->offset == i;
      if (!byte && replacement_end == i) {
        if (found == Misread::kNo) at = i - 3;
        return Misread::kSure;
      }
      if (!byte && found == Misread::kNo) {
        found = Misread::kMaybe;
        at = i;
      }
      replacement_end = byte ? UINT64_MAX : i + 3;
      i += 2;
      run = 0;
      c1 = false;
      continue;
    }
    if ((b == 0xC2 || b == 0xC3) && i + 1 < text.size()) {
      unsigned char n = static_cast<unsigned char>(text[i + 1]);
      if (run == 0) run_start = i;
      ++run;
      c1 = c1 || (b == 0xC2 && n < 0xA0);
      ++i;
      if ((run >= 2 && c1) || run >= 3) {
        if (found == Misread::kNo) at = run_start;
        return Misread::kSure;
      }
      continue;
    }
    run = 0;
    c1 = false;
  }
  return found;
}

// The analysis of a text, or null when the document changed meanwhile: the text
// converted as check --from-utf8 converts a file, and check's problems of the result.
std::shared_ptr<Analysis> Analyse(const std::string& uri, std::shared_ptr<const std::string> text,
                                  const LineIndex& lines, const std::vector<RepairedByte>& repaired,
                                  uint64_t generation, const std::function<bool()>& stale) {
  auto a = std::make_shared<Analysis>();
  a->generation = generation;
  a->text = std::move(text);
  a->lines = lines;
  const std::string& source = *a->text;
  if (!CheckText(uri, source, *a, stale)) return nullptr;
  // A U+FFFD that stands for a byte of the file is told as that byte.
  for (size_t i = 0; i < a->problems.size() && !repaired.empty(); ++i) {
    if (a->snag_of[i] == 0) continue;
    const Snagged& snag = a->conversion.snags[a->snag_of[i] - 1];
    if (snag.snag != Snag::kNoForm || snag.code_point != 0xFFFD) continue;
    auto r = std::lower_bound(repaired.begin(), repaired.end(), snag.offset,
                              [](const RepairedByte& x, uint64_t at) { return x.offset < at; });
    if (r != repaired.end() && r->offset == snag.offset) {
      const Problem told = RepairedByteProblem(r->byte);
      a->problems[i].text = told.text;
      a->problems[i].kind = told.kind;
    }
  }
  a->misread = LooksMisdecoded(source, repaired, a->misread_at);
  return a;
}

// The text range [begin, end) of a problem.
void ProblemRange(const Analysis& a, size_t i, uint64_t& begin, uint64_t& end) {
  zopdic::ProblemRange(a, i, begin, end);
}

// Problems of one kind and severity shown in an editor's list before the rest are counted.
constexpr uint64_t kShownInEditor = 200;

// What a diagnostic carries besides its range, severity and message.
struct DiagnosticExtras {
  const char* code = nullptr;
  bool unnecessary = false;       // DiagnosticTag.Unnecessary
  uint64_t related_begin = 0;     // the other place it is about, in the text
  uint64_t related_end = 0;
  const char* related_message = nullptr;  // null: no other place
};

// Appends one diagnostic as JSON. A large dictionary can have thousands, so they are
// written straight into the message rather than built as JSON values first.
void AppendDiagnostic(std::string& out, const LspServer& s, const Document& d, const Analysis& a,
                      uint64_t begin, uint64_t end, int severity, const std::string& message,
                      const DiagnosticExtras& extras = {}) {
  auto range = [&](uint64_t from, uint64_t to) {
    TextPosition b = PositionOf(*a.text, a.lines, from, s.encoding);
    TextPosition e = PositionOf(*a.text, a.lines, to, s.encoding);
    return "{\"start\":{\"line\":" + std::to_string(b.line) +
           ",\"character\":" + std::to_string(b.character) +
           "},\"end\":{\"line\":" + std::to_string(e.line) +
           ",\"character\":" + std::to_string(e.character) + "}}";
  };
  if (out.back() != '[') out += ',';
  out += "{\"range\":" + range(begin, end) + ",\"severity\":" + std::to_string(severity) +
         ",\"source\":\"zopdic\"";
  if (extras.code) out += std::string(",\"code\":\"") + extras.code + '"';
  if (extras.unnecessary) out += ",\"tags\":[1]";
  if (extras.related_message) {
    out += ",\"relatedInformation\":[{\"location\":{\"uri\":" +
           json(d.uri).dump(-1, ' ', false, json::error_handler_t::replace) +
           ",\"range\":" + range(extras.related_begin, extras.related_end) +
           "},\"message\":" + json(extras.related_message).dump() + "}]";
  }
  out += ",\"message\":";
  out += json(message).dump(-1, ' ', false, json::error_handler_t::replace);
  out += '}';
}

// Whether a problem is about how the text converts: what a text decoded in another
// encoding than the file's shows at every character.
bool IsEncodingProblem(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::kNoShiftJisForm:
    case ProblemKind::kUtf8CutShort:
    case ProblemKind::kNotUtf8:
    case ProblemKind::kNotShiftJis:
    case ProblemKind::kYenSign:
    case ProblemKind::kReadApart:
    case ProblemKind::kChangesBack:
    case ProblemKind::kBrokenCharacter:
      return true;
    default:
      return false;
  }
}

void Publish(LspServer& s, Document& d, const Analysis& a) {
  d.published = a.generation;
  std::string out =
      "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\","
      "\"params\":{\"uri\":" +
      json(d.uri).dump(-1, ' ', false, json::error_handler_t::replace) + ",\"diagnostics\":[";
  const uint64_t at = a.misread_at;
  std::string_view text = *a.text;
  // A text that the editor decoded in another encoding gets one error that says how to
  // reopen it, in place of a problem at each of its characters when that is sure.
  const bool misdecoded = a.misread == Misread::kSure;
  if (a.misread != Misread::kNo) {
    uint64_t hidden = 0;
    for (const Problem& p : a.problems) hidden += misdecoded && IsEncodingProblem(p.kind) ? 1 : 0;
    std::string message = "the editor did not read this file as Shift_JIS (line " +
                          std::to_string(PositionOf(text, a.lines, at, s.encoding).line + 1) +
                          " shows what Shift_JIS bytes look like read otherwise): " + kReopenHint;
    if (hidden > 0) {
      message += " (" + Thousands(hidden) + (hidden == 1 ? " character that does not" :
                                             " characters that do not") +
                 " convert as the editor read them are not listed one by one)";
    }
    DiagnosticExtras extras;
    extras.code = "wrong-encoding";
    AppendDiagnostic(out, s, d, a, 0, 0, 1, message, extras);
  }
  for (const Note& n : d.notes) {
    DiagnosticExtras extras;
    extras.code = "saving-changes-file";
    AppendDiagnostic(out, s, d, a, n.begin, n.end, n.severity, n.message, extras);
  }
  // Past kShownInEditor problems of a kind and severity, one diagnostic counts the rest.
  struct Count {
    uint64_t seen = 0;
    size_t first = 0;        // the first problem of the kind
    size_t first_hidden = 0;  // and the first not shown
  };
  std::map<unsigned, Count> counts;
  std::vector<unsigned> capped;  // in the order their first hidden problem comes
  for (size_t i = 0; i < a.problems.size(); ++i) {
    const Problem& p = a.problems[i];
    if (misdecoded && IsEncodingProblem(p.kind)) continue;
    unsigned key = static_cast<unsigned>(p.kind) * 2u + (p.severity == Severity::kError ? 1u : 0u);
    Count& c = counts[key];
    if (c.seen++ == 0) c.first = i;
    if (c.seen > kShownInEditor) {
      if (c.seen == kShownInEditor + 1) {
        c.first_hidden = i;
        capped.push_back(key);
      }
      continue;
    }
    uint64_t begin = 0, end = 0;
    ProblemRange(a, i, begin, end);
    DiagnosticExtras extras;
    extras.code = ProblemCode(p.kind);
    extras.unnecessary = p.kind == ProblemKind::kUnreachedTag;
    uint64_t related = 0;
    uint32_t related_length = 0;
    RelatedPlace(a.scan, a.conversion.bytes, p, related, related_length);
    if (related_length > 0) {
      extras.related_begin = TextOffsetOf(a.map, related);
      extras.related_end = TextOffsetOf(a.map, related + related_length);
      extras.related_message = p.kind == ProblemKind::kRedeclaredTag
                                   ? "the earlier tag of this name, which lookups no longer find"
                                   : "the text that the name runs together with";
    }
    AppendDiagnostic(out, s, d, a, begin, end, p.severity == Severity::kError ? 1 : 2, p.text,
                     extras);
  }
  for (unsigned key : capped) {
    const Count& c = counts[key];
    const Problem& first = a.problems[c.first];
    const bool error = first.severity == Severity::kError;
    uint64_t begin = 0, end = 0;
    ProblemRange(a, c.first_hidden, begin, end);
    DiagnosticExtras extras;
    extras.code = ProblemCode(first.kind);
    const uint64_t rest = c.seen - kShownInEditor;
    AppendDiagnostic(out, s, d, a, begin, end, error ? 1 : 2,
                     Thousands(rest) + " more " +
                         (error ? (rest == 1 ? "error" : "errors")
                                : (rest == 1 ? "warning" : "warnings")) +
                         " of the kind " + extras.code +
                         ", from here on, are not listed: zopdic check --all lists them",
                     extras);
  }
  out += ']';
  if (a.generation == d.generation) out += ",\"version\":" + std::to_string(d.version);
  out += "}}";
  SendContent(s, out);
}

// What the editor is told of a document whose text the server no longer knows.
std::string OutOfStepText(const Document& d) {
  return "the server's copy of this file is out of step with the editor's (" + d.out_of_step +
         "), so it is not checked: reopen the file (save it, then in Vim and Neovim :e, in VS "
         "Code close it and open it again)";
}

// The current analysis of d, made now when the last one is older than the text.
std::shared_ptr<const Analysis> Current(Document& d) {
  if (!d.out_of_step.empty()) throw Refusal{kRequestFailed, OutOfStepText(d)};
  if (d.analysis && d.analysis->generation == d.generation) return d.analysis;
  d.analysis.reset();  // an old analysis is not kept beside the new one
  d.analysis = Analyse(d.uri, d.text, d.lines, d.repaired, d.generation, [] { return false; });
  return d.analysis;
}

// Stops analysing d, whose text is no longer the editor's, and says so in its place.
void PutOutOfStep(LspServer& s, Document& d, const std::string& why) {
  d.out_of_step = why;
  d.generation += 1;  // an analysis under way is dropped
  d.analysis.reset();
  d.notes.clear();
  s.tasks.erase(d.uri);
  d.published = d.generation;
  Log(s, "zopdic lsp: " + d.uri + ": " + why + "; the document waits to be opened again");
  json diagnostic{
      {"range",
       {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
      {"severity", 1},
      {"source", "zopdic"},
      {"message", OutOfStepText(d)}};
  Notify(s, "textDocument/publishDiagnostics",
         json{{"uri", d.uri}, {"diagnostics", json::array({diagnostic})}, {"version", d.version}});
}

void WorkerLoop(LspServer& s) {
  std::unique_lock<std::mutex> lock(s.mutex);
  while (!s.stopping) {
    if (s.tasks.empty()) {
      s.busy = false;
      s.idle.notify_all();
      s.wake.wait(lock);
      continue;
    }
    auto next = std::min_element(s.tasks.begin(), s.tasks.end(), [](const auto& x, const auto& y) {
      return x.second.due < y.second.due;
    });
    if (next->second.due > Clock::now()) {
      s.wake.wait_until(lock, next->second.due);
      continue;
    }
    std::string uri = next->first;
    uint64_t generation = next->second.generation;
    s.tasks.erase(next);
    auto found = s.documents.find(uri);
    if (found == s.documents.end() || found->second.generation != generation) continue;
    Document& doc = found->second;
    if (doc.published == generation) continue;
    std::shared_ptr<const std::string> text = doc.text;
    LineIndex lines = doc.lines;
    std::vector<RepairedByte> repaired = doc.repaired;
    doc.analysis.reset();  // older than the text: not kept beside the new one
    s.busy = true;
    lock.unlock();
    auto stale = [&] {
      std::lock_guard<std::mutex> g(s.mutex);
      auto it = s.documents.find(uri);
      return it == s.documents.end() || it->second.generation != generation || s.stopping;
    };
    std::shared_ptr<Analysis> a = Analyse(uri, std::move(text), lines, repaired, generation, stale);
    lock.lock();
    auto it = s.documents.find(uri);
    if (a && it != s.documents.end() && it->second.generation == generation) {
      it->second.analysis = a;
      Publish(s, it->second, *a);
    }
  }
  s.busy = false;
  s.idle.notify_all();
}

// Has d analysed after the pause (at once when asked), and its diagnostics published.
void Schedule(LspServer& s, Document& d, bool now) {
  if (!s.options.threaded) {
    Publish(s, d, *Current(d));
    return;
  }
  Clock::time_point due = Clock::now();
  if (!now) due += std::chrono::milliseconds(std::max(0, s.options.pause_ms));
  s.tasks[d.uri] = Task{d.generation, due};
  s.busy = true;
  s.wake.notify_all();
}

// ---------------------------------------------------------------------------------------
// The comparison with the file at open.

// The path of a file: URI, or empty.
std::string PathOfUri(const std::string& uri) {
  if (uri.rfind("file://", 0) != 0) return "";
  std::string path;
  for (size_t i = 7; i < uri.size(); ++i) {
    char c = uri[i];
    if (c == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += c;
    }
  }
  if (path.empty() || path[0] != '/') return "";  // a host other than the local one
  return path;
}

// Gives the memory let go back to the system. glibc keeps a block of a document's size,
// once let go, in the arena of the thread that made it, and the worker, which makes the
// analyses, takes its blocks from an arena of its own.
void GiveBackFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Notes, for a document opened from a file, each place where saving the editor's text in
// the file's encoding would not give the file's bytes back. The copies it makes (the
// file, the text converted, the map between them) are let go as soon as each is done
// with, and given back to the system at the end.
void CompareWithFile(Document& d) {
  std::string path = PathOfUri(d.uri);
  if (path.empty()) return;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;  // no device, no FIFO
  struct GiveBack {  // once the copies below are let go
    ~GiveBack() { GiveBackFreedMemory(); }
  } give_back;
  std::string file, error;
  if (!ReadWholeFile(path, file, error)) return;
  const std::string& text = *d.text;
  const bool utf8 = ReadAsUtf8(file).valid;
  Conversion c;
  if (!utf8) c = Convert(text, Direction::kToSjis);
  const std::string& saved = utf8 ? text : c.bytes;
  if (saved == file) return;
  // The first and the last place that differ, and each line between that differs.
  size_t head = 0;
  size_t n = std::min(saved.size(), file.size());
  while (head < n && saved[head] == file[head]) ++head;
  size_t tail = 0;
  while (tail < n - head && saved[saved.size() - 1 - tail] == file[file.size() - 1 - tail]) {
    ++tail;
  }
  // Why: what the judgement at open finds where the first difference begins.
  std::string why = std::string("the editor's characters here do not convert back to the "
                                "file's bytes (") + (utf8 ? "UTF-8" : "Shift_JIS") + ")";
  for (const Problem& p : OpenFile(file).problems) {
    if (p.kind != ProblemKind::kReadApart && p.offset != kNoOffset && p.offset <= head &&
        head < p.offset + std::max(p.length, 1u)) {  // a character read apart comes back
      why = p.text;
      break;
    }
  }
  std::string().swap(file);  // not needed for the places in the text
  const std::vector<Snagged> none;
  uint64_t begin = 0, end = 0;
  {
    ByteMap map = MapBytes(text, saved, utf8 ? none : c.snags, false);
    begin = TextOffsetOf(map, head);
    end = std::max(begin, TextOffsetOf(map, saved.size() - tail));
  }
  uint64_t line_end = text.find('\n', begin);
  if (line_end == std::string::npos) line_end = text.size();
  end = std::min(std::max(end, begin + 1 <= text.size() ? begin + 1 : begin),
                 std::max(line_end, begin));
  d.notes.push_back(Note{begin, end, 2, "saving from the editor will change the file: " + why});
}

// ---------------------------------------------------------------------------------------
// Places in the analysis.

const char* KindName(char kind) {
  return kind == '+' ? "fixed" : kind == '-' ? "repeatable" : "plain";
}

// What stands at a byte of the dictionary: a reference, a tag line's name, or nothing.
struct Spot {
  uint32_t ref = kNone;
  uint32_t tag = kNone;
};

Spot SpotAt(const Analysis& a, uint64_t byte) {
  const DicScan& scan = a.scan;
  Spot spot;
  auto r = std::upper_bound(scan.refs.begin(), scan.refs.end(), byte,
                            [](uint64_t b, const Ref& ref) { return b < ref.offset; });
  if (r != scan.refs.begin()) {
    const Ref& ref = *(r - 1);
    if (ref.offset != kNone && byte <= ref.offset + NameOf(scan.names, ref.name).size()) {
      spot.ref = static_cast<uint32_t>(r - 1 - scan.refs.begin());
      return spot;
    }
  }
  auto t = std::upper_bound(scan.tags.begin(), scan.tags.end(), byte,
                            [](uint64_t b, const Tag& tag) { return b < tag.offset; });
  if (t != scan.tags.begin()) {
    const Tag& tag = *(t - 1);
    if (tag.offset != kNone && byte <= tag.offset + NameOf(scan.names, tag.name).size()) {
      spot.tag = static_cast<uint32_t>(t - 1 - scan.tags.begin());
    }
  }
  return spot;
}

// The text offset at a request's position, and the byte of the dictionary there.
uint64_t ByteAt(LspServer& s, const Analysis& a, const json& params,
                uint64_t* text_offset = nullptr) {
  TextPosition pos = ReadPosition(params.at("position"));
  uint64_t t = OffsetOf(*a.text, a.lines, pos, s.encoding);
  if (text_offset) *text_offset = t;
  return ByteOffsetOf(a.map, t);
}

// The text range of a tag line's name, of a reference with its '$', and of its name only.
json TagNameRange(LspServer& s, const Analysis& a, uint32_t t) {
  const Tag& tag = a.scan.tags[t];
  uint64_t b = tag.offset + 1ull;
  uint64_t e = b + NameOf(a.scan.names, tag.name).size();
  return RangeJson(a, TextOffsetOf(a.map, b), TextOffsetOf(a.map, e), s.encoding);
}

json RefRange(LspServer& s, const Analysis& a, uint32_t r, bool with_dollar) {
  const Ref& ref = a.scan.refs[r];
  uint64_t b = ref.offset + (with_dollar ? 0ull : 1ull);
  uint64_t e = ref.offset + 1ull + NameOf(a.scan.names, ref.name).size();
  return RangeJson(a, TextOffsetOf(a.map, b), TextOffsetOf(a.map, e), s.encoding);
}

json Location(const Document& d, json range) {
  return json{{"uri", d.uri}, {"range", std::move(range)}};
}

// The text of a physical line, cut to about max characters.
std::string LineText(const Analysis& a, uint32_t line, size_t max) {
  uint64_t b = 0, e = 0;
  LineBounds(a.map, line, b, e);
  std::string_view text = std::string_view(*a.text).substr(b, e - b);
  size_t chars = 0, i = 0;
  while (i < text.size() && chars < max) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++chars;
  }
  std::string out(text.substr(0, i));
  if (i < text.size()) out += "...";
  return out;
}

// The tag of a spot: the tag line itself, or the tag that a reference's lookup finds.
uint32_t TagOfSpot(const Model& m, const Spot& spot) {
  if (spot.tag != kNone) return spot.tag;
  if (spot.ref != kNone) return Target(m, m.scan.refs[spot.ref].name);
  return kNone;
}

bool IsTagName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), zop::IsTagNameChar);
}

std::string Words(uint64_t n) { return std::to_string(n) + (n == 1 ? " word" : " words"); }

// ---------------------------------------------------------------------------------------
// The answers.

json Capabilities(LspServer& s) {
  return json{
      {"positionEncoding", s.encoding == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"},
      {"textDocumentSync",
       {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"documentHighlightProvider", true},
      {"hoverProvider", true},
      {"completionProvider", {{"triggerCharacters", {"$"}}}},
      {"documentSymbolProvider", true},
      {"foldingRangeProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
      {"codeLensProvider", {{"resolveProvider", false}}},
      {"executeCommandProvider", {{"commands", {"zopdic.sample"}}}},
  };
}

json Initialize(LspServer& s, const json& params) {
  if (params.is_object() && params.contains("capabilities")) {
    const json& caps = params["capabilities"];
    if (caps.is_object() && caps.contains("general") && caps["general"].is_object() &&
        caps["general"].contains("positionEncodings") &&
        caps["general"]["positionEncodings"].is_array()) {
      for (const json& e : caps["general"]["positionEncodings"]) {
        if (e.is_string() && e.get<std::string>() == "utf-8") s.encoding = PositionEncoding::kUtf8;
      }
    }
  }
  const json* item = &params;
  for (const char* key : {"capabilities", "textDocument", "completion", "completionItem",
                          "insertReplaceSupport"}) {
    item = item && item->is_object() && item->contains(key) ? &(*item)[key] : nullptr;
  }
  s.insert_replace = item && *item == true;
  s.initialized = true;
  return json{{"capabilities", Capabilities(s)}, {"serverInfo", {{"name", "zopdic"}}}};
}

Document* FindDocument(LspServer& s, const json& params) {
  const std::string& uri = params.at("textDocument").at("uri").get_ref<const std::string&>();
  auto it = s.documents.find(uri);
  if (it == s.documents.end()) {
    throw Refusal{kInvalidParams, "the document " + uri + " is not open"};
  }
  return &it->second;
}

// The document of uri, made empty when the server does not have it.
Document& DocumentEntry(LspServer& s, const std::string& uri, bool& made) {
  auto it = s.documents.find(uri);
  made = it == s.documents.end();
  if (!made) return it->second;
  Document& d = s.documents[uri];
  d.uri = uri;
  d.text = std::make_shared<std::string>();
  d.lines = IndexLines("");
  return d;
}

void DidOpen(LspServer& s, json& params) {
  json& td = params.at("textDocument");
  std::string uri = td.at("uri").get<std::string>();
  bool made = false;
  Document& d = DocumentEntry(s, uri, made);
  d.version = td.contains("version") && td["version"].is_number_integer()
                  ? td["version"].get<int64_t>()
                  : 0;
  if (!td.contains("text") || !td["text"].is_string()) {
    PutOutOfStep(s, d, "the file was opened without its text");
    return;
  }
  d.text = std::make_shared<std::string>(std::move(td.at("text").get_ref<std::string&>()));
  d.repaired = TakeRepairedBytes(*d.text);
  d.out_of_step.clear();
  d.lines = IndexLines(*d.text);
  d.generation += 1;
  d.analysis.reset();
  d.notes.clear();
  CompareWithFile(d);
  Schedule(s, d, true);
}

// The document of a change, which the editor has open; one that the server does not
// have (its opening was lost) is made out of step, to be opened again.
Document& ChangedDocument(LspServer& s, const std::string& uri) {
  bool made = false;
  Document& d = DocumentEntry(s, uri, made);
  if (made) PutOutOfStep(s, d, "a change came for a file that the server never had open");
  return d;
}

void DidChange(LspServer& s, json& params) {
  const json& td = params.at("textDocument");
  Document& d = ChangedDocument(s, td.at("uri").get<std::string>());
  if (td.contains("version") && td["version"].is_number_integer()) {
    d.version = td["version"].get<int64_t>();
  }
  try {
    for (json& change : params.at("contentChanges")) {
      std::string& piece = change.at("text").get_ref<std::string&>();
      std::vector<RepairedByte> repaired = TakeRepairedBytes(piece);
      if (!change.contains("range")) {  // the whole text: in step again
        d.text = std::make_shared<std::string>(std::move(piece));
        d.repaired = std::move(repaired);
        d.lines = IndexLines(*d.text);
        d.out_of_step.clear();
        continue;
      }
      if (!d.out_of_step.empty()) continue;  // a change to a text the server does not know
      const json& range = change.at("range");
      TextPosition start = ReadPosition(range.at("start"));
      TextPosition end = ReadPosition(range.at("end"));
      uint64_t b = OffsetOf(*d.text, d.lines, start, s.encoding);
      uint64_t e = OffsetOf(*d.text, d.lines, end, s.encoding);
      if (start.line >= d.lines.starts.size() || end.line >= d.lines.starts.size()) {
        Log(s, "zopdic lsp: " + d.uri +
                   ": a change reaches past the document's last line; "
                   "it is applied at the end");
      }
      if (e < b) std::swap(b, e);
      d.analysis.reset();  // older than the text from here on; and the text is edited in place
      Splice(d, b, e, piece);
      SpliceRepairedBytes(d.repaired, b, e, piece.size(), repaired);
    }
  } catch (const json::exception& e) {
    PutOutOfStep(s, d, "a change could not be applied: " + ParamsErrorText(e));
    return;
  }
  if (!d.out_of_step.empty()) return;
  d.generation += 1;
  d.notes.clear();
  Schedule(s, d, false);
}

void DidClose(LspServer& s, const json& params) {
  std::string uri = params.at("textDocument").at("uri").get<std::string>();
  s.documents.erase(uri);
  s.tasks.erase(uri);
  Notify(s, "textDocument/publishDiagnostics", json{{"uri", uri}, {"diagnostics", json::array()}});
}

json Definition(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  Spot spot = SpotAt(*a, ByteAt(s, *a, params));
  Model m = BuildModel(a->scan);
  uint32_t t = TagOfSpot(m, spot);
  if (t == kNone || a->scan.tags[t].offset == kNone) return nullptr;
  return Location(d, TagNameRange(s, *a, t));
}

json References(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  Spot spot = SpotAt(*a, ByteAt(s, *a, params));
  Model m = BuildModel(a->scan);
  uint32_t t = TagOfSpot(m, spot);
  json out = json::array();
  if (t == kNone) return out;
  bool declaration = true;
  if (params.contains("context") && params["context"].contains("includeDeclaration")) {
    declaration = params["context"]["includeDeclaration"].get<bool>();
  }
  if (declaration && a->scan.tags[t].offset != kNone) {
    out.push_back(Location(d, TagNameRange(s, *a, t)));
  }
  for (const ReachingRef& r : RefsReaching(m, t)) {
    out.push_back(Location(d, RefRange(s, *a, r.ref, true)));
  }
  return out;
}

// The tag under the cursor (a reference or its tag line): its tag line's name, written to,
// and the references that reach it, read.
json Highlight(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  Spot spot = SpotAt(*a, ByteAt(s, *a, params));
  Model m = BuildModel(a->scan);
  uint32_t t = TagOfSpot(m, spot);
  json out = json::array();
  if (t == kNone) return out;
  if (a->scan.tags[t].offset != kNone) {
    out.push_back({{"range", TagNameRange(s, *a, t)}, {"kind", 3}});
  }
  for (const ReachingRef& r : RefsReaching(m, t)) {
    out.push_back({{"range", RefRange(s, *a, r.ref, true)}, {"kind", 2}});
  }
  return out;
}

json Hover(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  Spot spot = SpotAt(*a, ByteAt(s, *a, params));
  if (spot.ref == kNone && spot.tag == kNone) return nullptr;
  Model m = BuildModel(a->scan);
  uint32_t t = TagOfSpot(m, spot);
  json range = spot.ref != kNone ? RefRange(s, *a, spot.ref, true) : TagNameRange(s, *a, spot.tag);
  std::string md;
  if (t == kNone) {
    std::string_view name = NameOf(a->scan.names, a->scan.refs[spot.ref].name);
    md = "`$" + std::string(name) + "`: no tag line declares it; it disappears from the maxims";
    NameSuggester sug = MakeSuggester(m);
    uint32_t near = NearestName(sug, name);
    if (near != kNone) {
      md += " (the nearest name is `$" + std::string(NameOf(a->scan.names, near)) + "`)";
    }
  } else {
    const Tag& tag = a->scan.tags[t];
    std::string name(NameOf(a->scan.names, tag.name));
    uint32_t words = tag.word_end - tag.word_begin;
    md = "**" + std::string(KindName(tag.kind)) + " tag** `" + name + "`: " + Words(words) +
         ", line " + std::to_string(tag.line);
    if (!tag.valid) md += " (an invalid tag line: the library stops loading here)";
    for (uint32_t w = tag.word_begin; w < tag.word_end && w < tag.word_begin + 3; ++w) {
      md += w == tag.word_begin ? "\n\n" : "  \n";
      md += "- " + LineText(*a, a->scan.words[w].line, 60);
    }
    if (words > 3) md += "  \n- ...";
    if (tag.valid && !m.effective[t]) {
      uint32_t newer = Target(m, tag.name);
      md += "\n\nhidden: the later tag " + name + " on line " +
            std::to_string(a->scan.tags[newer].line) + " is the one that lookups find";
    }
    if (m.effective[t] && m.main != kNone) {
      std::vector<uint8_t> reached = Reach(ReferenceGraph(m), m.main);
      md += t == m.main  ? "\n\nevery maxim begins here"
            : reached[t] ? "\n\nreached from Main"
                         : "\n\nnot reached from Main";
    }
  }
  return json{{"contents", {{"kind", "markdown"}, {"value", md}}}, {"range", range}};
}

json Completion(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  uint64_t t = 0;
  ByteAt(s, *a, params, &t);
  std::string_view text = *a->text;
  uint64_t begin = t;
  while (begin > 0 && zop::IsTagNameChar(text[begin - 1])) --begin;
  json items = json::array();
  if (begin == 0 || text[begin - 1] != '$') return items;
  // The whole name is replaced, also what stands after the cursor.
  uint64_t end = t;
  while (end < text.size() && zop::IsTagNameChar(text[end])) ++end;
  json insert = RangeJson(*a, begin, t, s.encoding);
  json replace = RangeJson(*a, begin, end, s.encoding);
  Model m = BuildModel(a->scan);
  for (uint32_t i = 0; i < m.tag_count; ++i) {
    if (!m.effective[i]) continue;
    const Tag& tag = a->scan.tags[i];
    std::string name(NameOf(a->scan.names, tag.name));
    if (name.empty()) continue;
    items.push_back(
        {{"label", name},
         {"kind", 6},
         {"detail", std::string(KindName(tag.kind)) + ", " + Words(tag.word_end - tag.word_begin)},
         {"textEdit", s.insert_replace
                          ? json{{"newText", name}, {"insert", insert}, {"replace", replace}}
                          : json{{"newText", name}, {"range", replace}}}});
  }
  return items;
}

// The text range of tag t's lines: its tag line up to the line before the next tag line.
void TagSpan(const Analysis& a, uint32_t t, uint64_t& begin, uint64_t& end) {
  const DicScan& scan = a.scan;
  uint64_t e = 0;
  LineBounds(a.map, scan.tags[t].line, begin, e);
  uint32_t last = t + 1 < scan.tags.size() ? scan.tags[t + 1].line - 1 : scan.lines;
  // Blank lines and comments after the last word belong to no tag.
  while (last > scan.tags[t].line) {
    uint64_t lb = 0, le = 0;
    LineBounds(a.map, last, lb, le);
    if (le > lb && (*a.text)[lb] != '#') break;
    --last;
  }
  uint64_t lb = 0;
  LineBounds(a.map, std::max(last, scan.tags[t].line), lb, end);
}

json Symbols(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  json out = json::array();
  for (uint32_t t = 0; t < a->scan.tags.size(); ++t) {
    const Tag& tag = a->scan.tags[t];
    if (tag.offset == kNone) continue;
    std::string name(NameOf(a->scan.names, tag.name));
    uint64_t b = 0, e = 0;
    TagSpan(*a, t, b, e);
    out.push_back(
        {{"name", name.empty() ? std::string(1, tag.kind) : name},
         {"detail", std::string(KindName(tag.kind)) + ", " + Words(tag.word_end - tag.word_begin)},
         {"kind", tag.kind == '+'   ? 14
                  : tag.kind == '-' ? 5
                                    : 12},
         {"range", RangeJson(*a, b, e, s.encoding)},
         {"selectionRange", TagNameRange(s, *a, t)}});
  }
  return out;
}

json Folding(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  json out = json::array();
  for (uint32_t t = 0; t < a->scan.tags.size(); ++t) {
    uint64_t b = 0, e = 0;
    TagSpan(*a, t, b, e);
    uint32_t first = PositionOf(*a->text, a->lines, b, s.encoding).line;
    uint32_t last = PositionOf(*a->text, a->lines, e, s.encoding).line;
    if (last > first) out.push_back({{"startLine", first}, {"endLine", last}});
  }
  return out;
}

// The tag that a rename at the request's position renames.
uint32_t RenamedTag(LspServer& s, const Analysis& a, const Model& m, const json& params) {
  Spot spot = SpotAt(a, ByteAt(s, a, params));
  if (spot.ref == kNone && spot.tag == kNone) {
    throw Refusal{kRequestFailed, "there is no tag name here to rename"};
  }
  uint32_t t = TagOfSpot(m, spot);
  if (t == kNone) {
    throw Refusal{kRequestFailed, "no tag line declares " + RefText(m, a.scan.refs[spot.ref].name) +
                                      ", so there is no tag to rename"};
  }
  if (!a.scan.tags[t].valid) {
    throw Refusal{kRequestFailed, "this tag line is invalid: mend its name first"};
  }
  if (t == m.main) {
    throw Refusal{kRequestFailed, "Main cannot be renamed: every maxim begins with it"};
  }
  return t;
}

json PrepareRename(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  Model m = BuildModel(a->scan);
  Spot spot = SpotAt(*a, ByteAt(s, *a, params));
  uint32_t t = RenamedTag(s, *a, m, params);
  json range = spot.ref != kNone ? RefRange(s, *a, spot.ref, false) : TagNameRange(s, *a, t);
  return json{{"range", range}, {"placeholder", TagName(m, t)}};
}

json Rename(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  Model m = BuildModel(a->scan);
  uint32_t t = RenamedTag(s, *a, m, params);
  std::string name = params.at("newName").get<std::string>();
  if (!IsTagName(name)) {
    throw Refusal{kRequestFailed, "\"" + name +
                                      "\" is not a tag name: a tag name holds only ASCII "
                                      "letters, digits and underscores"};
  }
  if (name == "Main") throw Refusal{kRequestFailed, "the name Main is where every maxim begins"};
  uint32_t id = FindName(a->scan.names, name);
  if (id != kNone && id != a->scan.tags[t].name) {
    for (const Tag& other : a->scan.tags) {
      if (other.name == id) {
        throw Refusal{kRequestFailed, "the tag " + name + " on line " + std::to_string(other.line) +
                                          " already has that name"};
      }
    }
  }
  // The renamed text is read again: every reference must reach what it reached before.
  RenamePlan plan = PlanRename(a->conversion.bytes, a->scan, a->problems, t, name);
  if (!plan.refusal.empty()) throw Refusal{kRequestFailed, plan.refusal};
  json edits = json::array();
  for (const NameEdit& e : plan.edits) {
    json range = RangeJson(*a, TextOffsetOf(a->map, e.offset),
                           TextOffsetOf(a->map, e.offset + e.length), s.encoding);
    edits.push_back({{"range", std::move(range)}, {"newText", name}});
  }
  return json{{"changes", {{d.uri, edits}}}};
}

// Whether [b1, e1] and [b2, e2] of a range meet (as lines and characters).
bool Meets(const json& range, const json& other) {
  auto key = [](const json& p) {
    return std::make_pair(p.at("line").get<int64_t>(), p.at("character").get<int64_t>());
  };
  return !(key(other.at("end")) < key(range.at("start")) ||
           key(range.at("end")) < key(other.at("start")));
}

json CodeActions(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  const json& asked = params.at("range");
  Model m = BuildModel(a->scan);
  json actions = json::array();
  auto edit = [&](json range, std::string text) {
    return json{
        {"changes",
         {{d.uri, json::array({{{"range", std::move(range)}, {"newText", std::move(text)}}})}}}};
  };
  // References to undeclared names: the near name, and a new tag at the end.
  NameSuggester sug;
  std::unordered_set<uint32_t> added;
  for (uint32_t r = 0; r < a->scan.refs.size(); ++r) {
    const Ref& ref = a->scan.refs[r];
    if (ref.offset == kNone || Target(m, ref.name) != kNone) continue;
    json range = RefRange(s, *a, r, true);
    if (!Meets(range, asked)) continue;
    std::string name(NameOf(a->scan.names, ref.name));
    if (name.empty()) continue;
    if (!sug.model) sug = MakeSuggester(m);
    uint32_t near = NearestName(sug, name);
    if (near != kNone) {
      std::string to = RefText(m, near);
      actions.push_back({{"title", "Change $" + name + " to " + to},
                         {"kind", "quickfix"},
                         {"isPreferred", true},
                         {"edit", edit(range, to)}});
    }
    if (added.insert(ref.name).second) {
      std::string_view text = *a->text;
      std::string add =
          (text.empty() || text.back() == '\n' ? "" : "\n") + std::string("*") + name + "\n";
      json end = RangeJson(*a, text.size(), text.size(), s.encoding);
      actions.push_back({{"title", "Add the tag " + name + " at the end"},
                         {"kind", "quickfix"},
                         {"edit", edit(end, add)}});
    }
  }
  // An invalid tag line under a tag: meant as a word, it reads as a word once escaped.
  for (uint32_t t = 0; t < a->scan.tags.size(); ++t) {
    const Tag& tag = a->scan.tags[t];
    if (tag.valid || tag.offset == kNone || t == 0) continue;
    uint64_t b = TextOffsetOf(a->map, tag.offset);
    json at = RangeJson(*a, b, b, s.encoding);
    json line = TagNameRange(s, *a, t);
    line["start"] = at["start"];
    if (!Meets(line, asked)) continue;
    actions.push_back({{"title", "Escape the line as a word of the tag above (\\" +
                                     std::string(1, tag.kind) + ")"},
                       {"kind", "quickfix"},
                       {"edit", edit(at, "\\")}});
  }
  return actions;
}

json CodeLens(LspServer& s, const json& params) {
  Document& d = *FindDocument(s, params);
  auto a = Current(d);
  Model m = BuildModel(a->scan);
  json out = json::array();
  if (m.main == kNone || a->scan.tags[m.main].offset == kNone) return out;
  out.push_back(
      {{"range", TagNameRange(s, *a, m.main)},
       {"command", {{"title", "sample"}, {"command", "zopdic.sample"}, {"arguments", {d.uri}}}}});
  return out;
}

// The answer to a sample, and the same shown to the author.
json SampleResult(LspServer& s, const SampleAnswer& answer) {
  std::string shown;
  for (const std::string& maxim : answer.maxims) shown += maxim + "\n";
  shown += answer.message;
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  if (shown.empty()) shown = "(three empty maxims)";
  int type = !answer.made ? 1 : answer.message.empty() ? 3 : 2;  // error, info, warning
  Notify(s, "window/showMessage", json{{"type", type}, {"message", shown}});
  return json{{"maxims", answer.maxims}, {"message", answer.message}};
}

// Starts a sample of the document in a child process, answered when the child ends (a
// newer sample of the same document cancels it, as $/cancelRequest does); returns a
// discarded value, or the answer when there is one at once.
json ExecuteCommand(LspServer& s, const json& id, const json& params) {
  std::string command = params.at("command").get<std::string>();
  if (command != "zopdic.sample") throw Refusal{kInvalidParams, "unknown command " + command};
  const json& args = params.contains("arguments") ? params["arguments"] : json::array();
  if (!args.is_array() || args.empty() || !args[0].is_string()) {
    throw Refusal{kInvalidParams, "zopdic.sample needs the document's URI"};
  }
  json td{{"textDocument", {{"uri", args[0]}}}};
  Document& d = *FindDocument(s, td);
  auto a = Current(d);
  Model m = BuildModel(a->scan);
  if (m.main == kNone || a->scan.tags[m.main].offset == kNone) {
    SampleAnswer none;
    none.message = "there is no tag Main: the library makes every maxim from $Main";
    return SampleResult(s, none);
  }
  SampleSetup setup{s.options.program, {s.options.sample_seconds, s.options.sample_memory},
                    s.options.sample_seed};
  LspServer* server = &s;
  StartSample(
      *s.samples, setup, d.uri, id.dump(), a->conversion.bytes,
      [server, id](const SampleAnswer& answer) {
        Reply(*server, id, SampleResult(*server, answer));
      },
      [server, id](const std::string& why) {
        ReplyError(*server, id, kRequestCancelled, why);
      });
  return json(json::value_t::discarded);
}

// ---------------------------------------------------------------------------------------
// Dispatch.

// Dispatch answers only what has an id to answer: an answer with the id null, which
// JSON-RPC asks for where the id cannot be read, is an invalid message to some clients
// (Neovim 0.7 shows it as an error, twice), so such a message gets a line in the log.
void Dispatch(LspServer& s, json& message) {
  const bool request = message.contains("id");
  const json id = request ? message["id"] : json();
  const std::string method = message.contains("method") && message["method"].is_string()
                                 ? message["method"].get<std::string>()
                                 : std::string();
  const std::string what = method.empty() ? "a message" : method;
  if (method.empty() && request && (message.contains("result") || message.contains("error"))) {
    return;  // a response, to a request that the server never makes
  }
  if (request && !(id.is_string() || id.is_number_integer())) {
    Log(s, "zopdic lsp: " + what + " was skipped: its id is neither a string nor an integer");
    return;
  }
  if (!message.contains("jsonrpc") || message["jsonrpc"] != "2.0") {
    const std::string why = "a message of JSON-RPC 2.0 says \"jsonrpc\":\"2.0\"";
    if (request) {
      ReplyError(s, id, kInvalidRequest, why);
    } else {
      Log(s, "zopdic lsp: " + what + " was skipped: " + why);
    }
    return;
  }
  if (method.empty()) {
    if (request) {
      ReplyError(s, id, kInvalidRequest, "a request needs a method");
    } else {
      Log(s, "zopdic lsp: a message without a method or an id was skipped");
    }
    return;
  }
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
    ReplyError(s, id, kInvalidRequest, "the server has been shut down");
    return;
  }
  try {
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!request) {
      if (method == "textDocument/didOpen") {
        DidOpen(s, params);
      } else if (method == "textDocument/didChange") {
        DidChange(s, params);
      } else if (method == "textDocument/didClose") {
        DidClose(s, params);
      } else if (method == "$/cancelRequest") {
        CancelSample(*s.samples, params.at("id").dump());  // the rest are answered at once
      }
      return;  // didSave, initialized, the rest of $/ and the rest need nothing
    }
    json result;
    if (method == "initialize") {
      if (s.initialized) throw Refusal{kInvalidRequest, "the server is initialized already"};
      result = Initialize(s, params);
    } else if (method == "shutdown") {
      s.shut_down = true;
      result = nullptr;
    } else if (method == "textDocument/definition") {
      result = Definition(s, params);
    } else if (method == "textDocument/references") {
      result = References(s, params);
    } else if (method == "textDocument/documentHighlight") {
      result = Highlight(s, params);
    } else if (method == "textDocument/hover") {
      result = Hover(s, params);
    } else if (method == "textDocument/completion") {
      result = Completion(s, params);
    } else if (method == "textDocument/documentSymbol") {
      result = Symbols(s, params);
    } else if (method == "textDocument/foldingRange") {
      result = Folding(s, params);
    } else if (method == "textDocument/prepareRename") {
      result = PrepareRename(s, params);
    } else if (method == "textDocument/rename") {
      result = Rename(s, params);
    } else if (method == "textDocument/codeAction") {
      result = CodeActions(s, params);
    } else if (method == "textDocument/codeLens") {
      result = CodeLens(s, params);
    } else if (method == "workspace/executeCommand") {
      result = ExecuteCommand(s, id, params);
      if (result.is_discarded()) return;  // answered when the sample ends
    } else {
      throw Refusal{kMethodNotFound, "zopdic lsp does not answer " + method};
    }
    lock.unlock();
    Reply(s, id, std::move(result));
  } catch (const Refusal& r) {
    if (request) {
      ReplyError(s, id, r.code, r.message);
    } else {
      Log(s, "zopdic lsp: " + method + ": " + r.message);
    }
  } catch (const json::exception& e) {
    if (request) {
      ReplyError(s, id, kInvalidParams, "invalid params: " + ParamsErrorText(e));
    } else {
      Log(s, "zopdic lsp: " + method + ": invalid params: " + ParamsErrorText(e));
    }
  } catch (const std::bad_alloc&) {
    if (request) {
      ReplyError(s, id, kInternalError, "out of memory");
    } else {
      Log(s, "zopdic lsp: " + method + ": out of memory");
    }
  }
}

}  // namespace

void LspServerDeleter::operator()(LspServer* s) const noexcept {
  if (!s) return;
  s->samples.reset();  // their answers are sent through the server
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->stopping = true;
  }
  s->wake.notify_all();
  if (s->worker.joinable()) s->worker.join();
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
// when its id can still be read, an answer to it; a change or an opening that is lost so
// puts its document out of step. The content's bytes are freed once read when owner
// holds them.
void HandleContent(LspServer& s, std::string_view content, std::string* owner) {
  size_t error_at = 0;
  json message = ParseMessage(content, error_at);
  if (owner && !message.is_discarded()) std::string().swap(*owner);
  if (message.is_discarded()) {
    json id = ReadMemberOfBrokenJson(content, {"id"});
    json method = ReadMemberOfBrokenJson(content, {"method"});
    std::string what = method.is_string() ? method.get<std::string>() : "a message";
    std::string why = "the message is not JSON (at byte " + std::to_string(error_at) + " of " +
                      std::to_string(content.size()) + ")";
    Log(s, "zopdic lsp: " + what + " was skipped: " + why);
    if (!id.is_discarded()) ReplyError(s, id, kParseError, why);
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
  signal(SIGPIPE, SIG_IGN);
  LspOptions o = options;
  if (o.program.empty()) {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) o.program.assign(path, static_cast<size_t>(n));
  }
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
  LspLog log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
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
  if (broken) std::fprintf(stderr, "zopdic lsp: the client stopped reading\n");
  LspExited(*server, status);
  return 1;
}

}  // namespace zopdic

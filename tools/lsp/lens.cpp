// lens.cpp -- samples in child processes, one thread each. Whether a sample's answer
// is sent or the sample was cancelled is settled under the runs' mutex, so that every
// request gets exactly one answer.
#include "lsp/lens.h"

#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

namespace zopdic {

namespace {

constexpr size_t kKept = 1 << 16;  // bytes kept of each of the child's streams

// Lines of the library's messages with how often each came, in the order they first came.
struct Said {
  std::vector<std::pair<std::string, unsigned>> lines;
  void Add(std::string_view line) {
    for (auto& [text, times] : lines) {
      if (text == line) {
        ++times;
        return;
      }
    }
    lines.emplace_back(std::string(line), 1);
  }
  std::string Joined() const {
    std::string out;
    for (const auto& [text, times] : lines) {
      if (!out.empty()) out += ' ';
      out += text;
      if (times > 1) out += " (" + std::to_string(times) + " times)";
    }
    return out;
  }
};

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A line of the sample's own, "zopdic: sample: PATH[:LINE]: what", as "[line LINE: ]what".
std::string WithoutPath(std::string_view line, std::string_view path) {
  static constexpr std::string_view kHead = "zopdic: sample: ";
  line.remove_prefix(kHead.size());
  if (line.substr(0, path.size()) == path) {
    line.remove_prefix(path.size());
  }
  std::string out;
  if (!line.empty() && line[0] == ':') {
    line.remove_prefix(1);
    size_t colon = line.find(':');
    if (colon != std::string_view::npos && IsDigits(line.substr(0, colon))) {
      out = "line " + std::string(line.substr(0, colon)) + ":";
      line.remove_prefix(colon + 1);
    }
  }
  out += line;
  size_t first = out.find_first_not_of(' ');
  return first == std::string::npos ? "" : out.substr(first);
}

// Whether a line of standard error belongs to the trace around the library's messages:
// "load", "maxim N", and the indented lines but for "message: ...".
bool IsTraceLine(std::string_view line) {
  if (line.empty() || line == "load") return true;
  if (line.rfind("maxim ", 0) == 0 && IsDigits(line.substr(6))) return true;
  if (line[0] != ' ') return false;
  size_t text = line.find_first_not_of(' ');
  return text == std::string_view::npos || line.substr(text).rfind("message: ", 0) != 0;
}

// Standard error: the trace ("load", "maxim N" and indented lines), among which the
// library's messages; the library's own lines (as "realloc: ..."); the sample's summary.
// Gathers what the library said and the summary's lines, without the file's path.
void ReadErrors(std::string_view err, const std::string& path, Said& said,
                std::vector<std::string>& summary) {
  while (!err.empty()) {
    size_t lf = err.find('\n');
    std::string_view line = err.substr(0, lf);
    err.remove_prefix(lf == std::string_view::npos ? err.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsTraceLine(line)) continue;
    if (line[0] == ' ') {  // a message of the library's, inside the trace
      said.Add(line.substr(line.find_first_not_of(' ') + std::string_view("message: ").size()));
      continue;
    }
    if (line.rfind("zopdic: sample: ", 0) == 0) {
      summary.push_back(WithoutPath(line, path));
    } else {
      said.Add(line);
    }
  }
}
}  // namespace

SampleAnswer ReadSample(const ChildEnd& end, const std::string& path, const ChildLimits& limits) {
  SampleAnswer a;
  // Each maxim is followed by a line break; a line cut off by the kept bytes is left out.
  for (size_t at = 0; at < end.out.size();) {
    size_t lf = end.out.find('\n', at);
    if (lf == std::string::npos) break;
    a.maxims.push_back(end.out.substr(at, lf - at));
    at = lf + 1;
  }
  Said said;
  std::vector<std::string> summary;
  ReadErrors(end.err, path, said, summary);
  const std::string library = said.Joined();
  if (end.status == 0) {
    a.made = true;
    if (!library.empty()) a.message = "the library said: " + library;
    return a;
  }
  if (end.status < 0) {
    a.message = "the sample was stopped: it took more than " + std::to_string(limits.seconds) +
                " seconds";
    if (limits.memory > 0) {
      a.message += " or more than " + std::to_string(limits.memory >> 20) + " MiB of memory";
    }
    return a;
  }
  if (end.status == 127 && summary.empty() && library.empty()) {
    a.message = "the zopdic program that makes samples could not be run";
    return a;
  }
  // Where the engine gave up, the library's own words say why.
  static constexpr std::string_view kEnded = ", the library would end the process here";
  for (const std::string& line : summary) {
    size_t at = line.find(kEnded);
    if (at != std::string::npos && !library.empty()) {
      a.message = line.substr(0, at) + ", the library gave up: " + library;
      return a;
    }
  }
  for (const std::string& line : summary) {
    if (!a.message.empty()) a.message += '\n';
    a.message += line;
  }
  if (!library.empty()) {
    a.message += a.message.empty() ? "the library said: " + library
                                   : " (the library said: " + library + ")";
  }
  if (a.message.empty()) a.message = "the sample failed";
  return a;
}

struct Run {
  std::string document;
  std::string request;
  std::string path;  // of the temporary file, removed when the sample ends
  ChildPtr child;
  SampleDone done;
  SampleCancelled cancelled;
  ChildLimits limits;
  std::thread thread;
  bool finished = false;  // the thread does nothing more under the mutex
};

struct SampleRuns {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Run>> current;  // by document
  std::vector<std::shared_ptr<Run>> threads;            // not joined yet
  bool stopping = false;
};

namespace {

void RunSample(SampleRuns& runs, std::shared_ptr<Run> run) {
  // The trace can be long, and the library's messages and the sample's summary come
  // inside it and at its end: only they are kept.
  ChildEnd end = WaitForChild(*run->child, kKept,
                              [](std::string_view line) { return !IsTraceLine(line); });
  RemoveFile(run->path);
  bool answer = false;
  {
    std::lock_guard<std::mutex> lock(runs.mutex);
    auto it = runs.current.find(run->document);
    if (it != runs.current.end() && it->second == run) {
      runs.current.erase(it);
      answer = !runs.stopping;
    }
  }
  if (answer) run->done(ReadSample(end, run->path, run->limits));
  std::lock_guard<std::mutex> lock(runs.mutex);
  run->finished = true;
}

// Joins the threads that have finished.
void JoinFinished(SampleRuns& runs) {
  std::vector<std::shared_ptr<Run>> kept;
  for (auto& run : runs.threads) {
    if (run->finished) {
      run->thread.join();
    } else {
      kept.push_back(std::move(run));
    }
  }
  runs.threads = std::move(kept);
}

}  // namespace

void SampleRunsDeleter::operator()(SampleRuns* runs) const noexcept {
  if (!runs) return;
  std::vector<std::shared_ptr<Run>> threads;
  {
    std::lock_guard<std::mutex> lock(runs->mutex);
    runs->stopping = true;
    for (auto& [document, run] : runs->current) StopChild(*run->child);
    threads = std::move(runs->threads);
  }
  for (auto& run : threads) run->thread.join();
  delete runs;
}

SampleRunsPtr MakeSampleRuns() { return SampleRunsPtr(new SampleRuns); }

bool CancelSample(SampleRuns& runs, const std::string& request) {
  std::shared_ptr<Run> run;
  {
    std::lock_guard<std::mutex> lock(runs.mutex);
    for (auto it = runs.current.begin(); it != runs.current.end(); ++it) {
      if (it->second->request == request) {
        run = std::move(it->second);
        runs.current.erase(it);
        StopChild(*run->child);
        break;
      }
    }
  }
  if (run) run->cancelled("the sample was cancelled");
  return run != nullptr;
}

void StartSample(SampleRuns& runs, const SampleSetup& setup, const std::string& document,
                 const std::string& request, const std::string& bytes, SampleDone done,
                 SampleCancelled cancelled) {
  std::shared_ptr<Run> older;
  {
    std::lock_guard<std::mutex> lock(runs.mutex);
    JoinFinished(runs);
    auto it = runs.current.find(document);
    if (it != runs.current.end()) {
      older = std::move(it->second);
      runs.current.erase(it);
      StopChild(*older->child);
    }
  }
  if (older) older->cancelled("a newer sample of the same document replaced this one");

  SampleAnswer failed;
  if (setup.program.empty()) {
    failed.message = "there is no zopdic program to make samples with";
    done(failed);
    return;
  }
  auto run = std::make_shared<Run>();
  run->document = document;
  run->request = request;
  run->limits = setup.limits;
  run->path = WriteTemporaryFile(bytes, failed.message);
  if (run->path.empty()) {
    done(failed);
    return;
  }
  std::string seed = setup.seed;
  if (seed.empty()) {
    uint32_t fresh;
    try {
      std::random_device device;
      fresh = static_cast<uint32_t>(device());
    } catch (const std::exception&) {  // no source of randomness: the clock
      fresh = static_cast<uint32_t>(
          std::chrono::steady_clock::now().time_since_epoch().count());
    }
    seed = std::to_string(fresh);
  }
  run->child = StartChild(
      {setup.program, "sample", run->path, "-n", "3", "--seed", seed, "--trace"}, setup.limits,
      failed.message);
  if (!run->child) {
    RemoveFile(run->path);
    done(failed);
    return;
  }
  run->done = std::move(done);
  run->cancelled = std::move(cancelled);
  {
    // The run is current before its thread starts, which finds it there when the child
    // ends.
    std::lock_guard<std::mutex> lock(runs.mutex);
    try {
      runs.current[document] = run;
      runs.threads.push_back(run);
      run->thread = std::thread(RunSample, std::ref(runs), run);
      return;
    } catch (const std::exception&) {  // no memory or no thread
      if (!runs.threads.empty() && runs.threads.back() == run) runs.threads.pop_back();
      auto it = runs.current.find(document);
      if (it != runs.current.end() && it->second == run) runs.current.erase(it);
    }
  }
  failed.message = "cannot start a thread for the sample";
  done = std::move(run->done);
  RemoveFile(run->path);
  run.reset();  // ends the child
  done(failed);
}

}  // namespace zopdic

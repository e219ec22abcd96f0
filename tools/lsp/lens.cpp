// lens.cpp -- samples in child processes, one thread each. Whether a sample's answer
// is sent or the sample was cancelled is settled under the runs' mutex, so that every
// request gets exactly one answer.
#include "lsp/lens.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

namespace zopdic {

namespace {

using nlohmann::json;

constexpr size_t kKept = 1 << 16;  // bytes kept of each of the child's streams

// Lines of the library's messages with how often each came, in the order they first came.
struct Said {
  std::vector<std::pair<std::string, uint64_t>> lines;
  void Add(std::string_view line, uint64_t count = 1) {
    for (auto& [text, times] : lines) {
      if (text == line) {
        times += count;
        return;
      }
    }
    lines.emplace_back(std::string(line), count);
  }
  std::string Joined(Language language) const {
    std::string out;
    for (const auto& [text, times] : lines) {
      if (!out.empty()) out += ' ';
      out += text;
      if (times > 1) {
        out += FormatMessage(Translate(language, N_(" (%1$s times)")), {std::to_string(times)});
      }
    }
    return out;
  }
};

// A line of `zopdic sample --events` as its JSON object; discarded where it is none.
json ReadEvent(std::string_view line) {
  json event = json::parse(line, nullptr, false);
  if (!event.is_object() || !event.contains("kind") || !event["kind"].is_string()) {
    return json(json::value_t::discarded);
  }
  return event;
}

std::string Text(const json& event, const char* key) {
  auto it = event.find(key);
  return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
}

uint64_t Number(const json& event, const char* key) {
  auto it = event.find(key);
  return it != event.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

// Which events of a sample are kept: the maxims and the library's messages each while
// they fill no more than a quarter of the kept bytes, so that neither crowds out the
// other or the line that says how the sample ended.
struct EventBudget {
  size_t maxims = 0;
  size_t messages = 0;
  bool Keep(std::string_view line) {
    const json event = ReadEvent(line);
    if (event.is_discarded()) return false;
    const std::string kind = event["kind"].get<std::string>();
    size_t* spent = kind == "output" ? &maxims : kind == "message" ? &messages : nullptr;
    if (!spent) return true;
    if (*spent + line.size() + 1 > kKept / 4) return false;
    *spent += line.size() + 1;
    return true;
  }
};

}  // namespace

SampleAnswer ReadSample(const ChildEnd& end, const ChildLimits& limits, Language language) {
  auto say = [language](const char* message, const MessageArgs& args = {}) {
    return FormatMessage(Translate(language, message), args);
  };
  SampleAnswer a;
  Said said;
  json outcome;            // how the sample ended, where it fell short
  uint64_t next = 1;       // the number of the maxim that comes next
  bool taking = true;      // no maxim was left out before it
  bool any_event = false;
  for (size_t at = 0; at < end.out.size();) {
    size_t lf = end.out.find('\n', at);
    if (lf == std::string::npos) break;  // a line cut off by the kept bytes
    const std::string_view line = std::string_view(end.out).substr(at, lf - at);
    const json event = ReadEvent(line);
    at = lf + 1;
    if (event.is_discarded()) continue;
    any_event = true;
    const std::string kind = event["kind"].get<std::string>();
    if (kind == "usage") {
      a.usage.assign(line);
    } else if (kind == "output") {
      // The maxims in order, up to the first that was not kept.
      if (Number(event, "maxim") != next) taking = false;
      auto text = event.find("text");
      if (taking && text != event.end() && text->is_string()) {
        a.maxims.push_back(text->get<std::string>());
      }
      ++next;
    } else if (kind == "message") {
      said.Add(Text(event, "text"), std::max<uint64_t>(Number(event, "count"), 1));
    } else if (kind == "not-loaded" || kind == "no-tag" || kind == "past-limit" ||
               kind == "ended") {
      outcome = event;
    }
  }
  // Standard error holds only what the library wrote there itself (as "realloc: ...").
  std::string_view err = end.err;
  while (!err.empty()) {
    size_t lf = err.find('\n');
    std::string_view line = err.substr(0, lf);
    err.remove_prefix(lf == std::string_view::npos ? err.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) said.Add(line);
  }
  const std::string library = said.Joined(language);
  if (end.status == 0) {
    a.made = true;
    if (!library.empty()) a.message = say(N_("the library said: %1$s"), {library});
    return a;
  }
  if (end.status < 0) {
    a.message = limits.memory > 0
                    ? say(N_("the sample was stopped: it took more than %1$s seconds or more "
                             "than %2$s MiB of memory"),
                          {std::to_string(limits.seconds), std::to_string(limits.memory >> 20)})
                    : say(N_("the sample was stopped: it took more than %1$s seconds"),
                          {std::to_string(limits.seconds)});
    return a;
  }
  if (end.status == 127 && !any_event && library.empty()) {
    a.message = say(N_("the zopdic program that makes samples could not be run"));
    return a;
  }
  if (outcome.is_object()) {
    const std::string kind = outcome["kind"].get<std::string>();
    const std::string message = Text(outcome, "message");
    if (kind == "ended") {
      const uint64_t maxim = Number(outcome, "maxim");
      // Where the engine gave up, the library's own words say why.
      const std::string why =
          library.empty() ? message : say(N_("the library gave up: %1$s"), {library});
      a.message = maxim == 0 ? say(N_("while loading, %1$s"), {why})
                             : say(N_("at maxim %1$s, %2$s"), {std::to_string(maxim), why});
      return a;
    }
    if (kind == "not-loaded" && outcome.contains("line")) {
      a.message = say(N_("line %1$s: %2$s"), {std::to_string(Number(outcome, "line")), message});
    } else {
      a.message = message;
    }
  }
  if (!library.empty()) {
    a.message = a.message.empty()
                    ? say(N_("the library said: %1$s"), {library})
                    : say(N_("%1$s (the library said: %2$s)"), {a.message, library});
  }
  if (a.message.empty()) a.message = say(N_("the sample failed"));
  return a;
}

struct Run {
  std::string document;
  std::string request;
  std::string path;  // of the temporary file, removed when the sample ends
  std::string seed;
  ChildPtr child;
  SampleDone done;
  SampleCancelled cancelled;
  ChildLimits limits;
  size_t kept = kKept;
  Language language = Language::kEnglish;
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
  EventBudget budget;
  ChildEnd end = WaitForChild(*run->child, run->kept, nullptr,
                              [&budget](std::string_view line) { return budget.Keep(line); });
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
  if (answer) {
    SampleAnswer made = ReadSample(end, run->limits, run->language);
    made.seed = run->seed;
    run->done(made);
  }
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
  if (run) run->cancelled(Translate(run->language, N_("the sample was cancelled")));
  return run != nullptr;
}

void StartSample(SampleRuns& runs, const SampleSetup& setup, const std::string& document,
                 const std::string& request, const std::string& bytes,
                 const std::string& start, SampleDone done, SampleCancelled cancelled) {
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
  if (older) {
    older->cancelled(Translate(setup.language, N_("a newer sample of the same document "
                                                  "replaced this one")));
  }

  SampleAnswer failed;
  if (setup.program.empty()) {
    failed.message = Translate(setup.language, N_("there is no zopdic program to make samples "
                                                  "with"));
    done(failed);
    return;
  }
  auto run = std::make_shared<Run>();
  run->document = document;
  run->request = request;
  run->limits = setup.limits;
  run->kept = setup.kept;
  run->language = setup.language;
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
  run->seed = seed;
  std::vector<std::string> argv{setup.program, "sample", run->path, "-n",
                                std::to_string(setup.count), "--seed", seed, "--start", start,
                                "--events"};
  if (setup.usage) argv.push_back("--usage");
  run->child = StartChild(argv, setup.limits, failed.message);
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
  failed.message = Translate(setup.language, N_("cannot start a thread for the sample"));
  done = std::move(run->done);
  RemoveFile(run->path);
  run.reset();  // ends the child
  done(failed);
}

}  // namespace zopdic

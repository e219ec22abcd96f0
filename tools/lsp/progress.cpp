// progress.cpp -- reports of work on tokens: one clock thread asks the client for the
// tokens of works that run past their moment, and the client's answers let their reports
// begin. Everything sent for a work is sent under the reports' lock, in order.
#include "lsp/progress.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "lsp/session.h"

namespace zopdic {

using nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kRequestPrefix = "zopdic-progress-";

// The id of the server's request for the token of work n, and the token it asks for.
std::string RequestId(uint64_t n) { return std::string(kRequestPrefix) + std::to_string(n); }

void SendProgress(LspServer& s, const json& token, json value) {
  json message{{"jsonrpc", "2.0"},
               {"method", "$/progress"},
               {"params", {{"token", token}, {"value", std::move(value)}}}};
  SendContent(s, message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Begin(LspServer& s, const ProgressWork& w) {
  SendProgress(s, w.token,
               json{{"kind", "begin"}, {"title", w.title}, {"cancellable", !w.request.empty()}});
}

void End(LspServer& s, const ProgressWork& w) { SendProgress(s, w.token, json{{"kind", "end"}}); }

// The clock: asks for the token of each work whose moment came, then sleeps until the
// next one's.
void ClockLoop(LspServer& s) {
  ProgressReports& p = s.progress;
  std::unique_lock<std::mutex> lock(p.mutex);
  while (!p.stopping) {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    for (auto& [n, w] : p.works) {
      if (w.state != ProgressWork::kWaiting) continue;
      if (w.due > now) {
        next = std::min(next, w.due);
        continue;
      }
      w.state = ProgressWork::kAsked;
      json request{{"jsonrpc", "2.0"},
                   {"id", RequestId(n)},
                   {"method", "window/workDoneProgress/create"},
                   {"params", {{"token", w.token}}}};
      SendContent(s, request.dump());
    }
    if (next == Clock::time_point::max()) {
      p.wake.wait(lock);
    } else {
      p.wake.wait_until(lock, next);
    }
  }
}

}  // namespace

uint64_t StartProgress(LspServer& s, const std::string& title, const json& token,
                       const std::string& request) {
  ProgressReports& p = s.progress;
  const bool given = token.is_string() || token.is_number_integer();
  try {
    std::lock_guard<std::mutex> lock(p.mutex);
    if ((!given && !p.enabled) || p.stopping) return 0;
    const uint64_t n = ++p.made;
    ProgressWork w;
    w.title = title;
    w.request = request;
    if (given) {
      w.token = token;
      w.state = ProgressWork::kBegun;
      Begin(s, w);
    } else {
      w.token = "zopdic-work-" + std::to_string(n);
      w.due = Clock::now() + std::chrono::milliseconds(std::max(0, s.options.progress_ms));
      if (!p.clock.joinable()) p.clock = std::thread(ClockLoop, std::ref(s));
    }
    p.works.emplace(n, std::move(w));
    p.wake.notify_all();
    return n;
  } catch (const std::exception&) {  // no memory or no thread: the work goes unreported
    return 0;
  }
}

void EndProgress(LspServer& s, uint64_t work) {
  if (work == 0) return;
  ProgressReports& p = s.progress;
  std::lock_guard<std::mutex> lock(p.mutex);
  auto it = p.works.find(work);
  if (it == p.works.end()) return;
  ProgressWork& w = it->second;
  if (w.state == ProgressWork::kAsked) {
    w.ended = true;  // ended when the client answers
    return;
  }
  if (w.state == ProgressWork::kBegun) End(s, w);
  p.works.erase(it);
}

bool TakeResponse(LspServer& s, const json& message) {
  const json& id = message["id"];
  if (!id.is_string()) return false;
  std::string_view text = id.get_ref<const std::string&>();
  if (text.substr(0, kRequestPrefix.size()) != kRequestPrefix) return false;
  text.remove_prefix(kRequestPrefix.size());
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || n > (UINT64_MAX - 9) / 10) return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  ProgressReports& p = s.progress;
  std::lock_guard<std::mutex> lock(p.mutex);
  auto it = p.works.find(n);
  if (it == p.works.end() || it->second.state != ProgressWork::kAsked) return false;
  ProgressWork& w = it->second;
  if (message.contains("error")) {  // the client made no token: nothing is reported on it
    w.state = ProgressWork::kRefused;
  } else {
    // A work that ended meanwhile is begun and ended all the same, so that the token
    // the client made is done with.
    Begin(s, w);
    w.state = ProgressWork::kBegun;
  }
  if (w.ended) {
    if (w.state == ProgressWork::kBegun) End(s, w);
    p.works.erase(it);
  }
  return true;
}

void CancelProgress(LspServer& s, json& params) {
  const json& token = params.at("token");
  std::string request;
  {
    std::lock_guard<std::mutex> lock(s.progress.mutex);
    for (const auto& [n, w] : s.progress.works) {
      if (w.state == ProgressWork::kBegun && w.token == token) request = w.request;
    }
  }
  // Its cancelled ends the report and answers the request.
  if (!request.empty()) CancelSample(*s.samples, request);
}

void StopProgress(LspServer& s) {
  ProgressReports& p = s.progress;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.stopping = true;
  }
  p.wake.notify_all();
  if (p.clock.joinable()) p.clock.join();
}

}  // namespace zopdic

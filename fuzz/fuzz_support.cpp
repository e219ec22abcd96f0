// fuzz_support.cpp -- the targets' start, input file, exit handler, captured stderr and
// the output checker.
#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform.h"
#include "report.h"
#include "testing.h"
#include "zop.h"

namespace zop_fuzz {
namespace {

// Feeds fuzz bytes to the engine as a file, then checks the stderr text and the tag list that a
// run leaves. LLVMFuzzerInitialize must come first, because the checks rely on its throwing exit
// handler and lowered text ceiling. A target writes the input, runs the engine under
// CapturedStderr, and hands the results to CheckStderr and CheckTagList. Failures print to stdout
// and abort, since stderr may be the memory stream at that moment.
std::string g_input_path;

// Unwinds to the target's catch block. The exported ZOP_ functions are noexcept and would turn
// this into std::terminate, so the load and make targets call the zop:: functions directly.
[[noreturn]] void ThrowOnEnd(int status) { throw ProcessEnded{status}; }

// std::abort skips atexit handlers, so the input file stays on disk after a failed check.
void RemoveInput() {
  if (!g_input_path.empty()) unlink(g_input_path.c_str());
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A catalogue message with one "%s" argument, split around it.
struct Format {
  std::string_view before;
  std::string_view after;  // the rest of the message, its own line breaks included
};

// The message must contain "%s": otherwise npos + 2 wraps to 1 and after would start at the second
// byte.
Format Split(const char* message) {
  std::string_view m(message);
  size_t at = m.find("%s");
  return {m.substr(0, at), m.substr(at + 2)};
}

bool IsName(std::string_view s) {
  for (char c : s) {
    if (!zop::IsTagNameChar(c)) return false;
  }
  return true;
}

// The length of the message at the start of rest, its final line break included, or 0
// when rest does not start with a message that error mode 1 writes.
size_t MatchMessage(std::string_view rest) {
  for (const char* whole : {zop::kMsgNoTagName, zop::kMsgPassLimit, zop::kMsgPrepareFailed}) {
    std::string line = std::string(whole) + "\n";
    if (StartsWith(rest, line)) return line.size();
  }
  // An invalid tag line: the line itself (kind character, a name with at least one byte
  // that is not a name character, no line break, no NUL), then the message.
  Format bad = Split(zop::kMsgBadTagName);
  size_t lf = rest.find('\n');
  if (bad.before.empty() && lf != std::string_view::npos && !rest.empty() &&
      (rest[0] == '*' || rest[0] == '+' || rest[0] == '-')) {
    std::string_view line = rest.substr(0, lf);
    if (line.size() > bad.after.size() &&
        line.substr(line.size() - bad.after.size()) == bad.after) {
      std::string_view tag_line = line.substr(0, line.size() - bad.after.size());
      // For "*Bad name" the kind character is skipped and the space makes IsName false, so the
      // line is accepted; "*Main" is refused because a valid name cannot cause this message.
      if (tag_line.size() >= 2 && tag_line.size() <= 499 && !IsName(tag_line.substr(1)) &&
          tag_line.find('\0') == std::string_view::npos) {
        return lf + 1;
      }
    }
  }
  // A missing tag or a tag without words: the name is made of name characters. A message
  // longer than the report buffer is cut to its first 1023 bytes, wherever they end.
  for (const char* message : {zop::kMsgNoSuchTag, zop::kMsgNoWord}) {
    Format f = Split(message);
    if (!StartsWith(rest, f.before)) continue;
    size_t end = f.before.size();
    while (end < rest.size() && zop::IsTagNameChar(rest[end])) ++end;
    std::string whole = std::string(f.after) + "\n";
    // Without its final line break the message may fill at most kReportBufferSize - 1 bytes, which
    // leaves room for the NUL.
    if (end + whole.size() < static_cast<size_t>(zop::kReportBufferSize) + 1 &&
        StartsWith(rest.substr(end), whole)) {
      return end + whole.size();
    }
    const size_t cut = zop::kReportBufferSize - 1;
    // A cut message has its line break at index 1023. If the name ends at 1020, the three bytes up
    // to the break must begin f.after, and 1024 is returned. A name that reaches the cut leaves an
    // empty piece, which also matches.
    if (rest.size() > cut && rest[cut] == '\n') {
      size_t name_end = end < cut ? end : cut;
      if (StartsWith(f.after, rest.substr(name_end, cut - name_end))) return cut + 1;
    }
  }
  return 0;
}

[[noreturn]] void Fail(std::string_view text, size_t offset, const char* why) {
  std::fprintf(stdout, "unexpected stderr (%s) at offset %zu of %zu:\n", why, offset,
               text.size());
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  std::abort();
}

}  // namespace

const char* WriteInput(const uint8_t* data, size_t size) {
  if (g_input_path.empty()) {
    struct stat info {};
    const char* dir = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) ? "/dev/shm" : nullptr;
    if (!dir) dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    g_input_path = std::string(dir) + "/zop-fuzz-" + std::to_string(getpid()) + ".dic";
    std::atexit(RemoveInput);
  }
  // The path stays the same for the whole process and each call replaces the content, so a caller
  // that wrote another input must write its own again before reusing the path.
  int fd = open(g_input_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Require(fd >= 0, "cannot create the input file");
  size_t done = 0;
  // write may take fewer bytes than asked, so the rest is sent in further rounds; an empty input
  // leaves an empty file.
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    Require(n > 0, "cannot write the input file");
    done += static_cast<size_t>(n);
  }
  close(fd);
  return g_input_path.c_str();
}

// FNV-1a in 32 bits; the multiplication wraps modulo 2^32.
uint32_t HashInput(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

CapturedStderr::CapturedStderr() {
  stream_ = open_memstream(&buffer_, &size_);
  Require(stream_ != nullptr, "open_memstream failed");
  saved_ = stderr;
  stderr = stream_;
}

CapturedStderr::~CapturedStderr() {
  // stderr is restored before the stream closes so that nothing can write to a closed stream, and
  // the buffer may be freed only after fclose.
  stderr = saved_;
  std::fclose(stream_);
  std::free(buffer_);
}

std::string CapturedStderr::Take() {
  // The flush brings buffer_ and size_ up to date; until then they may be stale. Nothing is reset,
  // so a second call returns the earlier text again.
  std::fflush(stream_);
  return std::string(buffer_, size_);
}

void CheckStderr(std::string_view text, int32_t mode, int ended) {
  static const bool show = std::getenv("ZOP_FUZZ_SHOW_STDERR") != nullptr;
  if (show) {
    std::fprintf(stdout, "--- stderr in mode %d, ended %d:\n", mode, ended);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  Require(ended == -1 || ended == 1, "the process ended with a status other than 1");
  const std::string oom = std::string("realloc: ") + std::strerror(ENOMEM) + "\n";
  std::string_view messages = text;
  bool oom_line = text.size() >= oom.size() && text.substr(text.size() - oom.size()) == oom;
  // The allocation line is taken off before the mode is looked at, because it is legal in both
  // modes, but only in a run that ended.
  if (oom_line) {
    if (ended != 1) Fail(text, text.size() - oom.size(), "allocation failure without an end");
    messages.remove_suffix(oom.size());
  }
  if (mode != ZOP_ERRMODE_STDERR) {
    if (!messages.empty()) Fail(text, 0, "output in a silent mode");
    return;
  }
  size_t pos = 0;
  size_t last = 0;
  while (pos < messages.size()) {
    size_t n = MatchMessage(messages.substr(pos));
    if (n == 0) Fail(text, pos, "not a message");
    // last keeps the start of the final message. MatchMessage counts the line break, so n is at
    // least 1 for a match and the loop always advances.
    last = pos;
    pos += n;
  }
  // Without an allocation line, the only accepted reason for an end is a final kMsgPrepareFailed.
  // Empty output fails here too, as it differs from that message.
  if (ended == 1 && !oom_line) {
    std::string prepare = std::string(zop::kMsgPrepareFailed) + "\n";
    if (messages.substr(last) != prepare) Fail(text, last, "an end without its reason");
  }
}

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stdout, "check failed: %s\n", what);
  std::fflush(stdout);
  std::abort();
}

// A fixed tag Who with words Alice and Bob gives "+Who", " Alice", " Bob" and, once prepared, a
// line such as "=Alice". Comparing two dumps therefore compares kinds, order, words and fixed
// choices.
std::string DumpTagList(const zop::TagList& list) {
  std::string s;
  for (const zop::Tag* t = list.head; t; t = t->next) {
    s += t->is_fixed ? '+' : t->allows_repeat ? '-' : '*';
    s.append(t->name);
    s += '\n';
    for (int32_t k = 0; k < t->word_count; ++k) {
      s += ' ';
      s.append(zop::View(zop::WordAt(list, *t, k)));
      s += '\n';
    }
    if (t->fixed_text) {
      s += '=';
      s.append(zop::View(*t->fixed_text));
      s += '\n';
    }
  }
  return s;
}

namespace {

void CheckText(const zop::TextBuffer& b) {
  Require(b.text != nullptr, "a text without a block");
  Require(b.length >= 0 && b.length + 1 <= b.capacity, "a text longer than its capacity");
  // Capacities run 40, 70, 100 and so on, so the largest one that also passes the 20000 ceiling
  // below is 19990.
  Require((b.capacity - zop::kInitialCapacity) % zop::kGrowthStep == 0,
          "a capacity off the 40 + 30k steps");
  Require(static_cast<size_t>(b.capacity) <= b.reserved, "a capacity past the block");
  Require(b.capacity <= kFuzzTextCeiling, "a capacity past the ceiling");
  Require(std::strlen(b.text.get()) == static_cast<size_t>(b.length), "a NUL inside a text");
}

// A name or a word as the list keeps it in its blocks.
void CheckStored(std::string_view s) {
  // Reads one byte past the view, which is valid only because the list stores a NUL there.
  Require(s.data() != nullptr && s.data()[s.size()] == '\0', "a stored text without its NUL");
  Require(std::strlen(s.data()) == s.size(), "a NUL inside a stored text");
  Require(s.size() < static_cast<size_t>(kFuzzTextCeiling), "a stored text past the ceiling");
  Require(s.find('\n') == std::string_view::npos, "a line break in a name or a word");
}

}  // namespace

void CheckTagList(const zop::TagList& list) {
  std::unordered_set<std::string_view> seen;
  std::vector<const zop::Tag*> fixed;
  int32_t words_end = list.word_count;  // each tag's words end where the newer tag's begin
  for (const zop::Tag* t = list.head; t; t = t->next) {
    CheckStored(t->name);
    Require(IsName(t->name), "a tag name with a byte that is not a name character");
    Require(!(t->is_fixed && t->allows_repeat), "a tag both fixed and repeatable");
    Require((t->is_fixed | t->allows_repeat) <= 1, "a flag other than 0 or 1");
    // The walk starts at the newest tag, so the first sight of a name is the one that lookup must
    // return; older tags of the same name are shadowed and skipped.
    if (seen.insert(t->name).second) {
      Require(zop::LookupTag(list, t->name) == t, "lookup misses the newest tag");
    }
    if (t->is_fixed) fixed.push_back(t);
    // With an older tag of 2 words and a newer one of 3, the walk expects 2 + 3 == 5, then 0 + 2
    // == 2, and ends at 0. This also bounds the indexes used below.
    Require(t->word_count >= 0 && t->first_word >= 0 && t->first_word + t->word_count == words_end,
            "the tag's words are not where the newer tag's words begin");
    words_end = t->first_word;
    for (int32_t i = 0; i < t->word_count; ++i) CheckStored(zop::View(zop::WordsOf(list, *t)[i]));
    if (t->fixed_text) CheckText(*t->fixed_text);
  }
  Require(words_end == 0, "words that belong to no tag");
  Require(static_cast<size_t>(list.fixed_count) == fixed.size(), "fixed_count is off");
  for (size_t i = 0; i < fixed.size(); ++i) {
    // fixed was gathered newest first while list.fixed runs oldest first: with three tags,
    // list.fixed[0] must equal fixed[2].
    Require(list.fixed[i] == fixed[fixed.size() - 1 - i], "the fixed tags are out of order");
  }
}

}  // namespace zop_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zop::SetExitHandler(zop_fuzz::ThrowOnEnd);
  zop::SetTextCeiling(zop_fuzz::kFuzzTextCeiling);
  // Static because its address is handed over and must stay valid after this function returns.
  static const zop::ClockReading kNoon{12, 34, 56, 789};
  zop::SetClockOverride(&kNoon);
  return 0;
}

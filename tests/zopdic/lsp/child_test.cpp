// child_test.cpp -- the language server's child processes on each system: the real
// zopdic started on temporary files, its arguments, output and status read back, and
// children ended at their deadline or from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "lsp/child.h"
#include "slow_dictionaries.h"

namespace {

using zopdic::ChildEnd;
using zopdic::ChildLimits;
using zopdic::ChildPtr;
using Clock = std::chrono::steady_clock;

constexpr size_t kAll = 1 << 20;

// A temporary file of bytes, removed at the end of the test.
struct TemporaryFile {
  std::string path;
  explicit TemporaryFile(const std::string& bytes) {
    std::string error;
    path = zopdic::WriteTemporaryFile(bytes, error);
    EXPECT_FALSE(path.empty()) << error;
    EXPECT_EQ("", error);
  }
  ~TemporaryFile() { zopdic::RemoveFile(path); }
};

ChildEnd RunChild(const std::vector<std::string>& args, size_t kept = kAll,
             const zopdic::LineFilter& keep_err = nullptr, ChildLimits limits = {}) {
  std::string error;
  ChildPtr child = zopdic::StartChild(args, limits, error);
  if (!child) {
    ADD_FAILURE() << "not started: " << error;
    return ChildEnd();
  }
  EXPECT_EQ("", error);
  return zopdic::WaitForChild(*child, kept, keep_err);
}

constexpr char kManyMaxims[] = "100000000";

// A sample of the slow dictionary in slow, which runs far longer than any test, with
// seconds of processor time; null, after a failure, when it cannot be started.
ChildPtr StartSlowSample(const TemporaryFile& slow, unsigned seconds) {
  ChildLimits limits;
  limits.seconds = seconds;
  std::string error;
  ChildPtr child =
      zopdic::StartChild({ZOPDIC_PATH, "sample", slow.path, "-n", kManyMaxims}, limits, error);
  EXPECT_NE(nullptr, child) << error;
  return child;
}

bool IsMaximLine(std::string_view line) { return line.rfind("maxim ", 0) == 0; }

TEST(ZopdicChild, OutputAndStatusAreReadBack) {
  TemporaryFile ok("#ZopDic 1.00\n*Main\nok\n");
  TemporaryFile removed("#ZopDic 1.00\n*Main\nok\n");
  zopdic::RemoveFile(removed.path);
  struct Case {
    const char* label;
    std::vector<std::string> args;
    size_t kept;
    int status;
    std::string out;
  };
  const Case kCases[] = {
      {"the version", {"--version"}, kAll, 0, "zopdic (zop) " ZOPDIC_VERSION "\n"},
      {"a sample of the temporary file", {"sample", ok.path, "-n", "3", "--seed", "1"}, kAll, 0,
       "ok\nok\nok\n"},
      {"the first bytes of the output", {"sample", ok.path, "-n", "3", "--seed", "1"}, 4, 0,
       "ok\no"},
      {"nothing kept", {"sample", ok.path, "-n", "3", "--seed", "1"}, 0, 0, ""},
      {"a removed file: status 1", {"sample", removed.path}, kAll, 1, ""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    std::vector<std::string> args = {ZOPDIC_PATH};
    args.insert(args.end(), k.args.begin(), k.args.end());
    ChildEnd end = RunChild(args, k.kept);
    EXPECT_EQ(k.status, end.status) << end.err;
    EXPECT_FALSE(end.stopped);
    EXPECT_EQ(k.out, end.out);
  }
}

// zopdic's message about a count that is no number holds the argument as it came.
TEST(ZopdicChild, ArgumentsReachTheChildAsTheyAre) {
  const struct {
    const char* label;
    std::string arg;
  } kCases[] = {
      {"spaces", "a b  c"},
      {"quotes", "say \"hi\" \"\""},
      {"a lone quote", "\""},
      {"backslashes before a quote", "\\\\\"q\\\""},
      {"backslashes at the end", "a b\\\\"},
      {"backslashes alone", "C:\\dics\\"},
      {"a tab", "a\tb"},
      {"empty", ""},
      {"other scripts", "表 이름 ε"},
      {"shell and command characters", "%PATH% $HOME `x` ^& | < > ; *"},
  };
  TemporaryFile ok("#ZopDic 1.00\n*Main\nok\n");
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.label);
    ChildEnd end = RunChild({ZOPDIC_PATH, "sample", ok.path, "--count", k.arg, "--seed", "1"});
    EXPECT_EQ(2, end.status);
    EXPECT_EQ("zopdic: sample: the count must be a number from 0 up, not '" + k.arg +
                  "'\nTry 'zopdic sample --help'.\n",
              end.err);
  }
}

// The trace has a line "maxim N" before each maxim and others around them.
TEST(ZopdicChild, StandardErrorIsKeptLineByLineThroughTheFilter) {
  TemporaryFile ok("#ZopDic 1.00\n*Main\nok\n");
  const std::vector<std::string> args = {ZOPDIC_PATH, "sample", ok.path,   "-n",
                                         "3",         "--seed", "1",       "--trace"};
  const ChildEnd whole = RunChild(args);
  ASSERT_EQ(0, whole.status) << whole.err;
  ASSERT_NE(std::string::npos, whole.err.find("\n  pass 1\n")) << whole.err;
  struct Case {
    const char* label;
    size_t kept;
    zopdic::LineFilter keep;
    std::string err;
  };
  const Case kCases[] = {
      {"every line the filter keeps", kAll, IsMaximLine, "maxim 1\nmaxim 2\nmaxim 3\n"},
      {"the lines that fit in the kept bytes", 16, IsMaximLine, "maxim 1\nmaxim 2\n"},
      {"no line longer than the kept bytes", 5, IsMaximLine, ""},
      {"a filter that keeps every line", kAll, [](std::string_view) { return true; }, whole.err},
      {"no filter: the first bytes", 20, nullptr, whole.err.substr(0, 20)},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.label);
    ChildEnd end = RunChild(args, k.kept, k.keep);
    EXPECT_EQ(0, end.status);
    EXPECT_EQ(std::string("ok\nok\nok\n").substr(0, k.kept), end.out);  // unfiltered
    EXPECT_EQ(k.err, end.err);
  }
}

TEST(ZopdicChild, AProgramThatCannotBeStartedSaysSo) {
  std::string error;
  EXPECT_EQ(nullptr, zopdic::StartChild({}, ChildLimits(), error));
  EXPECT_EQ("there is no program to start", error);

  error.clear();
  const std::string missing = std::string(ZOPDIC_PATH) + "-missing";
  ChildPtr child = zopdic::StartChild({missing, "--version"}, ChildLimits(), error);
#ifdef _WIN32
  // Windows starts the program at once and says why it could not.
  ASSERT_EQ(nullptr, child);
  EXPECT_EQ(0u, error.rfind("cannot start a process (", 0)) << error;
#else
  // POSIX finds out in the new process, which exec leaves with status 127.
  ASSERT_NE(nullptr, child) << error;
  ChildEnd end = zopdic::WaitForChild(*child, kAll);
  EXPECT_EQ(127, end.status);
  EXPECT_FALSE(end.stopped);
#endif
}

// A child that runs on is ended by its limits: on POSIX by its processor time, and
// wherever the system ignores the limits (wine) by the deadline of twice that of real
// time. Either way its answer comes long before it would have finished.
TEST(ZopdicChild, AChildPastItsLimitsIsEnded) {
  TemporaryFile slow(zop_test::SlowDictionary());
  ChildLimits limits;
  limits.seconds = 1;
  const Clock::time_point start = Clock::now();
  ChildEnd end =
      RunChild({ZOPDIC_PATH, "sample", slow.path, "-n", kManyMaxims}, kAll, nullptr, limits);
  EXPECT_EQ(-1, end.status);
  EXPECT_FALSE(end.stopped);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
}

TEST(ZopdicChild, StopChildFromAnotherThreadEndsIt) {
  TemporaryFile slow(zop_test::SlowDictionary());
  ChildPtr child = StartSlowSample(slow, 100);
  ASSERT_NE(nullptr, child);
  const Clock::time_point start = Clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    zopdic::StopChild(*child);
  });
  ChildEnd end = zopdic::WaitForChild(*child, kAll);
  stopper.join();
  EXPECT_EQ(-1, end.status);
  EXPECT_TRUE(end.stopped);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
  // Stopping an ended child does nothing more.
  zopdic::StopChild(*child);
}

// The lens runs a sample of each document at once: no child holds another's output open,
// so each ends on its own while a long one runs on.
TEST(ZopdicChild, ChildrenStartedAtOnceEndEachOnItsOwn) {
  TemporaryFile slow(zop_test::SlowDictionary());
  ChildPtr running = StartSlowSample(slow, 100);
  ASSERT_NE(nullptr, running);
  ChildEnd quick[4];
  std::vector<std::thread> threads;
  for (ChildEnd& end : quick) {
    threads.emplace_back([&end] { end = RunChild({ZOPDIC_PATH, "--version"}); });
  }
  for (std::thread& t : threads) t.join();
  for (const ChildEnd& end : quick) {
    EXPECT_EQ(0, end.status);
    EXPECT_EQ("zopdic (zop) " ZOPDIC_VERSION "\n", end.out);
  }
  zopdic::StopChild(*running);
  ChildEnd end = zopdic::WaitForChild(*running, kAll);
  EXPECT_TRUE(end.stopped);  // it ran all along
  EXPECT_EQ(-1, end.status);
}

// A child not waited for is ended with it.
TEST(ZopdicChild, DeletingAChildEndsIt) {
  TemporaryFile slow(zop_test::SlowDictionary());
  const Clock::time_point start = Clock::now();
  {
    ChildPtr child = StartSlowSample(slow, ChildLimits().seconds);
    ASSERT_NE(nullptr, child);
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
}

}  // namespace

namespace {

// A server killed during a sample leaves its temporary file: a later one removes it,
// and never a file of a process that runs (this one's) or a name not of its making.
TEST(TemporaryFiles, ThoseOfEndedServersAreRemovedByALaterOne) {
  std::string error;
  const std::string mine = zopdic::WriteTemporaryFile("mine", error);
  ASSERT_FALSE(mine.empty()) << error;
  const std::string folder = mine.substr(0, mine.find_last_of("/\\") + 1);
  // No process has these numbers: above Linux's pid_max, and not a multiple of 4 on Windows.
  const std::string left = folder + "zopdic-lsp-2147483645-left";
  const std::string other = folder + "zopdic-lsp-notanumber-x";
  for (const std::string& path : {left, other}) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    std::fclose(f);
  }
  EXPECT_GE(zopdic::RemoveLeftTemporaryFiles(), 1);
  auto exists = [](const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  };
  EXPECT_FALSE(exists(left));
  EXPECT_TRUE(exists(mine));
  EXPECT_TRUE(exists(other));
  zopdic::RemoveFile(mine);
  zopdic::RemoveFile(other);
}

}  // namespace

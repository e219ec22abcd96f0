// reliability_test.cpp -- failing record allocations, the ceiling on text memory, very
// large dictionaries, long runs of loads and maxims, and overlong names in messages.
#include <gtest/gtest.h>
#include <pthread.h>
#ifndef _WIN32  // the measured child processes and memory figures of POSIX systems
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "dict.h"
#include "engine.h"
#include "platform.h"
#include "report.h"
#include "tag_view.h"
#include "test_util.h"
#include "testing.h"
#include "zop.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZOP_UNDER_ASAN 1
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#define ZOP_UNDER_ASAN 0
#endif

namespace zop {
namespace {

using zop_test::Sjis;
using zop_test::WriteTempFile;

const std::string kHeader = "#ZopDic 1.00\n";
const std::string kOutOfMemory = "realloc: Cannot allocate memory\n";

std::string DataPath(const std::string& name) { return std::string(ZOP_TEST_DATA_DIR) + "/" + name; }
std::string SamplePath() { return DataPath("../../kakugen.dic"); }

#ifndef _WIN32
// Bytes the allocator hands out at the moment, bookkeeping excluded.
size_t HeapInUse() {
#if ZOP_UNDER_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// The resident set of this process, in bytes.
size_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  int n = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return n == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}
#endif

// Runs body on a thread whose stack holds only stack_bytes, so that a walk over a long
// list that recursed would overflow it.
void RunOnSmallStack(size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(0, pthread_attr_init(&attr));
  ASSERT_EQ(0, pthread_attr_setstacksize(&attr, stack_bytes));
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(0, pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

#ifndef _WIN32
struct MeasuredChild {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
  long peak_rss_kib = 0;  // the child's own peak resident set
};

// Runs body in a child process and collects its exit status, its output and its peak
// memory (wait4). body's return value is the exit status unless it ends the process.
MeasuredChild RunMeasured(const std::function<int()>& body) {
  MeasuredChild m;
  std::string out_path = WriteTempFile("");
  std::string err_path = WriteTempFile("");
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(out_path.c_str(), "w", stdout) || !std::freopen(err_path.c_str(), "w", stderr)) {
      _exit(125);
    }
    int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  m.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.peak_rss_kib = usage.ru_maxrss;
  auto slurp = [](const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  };
  m.out = slurp(out_path);
  m.err = slurp(err_path);
  return m;
}
#endif

// --- failing record allocations ------------------------------------------------------

using zop_test::IsBeginningOf;
using zop_test::Tags;
using zop_test::TagView;

TEST(RecordAllocation, EveryFailureGivesThreeAndTheListStaysUntilAHeaderPasses) {
  const std::string kDictionaries[] = {SamplePath(), DataPath("worked.dic"),
                                       DataPath("records.dic"), DataPath("badtag.dic")};
  const std::string bad_header = WriteTempFile("#ZopDic 0.99\n*Main\nx\n");
  // The usual blocks, and blocks of one byte, with which every tag is a block request.
  for (size_t block_size : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(block_size);
    SetBlockSize(block_size);
    for (const std::string& path : kDictionaries) {
      SCOPED_TRACE(path);
      // The whole load, and the record allocations that it and a maxim make.
      EngineState whole;
      whole.error_mode = ZOP_ERRMODE_SILENT;
      int64_t before = RecordAllocCount();
      int32_t expected = LoadDic(whole, path.c_str());
      int64_t load_allocs = RecordAllocCount() - before;
      if (expected == ZOP_DIC_OK) {
        SetRecordAllocFailAfter(0);  // a maxim must not need a record
        EXPECT_NE(nullptr, MakeKakugen(whole));
        SetRecordAllocFailAfter(-1);
      }
      int64_t total = RecordAllocCount() - before;
      EXPECT_EQ(load_allocs, total) << "making a maxim allocated records";
      ASSERT_GT(load_allocs, block_size ? 3 : 2);
      const std::vector<TagView> whole_tags = Tags(whole.tag_list);

      EngineState state;
      state.error_mode = ZOP_ERRMODE_SILENT;
      for (int64_t n = 0; n <= total; ++n) {
        SCOPED_TRACE(n);
        SetRecordAllocFailAfter(n);
        int32_t r = LoadDic(state, path.c_str());  // frees the partial list of the last round
        SetRecordAllocFailAfter(-1);
        if (n >= load_allocs) {
          EXPECT_EQ(expected, r);
          continue;
        }
        ASSERT_EQ(ZOP_DIC_NO_MEMORY, r);
        EXPECT_EQ(0, state.loaded);
        EXPECT_EQ(nullptr, MakeKakugen(state));
        std::vector<TagView> partial = Tags(state.tag_list);
        EXPECT_TRUE(IsBeginningOf(partial, whole_tags)) << partial.size() << " tags";
        for (const Tag* t = state.tag_list.head; t; t = t->next) {
          EXPECT_FALSE(t->fixed_text) << "a fixed tag was prepared after result 3";
        }
        // Loads that stop before the header test leave the partial list as it is.
        const Tag* head = state.tag_list.head;
        EXPECT_EQ(ZOP_DIC_OPEN_FAILED, LoadDic(state, "/nonexistent/zop.dic"));
        EXPECT_EQ(ZOP_DIC_BAD_HEADER, LoadDic(state, bad_header.c_str()));
        EXPECT_EQ(head, state.tag_list.head);
        EXPECT_EQ(partial, Tags(state.tag_list));
      }
      // Afterwards the same state loads and makes maxims as if nothing had happened.
      EXPECT_EQ(expected, LoadDic(state, path.c_str()));
      EXPECT_EQ(whole_tags, Tags(state.tag_list));
      if (expected == ZOP_DIC_OK) {
        EXPECT_NE(nullptr, MakeKakugen(state));
      }
    }
    SetBlockSize(0);
  }
}

// --- the ceiling on text memory ------------------------------------------------------
#ifndef _WIN32

// The last line of a child's standard error; a sanitizer may warn before it.
std::string LastLine(const std::string& err) {
  size_t start = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
  return start == std::string::npos ? err : err.substr(start + 1);
}

TEST(TextCeiling, ASelfMultiplyingMaximEndsAtTheCeilingWithTheAllocationFailure) {
  // Eight references to its own tag make the text eight times longer at every pass; it
  // passes 256 MiB at the eighth. The process must end there, not grow until the system
  // kills it for memory.
  const long kMib = 1024;
  const long inherited = static_cast<long>(ResidentBytes() >> 10);  // the child starts with it
  MeasuredChild r = RunMeasured([] {
    EngineState state;
    state.error_mode = ZOP_ERRMODE_STDERR;
    if (LoadDic(state, DataPath("multiply.dic").c_str()) != ZOP_DIC_OK) return 3;
    std::printf("loaded\n");
    MakeKakugen(state);
    std::printf("not reached\n");
    return 0;
  });
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("loaded\n", r.out);
  EXPECT_EQ(kOutOfMemory, LastLine(r.err));
  long grown = r.peak_rss_kib - inherited;
  std::printf("peak resident set of the child: %ld MiB, %ld MiB above the parent's\n",
              r.peak_rss_kib / kMib, grown / kMib);
  RecordProperty("peak_rss_kib", std::to_string(r.peak_rss_kib));
  EXPECT_GT(grown, 256 * kMib) << "the text never reached the ceiling";
  // One full buffer, the text of the pass before it and the allocator's slack; under the
  // sanitizer, also the freed blocks that it holds back in quarantine.
  EXPECT_LT(grown, (ZOP_UNDER_ASAN ? 1200 : 640) * kMib) << "the text grew far past the ceiling";
}

struct EndCase {
  const char* label;
  std::string dictionary;
  int32_t ceiling;    // for SetTextCeiling in the child
  bool limit_memory;  // also limit the address space, so that a real allocation fails
  std::string out;    // what the child prints before the end
};

TEST(TextCeiling, EveryTextThatOutgrowsMemoryEndsTheProcessWithStatusOne) {
  const std::string multiply = "*Main\n$Main$Main$Main$Main$Main$Main$Main$Main\n";
  const EndCase kCases[] = {
      {"a maxim past a lowered ceiling", multiply, 1 << 20, false, "loaded\n"},
      {"a fixed tag past the ceiling ends the load itself",
       "+F\n$P\n*P\n$P$P$P$P$P$P$P$P\n*Main\n$F\n", 1 << 20, false, ""},
      {"a long word that outgrows a tiny ceiling while it is read",
       "*Main\n" + std::string(400, 'a') + "\\\n" + std::string(400, 'b') + "\n", 600, false, ""},
      {"a real failed allocation under an address-space limit", multiply, 0, true, "loaded\n"},
  };
  for (const EndCase& c : kCases) {
    SCOPED_TRACE(c.label);
    if (c.limit_memory && ZOP_UNDER_ASAN) {
      continue;  // the sanitizer reserves far more address space than any limit allows
    }
    std::string path = WriteTempFile(kHeader + c.dictionary);
    MeasuredChild r = RunMeasured([&] {
      SetTextCeiling(c.ceiling);
      if (c.limit_memory) {
        std::FILE* f = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (!f || std::fscanf(f, "%lu", &pages) != 1) return 126;
        std::fclose(f);
        rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
        struct rlimit rl {limit, limit};
        if (setrlimit(RLIMIT_AS, &rl) != 0) return 126;
      }
      EngineState state;
      state.error_mode = ZOP_ERRMODE_STDERR;
      if (LoadDic(state, path.c_str()) != ZOP_DIC_OK) return 3;
      std::printf("loaded\n");
      std::fflush(stdout);
      MakeKakugen(state);
      return 0;
    });
    EXPECT_EQ(1, r.exit_code);
    EXPECT_EQ(c.out, r.out);
    EXPECT_TRUE(std::regex_match(LastLine(r.err), std::regex("(m|re)alloc: Cannot allocate memory\n")))
        << r.err;
    if (!c.limit_memory) {
      EXPECT_EQ(kOutOfMemory, r.err);
    }
  }
}

#endif  // _WIN32

// --- size --------------------------------------------------------------------------

std::vector<std::string> SplitAtSpaces(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t space; (space = s.find(' ', start)) != std::string::npos; start = space + 1) {
    parts.push_back(s.substr(start, space - start));
  }
  parts.push_back(s.substr(start));
  return parts;
}

bool IsNumber(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Loads path into one state, makes maxims, loads it again (which frees the first list)
// and makes more, all on a small stack. Each maxim must satisfy check; no message may
// be reported.
void LoadMakeAndReload(const std::string& path, const std::function<void(const std::string&)>& check) {
  RunOnSmallStack(256 << 10, [&] {
    EngineState state;
    state.error_mode = ZOP_ERRMODE_STDERR;
    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      EXPECT_EQ(ZOP_DIC_OK, LoadDic(state, path.c_str()));
      for (int i = 0; i < 5; ++i) {
        const char* maxim = MakeKakugen(state);
        EXPECT_NE(nullptr, maxim);
        if (maxim) check(maxim);
      }
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
  });
}

TEST(LargeDictionary, AMillionWordsInOneTag) {
  std::string bytes = kHeader + "*Main\n$Big $Big $Big\n*Big\n";
  for (int i = 0; i < 1000000; ++i) bytes += "w" + std::to_string(i) + "\n";
  LoadMakeAndReload(WriteTempFile(bytes), [](const std::string& maxim) {
    std::vector<std::string> words = SplitAtSpaces(maxim);
    EXPECT_EQ(3u, words.size()) << maxim;
    for (const std::string& w : words) {
      EXPECT_TRUE(w.size() >= 2 && w[0] == 'w' && IsNumber(w.substr(1))) << maxim;
    }
  });
}

TEST(LargeDictionary, AHundredThousandTagsOfEveryKind) {
  // Kinds take turns, so a third of the tags are fixed and are prepared for each maxim.
  // Main's word refers to every 997th tag, one reference a line, the lines joined.
  std::string bytes = kHeader + "*Main\n";
  std::string expected;
  for (int i = 0; i < 100000; i += 997) {
    if (i > 0) {
      bytes += " \\\n";
      expected += " ";
    }
    bytes += "$T" + std::to_string(i);
    expected += "w" + std::to_string(i);
  }
  bytes += "\n";
  for (int i = 0; i < 100000; ++i) {
    bytes += "*+-"[i % 3] + ("T" + std::to_string(i)) + "\nw" + std::to_string(i) + "\n";
  }
  LoadMakeAndReload(WriteTempFile(bytes), [&](const std::string& maxim) { EXPECT_EQ(expected, maxim); });
}

TEST(LargeDictionary, AHundredMegabytes) {
  // Unoptimised and sanitized, loading 100 MB twice takes half a minute; the other two
  // cases run the same code under the sanitizer.
  if (ZOP_UNDER_ASAN && !std::getenv("ZOP_RUN_100MB")) {
    GTEST_SKIP() << "skipped in the sanitized build; set ZOP_RUN_100MB=1 to run it";
  }
  // 1000 tags of 260 words, each word a line of about 400 bytes.
  std::string path = zop_test::MakeTempDir() + "/large.dic";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("#ZopDic 1.00\r\n*Main\r\n$S0 $S500 $S999\r\n", f);
  std::string filler(380, 'x');
  for (int i = 0; i < 1000; ++i) {
    std::fprintf(f, "*S%d\r\n", i);
    for (int k = 0; k < 260; ++k) std::fprintf(f, "s%d_%03d %s\\t.\r\n", i, k, filler.c_str());
  }
  long size = std::ftell(f);
  std::fclose(f);
  ASSERT_GT(size, 100L * 1000 * 1000);
  LoadMakeAndReload(path, [&](const std::string& maxim) {
    // "sI_KKK xxx...\t." for the tags 0, 500 and 999, with the tab decoded.
    std::vector<std::string> parts = SplitAtSpaces(maxim);
    ASSERT_EQ(6u, parts.size()) << maxim.substr(0, 80);
    const char* kTags[] = {"s0_", "s500_", "s999_"};
    for (int t = 0; t < 3; ++t) {
      const std::string& id = parts[2 * t];
      EXPECT_TRUE(id.starts_with(kTags[t]) && id.size() == std::strlen(kTags[t]) + 3 &&
                  IsNumber(id.substr(id.size() - 3)))
          << id;
      EXPECT_EQ(filler + "\t.", parts[2 * t + 1]);
    }
  });
}

// --- endurance ---------------------------------------------------------------------
#ifndef _WIN32

TEST(Endurance, TenThousandLoadsAndMaximsKeepMemoryFlat) {
  // One state goes round a set of loads that succeed, fail at each stage and make
  // maxims that succeed or hit the pass limit. Memory is compared at the same point of
  // the round, where the same partial list and the same last maxim are kept.
  const std::string sample = SamplePath();
  const std::string worked = DataPath("worked.dic");
  const std::string bad_tag = DataPath("badtag.dic");
  const std::string limit = DataPath("limit.dic");
  const std::string records = DataPath("records.dic");
  const std::string bad_header = WriteTempFile("#ZopDic\n*Main\nx\n");
  EngineState state;
  state.error_mode = ZOP_ERRMODE_SILENT;
  // Loads of records.dic fail at each of its record allocations in turn.
  int64_t before = RecordAllocCount();
  ASSERT_EQ(ZOP_DIC_OK, LoadDic(state, records.c_str()));
  const int kRecordAllocs = static_cast<int>(RecordAllocCount() - before);
  ASSERT_GT(kRecordAllocs, 2);
  auto round = [&](int i) {
    switch (i % 8) {
      case 0:
        EXPECT_EQ(ZOP_DIC_OK, LoadDic(state, sample.c_str()));
        EXPECT_NE(nullptr, MakeKakugen(state));
        break;
      case 1:
        EXPECT_EQ(ZOP_DIC_OK, LoadDic(state, worked.c_str()));
        EXPECT_NE(nullptr, MakeKakugen(state));
        EXPECT_NE(nullptr, MakeKakugen(state));
        break;
      case 2:
        EXPECT_EQ(ZOP_DIC_BAD_TAG, LoadDic(state, bad_tag.c_str()));
        EXPECT_EQ(nullptr, MakeKakugen(state));
        break;
      case 3:
        EXPECT_EQ(ZOP_DIC_OK, LoadDic(state, limit.c_str()));
        EXPECT_EQ(nullptr, MakeKakugen(state));  // the pass limit
        break;
      case 4:
        EXPECT_EQ(ZOP_DIC_OPEN_FAILED, LoadDic(state, "/nonexistent/zop.dic"));
        EXPECT_EQ(ZOP_DIC_BAD_HEADER, LoadDic(state, bad_header.c_str()));
        break;
      case 5:
        SetRecordAllocFailAfter(i / 8 % kRecordAllocs);
        EXPECT_EQ(ZOP_DIC_NO_MEMORY, LoadDic(state, records.c_str()));
        SetRecordAllocFailAfter(-1);
        break;
      case 6:
        EXPECT_EQ(ZOP_DIC_OK, LoadDic(state, records.c_str()));
        for (int k = 0; k < 3; ++k) EXPECT_NE(nullptr, MakeKakugen(state));
        break;
      default:
        EXPECT_EQ(ZOP_DIC_OK, LoadDic(state, sample.c_str()));
        EXPECT_NE(nullptr, MakeKakugen(state));
        break;
    }
  };
  // The rounds repeat every period from the same seed and clock, so that the
  // allocator's caches of freed blocks settle; memory is compared between two ends of a
  // period, after at least ten thousand cycles.
  const int kPeriod = 8 * kRecordAllocs;
  const int kWarmUp = 5 * kPeriod;
  const int kCycles = (10080 + kPeriod - 1) / kPeriod * kPeriod;
  const ClockReading kClock{1, 2, 3, 4};
  SetClockOverride(&kClock);
  auto run = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      if (i % kPeriod == 0) state.seed = 0;
      round(i);
    }
  };
  run(0, kWarmUp);
  size_t heap = HeapInUse();
  size_t resident = ResidentBytes();
  run(kWarmUp, kCycles);
  size_t heap_after = HeapInUse();
  size_t resident_after = ResidentBytes();
  SetClockOverride(nullptr);
  std::printf("heap in use %zu -> %zu bytes, resident %zu -> %zu KiB\n", heap, heap_after,
              resident >> 10, resident_after >> 10);
#if ZOP_UNDER_ASAN
  // The sanitizer counts the bytes of live blocks exactly. Its quarantine of freed
  // blocks makes the resident set meaningless here.
  EXPECT_EQ(heap, heap_after) << "memory was leaked or kept across loads";
#else
  // glibc counts the blocks in its per-thread caches as in use, and they fill slowly;
  // leaking one record per cycle would still add a megabyte.
  EXPECT_LE(heap_after, heap + (512u << 10)) << "memory was leaked or kept across loads";
  EXPECT_LE(resident_after, resident + (4u << 20));
#endif
}

#endif  // _WIN32

// --- names in messages ---------------------------------------------------------------

struct LongNameCase {
  const char* label;
  int repeats;  // references to L (a word of 400 name characters)
  int rest;     // length of R's word, which follows them
};

TEST(MissingTagMessage, ANameLongerThanTheBufferIsCutAtTheBuffer) {
  // The fixed text of A is "$B" (B is fixed, so its reference waits); the words of L and
  // R then run into it, and the next pass looks up the tag "B" + L... + R..., which is
  // missing. The message holds as much as the 1024-byte buffer takes.
  const LongNameCase kCases[] = {
      {"the whole message just fits", 2, 199},
      {"one byte more loses the line break", 2, 200},
      {"the cut falls inside a double-byte character", 2, 203},
      {"a name of 5000 bytes", 12, 199},
  };
  for (const LongNameCase& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string main_word = "$A";
    for (int i = 0; i < c.repeats; ++i) main_word += "$L";
    main_word += "$R";
    std::string bytes = kHeader + "*Main\n" + main_word + "\n+A\n$B\n+B\nb\n-L\n" +
                        std::string(400, 'x') + "\n-R\n" + std::string(static_cast<size_t>(c.rest), 'y') + "\n";
    EngineState state;
    state.error_mode = ZOP_ERRMODE_STDERR;
    ASSERT_EQ(ZOP_DIC_OK, LoadDic(state, WriteTempFile(bytes).c_str()));
    testing::internal::CaptureStderr();
    const char* maxim = MakeKakugen(state);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, maxim);
    EXPECT_STREQ("", maxim);
    std::string name = "B" + std::string(400u * static_cast<size_t>(c.repeats), 'x') +
                       std::string(static_cast<size_t>(c.rest), 'y');
    std::string whole = Sjis("タグ ") + name + Sjis(" は存在しません。\n");
    std::string shown = whole.substr(0, kReportBufferSize - 1);
    EXPECT_EQ(shown + "\n", err);
  }
}

}  // namespace
}  // namespace zop

// agreement_test.cpp -- the workbench's scanner and checks next to the library's loader
// and engine, over fixtures and generated files: the scanner reads what the loader reads,
// and a check fails exactly where the engine would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "checks/pipeline.h"
#include "checks/fewest.h"
#include "dict.h"
#include "dictionary/model.h"
#include "dictionary/scan.h"
#include "engine.h"
#include "platform.h"
#include "problem.h"
#include "test_util.h"
#include "testing.h"
#include "zop.h"
#include "zopdic/runs.h"

namespace {

using K = zopdic::ProblemKind;
using zop_test::ChildResult;
using zopdic_test::Lines;
using zopdic_test::Zopdic;
using zopdic_test::ReadFile;

struct LoadedTag {
  std::string name;
  char kind;
  std::vector<std::string> words;  // in file order
  bool operator==(const LoadedTag&) const = default;
};

void PrintTo(const LoadedTag& t, std::ostream* os) {
  *os << t.kind << t.name << " " << testing::PrintToString(t.words);
}

// The library's tag list, oldest tag first.
std::vector<LoadedTag> FromLibrary(const zop::TagList& list) {
  std::vector<LoadedTag> tags;
  for (const zop::Tag* t = list.head; t; t = t->next) {
    LoadedTag tag{std::string(t->name), t->is_fixed ? '+' : t->allows_repeat ? '-' : '*', {}};
    for (int32_t k = t->word_count - 1; k >= 0; --k) {
      tag.words.emplace_back(zop::View(zop::WordAt(list, *t, k)));
    }
    tags.push_back(std::move(tag));
  }
  std::reverse(tags.begin(), tags.end());
  return tags;
}

// What the scanner says the library's list holds.
std::vector<LoadedTag> FromScan(const zopdic::DicScan& scan) {
  std::vector<LoadedTag> tags;
  for (uint32_t i = 0; i < scan.tags_before_stop; ++i) {
    const zopdic::TagLine& t = scan.tags[i];
    LoadedTag tag{std::string(zopdic::NameOf(scan.names, t.name)), t.kind, {}};
    for (uint32_t w = t.word_begin; w < t.word_end; ++w) tag.words.push_back(scan.texts[w]);
    tags.push_back(std::move(tag));
  }
  return tags;
}

// Every problem of a scan as "LINE: text".
std::vector<std::string> ProblemLines(const zopdic::DicScan& scan) {
  std::vector<std::string> lines;
  for (const zopdic::Problem& p : scan.problems) lines.push_back(std::to_string(p.line) + ": " + zopdic::ProblemText(p));
  return lines;
}

bool HasError(const std::vector<zopdic::Problem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const zopdic::Problem& p) { return p.severity == zopdic::Severity::kError; });
}

bool HasKind(const std::vector<zopdic::Problem>& problems,
             const std::vector<zopdic::ProblemKind>& kinds) {
  return std::any_of(problems.begin(), problems.end(), [&](const zopdic::Problem& p) {
    return std::find(kinds.begin(), kinds.end(), p.kind) != kinds.end();
  });
}

// The kinds that say maxims can run past the pass limit, that they can outgrow 256 MiB,
// and that a name runs together with what follows it.
const std::vector<zopdic::ProblemKind> kPassLimit = {
    K::kPreparationPasses, K::kDeepPasses,       K::kPassCycle,
    K::kMaximSize,         K::kEveryMaximPasses, K::kEveryMaximSize};
const std::vector<zopdic::ProblemKind> kTooLong = {K::kPreparationSize, K::kMaximSize,
                                                   K::kEveryMaximSize};
const std::vector<zopdic::ProblemKind> kRunTogether = {
    K::kRunsTogether, K::kRunsIntoWord, K::kEndRunsTogether, K::kEndRunsIntoWord,
    K::kPreparedEndRunsIntoWord};

// The bytes of the file up to and including its line-th line break.
std::string FirstLines(const std::string& bytes, uint32_t lines) {
  size_t end = 0;
  for (uint32_t i = 0; i < lines; ++i) {
    end = bytes.find('\n', end);
    if (end == std::string::npos) return bytes;
    ++end;
  }
  return bytes.substr(0, end);
}

// The scanner and the library read the same tag list and stop at the same line; the
// line is checked with the library itself, on the file cut before and after it.
void ExpectSameReading(const std::string& path) {
  zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), true);
  zop::TagList list;
  int32_t result = zop::LoadDictionary(path.c_str(), list, ZOP_ERRMODE_SILENT);
  ASSERT_EQ(result, scan.load_result);
  if (result == ZOP_DIC_OK || result == ZOP_DIC_BAD_TAG) {
    EXPECT_EQ(FromLibrary(list), FromScan(scan));
  }
  // The file's bytes held in memory are read as the file is.
  std::string bytes = ReadFile(path);
  zopdic::DicScan from_memory = zopdic::ScanDictionary(bytes.data(), bytes.size(), true);
  EXPECT_EQ(scan.load_result, from_memory.load_result);
  EXPECT_EQ(FromScan(scan), FromScan(from_memory));
  EXPECT_EQ(ProblemLines(scan), ProblemLines(from_memory));
  if (result != ZOP_DIC_BAD_TAG) return;
  zop::TagList cut;
  std::string before = zop_test::WriteTempFile(FirstLines(bytes, scan.stop_line - 1));
  EXPECT_NE(ZOP_DIC_BAD_TAG, zop::LoadDictionary(before.c_str(), cut, ZOP_ERRMODE_SILENT))
      << "stops before line " << scan.stop_line;
  std::string through = zop_test::WriteTempFile(FirstLines(bytes, scan.stop_line));
  EXPECT_EQ(ZOP_DIC_BAD_TAG, zop::LoadDictionary(through.c_str(), cut, ZOP_ERRMODE_SILENT))
      << "does not stop at line " << scan.stop_line;
}

TEST(ZopdicAgreement, TheScannerReadsEveryFixtureAsTheLoaderDoes) {
  std::vector<std::string> files = zopdic_test::EveryDictionary();
  ASSERT_GT(files.size(), 20u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    ExpectSameReading(f);
  }
}

enum class EngineRun { kMadeMaxims, kEndedWhileLoading, kEndedInAMaxim };

// Loads the file as the library does and makes maxims from several seeds, counting the
// maxims that ran past the pass limit; tells where the engine would have ended the
// process. The engine runs in a child process, which it may end.
EngineRun RunEngine(const std::string& path, int maxims, int& failed) {
  constexpr int kEndedWhileLoading = 100;
  constexpr int kEndedInAMaxim = 101;
  static bool loaded = false;  // in the child: whether the load has returned
  zop_test::ChildResult r = zop_test::RunInChild([&]() -> int {
    zop::SetExitHandler([](int) { _exit(loaded ? kEndedInAMaxim : kEndedWhileLoading); });
    zop::EngineState state;
    zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
    int32_t result = zop::LoadDic(state, path.c_str());
    loaded = true;
    int made_none = 0;
    for (int i = 0; i < maxims && result == ZOP_DIC_OK; ++i) {
      state.seed = static_cast<uint32_t>(i) * 2654435761u;
      if (!zop::MakeKakugen(state)) ++made_none;
    }
    return made_none;
  });
  failed = 0;
  if (r.exit_code == kEndedWhileLoading) return EngineRun::kEndedWhileLoading;
  if (r.exit_code == kEndedInAMaxim) return EngineRun::kEndedInAMaxim;
  EXPECT_TRUE(r.exit_code >= 0 && r.exit_code <= maxims) << "exit status " << r.exit_code;
  failed = r.exit_code;
  return EngineRun::kMadeMaxims;
}

// Random dictionaries in the shapes that exercise the loader and the checks: pieces,
// continuations, NUL and 0x1A bytes, broken characters, bad tag lines and references
// that form chains, cycles and names running together.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  std::string Dictionary() {
    names_ = {"Main", "A", "B", "C", "D", "E", "F", "G1", "_h"};
    layered_ = Chance(50);
    std::string eol = Chance(50) ? "\r\n" : "\n";
    std::string out;
    int header = Pick(20);
    out += header == 0 ? "#ZopDic 1.0" : header == 1 ? "\xEF\xBB\xBF#ZopDic 1.00"
                                        : header == 2 ? "#ZopDic 1.00 beta" : "#ZopDic 1.00";
    out += eol;
    int lines = 5 + Pick(40);
    current_ = -1;
    if (Chance(85)) {  // most dictionaries begin with Main
      out += "*Main" + eol;
      current_ = 0;
    }
    for (int i = 0; i < lines; ++i) {
      int kind = Pick(100);
      if (kind < 8) {
        out += "# comment" + std::string(Chance(20) ? "\\" : "");
      } else if (kind < 12) {
        // a blank line
      } else if (kind < 30) {
        out += TagLine();
      } else {
        out += WordLine();
      }
      if (Chance(2)) out += '\r';  // a lone CR stays in the line
      if (Pick(400) == 0) out += '\x1A';
      if (i + 1 < lines || Chance(80)) out += eol;
    }
    if (Chance(3)) out += "+";  // a kind character as the last byte: an empty name
    return out;
  }

  // A fixed tag over a chain of `depth` tags that are not fixed, one word each, or the
  // same chain straight from Main (fixed = false).
  static std::string Chain(int depth, bool fixed) {
    std::string out = "#ZopDic 1.00\n*Main\n" + std::string(fixed ? "$Top\n+Top\n" : "") + "$T1\n";
    for (int i = 1; i < depth; ++i) out += "*T" + std::to_string(i) + "\n$T" + std::to_string(i + 1) + "\n";
    return out + "*T" + std::to_string(depth) + "\nend\n";
  }

 private:
  bool Chance(int percent) { return Pick(100) < percent; }
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  std::string TagLine() {
    static const char kKinds[] = "**+-";
    std::string line(1, kKinds[Pick(4)]);
    int bad = Pick(100);
    if (bad < 1) return line;            // no name
    if (bad < 2) return line + "Ma in";  // an invalid name
    int n = static_cast<int>(names_.size());
    int index = Pick(n);
    if (layered_) index = std::min(n - 1, std::max(index, current_));  // never back
    current_ = index;
    return line + names_[static_cast<size_t>(index)];
  }

  // In a layered dictionary a word refers only to names after its tag's, so nothing loops.
  std::string Reference() {
    int n = static_cast<int>(names_.size());
    int index = Pick(n + 1);
    if (index == n) return Chance(50) ? "$Nobody" : "$";
    if (layered_ && index <= current_) {
      if (current_ + 1 >= n) return "$Nobody";
      index = current_ + 1 + Pick(n - current_ - 1);
    }
    return "$" + names_[static_cast<size_t>(index)];
  }

  std::string WordLine() {
    static const char* const kPieces[] = {
        "x", " ", "ab", "\\n", "\\t", "\\@", "\\\\", "\\x", "7",
        "\x83\x5c" /* ソ */, "\x95\x5c" /* 表 */, "\x83 ", "\xB1", "$", ",", "\x82\xa0" /* あ */,
    };
    std::string line;
    if (Chance(2)) line += '\0';
    int n = Pick(6);
    for (int i = 0; i < n; ++i) {
      if (Chance(35)) {
        line += Reference();
        if (Chance(15)) line += Chance(50) ? "\\@ab" : "\\@\\@7";  // runs together when left
      } else {
        line += kPieces[Pick(static_cast<int>(std::size(kPieces)))];
      }
      if (Chance(3)) line += '\0';
    }
    if (Chance(4)) line += std::string(static_cast<size_t>(480 + Pick(600)), 'y');
    if (Chance(15)) line += "\\";  // continues on the next line
    if (line.empty() && Chance(50)) line = "w";
    if (!line.empty() && (line[0] == '#' || line[0] == '*' || line[0] == '+' || line[0] == '-')) {
      line = "w" + line;
    }
    return line;
  }

  std::mt19937 rng_;
  std::vector<std::string> names_;
  bool layered_ = false;
  int current_ = -1;
};

TEST(ZopdicAgreement, GeneratedDictionariesReadAndCheckAsTheLibraryRunsThem) {
#ifdef _WIN32
  GTEST_SKIP() << "it runs the program for hundreds of dictionaries, longer than wine "
                  "starts them in a test's time";
#endif
  int clean = 0, with_fixed = 0;
  constexpr uint32_t kDictionaries = 1000;
  for (uint32_t seed = 1; seed <= kDictionaries; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::string bytes = Generator(seed).Dictionary();
    std::string path = zop_test::WriteTempFile(bytes);
    ExpectSameReading(path);
    if (HasFatalFailure()) return;

    zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), false);
    std::vector<zopdic::Problem> problems = scan.problems;
    zopdic::CheckDictionary(scan, problems);
    // Maxims are made only where the check promises that they work: a warned dictionary
    // may take a long time to reach its limit.
    bool maxims_work = !HasKind(problems, kPassLimit) && !HasKind(problems, kTooLong) &&
                       !HasKind(problems, kRunTogether);
    int failed = 0;
    EngineRun run = RunEngine(path, maxims_work ? 20 : 0, failed);
    if (!HasError(problems)) {
      ++clean;
      with_fixed += bytes.find("\n+") != std::string::npos;
      EXPECT_EQ(0, scan.load_result);
      EXPECT_NE(EngineRun::kEndedWhileLoading, run)
          << "the engine ended the process while loading; the check found no error\n" << bytes;
      if (maxims_work) {
        EXPECT_EQ(EngineRun::kMadeMaxims, run) << "the engine ended the process in a maxim\n" << bytes;
        EXPECT_EQ(0, failed) << "a maxim ran past the pass limit; the check did not warn\n" << bytes;
      }
    }
    if (seed % 20 == 0) {  // the program says the same
      ChildResult r = Zopdic({"check", path});
      EXPECT_EQ(HasError(problems) ? 1 : 0, r.exit_code);
      if (scan.load_result == ZOP_DIC_BAD_HEADER || scan.load_result == ZOP_DIC_BAD_TAG) {
        size_t at = r.out.find(": error: ");
        ASSERT_NE(std::string::npos, at) << r.out;
        size_t begin = r.out.rfind('\n', at);
        begin = begin == std::string::npos ? 0 : begin + 1;
        EXPECT_EQ(path + ":" + std::to_string(scan.stop_line), r.out.substr(begin, at - begin));
      }
    }
  }
  std::printf("%d of %u generated dictionaries have no error, %d of them with fixed tags\n", clean,
              kDictionaries, with_fixed);
  EXPECT_GT(clean, 300);  // the generator must also make dictionaries that pass
  EXPECT_GT(with_fixed, 150);
}

TEST(ZopdicAgreement, ChainsFailExactlyWhenTheCheckSaysSo) {
  for (bool fixed : {true, false}) {
    for (int depth = 13; depth <= 18; ++depth) {
      SCOPED_TRACE(testing::Message() << (fixed ? "fixed tag over " : "Main over ") << depth);
      std::string path = zop_test::WriteTempFile(Generator::Chain(depth, fixed));
      zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), false);
      std::vector<zopdic::Problem> problems;
      zopdic::CheckDictionary(scan, problems);
      int failed = 0;
      EngineRun run = RunEngine(path, 3, failed);
      // The fixed tag's chain starts below it; from Main, Main itself is the first pass.
      int passes = fixed ? depth : depth + 1;
      EXPECT_EQ(passes > 16, fixed ? HasError(problems) : HasKind(problems, kPassLimit));
      EXPECT_EQ(fixed && passes > 16, run == EngineRun::kEndedWhileLoading);
      EXPECT_EQ(!fixed && passes > 16 ? 3 : 0, failed);
    }
  }
}

TEST(ZopdicAgreement, AnErrorWhenEveryChoiceOfWordsFails) {
  struct Case {
    const char* label;
    const char* body;
    const char* error;  // the start of the error after "every maxim ", or null for none
  };
  const Case kCases[] = {
      {"a fixed tag whose text holds itself", "*Main\nsay $Fixed\n+Fixed\nF$Fixed\n",
       "runs past the pass limit of 16 passes: whatever words are chosen, references go round a "
       "cycle, such as Main → Fixed → Fixed; no maxim is made"},
      {"the same with a word that ends it", "*Main\nsay $Fixed\n+Fixed\nF$Fixed\ndone\n", nullptr},
      {"a loop that a missing tag does not end", "*Main\n$A\n*A\n$Nobody $A\n-B\n$A\n",
       "runs past the pass limit of 16 passes: whatever words are chosen, references go round a "
       "cycle, such as Main → A → A; no maxim is made"},
      {"a tag without words ends it", "*Main\n$A\n*A\n$Empty\n*Empty\n", nullptr},
      {"a loop through a preparation", "*Main\n$F $F\n+F\n$P\n*P\n$G\n+G\n$F.\n",
       "runs past the pass limit of 16 passes: whatever words are chosen, references go round a "
       "cycle, such as Main → F → P → G → F; no maxim is made"},
      {"a name that runs together may lead nowhere", "*Main\n$A$B\n+A\n$C\n+C\nc$C\n*B\nrun\n",
       nullptr},
      {"the same name kept apart", "*Main\n$A,$B\n+A\n$C\n+C\nc$C\n*B\nrun\n",
       "runs past the pass limit of 16 passes: whatever words are chosen, references go round a "
       "cycle, such as Main → A → C → C; no maxim is made"},
      {"text that multiplies at every pass",
       "*Main\n$A$A$A$A$A$A$A$A\n*A\n$B$B$B$B$B$B$B$B\n*B\n$C$C$C$C$C$C$C$C\n*C\n"
       "$D$D$D$D$D$D$D$D\n*D\n$E$E$E$E$E$E$E$E\n*E\n$F$F$F$F$F$F$F$F\n*F\n$G$G$G$G$G$G$G$G\n*G\n"
       "$H$H$H$H$H$H$H$H\n*H\n$I$I$I$I$I$I$I$I\n*I\nxx\n",
       "grows longer than 256 MiB (unless it runs past the pass limit first): the shortest text "
       "that any choice of words makes is at least 292 MiB (Main → A → B → C → D → E → F → G → "
       "H → I); the library would end the process"},
      {"the same through a fixed tag",
       "*Main\n$A$A$A$A$A$A$A$A\n*A\n$B$B$B$B$B$B$B$B\n*B\n$C$C$C$C$C$C$C$C\n*C\n"
       "$D$D$D$D$D$D$D$D\n*D\n$E$E$E$E$E$E$E$E\n*E\n$F$F$F$F$F$F$F$F\n*F\n$G$G$G$G$G$G$G$G\n*G\n"
       "$H$H$H$H$H$H$H$H\n*H\n$I$I$I$I$I$I$I$I\n+I\nxxxx\n",
       "grows longer than 256 MiB (unless it runs past the pass limit first): the shortest text "
       "that any choice of words makes is at least 420 MiB (Main → A → B → C → D → E → F → G → "
       "H → I); the library would end the process"},
      {"a fixed tag whose bytes finishing takes away",
       "*Main\n$A$A$A$A$A$A$A$A\n*A\n$B$B$B$B$B$B$B$B\n*B\n$C$C$C$C$C$C$C$C\n*C\n"
       "$D$D$D$D$D$D$D$D\n*D\n$E$E$E$E$E$E$E$E\n*E\n$F$F$F$F$F$F$F$F\n*F\n$G$G$G$G$G$G$G$G\n*G\n"
       "$H$H$H$H$H$H$H$H\n*H\n$I$I$I$I$I$I$I$I\n+I\n\\@\\@\\@x\n",
       nullptr},
      {"the same with a short way out",
       "*Main\n$A$A$A$A$A$A$A$A\n*A\n$B$B$B$B$B$B$B$B\n*B\n$C$C$C$C$C$C$C$C\n*C\n"
       "$D$D$D$D$D$D$D$D\n*D\n$E$E$E$E$E$E$E$E\n*E\n$F$F$F$F$F$F$F$F\n*F\n$G$G$G$G$G$G$G$G\n*G\n"
       "$H$H$H$H$H$H$H$H\n-H\n$I$I$I$I$I$I$I$I\nshort\n*I\nxx\n",
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n" + std::string(c.body));
    zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), false);
    std::vector<zopdic::Problem> problems;
    zopdic::CheckDictionary(scan, problems);
    auto every = std::find_if(problems.begin(), problems.end(), [](const zopdic::Problem& p) {
      return p.kind == K::kEveryMaximPasses || p.kind == K::kEveryMaximSize;
    });
    if (!c.error) {
      EXPECT_EQ(problems.end(), every) << zopdic::ProblemText(*every);
      EXPECT_FALSE(HasError(problems));
    } else {
      ASSERT_NE(problems.end(), every);
      EXPECT_EQ(zopdic::Severity::kError, every->severity);
      EXPECT_EQ(std::string("every maxim ") + c.error, zopdic::ProblemText(*every));
    }
    if (std::string(c.body).find("$I$I") != std::string::npos) continue;  // too long to make
    int failed = 0;
    EXPECT_EQ(EngineRun::kMadeMaxims, RunEngine(path, 40, failed));
    if (c.error) {
      EXPECT_EQ(40, failed);
    } else {
      EXPECT_LT(failed, 40);
    }
  }
  // The program exits 1, and stats agrees.
  std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n" + std::string(kCases[0].body));
  ChildResult r = Zopdic({"check", path});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(path + ": 1 error, 0 warnings", Lines(r.out).back());
  r = Zopdic({"stats", path});
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(7u, lines.size()) << r.out;
  EXPECT_EQ("passes a maxim needs: unbounded for every choice of words (the limit is 16)", lines[5]);
  EXPECT_EQ("different maxims: none (every maxim runs past the pass limit)", lines[6]);
}

// What the engine made of seeded maxims: whether the load returned, and the first seed
// whose maxim was made (`last` when none was). A maxim that ends the process counts as
// failed, and the seeds go on in a fresh process.
struct Tries {
  bool loaded = true;
  int made_at = 0;
};

Tries TryMaxims(const std::string& path, int first, int last, int32_t ceiling) {
  static int current = -1;  // in the child: the seed being tried, -1 while loading
  Tries t;
  t.made_at = last;
  while (first < last) {
    ChildResult r = zop_test::RunInChild([&]() -> int {
      static const zop::ClockReading kNoon{12, 0, 0, 0};  // the load mixes the time in
      zop::SetClockOverride(&kNoon);
      zop::SetTextCeiling(ceiling);
      zop::SetExitHandler([](int) {
        std::printf("ended %d\n", current);
        std::fflush(stdout);
        _exit(0);
      });
      current = -1;
      zop::EngineState state;
      zop::SetErrorMode(state, ZOP_ERRMODE_SILENT);
      if (zop::LoadDic(state, path.c_str()) != ZOP_DIC_OK) return 3;
      for (current = first; current < last; ++current) {
        state.seed = static_cast<uint32_t>(current) * 2654435761u;
        if (zop::MakeKakugen(state)) break;
      }
      std::printf("made %d\n", current);
      return 0;
    });
    int seed = 0;
    if (r.exit_code != 0 || std::sscanf(r.out.c_str(), "ended %d", &seed) == 1) {
      if (r.exit_code != 0 || seed < 0) {
        t.loaded = false;
        return t;
      }
      first = seed + 1;
      continue;
    }
    EXPECT_EQ(1, std::sscanf(r.out.c_str(), "made %d", &t.made_at)) << r.out;
    return t;
  }
  return t;
}

// Small dictionaries of few names, many references and few words, most of them loops,
// so that many of them fail on every choice: by the pass limit, through fixed tags, or by
// the length of the text.
std::string TangledDictionary(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  static const char* const kNames[] = {"Main", "A", "B", "C", "D"};
  static const char kKinds[] = "**+-";
  std::string out = "#ZopDic 1.00\n";
  int tags = 2 + pick(5);
  for (int t = 0; t < tags; ++t) {
    out += kKinds[pick(4)];
    out += kNames[t == 0 ? 0 : pick(5)];
    out += '\n';
    int words = 1 + pick(3);
    for (int w = 0; w < words; ++w) {
      std::string word = pick(4) == 0 ? std::string(static_cast<size_t>(pick(400)), 'y') : "w";
      int refs = pick(5);
      for (int r = 0; r < refs; ++r) {
        int n = pick(7);
        word += n < 5 ? std::string("$") + kNames[n] : n == 5 ? "$Nobody" : "x";
        if (pick(10) == 0) word += "\\@";
        if (pick(12) == 0) word += "ab";
        if (pick(3) == 0) word += ' ';
      }
      out += word + "\n";
    }
  }
  return out;
}

// Layers of tags whose words refer several times to the next layer's tag, so that the
// text multiplies at every pass; some words take a shorter way, some loop back.
std::string GrowingDictionary(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  static const char kKinds[] = "***+-";
  int layers = 3 + pick(6);
  std::string out = "#ZopDic 1.00\n";
  for (int t = 0; t < layers; ++t) {
    out += t == 0 ? std::string("*Main") : kKinds[pick(5)] + ("L" + std::to_string(t));
    out += '\n';
    for (int w = 1 + pick(2); w > 0; --w) {
      std::string word(static_cast<size_t>(pick(300)), 'y');
      if (t + 1 < layers) {
        for (int r = 1 + pick(5); r > 0; --r) {
          int n = pick(20);
          word += n == 0 ? "$Main" : n == 1 ? "$Nobody" : "$L" + std::to_string(t + 1);
          if (pick(4) == 0) word += ' ';
        }
      }
      out += word.empty() ? "w\n" : word + "\n";
    }
  }
  return out;
}

// The dictionary with every tag line of kind `from` made of kind `to`.
std::string Retyped(std::string bytes, char from, char to) {
  const char line[] = {'\n', from, '\0'};
  for (size_t i = bytes.find(line); i != std::string::npos; i = bytes.find(line, i + 1)) {
    bytes[i + 1] = to;
  }
  return bytes;
}

// The dictionary at path with only the words that the fewest passes (or the shortest
// text) take, in the tags that take one; each word is written on one line as the loader
// stored it, without its end marker.
std::string OnlyFewestWords(const std::string& path, bool shortest_text) {
  zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), true);
  zopdic::Model m = zopdic::BuildModel(scan);
  std::vector<uint32_t> words = zopdic::FewestWords(m, shortest_text);
  std::vector<uint8_t> keep(scan.words.size(), 0);
  for (uint32_t w : words) keep[w] = 1;
  std::string out = "#ZopDic 1.00\n";
  for (const zopdic::TagLine& tag : scan.tags) {
    out += tag.kind + std::string(zopdic::NameOf(scan.names, tag.name)) + "\n";
    bool any = std::any_of(keep.begin() + tag.word_begin, keep.begin() + tag.word_end,
                           [](uint8_t k) { return k != 0; });
    for (uint32_t w = tag.word_begin; w < tag.word_end; ++w) {
      if (any && !keep[w]) continue;
      std::string text = scan.texts[w];
      // The loader puts the end marker back where it belongs.
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\@") == 0) text.resize(text.size() - 2);
      out += text.empty() ? std::string(1, '\0') : text;
      out += "\n";
    }
  }
  return out;
}

TEST(ZopdicAgreement, EveryMaximFailsOnlyWhereNoSeedMakesOne) {
#ifdef _WIN32
  GTEST_SKIP() << "each child's seeds follow from the last child's result, and a child on "
                  "Windows is the test program run again, which cannot replay them";
#endif
  // A low ceiling makes texts that outgrow it cheap to reach; the check measures against
  // the same ceiling.
  constexpr int32_t kCeiling = 64 * 1024;
  constexpr int kSeeds = 1000;
  constexpr int kExplaining = 200;  // seeds for a dictionary changed to show why
  int dictionaries = 0, all_failed = 0, caught = 0, by_size = 0, run_together = 0;
  int unlikely = 0, prepared_bytes = 0;
  int load_ended = 0, prep_error = 0;
  // Dictionaries whose maxims end the process cost a process for each seed: the test
  // measures a share of them, ZOPDIC_MEASURE=N measures N.
#ifdef __SANITIZE_ADDRESS__
  uint32_t count = 10;
#else
  uint32_t count = 150;
#endif
  if (const char* n = std::getenv("ZOPDIC_MEASURE")) count = static_cast<uint32_t>(std::atoi(n));
  for (uint32_t seed = 1; seed <= count; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::string bytes = seed % 3 == 0   ? Generator(seed).Dictionary()
                        : seed % 3 == 1 ? TangledDictionary(seed)
                                        : GrowingDictionary(seed);
    std::string path = zop_test::WriteTempFile(bytes);
    zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), false);
    if (scan.load_result != 0) continue;
    ++dictionaries;
    std::vector<zopdic::Problem> problems;
    zopdic::CheckDictionary(scan, problems);
    // A fixed tag whose preparation can fail may end the process in any maxim, which the
    // check reports already.
    if (std::any_of(problems.begin(), problems.end(), [](const zopdic::Problem& p) {
          return p.severity == zopdic::Severity::kError &&
                 (p.kind == K::kPreparationPasses || p.kind == K::kPreparationSize);
        })) {
      ++prep_error;
      continue;
    }
    zopdic::Model m = zopdic::BuildModel(scan);
    int64_t fewest = 0;
    zopdic::EveryMaxim every = zopdic::EveryMaximFails(m, fewest, kCeiling);
    Tries t = TryMaxims(path, 0, kSeeds, kCeiling);
    if (!t.loaded) {  // a preparation failed, which the check reports as an error
      ++load_ended;
      continue;
    }
    if (every != zopdic::EveryMaxim::kMayWork) {
      EXPECT_EQ(kSeeds, t.made_at) << "the check says no maxim is made\n" << bytes;
    }
    if (t.made_at < kSeeds) continue;
    ++all_failed;
    if (every != zopdic::EveryMaxim::kMayWork) {
      ++caught;
      by_size += every == zopdic::EveryMaxim::kTooLong;
      continue;
    }
    if (HasKind(problems, kRunTogether)) {
      ++run_together;
      continue;
    }
    // The bytes of a prepared text count for nothing in the length, since finishing can
    // remove any of them: the same dictionary with its fixed tags plain is judged too long.
    std::string plain = Retyped(bytes, '+', '*');
    zopdic::DicScan plain_scan = zopdic::ScanDictionary(plain.data(), plain.size(), false);
    if (zopdic::EveryMaximFails(zopdic::BuildModel(plain_scan), fewest, kCeiling) ==
        zopdic::EveryMaxim::kTooLong) {
      ++prepared_bytes;
      continue;
    }
    // Repeat avoidance refuses a word given before in the same maxim, and the choice that
    // the check finds can be too unlikely for any seed to take: with every plain tag
    // repeatable and only the words of that choice left (the shortest text's, its fixed
    // tags plain, or the fewest passes'), a seed must make a maxim.
    auto makes_one = [&](const std::string& dictionary) {
      std::string file = zop_test::WriteTempFile(Retyped(dictionary, '*', '-'));
      return TryMaxims(file, 0, kExplaining, kCeiling).made_at < kExplaining;
    };
    if (makes_one(OnlyFewestWords(zop_test::WriteTempFile(plain), true)) ||
        makes_one(OnlyFewestWords(path, false)) || makes_one(bytes)) {
      ++unlikely;
      continue;
    }
    ADD_FAILURE() << "no seed made a maxim, and the check did not say so (fewest passes "
                  << fewest << ")\n" << bytes;
  }
  std::printf("%d generated dictionaries that load, %d of them with a preparation that can "
              "fail (an error already); of the others, %d fail on all %d seeds: %d caught (%d by "
              "the text's length); %d explained by names that run together, %d by the bytes of "
              "prepared texts, %d by a choice too unlikely for the seeds\n",
              dictionaries, prep_error, all_failed, kSeeds, caught, by_size, run_together,
              prepared_bytes, unlikely);
}

TEST(ZopdicAgreement, HiddenFixedTagsArePreparedFromTheNewestTagOfTheirName) {
  struct Case {
    const char* label;
    std::string body;
    bool error;
  };
  const Case kCases[] = {
      {"hidden by a plain tag whose words loop", "*Main\n$F\n+F\nfine\n*F\n$L\n*L\n$L\n", true},
      {"hidden by a plain tag with harmless words", "*Main\n$F\n+F\n$L\n*F\nfine\n*L\n$L\n", false},
      {"hidden by a fixed tag whose text stays closed", "*Main\n$F\n+F\n$L\n+F\n$G\n+G\ng\n*L\n$L\n",
       false},
      {"hidden by a fixed tag whose text runs into a looping name",
       "*Main\n$F\n+F\nf\n+F\n$G\\@L\n+G\ng\n*GL\n$GL\n", true},
  };
  // Many hidden fixed tags whose newest tags reach one long chain: past a budget of work
  // the check counts every reference to a fixed tag at once.
  std::string many = "*Main\n$F0\n";
  for (int i = 0; i < 200; ++i) {
    std::string n = std::to_string(i);
    many += "+F" + n + "\nold\n+F" + n + "\n$G" + n + " $P0\n+G" + n + "\ng\n";
  }
  for (int i = 0; i < 12; ++i) many += "*P" + std::to_string(i) + "\n$P" + std::to_string(i + 1) + " x\n";
  many += "*P12\nend\n";
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  cases.push_back({"many fixed tags hidden by fixed tags", many, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = zop_test::WriteTempFile("#ZopDic 1.00\n" + c.body);
    zopdic::DicScan scan = zopdic::ScanDictionary(path.c_str(), false);
    std::vector<zopdic::Problem> problems;
    zopdic::CheckDictionary(scan, problems);
    EXPECT_EQ(c.error, HasError(problems)) << testing::PrintToString(problems.size());
    int failed = 0;
    EXPECT_EQ(c.error, RunEngine(path, 3, failed) == EngineRun::kEndedWhileLoading);
  }
}

}  // namespace

// check_bench.cpp -- the workbench's diagnostics in process: zopdic check's pipeline on a
// dictionary file, and the language server's analysis of the same text, for dictionaries
// with a misspelt reference in every tag (zop_gendic typos), whose cost grew with the square
// of their size while each misspelt name was compared with nearly every tag.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "checks/encoding.h"
#include "checks/pipeline.h"
#include "dicgen.h"
#include "lsp/analysis.h"

namespace {

// The typos dictionary of megabytes MiB, written once into $TMPDIR.
std::string TyposInput(int64_t megabytes) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/zop-bench-typos-" +
                     std::to_string(getpid()) + "-" + std::to_string(megabytes) + ".dic";
  if (access(path.c_str(), R_OK) != 0 &&
      !zopbench::WriteFile(path, zopbench::TyposDic(static_cast<size_t>(megabytes) << 20))) {
    return "";
  }
  return path;
}

// What zopdic check does with a file before it writes the problems: read and check it.
void BM_CheckTypos(benchmark::State& bench) {
  std::string path = TyposInput(bench.range(0));
  if (path.empty()) return bench.SkipWithError("cannot write the input");
  size_t problems = 0;
  for (auto _ : bench) {
    zopdic::DictionaryFile file =
        zopdic::ReadDictionaryFile(path, false, zopdic::Unconverted::kSubstituted);
    problems = zopdic::CheckProblems(path, file).size();
    benchmark::DoNotOptimize(problems);
  }
  bench.counters["problems"] = static_cast<double>(problems);
  unlink(path.c_str());
}
BENCHMARK(BM_CheckTypos)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the language server does with an editor's text at each change: the whole analysis.
void BM_AnalyseTypos(benchmark::State& bench) {
  const std::string text = zopbench::TyposDic(static_cast<size_t>(bench.range(0)) << 20);
  size_t problems = 0;
  for (auto _ : bench) {
    problems = zopdic::AnalyseText(text)->check->problems.size();
    benchmark::DoNotOptimize(problems);
  }
  bench.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_AnalyseTypos)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

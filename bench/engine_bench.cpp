// engine_bench.cpp -- the engine in process: maxims per second, load throughput, maxim
// time against dictionary size, long maxims. Inputs are generated into a temp directory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "dicgen.h"
#include "engine.h"
#include "platform.h"
#include "testing.h"
#include "zop.h"

namespace {

std::string g_temp_dir;

// A fresh directory for the inputs, removed at exit; TMPDIR is honoured.
const std::string& TempDir() {
  if (g_temp_dir.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zop-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    g_temp_dir = pattern;
  }
  return g_temp_dir;
}

void RemoveTempDir() {
  if (g_temp_dir.empty()) return;
  std::string command = "rm -rf '" + g_temp_dir + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", g_temp_dir.c_str());
}

// Writes the input under name once and returns its path.
template <typename Make>
std::string Input(const std::string& name, Make make) {
  std::string path = TempDir() + "/" + name;
  if (access(path.c_str(), R_OK) != 0 && !zopbench::WriteFile(path, make())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  return path;
}

long FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fclose(f);
  return size;
}

// The clock reads the same at every load, so every run makes the same maxims.
void FixClock() {
  static const zop::ClockReading kNoon{12, 0, 0, 0};
  zop::SetClockOverride(&kNoon);
}

// One loaded state at a time: the big dictionaries are loaded once per benchmark, not
// once per run of its function, and freed when the next one is loaded.
zop::EngineState& Loaded(const std::string& path, benchmark::State& bench) {
  static std::unique_ptr<zop::EngineState> state;
  static std::string loaded_path;
  if (!state || loaded_path != path) {
    state.reset();
    state = std::make_unique<zop::EngineState>();
    FixClock();
    zop::SetErrorMode(*state, ZOP_ERRMODE_STDERR);
    if (zop::LoadDic(*state, path.c_str()) != ZOP_DIC_OK) bench.SkipWithError("load failed");
    loaded_path = path;
  }
  return *state;
}

void RunMaxims(benchmark::State& bench, const std::string& path) {
  zop::EngineState& state = Loaded(path, bench);
  int64_t bytes = 0;
  for (auto _ : bench) {
    const char* text = zop::MakeKakugen(state);
    benchmark::DoNotOptimize(text);
    if (text) bytes += static_cast<int64_t>(std::strlen(text));
  }
  bench.SetItemsProcessed(bench.iterations());
  bench.counters["maxim_bytes"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// Maxims per second.
void BM_MaximSample(benchmark::State& bench) { RunMaxims(bench, ZOP_SAMPLE_DIC); }
BENCHMARK(BM_MaximSample);

void BM_MaximGrammar(benchmark::State& bench) {
  RunMaxims(bench, Input("grammar.dic", zopbench::GrammarDic));
}
BENCHMARK(BM_MaximGrammar);

std::string SizedInput(int64_t megabytes) {
  return Input("sized-" + std::to_string(megabytes) + "mb.dic", [megabytes] {
    return zopbench::SizedDic(static_cast<size_t>(megabytes) * 1000 * 1000);
  });
}

// Load throughput: a fresh state per load; freeing it is not timed.
void BM_Load(benchmark::State& bench) {
  std::string path = SizedInput(bench.range(0));
  FixClock();
  for (auto _ : bench) {
    auto state = std::make_unique<zop::EngineState>();
    zop::SetErrorMode(*state, ZOP_ERRMODE_STDERR);
    if (zop::LoadDic(*state, path.c_str()) != ZOP_DIC_OK) bench.SkipWithError("load failed");
    bench.PauseTiming();
    state.reset();
    bench.ResumeTiming();
  }
  bench.SetBytesProcessed(bench.iterations() * FileSize(path));
}
BENCHMARK(BM_Load)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for loading: the same file read line by line with fgets.
void BM_FgetsLoop(benchmark::State& bench) {
  std::string path = SizedInput(bench.range(0));
  for (auto _ : bench) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    char line[500];
    int64_t lines = 0;
    while (std::fgets(line, sizeof line, f)) ++lines;
    std::fclose(f);
    benchmark::DoNotOptimize(lines);
  }
  bench.SetBytesProcessed(bench.iterations() * FileSize(path));
}
BENCHMARK(BM_FgetsLoop)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// One maxim of the same shape as the dictionary grows in tags (10 words each) ...
void BM_MaximManyTags(benchmark::State& bench) {
  int tags = static_cast<int>(bench.range(0));
  RunMaxims(bench, Input("manytags-" + std::to_string(tags) + ".dic",
                         [tags] { return zopbench::ManyTagsDic(tags); }));
}
BENCHMARK(BM_MaximManyTags)->RangeMultiplier(10)->Range(10, 100000);

// ... and in words of one tag.
void BM_MaximBigTag(benchmark::State& bench) {
  int words = static_cast<int>(bench.range(0));
  RunMaxims(bench, Input("bigtag-" + std::to_string(words) + ".dic",
                         [words] { return zopbench::BigTagDic(words); }));
}
BENCHMARK(BM_MaximBigTag)->RangeMultiplier(10)->Range(10, 1000000);

// The unit of a pick's cost in a large tag: one load from memory that depends on the
// one before it, over a 64 MB array (a single random cycle through all of it), so that
// nearly every step misses the caches and the TLB as a pick in a large tag does.
void BM_PointerChase(benchmark::State& bench) {
  const uint32_t n = 64u << 20 >> 2;  // 64 MB of 32-bit indexes
  std::unique_ptr<uint32_t[]> next(new uint32_t[n]);
  for (uint32_t i = 0; i < n; ++i) next[i] = i;
  zopbench::Lcg rng(64);
  for (uint32_t i = n - 1; i > 0; --i) {  // Sattolo's shuffle: one cycle through all
    uint32_t j = rng.Next(i);
    std::swap(next[i], next[j]);
  }
  uint32_t at = 0;
  const int64_t kSteps = 1 << 20;
  for (auto _ : bench) {
    for (int64_t s = 0; s < kSteps; ++s) at = next[at];
    benchmark::DoNotOptimize(at);
  }
  bench.SetItemsProcessed(bench.iterations() * kSteps);
}
BENCHMARK(BM_PointerChase)->Unit(benchmark::kMillisecond);

// One long maxim: 16 references give 1 MiB, 160 give 10 MiB.
void BM_LongMaxim(benchmark::State& bench) {
  int refs = static_cast<int>(bench.range(0));
  RunMaxims(bench, Input("long-" + std::to_string(refs) + ".dic",
                         [refs] { return zopbench::LongMaximDic(refs); }));
}
BENCHMARK(BM_LongMaxim)->Arg(16)->Arg(160)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveTempDir();
  return 0;
}

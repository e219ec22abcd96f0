# Shared by run.sh and run-long.sh: builds the fuzz targets and gathers the seeds.
# Expects to be sourced from the top of the source tree.

ZOP_FUZZ_TARGETS=(load_fuzzer make_fuzzer lsp_fuzzer scan_fuzzer import_fuzzer)
# Inputs stay small enough for several hundred runs a second; the sample dictionary is
# cut to its first 4 KiB as a seed.
ZOP_FUZZ_FLAGS=(-max_len=4096 -timeout=20 -dict=fuzz/tokens.dict -print_final_stats=1)

# zop_fuzz_build DIR: configures and builds the targets in DIR with clang.
zop_fuzz_build() {
  local dir=$1
  cmake -S fuzz -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$dir" -j "$(nproc)" >/dev/null
}

# zop_fuzz_seeds DIR: fills DIR with the sample dictionary, the test fixtures (among
# them the inputs of earlier findings), the workbench's fixtures of single-line problems
# (named zopdic-*, since their names repeat others') and the seeds in fuzz/seeds that
# reach paths the others do not, among them sessions of language server messages (*.lsp)
# and grammars for the import (*.json).
zop_fuzz_seeds() {
  local dir=$1 fixture
  rm -rf "$dir"
  mkdir -p "$dir"
  cp kakugen.dic tests/data/*.dic fuzz/seeds/*.dic fuzz/seeds/*.lsp fuzz/seeds/*.json "$dir/"
  for fixture in tests/data/zopdic/*.dic; do
    cp "$fixture" "$dir/zopdic-$(basename "$fixture")"
  done
}

# zop_fuzz_report LOG TARGET: prints the number of runs and the time from a libFuzzer log.
zop_fuzz_report() {
  local log=$1 target=$2 runs seconds
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  echo "${target}: ${runs:-?} runs in ${seconds:-?} s"
}

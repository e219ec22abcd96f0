#!/usr/bin/env bash
# zopdic lsp against its targets: keystroke to diagnostics (pause 0) and peak memory, for
# the sample dictionary and generated dictionaries of 1 MB and 10 MB (zop_gendic sized); then
# the memory over four cycles of open, keystrokes and close of each generated one.
#   bash bench/lsp_bench.sh [EDITS]     keystrokes per dictionary, default 20
# Builds into build-bench/ (Release, with the benchmarks) and writes its inputs there.
set -euo pipefail
cd "$(dirname "$0")/.."
edits=${1:-20}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZOP_BUILD_TESTS=OFF -DZOP_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j 8 --target zopdic zop_gendic zop_lsp_bench >/dev/null
mkdir -p build-bench/lsp
build-bench/bench/zop_gendic sized build-bench/lsp/1mb.dic 1048576
build-bench/bench/zop_gendic sized build-bench/lsp/10mb.dic 10485760
for dic in kakugen.dic build-bench/lsp/1mb.dic build-bench/lsp/10mb.dic; do
  build-bench/bench/zop_lsp_bench build-bench/tools/zopdic "$dic" "$edits"
done
for dic in build-bench/lsp/1mb.dic build-bench/lsp/10mb.dic; do
  python3 bench/lsp_memory.py build-bench/tools/zopdic "$dic" 4 4
done

#!/usr/bin/env bash
# The WebAssembly module against the native engine on the same grammars: maxims per
# second in process (Google Benchmark) and through zopdic sample, against the module's
# makeBytes() and sample() in node, measured in turns (best of three turns); the size
# of the module as the package ships it; the time to create an instance.
# Needs emscripten and libbenchmark-dev; builds build-wasm/ (the wasm preset) and
# build-bench/ (the benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset wasm >/dev/null
cmake --build --preset wasm --target zop_package >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZOP_BUILD_TESTS=OFF -DZOP_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j8 --target zop_engine_bench zop_gendic zopdic >/dev/null

data="build-bench/data"
mkdir -p "$data"
build-bench/bench/zop_gendic grammar "$data/grammar.dic"
package="build-wasm/web/package"

for turn in 1 2 3; do
  echo "--- turn $turn"
  build-bench/bench/zop_engine_bench --benchmark_filter='BM_MaximSample|BM_MaximGrammar' 2>/dev/null |
    awk '/^BM_/ { for (i = 1; i <= NF; i++) if ($i ~ /^items_per_second=/) print $1 ": " $i }'
  for dic in kakugen.dic "$data/grammar.dic"; do
    start=$(date +%s.%N)
    build-bench/tools/zopdic sample --seed 1 -n 200000 "$dic" >/dev/null
    end=$(date +%s.%N)
    echo "zopdic sample $dic: $(echo "200000 / ($end - $start)" | bc) maxims/s"
  done
  node bench/wasm_bench.mjs "$package" kakugen.dic "$data/grammar.dic"
done

echo "--- size (gzip -9)"
# What a browser loads: the module, emscripten's loader, the package's entry and its instances.
files="zop-module.wasm zop-module.mjs index.js zop.js"
for f in $files; do
  printf '%s: %d bytes, %d gzipped\n' "$f" "$(stat -c %s "$package/$f")" "$(gzip -9c "$package/$f" | wc -c)"
done
printf 'together: %d gzipped\n' "$(cd "$package" && cat $files | gzip -9c | wc -c)"

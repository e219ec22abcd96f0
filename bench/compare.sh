#!/usr/bin/env bash
# compare.sh -- the engine against its peers and against the floor, in one run.
# Installs what is missing, builds into build-bench/, generates every input there,
# times whole programs with hyperfine, runs the in-process benchmarks, draws
# bench/maxim-time.png and prints a table of ratios (also in build-bench/results/).
#
# Environment: ZOP_BENCH_BUILD (build directory, default build-bench), ZOP_BENCH_QUICK=1
# (fewer runs, for a try-out), ZOP_BENCH_TRACERY=0 (skip installing Tracery from npm).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${ZOP_BENCH_BUILD:-$ROOT/build-bench}
DATA=$BUILD/data
OUT=$BUILD/results
QUICK=${ZOP_BENCH_QUICK:-0}
TRACERY_DIR=${TMPDIR:-/tmp}/zop-bench-tracery  # node_modules stay outside the repository
export PATH=$PATH:/usr/games                     # fortune and polygen live there

runs() { if [ "$QUICK" = 1 ]; then echo "$2"; else echo "$1"; fi; }

# --- what the script needs -------------------------------------------------------------
if [ -f "$ROOT/.ci/lib.sh" ]; then
  # shellcheck source=/dev/null
  . "$ROOT/.ci/lib.sh"
else
  ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
      dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    if [ ${#missing[@]} -gt 0 ]; then
      apt-get update -qq
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" </dev/null
    fi
  }
fi
ensure_packages cmake g++ gcc make hyperfine fortune-mod polygen gnuplot-nox \
  libbenchmark-dev jq time
if [ "${ZOP_BENCH_TRACERY:-1}" != 0 ] && ! { command -v node && command -v npm; } >/dev/null; then
  ensure_packages nodejs npm || echo "node and npm could not be installed; Tracery is left out"
fi

# --- build -------------------------------------------------------------------------------
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZOP_BUILD_TESTS=OFF \
  -DZOP_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)" >/dev/null
# kakugen is timed as installed: the library beside it, found through its RUNPATH.
rm -rf "$BUILD/install"
cmake --install "$BUILD" --prefix "$BUILD/install" >/dev/null
KAKUGEN=$BUILD/install/bin/kakugen
cc -O2 -o "$BUILD/hello" "$ROOT/bench/hello.c"
# hello bound to the installed library through kakugen's own RUNPATH, beside it.
cc -O2 -I"$BUILD/install/include" -o "$BUILD/install/bin/linked" "$ROOT/bench/linked.c" \
  -L"$BUILD/install/lib" -lzop -Wl,-rpath,'$ORIGIN/../lib'
cc -O2 -o "$BUILD/fgets_loop" "$ROOT/bench/fgets_loop.c"
cc -O2 -o "$BUILD/store_floor" "$ROOT/bench/store_floor.c"
ZOPDIC=""  # the dictionary workbench, where it is built and has its sample command
for candidate in "$BUILD/install/bin/zopdic" "$BUILD/tools/zopdic"; do
  if [ -x "$candidate" ] && "$candidate" sample --help >/dev/null 2>&1; then
    ZOPDIC=$candidate
    break
  fi
done

# --- inputs --------------------------------------------------------------------------------
mkdir -p "$DATA" "$OUT"
GEN=$BUILD/bench/zop_gendic
"$GEN" grammar "$DATA/grammar.dic"
"$GEN" polygen "$DATA/grammar.grm"
"$GEN" grammar-tracery "$DATA/grammar.json"
"$GEN" scale "$DATA/scale.dic"
"$GEN" tracery "$DATA/scale.json"
"$GEN" sized "$DATA/sized-100mb.dic" 100000000
"$GEN" import-tracery "$DATA/import.json" 1000000
rm -f "$DATA/grammar.grm.o"  # polygen's compiled cache; its warm-up run makes it again

TRACERY=""
if [ "${ZOP_BENCH_TRACERY:-1}" != 0 ]; then
  if [ ! -d "$TRACERY_DIR/node_modules/tracery-grammar" ]; then
    mkdir -p "$TRACERY_DIR"
    npm install --silent --no-audit --no-fund --prefix "$TRACERY_DIR" tracery-grammar@2.8.4 \
      >/dev/null 2>&1 || echo "tracery-grammar could not be installed; using the issue's figure"
  fi
  if [ -d "$TRACERY_DIR/node_modules/tracery-grammar" ]; then
    TRACERY="env NODE_PATH=$TRACERY_DIR/node_modules node $ROOT/bench/tracery_run.js"
  fi
fi

# --- whole programs ---------------------------------------------------------------------
# hyperfine's mean of a command in an exported JSON file.
mean() { jq -r --arg c "$2" '.results[] | select(.command == $c) | .mean' "$1"; }

echo "== one output per process"
ONE=(/bin/true "$BUILD/hello" "$BUILD/install/bin/linked" "$KAKUGEN $ROOT/kakugen.dic" fortune
     "polygen $DATA/grammar.grm")
hyperfine -N --warmup 50 --runs "$(runs 1000 200)" --export-json "$OUT/one.json" "${ONE[@]}"

echo "== 100,000 outputs"
BULK=("$BUILD/bench/zop_bulk $DATA/grammar.dic 100000" "polygen -X 100000 $DATA/grammar.grm")
[ -n "$ZOPDIC" ] && BULK+=("$ZOPDIC sample $DATA/grammar.dic -n 100000 --raw")
[ -n "$TRACERY" ] && BULK+=("$TRACERY $DATA/grammar.json 100000")
hyperfine -N --warmup 1 --runs "$(runs 3 1)" --export-json "$OUT/bulk.json" "${BULK[@]}"

echo "== 100,000 words in one tag and 10,000 tags: load and one maxim"
SCALE=("$KAKUGEN $DATA/scale.dic")
[ -n "$TRACERY" ] && SCALE+=("$TRACERY $DATA/scale.json")
hyperfine -N --warmup 2 --runs "$(runs 30 5)" --export-json "$OUT/scale.json" "${SCALE[@]}"

echo "== a 1 MB Tracery grammar: zopdic import, and 1,000 maxims of the import against Tracery's"
# The import exits 1 (its saved choices carry modifiers, which it reports), hence -i.
if [ -n "$ZOPDIC" ]; then
  "$ZOPDIC" import "$DATA/import.json" -o "$DATA/import.txt" 2>/dev/null || true
  IMPORT=("$ZOPDIC import $DATA/import.json -o $DATA/import-timed.txt"
          "$ZOPDIC sample --from-utf8 $DATA/import.txt -n 1000 --raw")
  [ -n "$TRACERY" ] && IMPORT+=("$TRACERY $DATA/import.json 1000")
  hyperfine -N -i --warmup 1 --runs "$(runs 10 3)" --export-json "$OUT/import.json" "${IMPORT[@]}"
fi

echo "== a 100 MB dictionary: the load against a bare fgets loop"
# store_floor adds to the loop what holding the text costs: every line copied into fresh
# memory, with a record a line.
hyperfine -N --warmup 1 --runs "$(runs 10 3)" --export-json "$OUT/load.json" \
  "$BUILD/fgets_loop $DATA/sized-100mb.dic" "$KAKUGEN $DATA/sized-100mb.dic" \
  "$BUILD/store_floor $DATA/sized-100mb.dic"

echo "== peak memory (the largest resident set of the process)"
# The best of three runs of /usr/bin/time's %M, in KiB.
peak_kib() {
  local best="" kib
  for _ in 1 2 3; do
    kib=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
    if [ -z "$best" ] || [ "$kib" -lt "$best" ]; then best=$kib; fi
  done
  echo "$best"
}
M_LOAD=$(peak_kib "$KAKUGEN" "$DATA/sized-100mb.dic")
M_SCALE=$(peak_kib "$KAKUGEN" "$DATA/scale.dic")
M_HELLO=$(peak_kib "$BUILD/hello")
S_LOAD=$(stat -c %s "$DATA/sized-100mb.dic")
S_SCALE=$(stat -c %s "$DATA/scale.dic")
echo "kakugen, 100 MB: $M_LOAD KiB; kakugen, scale: $M_SCALE KiB; hello: $M_HELLO KiB"

# --- the engine in process ------------------------------------------------------------------
echo "== engine benchmarks (Google Benchmark)"
# The long maxims run in a process of their own: the sizes of the blocks that earlier
# benchmarks freed change where the allocator takes large texts from, and with it how
# often their pages are faulted in afresh.
"$BUILD/bench/zop_engine_bench" --benchmark_min_time="$(runs 1 0.2)" \
  --benchmark_filter=-BM_LongMaxim --benchmark_out="$OUT/engine-main.json" --benchmark_out_format=json
"$BUILD/bench/zop_engine_bench" --benchmark_min_time="$(runs 1 0.2)" \
  --benchmark_filter=BM_LongMaxim --benchmark_out="$OUT/engine-long.json" --benchmark_out_format=json
jq -s '.[0] + {benchmarks: (.[0].benchmarks + .[1].benchmarks)}' \
  "$OUT/engine-main.json" "$OUT/engine-long.json" >"$OUT/engine.json"
# The workbench's diagnostics on dictionaries with a misspelt reference in every tag:
# check's pipeline and the language server's analysis, at 1, 4 and 10 MiB.
echo "== check and the server's analysis (Google Benchmark)"
"$BUILD/bench/zop_check_bench" --benchmark_min_time="$(runs 1 0.2)" \
  --benchmark_out="$OUT/check.json" --benchmark_out_format=json
# Time of one benchmark in its own unit's ns.
bench_ns() {
  jq -r --arg n "$1" '.benchmarks[] | select(.name == $n) |
    .real_time * ({"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[.time_unit])' "$OUT/engine.json"
}

# --- the plot -------------------------------------------------------------------------------
jq -r '.benchmarks[] | select(.name | startswith("BM_MaximManyTags/")) |
  "\(.name | split("/")[1]) \(.real_time / 1000)"' "$OUT/engine.json" >"$OUT/manytags.dat"
jq -r '.benchmarks[] | select(.name | startswith("BM_MaximBigTag/")) |
  "\(.name | split("/")[1]) \(.real_time / 1000)"' "$OUT/engine.json" >"$OUT/bigtag.dat"
gnuplot <<EOF
set terminal pngcairo size 900,540 font "sans,11"
set output "$ROOT/bench/maxim-time.png"
set title "Time of one maxim of the same shape as the dictionary grows"
set logscale x 10
set format x "10^{%L}"
set xlabel "dictionary size (tags of 10 words; or words in one tag)"
set ylabel "microseconds per maxim"
set yrange [0:*]
set key top left
set grid
plot "$OUT/manytags.dat" using 1:2 with linespoints lw 2 pt 7 title "tags (10 words each)", \
     "$OUT/bigtag.dat" using 1:2 with linespoints lw 2 pt 5 title "words in one tag"
EOF

# --- the table -----------------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() {  # value, limit, at-most|at-least
  awk -v v="$1" -v l="$2" -v k="$3" 'BEGIN {
    ok = (k == "at-most") ? v <= l : v >= l; print ok ? "met" : "missed" }'
}
row() {  # what, measured, ratio, target, kind
  printf '| %s | %s | %s | %s %s | %s |\n' "$1" "$2" "$3" "$5" "$4" "$(verdict "$3" "$4" "$5")"
}
ms() { awk -v s="$1" 'BEGIN { printf "%.2f ms", s * 1000 }'; }

T_TRUE=$(mean "$OUT/one.json" /bin/true)
T_HELLO=$(mean "$OUT/one.json" "$BUILD/hello")
T_KAK=$(mean "$OUT/one.json" "$KAKUGEN $ROOT/kakugen.dic")
T_FORTUNE=$(mean "$OUT/one.json" fortune)
T_POLY=$(mean "$OUT/one.json" "polygen $DATA/grammar.grm")
T_BULK_ZOP=$(mean "$OUT/bulk.json" "$BUILD/bench/zop_bulk $DATA/grammar.dic 100000")
T_BULK_POLY=$(mean "$OUT/bulk.json" "polygen -X 100000 $DATA/grammar.grm")
T_BULK_ENGINE=$T_BULK_ZOP
BULK_BY="zop_bulk"
if [ -n "$ZOPDIC" ]; then
  T_BULK_ENGINE=$(mean "$OUT/bulk.json" "$ZOPDIC sample $DATA/grammar.dic -n 100000 --raw")
  BULK_BY="zopdic sample"
fi
T_SCALE=$(mean "$OUT/scale.json" "$KAKUGEN $DATA/scale.dic")
T_TRACERY=0.37  # the issue's figure, used when Tracery could not be run here
TRACERY_BY="the issue's 0.37 s"
if [ -n "$TRACERY" ]; then
  T_TRACERY=$(mean "$OUT/scale.json" "$TRACERY $DATA/scale.json")
  TRACERY_BY="tracery-grammar 2.8.4 in node, measured"
fi
T_FGETS=$(mean "$OUT/load.json" "$BUILD/fgets_loop $DATA/sized-100mb.dic")
T_LOAD=$(mean "$OUT/load.json" "$KAKUGEN $DATA/sized-100mb.dic")

{
  echo "| target | measured | ratio | limit | result |"
  echo "| --- | --- | --- | --- | --- |"
  row "one maxim / minimal C program" "$(ms "$T_KAK") / $(ms "$T_HELLO")" \
    "$(ratio "$T_KAK" "$T_HELLO")" 1.2 at-most
  row "one maxim / fortune" "$(ms "$T_KAK") / $(ms "$T_FORTUNE")" \
    "$(ratio "$T_KAK" "$T_FORTUNE")" 0.5 at-most
  row "one maxim / polygen" "$(ms "$T_KAK") / $(ms "$T_POLY")" \
    "$(ratio "$T_KAK" "$T_POLY")" 0.5 at-most
  row "bulk: maxims per second / polygen's ($BULK_BY)" \
    "$(awk -v t="$T_BULK_ENGINE" 'BEGIN{printf "%.0f/s", 100000/t}') / $(awk -v t="$T_BULK_POLY" 'BEGIN{printf "%.0f/s", 100000/t}')" \
    "$(ratio "$T_BULK_POLY" "$T_BULK_ENGINE")" 50 at-least
  M10=$(bench_ns BM_MaximManyTags/10)
  M100K=$(bench_ns BM_MaximManyTags/100000)
  row "scale: maxim with 100,000 tags, 1M words / with 10 tags" \
    "$(awk -v a="$M100K" -v b="$M10" 'BEGIN{printf "%.2f us / %.2f us", a/1000, b/1000}')" \
    "$(ratio "$M100K" "$M10")" 1.5 at-most
  row "scale: 100k+10k dictionary, load and one maxim / Tracery ($TRACERY_BY)" \
    "$(ms "$T_SCALE") / $(ms "$T_TRACERY")" "$(ratio "$T_SCALE" "$T_TRACERY")" 0.1 at-most
  row "peak memory: kakugen on the 100k+10k dictionary / its size" \
    "$(awk -v k="$M_SCALE" -v b="$S_SCALE" 'BEGIN{printf "%.1f MiB / %.2f MiB", k/1024, b/1048576}')" \
    "$(ratio "$((M_SCALE * 1024))" "$S_SCALE")" 6 at-most
  row "load: 100 MB dictionary (kakugen process) / fgets loop (process)" \
    "$(ms "$T_LOAD") / $(ms "$T_FGETS")" "$(ratio "$T_LOAD" "$T_FGETS")" 2.2 at-most
  L100=$(bench_ns BM_Load/100/real_time)
  F100=$(bench_ns BM_FgetsLoop/100/real_time)
  row "load: 100 MB dictionary / fgets loop (in process)" \
    "$(awk -v a="$L100" -v b="$F100" 'BEGIN{printf "%.0f ms / %.0f ms", a/1e6, b/1e6}')" \
    "$(ratio "$L100" "$F100")" 2 at-most
  row "peak memory: kakugen loading the 100 MB dictionary / its size" \
    "$(awk -v k="$M_LOAD" -v b="$S_LOAD" 'BEGIN{printf "%.0f MiB / %.0f MiB", k/1024, b/1048576}')" \
    "$(ratio "$((M_LOAD * 1024))" "$S_LOAD")" 1.6 at-most
  B10=$(bench_ns BM_MaximBigTag/10)
  B1M=$(bench_ns BM_MaximBigTag/1000000)
  CHASE=$(jq -r '.benchmarks[] | select(.name == "BM_PointerChase") | 1e9 / .items_per_second' "$OUT/engine.json")
  PICK=$(awk -v a="$B1M" -v b="$B10" 'BEGIN{print (a - b) / 6}')  # six picks of Big a maxim
  row "a pick in a tag of 10^6 words over one in a tag of 10, in dependent loads from memory" \
    "$(awk -v p="$PICK" -v c="$CHASE" 'BEGIN{printf "%.0f ns / %.0f ns", p, c}')" \
    "$(ratio "$PICK" "$CHASE")" 2 at-most
  L1=$(bench_ns BM_LongMaxim/16)
  L10=$(bench_ns BM_LongMaxim/160)
  row "long maxim: 10 MB / 1 MB" \
    "$(awk -v a="$L10" -v b="$L1" 'BEGIN{printf "%.1f ms / %.1f ms", a/1e6, b/1e6}')" \
    "$(ratio "$L10" "$L1")" 12 at-most
} >"$OUT/table.md"

{
  echo "| context | value |"
  echo "| --- | --- |"
  echo "| /bin/true | $(ms "$T_TRUE") |"
  T_LINKED=$(mean "$OUT/one.json" "$BUILD/install/bin/linked")
  echo "| hello bound to libzop.so, calling nothing / hello | $(ratio "$T_LINKED" "$T_HELLO") |"
  echo "| fortune / /bin/true | $(ratio "$T_FORTUNE" "$T_TRUE") |"
  echo "| polygen / /bin/true | $(ratio "$T_POLY" "$T_TRUE") |"
  echo "| zop_bulk, 100,000 maxims | $(ms "$T_BULK_ZOP") |"
  echo "| polygen -X 100000 | $(ms "$T_BULK_POLY") |"
  if [ -n "$TRACERY" ]; then
    T_BULK_TR=$(mean "$OUT/bulk.json" "$TRACERY $DATA/grammar.json 100000")
    echo "| Tracery (node), 100,000 outputs of the same grammar | $(ms "$T_BULK_TR") |"
  fi
  if [ -n "$ZOPDIC" ]; then
    T_IMPORT=$(mean "$OUT/import.json" "$ZOPDIC import $DATA/import.json -o $DATA/import-timed.txt")
    T_IMPORT_SAMPLE=$(mean "$OUT/import.json" "$ZOPDIC sample --from-utf8 $DATA/import.txt -n 1000 --raw")
    echo "| zopdic import of a 1 MB Tracery grammar | $(ms "$T_IMPORT") |"
    echo "| zopdic sample --from-utf8 of the import, 1,000 maxims | $(ms "$T_IMPORT_SAMPLE") |"
    if [ -n "$TRACERY" ]; then
      T_IMPORT_TR=$(mean "$OUT/import.json" "$TRACERY $DATA/import.json 1000")
      echo "| Tracery (node), the same grammar, 1,000 outputs | $(ms "$T_IMPORT_TR") |"
      echo "| import + sample / Tracery, 1 MB grammar, 1,000 maxims | $(ratio "$(awk -v a="$T_IMPORT" -v b="$T_IMPORT_SAMPLE" 'BEGIN{print a + b}')" "$T_IMPORT_TR") |"
    fi
  fi
  T_SF=$(mean "$OUT/load.json" "$BUILD/store_floor $DATA/sized-100mb.dic")
  echo "| fgets loop + every line kept in fresh memory, 100 MB / fgets loop | $(ratio "$T_SF" "$T_FGETS") |"
  echo "| peak memory: hello | $(awk -v k="$M_HELLO" 'BEGIN{printf "%.1f MiB", k/1024}') |"
  echo "| one dependent load from memory (BM_PointerChase) | $(awk -v c="$CHASE" 'BEGIN{printf "%.0f ns", c}') |"
  for b in BM_MaximSample BM_MaximGrammar; do
    echo "| $b, maxims per second in process | $(jq -r --arg n "$b" \
      '.benchmarks[] | select(.name == $n) | .items_per_second | floor' "$OUT/engine.json") |"
  done
  for s in 1 10 100; do
    echo "| BM_Load/$s MB, MB/s | $(jq -r --arg n "BM_Load/$s/real_time" \
      '.benchmarks[] | select(.name == $n) | .bytes_per_second / 1e6 | floor' "$OUT/engine.json") |"
  done
} >"$OUT/context.md"

{
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
    "$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) memory," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "kernel: $(uname -r); compiler: $(g++ --version | head -1)"
} >"$OUT/machine.txt"

echo
cat "$OUT/machine.txt"
echo
cat "$OUT/table.md"
echo
cat "$OUT/context.md"
echo
echo "plot: $ROOT/bench/maxim-time.png; raw results: $OUT"

#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for a bounded time, all at once, from the
# seeds and the corpus kept in the build directory. Fails when a target reports a crash,
# a leak, undefined behaviour, a slow input or a failed check; the input that did it is
# left in <build>/artifacts.
#   fuzz/run.sh [seconds]            seconds per target, default 60
#   ZOP_FUZZ_BUILD=dir               build directory, default build-fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
source fuzz/common.sh

seconds=${1:-60}
build=${ZOP_FUZZ_BUILD:-build-fuzz}
zop_fuzz_build "$build"
zop_fuzz_seeds "$build/seeds"
mkdir -p "$build/artifacts"

pids=()
for target in "${ZOP_FUZZ_TARGETS[@]}"; do
  mkdir -p "$build/corpus/$target"
  "$build/$target" "${ZOP_FUZZ_FLAGS[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "$build/seeds" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!ZOP_FUZZ_TARGETS[@]}"; do
  target=${ZOP_FUZZ_TARGETS[$i]}
  if wait "${pids[$i]}"; then
    zop_fuzz_report "$build/$target.log" "$target"
  else
    status=1
    echo "${target}: FAILED, the end of its log ($build/$target.log):"
    tail -n 80 "$build/$target.log"
  fi
done
exit $status

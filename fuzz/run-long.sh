#!/usr/bin/env bash
# Runs the fuzz targets for a long time, all at once, from copies of the binaries (so
# that a rebuild meanwhile does not disturb them) and a corpus of their own that grows
# from run to run. Stops a target at its first finding; prints runs and time at the end.
#   fuzz/run-long.sh [seconds]       seconds per target, default 3600
#   ZOP_FUZZ_BUILD=dir               build directory, default build-fuzz
#   ZOP_FUZZ_FORK=n                  n worker processes per target (libFuzzer -fork)
set -euo pipefail
cd "$(dirname "$0")/.."
source fuzz/common.sh

seconds=${1:-3600}
build=${ZOP_FUZZ_BUILD:-build-fuzz}
fork=${ZOP_FUZZ_FORK:-1}
long="$build/long"
zop_fuzz_build "$build"
mkdir -p "$long/bin" "$long/artifacts"
zop_fuzz_seeds "$long/seeds"

pids=()
for target in "${ZOP_FUZZ_TARGETS[@]}"; do
  cp "$build/$target" "$long/bin/$target"
  mkdir -p "$long/corpus/$target"
  extra=()
  [ "$fork" -gt 1 ] && extra=(-fork="$fork")
  "$long/bin/$target" "${ZOP_FUZZ_FLAGS[@]}" "${extra[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$long/artifacts/$target-" \
    "$long/corpus/$target" "$long/seeds" >"$long/$target.log" 2>&1 &
  pids+=($!)
done
echo "started: ${ZOP_FUZZ_TARGETS[*]} for ${seconds} s each; logs in $long"

status=0
for i in "${!ZOP_FUZZ_TARGETS[@]}"; do
  target=${ZOP_FUZZ_TARGETS[$i]}
  if wait "${pids[$i]}"; then
    if [ "$fork" -gt 1 ]; then
      # Fork mode prints no final statistics; its last status line has the run count.
      grep -E '^#[0-9]+' "$long/$target.log" | tail -n 1 | sed "s/^/${target}: /"
    else
      zop_fuzz_report "$long/$target.log" "$target"
    fi
  else
    status=1
    echo "${target}: FAILED, the end of its log ($long/$target.log):"
    tail -n 80 "$long/$target.log"
  fi
done
exit $status

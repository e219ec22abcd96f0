#!/usr/bin/env bash
# Fuzzes the dictionary loader and the maxim maker for a minute each (both at once) with
# clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. Fails on a finding.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages clang libclang-rt-14-dev cmake make
fuzz/run.sh "${ZOP_FUZZ_SECONDS:-60}"

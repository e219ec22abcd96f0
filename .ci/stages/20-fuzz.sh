#!/usr/bin/env bash
# Fuzzes the dictionary loader, the maxim maker, the language server's message handler
# and its sessions (judged against each text analysed alone), and the workbench's scan
# against the loader for a minute each (all at once) with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. Fails on a finding.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages clang libclang-rt-14-dev cmake make nlohmann-json3-dev gettext
fuzz/run.sh "${ZOP_FUZZ_SECONDS:-60}"

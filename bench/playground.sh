#!/usr/bin/env bash
# The playground in headless Chromium against its budgets: the longest main-thread task
# while opening, sharing, pasting and typing into dictionaries of 1 to 10 MB and files of
# no text, the time from the last keystroke to its problems, and the rows drawn.
# Needs emscripten, chromium and the playground's npm packages (npm ci in playground/);
# builds build-wasm/ (the wasm preset).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset wasm >/dev/null
cmake --build --preset wasm --target zop_playground >/dev/null
node bench/playground_bench.mjs build-wasm/playground "$@"

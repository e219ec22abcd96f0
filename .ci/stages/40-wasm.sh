#!/usr/bin/env bash
# The WebAssembly module and the npm package: Debian's emscripten builds them, node runs
# their tests against the native zopdic (built by the same workflow), and the packed
# tarball is installed offline into an empty folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages emscripten  # Node.js and npm are on the machine
cmake --workflow --preset wasm

#!/usr/bin/env bash
# The WebAssembly module and the npm package: Debian's emscripten builds them, node runs
# their tests against the native zopdic (which the same build makes for the host, in
# build-wasm/native), and the packed tarball is installed offline into an empty folder
# and bundled into a page by esbuild; the playground page is built on the module. Both pages are tested in headless Chromium,
# with the playground's esbuild and puppeteer-core.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages emscripten gettext  # Node.js and npm are on the machine; msgfmt for the catalogue
# The playground: its npm packages (the preset fetches nothing), and the browser its
# tests drive, with the fonts that show its Japanese.
ensure_packages chromium fonts-noto-cjk
(cd playground && npm ci --no-audit --no-fund)
cmake --workflow --preset wasm

#!/usr/bin/env bash
# The editor support's tests with what they need: Vim, Neovim, and the npm packages of
# the VS Code extension and of the playground (whose CodeMirror language is tested here)
# from their lockfiles. Runs them in the build of the test workflow, where they were
# skipped while the npm packages were missing, with the zopdic that the VS Code client
# starts built there.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages vim neovim
command -v npm >/dev/null || ensure_packages nodejs npm
npm_ci editors/vscode
npm_ci playground
cmake --preset default >/dev/null
cmake --build --preset default --target zopdic >/dev/null
ctest --preset default -L editors --no-tests=error

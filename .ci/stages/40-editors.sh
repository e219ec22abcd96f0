#!/usr/bin/env bash
# The editor support's tests with what they need: Vim, Neovim, a Japanese locale, and
# the npm packages of the VS Code extension and of the playground (whose CodeMirror
# language is tested here) from their lockfiles. Runs them in the build of the test
# workflow, where they were skipped while the npm packages were missing, with the
# zopdic that the VS Code client starts built there.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

ensure_packages vim neovim locales
command -v npm >/dev/null || ensure_packages nodejs npm
npm_ci editors/vscode
npm_ci playground
# ja_JP.UTF-8 for the plugin's Japanese messages, made under the build folder where the
# system has none; the tests find it through LOCPATH.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  mkdir -p build/locale
  [ -e build/locale/ja_JP.UTF-8/LC_CTYPE ] ||
    localedef -i ja_JP -f UTF-8 build/locale/ja_JP.UTF-8 || [ -e build/locale/ja_JP.UTF-8/LC_CTYPE ]
  export LOCPATH=$PWD/build/locale
fi
cmake --preset default >/dev/null
cmake --build --preset default --target zopdic >/dev/null
ctest --preset default -L editors --no-tests=error

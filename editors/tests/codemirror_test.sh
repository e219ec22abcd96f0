#!/bin/sh
# The playground's CodeMirror language over the same fixtures as the Vim syntax and the
# TextMate grammar, with CodeMirror's own StringStream from the playground's npm packages.
#   codemirror_test.sh PLAYGROUND_DIR
command -v node >/dev/null 2>&1 ||
  { echo "SKIPPED: node is missing (Debian: apt-get install nodejs)"; exit 77; }
[ -d "$1/node_modules/@codemirror/language" ] ||
  { echo "SKIPPED: the playground's npm packages are missing (run npm ci in playground/)"; exit 77; }
exec node --test "$1/test/dic-language.test.mjs"

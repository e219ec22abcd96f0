#!/bin/sh
# Tests of the VS Code extension: vscode_test.sh grammar|package|client EXTENSION OUT [ZOPDIC]
#   grammar  the TextMate grammar, as the extension registers it, against the
#            annotated fixtures beside this script
#   package  packages a .vsix from a copy of EXTENSION in OUT, offline where the
#            system can cut the network off, and checks what it holds
#   client   bundles a copy of EXTENSION in OUT as its packaging does, and runs the
#            bundle's activate under node, which starts the server program ZOPDIC
# Exits with 77, which the test takes as skipped, when node or the extension's npm
# packages are missing.
mode=$1 extension=$2 out=$3
tests=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: node is not installed (Debian: apt-get install nodejs npm)"
  exit 77
fi
if [ ! -d "$extension/node_modules" ]; then
  echo "skipped: the extension's npm packages are not installed: (cd editors/vscode && npm ci)"
  exit 77
fi
bin=$extension/node_modules/.bin
set -e
# A copy of the extension in $out/extension, without what a build of the source
# folder made, and with the licence's text where the source folder has a link to it.
copy() {
  rm -rf "$out"
  mkdir -p "$out/extension"
  (cd "$extension" && tar -ch --exclude=./node_modules --exclude=./dist --exclude='*.vsix' .) |
    (cd "$out/extension" && tar -x)
  ln -s "$extension/node_modules" "$out/extension/node_modules"
}
case $mode in
  grammar)
    exec "$bin/vscode-tmgrammar-test" --config "$extension/package.json" "$tests/*.dic"
    ;;
  package)
    copy
    offline=
    if command -v unshare >/dev/null 2>&1 && unshare -rn true 2>/dev/null; then
      offline="unshare -rn"
    fi
    (cd "$out/extension" &&
      $offline "$bin/vsce" package --no-dependencies --allow-missing-repository \
        --out "$out/zopdic.vsix" </dev/null)
    exec node "$tests/vsix_check.mjs" "$out/zopdic.vsix" "$extension/node_modules"
    ;;
  client)
    copy
    (cd "$out/extension" && node build.mjs)
    exec node "$tests/vscode_client.mjs" "$out/extension/dist/extension.js" "$4" "$out/run"
    ;;
esac
echo "unknown mode: $mode"
exit 2

#!/bin/sh
# Tests of the VS Code extension: vscode_test.sh grammar|package|client|win32 EXTENSION OUT [ZOPDIC]
#   grammar  the TextMate grammar, as the extension registers it, against the
#            annotated fixtures beside this script
#   package  packages the .vsix for every system in OUT, offline where the system
#            can cut the network off, and checks what it holds
#   client   bundles a copy of EXTENSION in OUT as its packaging does, and runs the
#            bundle's activate under node, which starts the server program ZOPDIC as
#            the user setting names it, as `zopdic` on PATH without the setting, and
#            once the setting is made where no zopdic was found, that last also with
#            Japanese as VS Code's display language
#   win32    packages the .vsix for Windows on x64 with ZOPDIC (zopdic.exe) in OUT,
#            checks what it holds, unpacks it and runs its activate as on Windows,
#            which starts the zopdic.exe it carries, or the one the setting names,
#            here through wine
# Exits with 77, which the test takes as skipped, when node or the extension's npm
# packages are missing, and for win32 wine or the built zopdic.exe.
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
if [ "$mode" = win32 ]; then
  if ! command -v wine >/dev/null 2>&1; then
    echo "skipped: wine is not installed (Debian: apt-get install wine wine64)"
    exit 77
  fi
  if [ ! -f "$4" ]; then
    echo "skipped: zopdic.exe is not built: ${4:-(none given)}"
    exit 77
  fi
fi
bin=$extension/node_modules/.bin
set -e
# A copy of the extension in $out/extension, without what a build of the source
# folder made, and with the licence's text where the source folder has a link to it.
copy() {
  rm -rf "$out"
  mkdir -p "$out/extension"
  (cd "$extension" && tar -ch --exclude=./node_modules --exclude=./dist --exclude=./bin --exclude='*.vsix' .) |
    (cd "$out/extension" && tar -x)
  ln -s "$extension/node_modules" "$out/extension/node_modules"
}
# Packaging needs no network: cut it off where the system can.
offline=
if command -v unshare >/dev/null 2>&1 && unshare -rn true 2>/dev/null; then
  offline="unshare -rn"
fi
case $mode in
  grammar)
    exec "$bin/vscode-tmgrammar-test" --config "$extension/package.json" "$tests/*.dic"
    ;;
  package)
    rm -rf "$out"
    mkdir -p "$out"
    $offline node "$extension/pack.mjs" "$out/zopdic.vsix" </dev/null
    exec node "$tests/vsix_check.mjs" "$out/zopdic.vsix" "$extension/node_modules"
    ;;
  client)
    copy
    (cd "$out/extension" && node build.mjs)
    for case in setting path missing names; do
      node "$tests/vscode_client.mjs" $case "$out/extension/dist/extension.js" "$4" "$out/$case"
    done
    # In Japanese, VS Code's display language: the extension's texts from its bundle.
    node "$tests/vscode_client.mjs" missing "$out/extension/dist/extension.js" "$4" "$out/missing-ja" ja
    exit 0
    ;;
  win32)
    rm -rf "$out"
    mkdir -p "$out/unpacked"
    vsix=$out/zopdic-win32-x64.vsix
    $offline node "$extension/pack.mjs" "$vsix" "$4" </dev/null
    node "$tests/vsix_check.mjs" "$vsix" "$extension/node_modules" "$4"
    # A .vsix is a zip; VS Code installs what is under its extension/ folder.
    (cd "$out/unpacked" && cmake -E tar xf "$vsix")
    # The program the user chose, elsewhere than in the package.
    mkdir -p "$out/chosen-program"
    cp "$4" "$out/chosen-program/zopdic.exe"
    node "$tests/vscode_client.mjs" bundled "$out/unpacked/extension" "" "$out/bundled"
    node "$tests/vscode_client.mjs" chosen "$out/unpacked/extension" \
      "$out/chosen-program/zopdic.exe" "$out/chosen"
    exit 0
    ;;
esac
echo "unknown mode: $mode"
exit 2

#!/usr/bin/env bash
# The Windows build: cross-compiles zop.dll, kakugen.exe, zopdic.exe and the tests with
# mingw-w64 and runs the tests under wine (null display driver, Japanese locale for code
# page 932). Makes the zip twice (the same bytes), tests its unzipped folder and a consumer
# against it under wine, validates the winget and Scoop manifests filled from it, and
# makes the VS Code extension's package for Windows (win32-x64), whose test in the build
# (editors.vscode_win32) activates it with the zopdic.exe built here, and checks that it
# carries the zip's zopdic.exe.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

# wine64-preloader keeps wine's address space free of the loader's own mappings; python3
# runs zopdic.exe on a pseudo-terminal, its console; mandoc makes the manual pages' HTML
# and pkg-config is the zip's consumer's.
ensure_packages cmake make gettext g++-mingw-w64-x86-64 googletest wine wine64 wine64-preloader \
  locales python3 mandoc pkg-config
# node and the extension's npm packages (vsce, esbuild, the language client), from its lockfile;
# the manifests' validator's are installed after the zip.
command -v npm >/dev/null || ensure_packages nodejs npm
npm_ci editors/vscode

root="$PWD/build-windows"
mkdir -p "$root"
export WINEPREFIX="$root/wine" WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
unset DISPLAY WAYLAND_DISPLAY

# ja_JP.UTF-8 for wine's ANSI code page 932; the tests find it through LOCPATH.
if [ ! -e "$root/locale/ja_JP.UTF-8/LC_CTYPE" ]; then
  mkdir -p "$root/locale"
  localedef -i ja_JP -f UTF-8 "$root/locale/ja_JP.UTF-8" ||
    [ -e "$root/locale/ja_JP.UTF-8/LC_CTYPE" ]
fi

# Wine's helper processes must not hold the output of the build or of CTest: start the
# server and the prefix here with no stdio of their own, and stop them at the end.
stop_wine() { wineserver -k </dev/null >/dev/null 2>&1 || true; }
trap stop_wine EXIT
mkdir -p "$WINEPREFIX"  # wineserver needs the folder; wineboot fills it on the first run
(wineserver -p; wineboot) </dev/null >/dev/null 2>&1
# No X: message boxes go to wine's null display driver.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1

started=$SECONDS
cmake --workflow --preset windows
echo "windows build and tests: $((SECONDS - started)) s"

# The zip a Windows user downloads: its folder, its guide, its resources and a consumer
# built against it, under wine; made twice, it is the same bytes.
(cd "$root" && rm -f zop-*-win64.zip && cpack -G ZIP >/dev/null)
first=$(sha256sum "$root"/zop-*-win64.zip)
(cd "$root" && rm -f zop-*-win64.zip && cpack -G ZIP >/dev/null)
[ "$(sha256sum "$root"/zop-*-win64.zip)" = "$first" ] ||
  { echo "the Windows zip differs when made again" >&2; exit 1; }
bash tests/windows_zip_test.sh "$(echo "$root"/zop-*-win64.zip)" "$PWD"

# The winget and Scoop manifests that CPack filled from the zip, against their schemas
# (ajv and js-yaml from the folder's lockfile).
npm_ci packaging/windows
node packaging/windows/validate.mjs "$root/manifests" "$(echo "$root"/zop-*-win64.zip)"

# The VS Code extension for Windows carries the zip's zopdic.exe, stripped as there.
version=$(node -p 'require("./editors/vscode/package.json").version')
vsix=$root/zopdic-$version-win32-x64.vsix
unpacked=$(mktemp -d)
(cd "$unpacked" && cmake -E tar xf "$root"/zop-*-win64.zip)
exe=$(echo "$unpacked"/zop-*/zopdic.exe)
node editors/vscode/pack.mjs "$vsix" "$exe" >/dev/null
node editors/tests/vsix_check.mjs "$vsix" "$PWD/editors/vscode/node_modules" "$exe"
rm -rf "$unpacked"
echo "windows vsix: $(basename "$vsix") with bin/zopdic.exe"

#!/usr/bin/env bash
# Installs the package from the tree, offline, into a fresh virtual environment of each
# Python on the machine (the default python3 and Debian's /usr/bin/python3), as the README
# says, and prints a maxim with the three lines of Python the README shows.
#   install_test.sh SAMPLE_DIC      (ZOP_LIBRARY names the library to bind)
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
sample=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tried=0 seen=" "
for python in python3 /usr/bin/python3; do
  command -v "$python" >/dev/null 2>&1 || continue
  real=$("$python" -c 'import os, sys; print(os.path.realpath(sys.executable))') || continue
  case "$seen" in *" $real "*) continue ;; esac
  seen="$seen$real "
  if ! "$python" -c 'import ensurepip, venv' 2>/dev/null; then
    echo "$real: no venv module (Debian: apt-get install python3-venv); not tried"
    continue
  fi
  venv="$work/venv$tried"
  tried=$((tried + 1))
  "$python" -m venv "$venv" || { echo "$real: venv failed"; exit 1; }
  "$venv/bin/pip" install -q --no-index --no-build-isolation "$here" ||
    { echo "$real: pip install failed"; exit 1; }
  maxim=$(cd "$work" && "$venv/bin/python" -c "
import zop
zop.load('$sample')
print(zop.make(), end='')") || { echo "$real: the installed package failed"; exit 1; }
  [ -n "$maxim" ] || { echo "$real: the installed package made no maxim"; exit 1; }
  echo "$real: installed and made a maxim"
done

# After the README's 'cmake --install build --prefix /usr/local', and before anyone runs
# ldconfig, the package finds the library there. /usr/local is a scratch one, in a mount
# namespace of this test's own.
build=$(dirname "${ZOP_LIBRARY:-}")
if [ "$tried" = 0 ] || [ ! -f "$build/cmake_install.cmake" ]; then
  echo "the install under /usr/local not tried: no venv or no build folder"
elif [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "the install under /usr/local not tried: it needs root and a mount namespace"
elif ldconfig -p | grep -q 'libzop\.so\.1 '; then
  echo "the install under /usr/local not tried: the loader already finds libzop.so.1"
else
  maxim=$(cd "$work" && unshare -m bash -c '
    mount -t tmpfs scratch /usr/local &&
    cmake --install "$1" --prefix /usr/local >/dev/null &&
    env -u ZOP_LIBRARY -u ZOPDIC_LIBRARY "$2/bin/python" -c "
import zop, sys
zop.load(sys.argv[1])
print(zop.make(), end=\"\")" "$3"' installed "$build" "$work/venv0" "$sample") ||
    { echo "/usr/local: the package did not find the installed library"; exit 1; }
  [ -n "$maxim" ] || { echo "/usr/local: the installed package made no maxim"; exit 1; }
  echo "/usr/local: the package found the library that cmake --install put there"
fi

if [ "$tried" = 0 ]; then
  echo "SKIPPED: no python3 with the venv module here (Debian: apt-get install python3-venv)"
  exit 77
fi

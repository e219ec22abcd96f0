#!/bin/sh
# Runs a test script in a headless editor: vim_test.sh EDITOR SCRIPT RUNTIME [ARG...]
# EDITOR is vim or nvim, RUNTIME the runtime folder under test; the script finds the
# ARGs in g:args. It writes its report to a file, which is printed; the editor's exit
# status is the test's. Exits with 77, which the test takes as skipped, when the
# editor is missing (the script itself exits with 77 when something else is). The
# language server stays off unless the script starts it.
editor=$1 script=$2 runtime=$3
shift 3
case $editor in
  nvim) package=neovim ;;
  *) package=vim ;;
esac
if ! command -v "$editor" >/dev/null 2>&1; then
  echo "skipped: $editor is not installed (Debian: apt-get install $package)"
  exit 77
fi
if [ "$editor" = vim ] && ! vim --version | grep -q '+syntax'; then
  echo "skipped: this vim has no syntax highlighting (vim-tiny); install Debian's vim"
  exit 77
fi

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
args=
for a in "$@"; do args="$args'$a',"; done
setup="let g:args = [$args] | let g:workdir = '$work' | let g:runtime = '$runtime' | let g:result = '$work/result' | let g:zopdic_lsp = 0"
if [ "$editor" = nvim ]; then
  HOME=$work nvim --headless -u NONE -i NONE -n --cmd "$setup" -S "$script" </dev/null
else
  # Vim takes its 'encoding' from the locale (latin1 under LC_ALL=C or no LANG), Neovim
  # is always UTF-8: the scripts and fixtures are UTF-8, so Vim is told so first.
  HOME=$work vim -u NONE -i NONE -N -n -es --cmd "set encoding=utf-8 | $setup" -S "$script" </dev/null
fi
status=$?
if [ -f "$work/result" ]; then
  cat "$work/result"
else
  echo "$editor wrote no report"
  status=1
fi
exit $status
